/*
 * Writes every message of the command-line tool in the style chosen at construction: terminal
 * text, plain lines, or one JSON object per line on standard output, with failures and warnings
 * also sent to standard error. A terminal progress line is redrawn in place and left open, so the
 * other outputs first call endLine to start on a fresh line. lastTenth_ limits plain and JSON
 * progress to one line per ten percent, and each screen clears it. Text from outside the program
 * passes through ShownText before it is printed.
 */
#include "cli/Reporter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>

#include "cli/ShownText.h"
#include "update/FailureFields.h"

namespace {

// The screens' texts hold Windows line ends; a terminal wants '\n' alone.
std::string withNewlines(const std::string& text) {
  std::string shown;
  size_t start = 0;
  // Each pass copies the text up to the found pair, adds one '\n' and searches again after the
  // pair: "a\r\nb" becomes "a\nb". A lone '\r' is kept as it is.
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
    shown.append(text, start, at - start);
    shown += '\n';
    start = at + 2;
  }
  shown.append(text, start, std::string::npos);
  return shown;
}

// "MAIN CPU 1.02-0003, CONTROLLER CPU none, …" from the history's list of
// versions read.
std::string versionsText(const QJsonArray& versions) {
  // A row with an empty version shows "none", and so does an empty list.
  std::string text;
  for (const QJsonValue& row : versions) {
    const std::string version = row["version"].toString().toStdString();
    if (!text.empty()) text += ", ";
    text += row["processor"].toString().toStdString() + " " + (version.empty() ? "none" : version);
  }
  return text.empty() ? "none" : text;
}

std::string namesText(const QJsonArray& names) {
  std::string text;
  for (const QJsonValue& name : names) text += (text.empty() ? "" : ", ") + name.toString().toStdString();
  return text.empty() ? "none" : text;
}

}  // namespace

std::string failureJson(const FailureRecord& failure) {
  return QJsonDocument(failureFields(failure)).toJson(QJsonDocument::Compact).toStdString();
}

void Reporter::endLine() {
  if (!lineOpen_) return;
  std::fputc('\n', stdout);
  lineOpen_ = false;
}

void Reporter::screen(Screen screen, const std::vector<std::string>& lines, bool failure) {
  endLine();
  // A new screen restarts the ten-percent steps, so the next progress call always prints.
  lastTenth_ = -1;
  if (style_ == Style::Json) {
    std::string text;
    for (const std::string& line : lines) {
      if (!text.empty()) text += '\n';
      text += line;
    }
    std::printf("{\"type\":\"screen\",\"screen\":%s,\"failure\":%s,\"text\":%s}\n",
                ShownText::json(screenName(screen)).c_str(), failure ? "true" : "false", ShownText::json(text).c_str());
    // A failure screen is also printed below as plain text on standard error, so the message still
    // shows beside the JSON output.
    if (!failure) return;
  }
  std::FILE* out = failure ? stderr : stdout;
  for (const std::string& line : lines) std::fprintf(out, "%s\n", withNewlines(line).c_str());
  std::fflush(out);
}

void Reporter::event(Event event, Processor target, const FailureRecord* failure) {
  if (failure != nullptr) {
    endLine();
    // The failure line goes to standard error in every style, before the JSON event that repeats
    // it in full.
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
  // progress runs from 0 to 255, and integer division rounds down: 128 shows 50 %, and only 255
  // shows 100 %.
  const int percent = progress * 100 / 255;
  const double rate = seconds > 0 ? static_cast<double>(bytes) / seconds : 0;
  // The time left assumes the rate so far holds: after 10 s at progress 51, 10 * 204 / 51 gives 40
  // s. With no progress or no time yet, the estimates stay 0 and nothing is divided by zero.
  const double left = progress > 0 ? seconds * (255 - progress) / progress : 0;
  if (style_ == Style::Terminal) {
    // The leading '\r' returns to the start of the line, so each call overwrites the last one;
    // lineOpen_ tells endLine that a '\n' is owed.
    std::printf("\r  %-15s %3d %%  %8llu bytes  %6.0f B/s  %4.0f s left ", processorName(processor), percent,
                static_cast<unsigned long long>(bytes), rate, left);
    lineOpen_ = true;
    std::fflush(stdout);
    return;
  }
  const int tenth = percent / 10;
  // Calls within the same tenth print nothing: 12 % and 19 % both fall in tenth 1.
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
  // The header row is printed only in the text styles.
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
  // Unlike a screen, a warning goes to standard error in every style, JSON included.
  std::fprintf(stderr, "%s\n", ShownText::plain(text).c_str());
}

void Reporter::history(const std::vector<QJsonObject>& entries, const std::string& file) {
  if (style_ == Style::Json) {
    // Each entry is a copy, so the added "type" field never reaches the caller's objects.
    for (QJsonObject entry : entries) {
      entry["type"] = "history";
      std::printf("%s\n", QJsonDocument(entry).toJson(QJsonDocument::Compact).constData());
    }
    std::fflush(stdout);
    return;
  }
  // An empty history still names its file, so the user sees where it was looked for.
  if (entries.empty()) {
    std::printf("No update has reached a radio yet (%s).\n", ShownText::plain(file).c_str());
    return;
  }
  std::printf("Updates kept in %s, newest first:\n", ShownText::plain(file).c_str());
  for (const QJsonObject& entry : entries) {
    std::printf("\n%s  %s\n", ShownText::plain(entry["time"].toString().toStdString()).c_str(),
                ShownText::plain(entry["outcome"].toString().toStdString()).c_str());
    std::printf("  versions read  %s\n", ShownText::plain(versionsText(entry["versions"].toArray())).c_str());
    std::printf("  written        %s\n", ShownText::plain(namesText(entry["written"].toArray())).c_str());
    const QJsonValue failure = entry["failure"];
    // Only an entry whose failure field is an object gets a failure line; a missing field or one
    // of another type is skipped.
    if (failure.isObject())
      std::printf("  failure        %s\n", ShownText::plain(failure["line"].toString().toStdString()).c_str());
  }
  std::fflush(stdout);
}
