#include "sim/SimStats.h"

namespace sim {
namespace {

void field(std::string& out, const char* name, uint64_t value) {
  if (out.back() != '{') out += ',';
  out += '"';
  out += name;
  out += "\":";
  out += std::to_string(value);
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
  out += ",\"targets\":{";
  for (int number = 1; number <= ProcessorTable::kCount; ++number) {
    if (number > 1) out += ',';
    out += '"';
    out += ProcessorTable::byNumber(number).name;
    out += "\":" + processorJson(processors[number - 1]);
  }
  return out + "}}";
}

}  // namespace sim
