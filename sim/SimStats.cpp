/*
 * Turns the run's counters into the one-line JSON object written at exit: the run-wide counters
 * first, then a "targets" object with one object per processor, in table order and keyed by its
 * name. Every value goes through field, which adds a comma unless the text so far ends in '{', so
 * each object must be opened with "{" before its first field.
 */
#include "sim/SimStats.h"

#include <algorithm>
#include <numeric>

namespace sim {
namespace {

// out must not be empty, since its last character decides the comma. The name is written as given,
// without JSON escaping.
void field(std::string& out, const char* name, uint64_t value) {
  if (out.back() != '{') out += ',';
  out += '"';
  out += name;
  out += "\":";
  out += std::to_string(value);
}

// Takes the vector by value, so nth_element reorders a copy and the stats keep their arrival
// order. For an even count it gives the upper middle: for {4,1,3,2} it gives 3. Empty gives 0.
uint64_t median(std::vector<uint64_t> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<long>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

std::string processorJson(const ProcessorStats& s) {
  std::string out = "{";
  field(out, "runs", s.runs);
  field(out, "loader_bytes", s.loaderBytes);
  field(out, "compare", s.compare);
  field(out, "write", s.write);
  field(out, "checksum", s.checksum);
  field(out, "end", s.end);
  field(out, "differ", s.differ);
  field(out, "nak", s.nak);
  field(out, "checksum_ok", s.checksumOk);
  field(out, "checksum_bad", s.checksumBad);
  field(out, "frame_waits", s.frameWaitsUs.size());
  // Starting from uint64_t{0} makes the sum run in 64 bits rather than int.
  field(out, "frame_wait_us", std::accumulate(s.frameWaitsUs.begin(), s.frameWaitsUs.end(), uint64_t{0}));
  field(out, "frame_wait_median_us", median(s.frameWaitsUs));
  field(out, "answer_late_us", s.answerLateUs);
  return out + "}";
}

}  // namespace

std::string SimStats::toJson(uint64_t elapsedMs) const {
  std::string out = "{";
  field(out, "elapsed_ms", elapsedMs);
  field(out, "bytes_in", bytesIn);
  field(out, "bytes_out", bytesOut);
  field(out, "version_requests", versionRequests);
  field(out, "releases", releases);
  field(out, "ignored_bytes", ignoredBytes);
  field(out, "not_raw_bytes", notRawBytes);
  field(out, "unexpected_bytes", unexpectedBytes);
  field(out, "bad_frames", badFrames);
  field(out, "line_closes", lineCloses);
  field(out, "restarts", restarts);
  field(out, "vanishes", vanishes);
  field(out, "returns", returns);
  // The processor entries are nested objects, so their commas are placed by hand instead of
  // through field.
  out += ",\"targets\":{";
  for (int number = 1; number <= ProcessorTable::kCount; ++number) {
    if (number > 1) out += ',';
    out += '"';
    out += ProcessorTable::byNumber(number).name;
    out += "\":" + processorJson(processors[number - 1]);
  }
  // Closes the targets object and then the outer one.
  return out + "}}";
}

}  // namespace sim
