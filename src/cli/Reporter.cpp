#include "cli/Reporter.h"

#include <cstdio>
#include <optional>
#include <sstream>

#include "cli/ShownText.h"
#include "sequencer/TargetTable.h"

namespace {

// "Event::ConfirmUpdate" -> "ConfirmUpdate": the JSON names the value.
template <typename T>
std::string valueName(T value) {
  std::ostringstream text;
  text << value;
  const std::string name = text.str();
  const auto colons = name.rfind("::");
  return colons == std::string::npos ? name : name.substr(colons + 2);
}

const char* processorName(Processor p) {
  const TargetInfo* info = findTarget(p);
  return info != nullptr ? info->name : "";
}

// The screens' texts hold Windows line ends; a terminal wants '\n' alone.
std::string withNewlines(const std::string& text) {
  std::string shown;
  size_t start = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
    shown.append(text, start, at - start);
    shown += '\n';
    start = at + 2;
  }
  shown.append(text, start, std::string::npos);
  return shown;
}

std::string jsonByte(std::optional<uint8_t> byte) { return byte ? std::to_string(*byte) : "null"; }

}  // namespace

std::string failureJson(const FailureRecord& failure) {
  std::string json = "{\"event\":" + ShownText::json(valueName(failure.event));
  json += ",\"state\":" + ShownText::json(valueName(failure.state));
  json += ",\"processor\":" + ShownText::json(processorName(failure.processor));
  json += ",\"doing\":" + ShownText::json(failure.doing());
  json += ",\"address\":" + (failure.address ? std::to_string(*failure.address) : std::string("null"));
  json += ",\"cause\":" + ShownText::json(causeName(failure.cause));
  json += ",\"expected\":" + jsonByte(failure.expected);
  json += ",\"came\":" + jsonByte(failure.came);
  json += ",\"waitedMs\":" + std::to_string(failure.waitedMs);
  json += ",\"systemError\":";
  json += failure.systemError ? "{\"code\":" + std::to_string(failure.systemError.value()) +
                                    ",\"message\":" + ShownText::json(failure.systemError.message()) + "}"
                              : std::string("null");
  return json + ",\"line\":" + ShownText::json(failure.line()) + "}";
}

void Reporter::endLine() {
  if (!lineOpen_) return;
  std::fputc('\n', stdout);
  lineOpen_ = false;
}

void Reporter::screen(Screen screen, const std::vector<std::string>& lines, bool failure) {
  endLine();
  lastTenth_ = -1;
  if (style_ == Style::Json) {
    std::string text;
    for (const std::string& line : lines) {
      if (!text.empty()) text += '\n';
      text += line;
    }
    std::printf("{\"type\":\"screen\",\"screen\":%s,\"failure\":%s,\"text\":%s}\n",
                ShownText::json(screenName(screen)).c_str(), failure ? "true" : "false", ShownText::json(text).c_str());
    if (!failure) return;
  }
  std::FILE* out = failure ? stderr : stdout;
  for (const std::string& line : lines) std::fprintf(out, "%s\n", withNewlines(line).c_str());
  std::fflush(out);
}

void Reporter::event(Event event, Processor target, const FailureRecord* failure) {
  if (failure != nullptr) {
    endLine();
    std::fprintf(stderr, "%s\n", ShownText::plain(failure->line()).c_str());
    std::fflush(stderr);
  }
  if (style_ != Style::Json) return;
  std::printf("{\"type\":\"event\",\"event\":%s,\"code\":%d,\"processor\":%s%s}\n",
              ShownText::json(valueName(event)).c_str(), static_cast<int>(event),
              ShownText::json(processorName(target)).c_str(),
              failure != nullptr ? (",\"failure\":" + failureJson(*failure)).c_str() : "");
  std::fflush(stdout);
}

void Reporter::progress(Processor processor, int32_t progress, uint64_t bytes, double seconds) {
  const int percent = progress * 100 / 255;
  const double rate = seconds > 0 ? static_cast<double>(bytes) / seconds : 0;
  const double left = progress > 0 ? seconds * (255 - progress) / progress : 0;
  if (style_ == Style::Terminal) {
    std::printf("\r  %-15s %3d %%  %8llu bytes  %6.0f B/s  %4.0f s left ", processorName(processor), percent,
                static_cast<unsigned long long>(bytes), rate, left);
    lineOpen_ = true;
    std::fflush(stdout);
    return;
  }
  const int tenth = percent / 10;
  if (tenth == lastTenth_) return;
  lastTenth_ = tenth;
  if (style_ == Style::Json)
    std::printf("{\"type\":\"progress\",\"processor\":%s,\"percent\":%d,\"bytes\":%llu,\"seconds\":%.1f}\n",
                ShownText::json(processorName(processor)).c_str(), percent, static_cast<unsigned long long>(bytes),
                seconds);
  else
    std::printf("  %-15s %3d %%  %llu bytes  %.0f B/s\n", processorName(processor), percent,
                static_cast<unsigned long long>(bytes), rate);
  std::fflush(stdout);
}

void Reporter::versions(const std::vector<VersionRow>& rows) {
  endLine();
  if (style_ != Style::Json) std::printf("%-15s %-18s %-18s %s\n", "PROCESSOR", "IN THE RADIO", "CARRIED", "VERDICT");
  for (const VersionRow& row : rows) {
    if (style_ == Style::Json)
      std::printf("{\"type\":\"version\",\"processor\":%s,\"radio\":%s,\"carried\":%s,\"verdict\":%s}\n",
                  ShownText::json(processorName(row.processor)).c_str(), ShownText::json(row.inRadio).c_str(),
                  ShownText::json(row.carried).c_str(), ShownText::json(verdictText(row.verdict)).c_str());
    else
      std::printf("%-15s %-18s %-18s %s\n", processorName(row.processor), ShownText::plain(row.inRadio).c_str(),
                  row.carried.c_str(), verdictText(row.verdict));
  }
  std::fflush(stdout);
}

void Reporter::device(const RadioFinder::Device& device, const std::string& path, bool isRadio) {
  if (style_ == Style::Json)
    std::printf("{\"type\":\"device\",\"port\":%d,\"device\":%s,\"name\":%s,\"radio\":%s}\n", device.port,
                ShownText::json(path).c_str(), ShownText::json(device.name).c_str(), isRadio ? "true" : "false");
  else
    std::printf("%4d  %-24s %-32s %s\n", device.port, ShownText::plain(path).c_str(),
                ShownText::plain(device.name).c_str(), isRadio ? "ZR-5310" : "-");
  std::fflush(stdout);
}

void Reporter::warning(const std::string& text) {
  endLine();
  if (style_ == Style::Json) {
    std::printf("{\"type\":\"warning\",\"text\":%s}\n", ShownText::json(text).c_str());
    std::fflush(stdout);
  }
  std::fprintf(stderr, "%s\n", ShownText::plain(text).c_str());
}
