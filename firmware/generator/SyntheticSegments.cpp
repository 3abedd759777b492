#include "SyntheticSegments.h"

#include <cstring>

#include "sequencer/SegmentTable.h"
#include "sequencer/TargetTable.h"

namespace {

// Versions the synthetic firmware carries. The MAIN and SUB CPU texts carry
// the region letter 'E' at character 5; the DV DSP's is stored as UTF-16.
constexpr char kMainVersion[] = "1.05-E02";
constexpr char kControllerVersion[] = "1.07-001";
constexpr char kSubVersion[] = "1.03-E01";
constexpr char kDvVersion[] = "1.02-0003";
constexpr char kIfVersion[] = "1.04";
// Model texts, each stored with its terminating zero (10 bytes).
constexpr char kMainModel[] = "P-SCAN ON";
constexpr char kSubModel[] = "MSK TRAIN";
// Where the CONTROLLER CPU's version pointer leads (image address).
constexpr uint32_t kControllerVersionText = 0x4200;

// Writes into one segment by the addresses the processor sees.
class Canvas {
 public:
  explicit Canvas(int32_t id)
      : m_info(kSegments[id]), m_bytes(m_info.length(), 0xFF), m_state(0x9E3779B9u + id) {}

  // Pseudo-random bytes standing for code and tables (0xFA..0xFF included,
  // so frames get escaped as with real firmware).
  void Code(uint32_t first, uint32_t last) {
    for (uint32_t a = first; a <= last; ++a) m_bytes[Offset(a)] = Next();
  }
  void Blank(uint32_t first, uint32_t last) {
    std::memset(&m_bytes[Offset(first)], 0xFF, last - first + 1);
  }
  void Bytes(uint32_t at, const void* data, uint32_t n) {
    std::memcpy(&m_bytes[Offset(at)], data, n);
  }
  void Le32(uint32_t at, uint32_t value) {
    const uint8_t le[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                           static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    Bytes(at, le, 4);
  }
  void Utf16Be(uint32_t at, const char* text) {
    for (uint32_t i = 0; text[i] != '\0'; ++i) {
      const uint8_t pair[2] = {0, static_cast<uint8_t>(text[i])};
      Bytes(at + 2 * i, pair, 2);
    }
  }
  std::vector<uint8_t> Take() { return std::move(m_bytes); }

 private:
  uint32_t Offset(uint32_t a) const { return a - m_info.start; }
  uint8_t Next() {  // xorshift32: fixed arithmetic, identical on every build
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return static_cast<uint8_t>(m_state >> 24);
  }

  SegmentInfo m_info;
  std::vector<uint8_t> m_bytes;
  uint32_t m_state;
};

uint32_t SegmentAddress(const TargetInfo& t, int32_t imageAddress) {
  return static_cast<uint32_t>(imageAddress + t.addressBase);
}

void MainFirmware(Canvas& c) {
  const TargetInfo& t = kTargets[0];
  c.Code(0xF00000, 0xF17FFF);
  c.Blank(0xF08000, 0xF081FF);  // two erased blocks inside the code
  c.Bytes(t.versionLocation, kMainVersion, 8);
  c.Code(0xF40000, 0xF43A7F);   // table ending inside a block
  c.Code(0xF80000, 0xF87FFF);
  c.Code(0xFA0123, 0xFA0123);   // one byte alone makes its block non-blank
  c.Code(0xFFBF00, 0xFFBFFF);   // last block below the boot area
  // Boot area: model text, boot code, an erased gap, reset vectors.
  c.Code(0xFFC000, 0xFFDFFF);
  c.Bytes(t.modelLocation, kMainModel, sizeof kMainModel);
  c.Code(0xFFFF00, 0xFFFFFF);
}

void ControllerFirmware(Canvas& c) {
  const TargetInfo& t = kTargets[1];
  c.Code(SegmentAddress(t, 0x0), SegmentAddress(t, 0x2FFF));  // boot area
  c.Code(SegmentAddress(t, 0x4000), SegmentAddress(t, 0x13FFF));
  c.Bytes(SegmentAddress(t, kControllerVersionText), kControllerVersion, 8);
  c.Code(SegmentAddress(t, 0x80000), SegmentAddress(t, 0x81FFF));
  // The version pointer holds a processor address, base included.
  c.Le32(SegmentAddress(t, t.versionLocation), SegmentAddress(t, kControllerVersionText));
  c.Code(SegmentAddress(t, t.versionLocation + 4), SegmentAddress(t, 0xBF81F));
}

void SubFirmware(Canvas& c) {
  const TargetInfo& t = kTargets[2];
  c.Code(0x0, 0x1FFF);  // boot area, upper half erased
  c.Bytes(t.modelLocation, kSubModel, sizeof kSubModel);
  c.Code(0x4000, 0x8FFF);
  c.Bytes(t.versionLocation, kSubVersion, 8);
  c.Code(0x16000, 0x163FF);
}

void DvFirmware(Canvas& c) {
  const TargetInfo& t = kTargets[3];
  c.Code(0x0, 0x0FFF);  // below the application area: carried, never sent
  c.Code(0x10000, 0x1FFFF);
  c.Utf16Be(t.versionLocation, kDvVersion);
  c.Code(0x24000, 0x2662D);
}

void IfFirmware(Canvas& c) {
  const TargetInfo& t = kTargets[4];
  c.Code(0x0, 0x7FFF);
  c.Code(0x1FF00, 0x1FF03);
  c.Bytes(t.versionLocation, kIfVersion, 4);
}

}  // namespace

std::vector<uint8_t> BuildSyntheticSegment(int32_t id) {
  Canvas c(id);
  switch (id) {
    case kSegMainLoader:
    case kSegControllerLoader:
    case kSegSubLoader:
      c.Code(kSegments[id].start, kSegments[id].end);
      break;
    case kSegMainFirmware: MainFirmware(c); break;
    case kSegControllerFirmware: ControllerFirmware(c); break;
    case kSegSubFirmware: SubFirmware(c); break;
    case kSegDvFirmware: DvFirmware(c); break;
    case kSegIfFirmware: IfFirmware(c); break;
    default: break;
  }
  return c.Take();
}
