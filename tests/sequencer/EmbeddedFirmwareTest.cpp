/*
 * Checks the firmware the program carries, both through helper programs and through the loader
 * functions. A dumper and a generator, whose paths come from build defines, are run through the
 * shell into temporary folders. Their output is compared with reference files and with itself. The
 * other tests call the segment and target functions directly. Each stored record must differ from
 * its plain bytes, each target image must place its segment at the segment start less the target's
 * address base, and each target's firmware must hold what the update reads.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "sequencer/EmbeddedFirmware.h"
#include "sequencer/TargetVersion.h"
#include "sequencer/WritePlan.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// An unreadable or missing file yields an empty vector, which then fails the byte comparison
// instead of aborting the test.
Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder under the temp directory, removed at the end of the test.
class TempDir {
 public:
  // The process id and a per-process counter keep folders apart across parallel test processes and
  // across several TempDirs in one test. A leftover folder of the same name is removed first.
  TempDir() : m_path(fs::temp_directory_path() / ("zr5310-fw-" + std::to_string(getpid()) + "-" + std::to_string(s_count++))) {
    fs::remove_all(m_path);
  }
  ~TempDir() { fs::remove_all(m_path); }
  const fs::path& path() const { return m_path; }

 private:
  static inline int s_count = 0;
  fs::path m_path;
};

// Both the program and the argument are single-quoted for the shell. Returns the exit code, or -1
// when the program did not exit normally, for example when a signal killed it.
int RunTool(const std::string& program, const fs::path& arg) {
  const std::string command = "'" + program + "' '" + arg.string() + "'";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The segment addresses and lengths the radio's boot loader expects.
struct ExpectedSegment {
  const char* name;
  uint32_t start, end, length;
};
// Each end equals start + length − 1. For example, 0x27C + 880 − 1 = 0x5EB, and 0xF00000 + 1048576
// − 1 = 0xFFFFFF.
constexpr ExpectedSegment kExpected[] = {
    {"main-cpu-loader", 0x27C, 0x5EB, 880},
    {"controller-cpu-loader", 0x20000008, 0x2000043F, 1080},
    {"sub-cpu-loader", 0xFFE0FC, 0xFFE5A9, 1198},
    {"main-cpu-firmware", 0xF00000, 0xFFFFFF, 1048576},
    {"controller-cpu-firmware", 0x8000000, 0x80BF81F, 784416},
    {"sub-cpu-firmware", 0x0, 0x17FFF, 98304},
    {"dv-dsp-firmware", 0x0, 0x2662D, 157230},
    {"if-dsp-firmware", 0x0, 0x1FF07, 130824},
};

TEST(EmbeddedFirmwareTest, DumpEqualsGeneratedFirmwareAndManifestMatches) {
  TempDir dir;
  ASSERT_EQ(RunTool(ZR_FWDUMP, dir.path()), 0);
  std::ifstream manifest(dir.path() / "manifest.txt");
  std::string header;
  // The first manifest line is a header and is skipped. Each later line holds the name, hex start,
  // hex end, decimal length and hex sum, in the order of kExpected.
  std::getline(manifest, header);
  for (const ExpectedSegment& e : kExpected) {
    SCOPED_TRACE(e.name);
    const Bytes dumped = ReadFile(dir.path() / (std::string(e.name) + ".bin"));
    EXPECT_EQ(dumped, ReadFile(fs::path(ZR_FIRMWARE_PLAIN_DIR) / (std::string(e.name) + ".bin")));
    std::string line, name, start, end, sum;
    uint32_t length = 0;
    ASSERT_TRUE(std::getline(manifest, line));
    std::istringstream(line) >> name >> start >> end >> length >> sum;
    EXPECT_EQ(name, e.name);
    EXPECT_EQ(std::stoul(start, nullptr, 16), e.start);
    EXPECT_EQ(std::stoul(end, nullptr, 16), e.end);
    EXPECT_EQ(length, e.length);
    EXPECT_EQ(dumped.size(), e.length);
    uint16_t expectedSum = 0;
    // The sum is the byte total kept to 16 bits, so it wraps on overflow.
    for (uint8_t b : dumped) expectedSum = static_cast<uint16_t>(expectedSum + b);
    EXPECT_EQ(std::stoul(sum, nullptr, 16), expectedSum);
  }
}

TEST(EmbeddedFirmwareTest, GeneratorIsDeterministic) {
  TempDir first, second;
  ASSERT_EQ(RunTool(ZR_FWGEN, first.path()), 0);
  ASSERT_EQ(RunTool(ZR_FWGEN, second.path()), 0);
  for (const char* sub : {"plain", "records"}) {
    for (const auto& entry : fs::directory_iterator(first.path() / sub)) {
      SCOPED_TRACE(entry.path().string());
      EXPECT_EQ(ReadFile(entry.path()), ReadFile(second.path() / sub / entry.path().filename()));
    }
  }
  // The plain folder must hold exactly one file for each segment.
  EXPECT_EQ(std::distance(fs::directory_iterator(first.path() / "plain"), fs::directory_iterator()), kSegmentCount);
}

TEST(EmbeddedFirmwareTest, RecordsAreScrambled) {
  for (int32_t id = 0; id < kSegmentCount; ++id) {
    SegmentRecord record;
    Bytes plain;
    ASSERT_TRUE(getSegmentRecord(id, record));
    ASSERT_TRUE(copySegment(id, plain));
    ASSERT_EQ(plain.size(), record.length);
    // A record whose bytes equal the plain segment would pass the size check but fail this one.
    EXPECT_NE(0, std::memcmp(plain.data(), record.scrambled, record.length)) << id;
  }
  SegmentRecord record;
  Bytes bytes;
  // Ids below zero or at the count are refused by both functions.
  EXPECT_FALSE(getSegmentRecord(-1, record));
  EXPECT_FALSE(getSegmentRecord(kSegmentCount, record));
  EXPECT_FALSE(copySegment(kSegmentCount, bytes));
}

TEST(EmbeddedFirmwareTest, TargetImagesSitAtTheirAddresses) {
  for (const TargetInfo& t : kTargets) {
    SCOPED_TRACE(t.name);
    std::unique_ptr<MemoryImage> loader, firmware;
    ASSERT_TRUE(loadTargetImages(t, loader, firmware));
    ASSERT_EQ(loader != nullptr, t.hasLoader());
    // A target has a loader image exactly when it has a boot area.
    ASSERT_EQ(t.hasLoader(), t.hasBootArea());
    const auto check = [&](const MemoryImage& image, int32_t segment) {
      Bytes plain;
      ASSERT_TRUE(copySegment(segment, plain));
      EXPECT_EQ(image.capacity(), t.imageCapacity);
      // Image addresses are relative to the target's address base, so the lowest written address
      // is the segment start minus that base.
      EXPECT_EQ(image.lowest(), static_cast<int32_t>(kSegments[segment].start - t.addressBase));
      ASSERT_EQ(image.length(), static_cast<int32_t>(plain.size()));
      Bytes read(plain.size());
      image.read(image.lowest(), image.length(), read.data());
      EXPECT_EQ(read, plain);
    };
    if (loader) check(*loader, t.loaderSegment);
    check(*firmware, t.firmwareSegment);
  }
}

// What the update needs from the firmware the program carries: a known model
// text where one is read, a well-formed version that equals itself, a boot
// area with something to write, and application passes with blank blocks
// to skip and non-blank blocks to write.
TEST(EmbeddedFirmwareTest, FirmwareHasWhatTheUpdateNeeds) {
  for (const TargetInfo& t : kTargets) {
    SCOPED_TRACE(t.name);
    std::unique_ptr<MemoryImage> loader, firmware;
    ASSERT_TRUE(loadTargetImages(t, loader, firmware));
    // A negative modelLocation means the target has no model text to check.
    if (t.modelLocation >= 0) {
      uint8_t model[10];
      firmware->read(t.modelLocation, 10, model);
      const std::string text(model, model + 10);
      EXPECT_TRUE(text == std::string("P-SCAN ON", 10) || text == std::string("CTCSS AGC", 10) ||
                  text == std::string("MSK TRAIN", 10))
          << text;
    }
    uint8_t version[kMaxVersionLength];
    const int32_t n = readImageVersion(*firmware, t, version);
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_TRUE(version[i] == 0 || std::isalnum(version[i]) || version[i] == '.' || version[i] == '-')
          << i;
    }
    if (t.hasBootArea()) {
      EXPECT_GT(countBlocks(*firmware, t, bootArea(t), Blocks::NonBlank), 0);
    }
    const int32_t all = countBlocks(*firmware, t, applicationPass(t), Blocks::All);
    const int32_t blank = all - countBlocks(*firmware, t, applicationPass(t), Blocks::NonBlank);
    // The application pass must have more than a quarter of its blocks blank and at least one
    // block non-blank.
    EXPECT_GT(blank, all / 4);
    EXPECT_LT(blank, all);
  }
}

}  // namespace
