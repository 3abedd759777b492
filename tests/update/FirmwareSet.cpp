/*
 * Runs the dump program once into a temporary folder and keeps each processor's firmware segment
 * in memory, in kProcessors order. Tests use it to build simulator --load options and to compare a
 * dumped flash with the image byte by byte. Get returns the single instance. ok_ turns false at
 * the first failure, after which no more segments are read.
 */
#include "update/FirmwareSet.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

#include "sequencer/SegmentTable.h"
#include "sequencer/TargetTable.h"

namespace {

// Indexed by processorIndex, so the order must match that mapping.
constexpr const char* kSimNames[kProcessorCount] = {"main", "controller", "sub", "dvdsp", "ifdsp"};

// On a failed open, ok is set false and the result is empty.
std::vector<uint8_t> ReadAll(const QString& path, bool& ok) {
  QFile file(path);
  ok = file.open(QIODevice::ReadOnly);
  const QByteArray bytes = ok ? file.readAll() : QByteArray();
  return {bytes.begin(), bytes.end()};
}

// The first address of a processor's window in a simulator dump manifest.
bool windowStart(const QString& dumpDir, const char* processor, int64_t& first) {
  QFile file(dumpDir + "/manifest.txt");
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  QTextStream in(&file);
  while (!in.atEnd()) {
    // Each line is expected to hold a processor name followed by its window's first address. The
    // first line naming the processor decides.
    const QStringList fields = in.readLine().split(' ', Qt::SkipEmptyParts);
    if (fields.size() >= 2 && fields[0] == processor) {
      bool ok = false;
      // Base 0 accepts a "0x" prefix for hex as well as plain decimal.
      first = fields[1].toLongLong(&ok, 0);
      return ok;
    }
  }
  return false;
}

std::string Hex(int64_t v) {
  char text[24];
  // For example, 16761088 prints as "0xFFC100".
  std::snprintf(text, sizeof text, "0x%llX", static_cast<long long>(v));
  return text;
}

}  // namespace

const FirmwareSet& FirmwareSet::Get() {
  // Function-local static, so the dump runs once, on the first call.
  static const FirmwareSet set;
  return set;
}

FirmwareSet::FirmwareSet() {
  // Static, so the folder and its files stay until the program exits; later --load options point
  // into it.
  static QTemporaryDir dir;
  dir_ = dir.path();
  // Succeeds only when the folder exists and the dump program exits with code 0.
  ok_ = dir.isValid() && QProcess::execute(ZR5310_FWDUMP_PATH, {dir_}) == 0;
  for (const Processor p : kProcessors) {
    // ReadAll clears ok_ on a missing file, so later processors are skipped and segments_ ends up
    // shorter than kProcessors.
    if (ok_) segments_.push_back(ReadAll(FirmwareFile(p), ok_));
  }
}

const char* FirmwareSet::SimName(Processor target) { return kSimNames[processorIndex(target)]; }

QString FirmwareSet::FirmwareFile(Processor target) const {
  return dir_ + "/" + kSegments[findTarget(target)->firmwareSegment].name + ".bin";
}

QStringList FirmwareSet::LoadOptions(const std::vector<Processor>& except) const {
  QStringList options;
  for (const Processor p : kProcessors) {
    if (std::find(except.begin(), except.end(), p) != except.end()) continue;
    options << "--load" << QString("%1=%2").arg(SimName(p), FirmwareFile(p));
  }
  return options;
}

int64_t FirmwareSet::SegmentStart(Processor target) const {
  const TargetInfo* info = findTarget(target);
  // Turns the segment's start into an image address by subtracting the processor's addressBase.
  return int64_t{kSegments[info->firmwareSegment].start} - info->addressBase;
}

const std::vector<uint8_t>& FirmwareSet::Segment(Processor target) const {
  return segments_[processorIndex(target)];
}

uint8_t FirmwareSet::ImageByte(Processor target, int64_t address) const {
  const std::vector<uint8_t>& segment = Segment(target);
  const int64_t offset = address - SegmentStart(target);
  // Addresses outside the segment read as 0xFF, so flash beyond the image must hold 0xFF to
  // compare equal.
  return offset >= 0 && offset < static_cast<int64_t>(segment.size()) ? segment[offset] : 0xFF;
}

std::string FirmwareSet::CompareFlash(const QString& dumpDir, Processor target) const {
  const char* name = SimName(target);
  int64_t first = 0;
  bool ok = false;
  const std::vector<uint8_t> flash = ReadAll(dumpDir + "/" + name + ".bin", ok);
  // A missing flash file or manifest entry is reported as a difference, never as equal.
  if (!ok || !windowStart(dumpDir, name, first)) return std::string("no dump of ") + name;
  const TargetInfo* info = findTarget(target);
  // A processor without a boot area gets -1 as its last boot address, so the boot loop does not
  // run as long as bootFirst is not negative.
  const int64_t areas[2][2] = {{info->bootFirst, info->hasBootArea() ? info->bootLast : -1},
                               {info->appFirst, info->appLast}};
  for (const auto& area : areas) {
    for (int64_t a = area[0]; a <= area[1]; ++a) {
      // Converts an image address to an index in the dumped window, which starts at first.
      const int64_t at = a - first;
      if (at < 0 || at >= static_cast<int64_t>(flash.size())) {
        return std::string(name) + ": " + Hex(a) + " is outside the dumped window";
      }
      if (flash[at] != ImageByte(target, a)) {
        return std::string(name) + ": flash differs from the firmware at " + Hex(a);
      }
    }
  }
  // Empty means both areas match byte for byte.
  return {};
}
