// zr5310-fwdump DIR: writes the firmware this program carries, descrambled
// from the same embedded records the updater uses, one file per segment
// (<name>.bin) plus manifest.txt with each segment's name, start and end
// address, length and 16-bit sum.
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "sequencer/EmbeddedFirmware.h"
#include "sequencer/SegmentTable.h"

namespace fs = std::filesystem;

namespace {

bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

uint16_t sum16(const std::vector<uint8_t>& bytes) {
  uint16_t sum = 0;
  for (uint8_t b : bytes) sum = static_cast<uint16_t>(sum + b);
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  // An option is never taken for a folder name: "--help" once made a folder.
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: zr5310-fwdump DIR\n"
                         "Writes the firmware this program carries, descrambled, one <name>.bin\n"
                         "per segment, and manifest.txt with name, start, end, length, sum16.\n");
    return argc == 2 && std::string_view(argv[1]) == "--help" ? 0 : 2;
  }
  const fs::path dir = argv[1];
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::FILE* manifest = std::fopen((dir / "manifest.txt").string().c_str(), "w");
  if (manifest == nullptr) {
    std::fprintf(stderr, "zr5310-fwdump: cannot write into %s\n", dir.string().c_str());
    return 1;
  }
  std::fprintf(manifest, "# name start end length sum16\n");
  int status = 0;
  for (int32_t id = 0; id < kSegmentCount; ++id) {
    const SegmentInfo& segment = kSegments[id];
    std::vector<uint8_t> bytes;
    if (!copySegment(id, bytes)) {
      std::fprintf(stderr, "zr5310-fwdump: embedded segment %s is damaged\n", segment.name);
      status = 1;
      continue;
    }
    if (!WriteFile(dir / (std::string(segment.name) + ".bin"), bytes)) {
      std::fprintf(stderr, "zr5310-fwdump: cannot write %s\n", segment.name);
      status = 1;
    }
    std::fprintf(manifest, "%s 0x%08" PRIX32 " 0x%08" PRIX32 " %zu 0x%04X\n", segment.name,
                 segment.start, segment.end, bytes.size(), sum16(bytes));
  }
  if (std::fclose(manifest) != 0) status = 1;
  return status;
}
