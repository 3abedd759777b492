/*
 * Turns the scrambled segment records linked into the program into usable bytes. getSegmentRecord
 * checks each record's header, whose first eight bytes are the little-endian start and end
 * addresses, against the segment table, and getKey checks the linked key. copySegment and
 * loadSegmentImage then copy the bytes and descramble them in place. loadTargetImages builds a
 * processor's loader and firmware images from two segments and hands back both or neither.
 */
#include "sequencer/EmbeddedFirmware.h"

#include <cstring>
#include <limits>

// Linked in by EmbeddedSegments.s from the build's segment records.
extern "C" {
extern const uint8_t zr_segment_record_0[];
extern const uint8_t zr_segment_record_1[];
extern const uint8_t zr_segment_record_2[];
extern const uint8_t zr_segment_record_3[];
extern const uint8_t zr_segment_record_4[];
extern const uint8_t zr_segment_record_5[];
extern const uint8_t zr_segment_record_6[];
extern const uint8_t zr_segment_record_7[];
extern const uint32_t zr_segment_record_sizes[kSegmentCount];
extern const uint8_t zr_segment_key[];
extern const uint32_t zr_segment_key_size;
}

namespace {

const uint8_t* const kRecords[kSegmentCount] = {
    zr_segment_record_0, zr_segment_record_1, zr_segment_record_2, zr_segment_record_3,
    zr_segment_record_4, zr_segment_record_5, zr_segment_record_6, zr_segment_record_7,
};

uint32_t readLe32(const uint8_t* p) {
  // Little-endian: the bytes 10 20 30 40 give 0x40302010.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The descrambling key; false when the linked key is not 27 printable
// characters.
bool getKey(uint8_t (&key)[kScrambleKeyLength]) {
  if (zr_segment_key_size != kScrambleKeyLength) return false;
  for (int i = 0; i < kScrambleKeyLength; ++i) {
    if (zr_segment_key[i] < 0x20 || zr_segment_key[i] > 0x7E) return false;
    key[i] = zr_segment_key[i];
  }
  return true;
}

}  // namespace

bool getSegmentRecord(int32_t id, SegmentRecord& out) {
  if (id < 0 || id >= kSegmentCount) return false;
  const uint32_t size = zr_segment_record_sizes[id];
  if (size < kSegmentHeaderSize) return false;
  const uint8_t* record = kRecords[id];
  const uint32_t start = readLe32(record);
  const uint32_t end = readLe32(record + 4);
  const SegmentInfo& expected = kSegments[id];
  // A record passes only if both addresses equal the table's and the bytes after the header number
  // exactly the segment's length, so later reads stay within the record.
  if (start != expected.start || end != expected.end ||
      size - kSegmentHeaderSize != expected.length()) {
    return false;
  }
  out = {start, end, record + kSegmentHeaderSize, expected.length()};
  return true;
}

bool copySegment(int32_t id, std::vector<uint8_t>& out) {
  SegmentRecord record;
  uint8_t key[kScrambleKeyLength];
  if (!getSegmentRecord(id, record) || !getKey(key)) return false;
  out.assign(record.scrambled, record.scrambled + record.length);
  applySegmentScramble(out.data(), out.size(), key);
  return true;
}

std::unique_ptr<MemoryImage> loadSegmentImage(int32_t id, uint32_t capacity, int32_t addressBase) {
  SegmentRecord record;
  uint8_t key[kScrambleKeyLength];
  if (!getSegmentRecord(id, record) || !getKey(key)) return nullptr;
  // The offset in the image is the start address less addressBase; for example, start 0x8000 with
  // base 0x8000 puts the segment at 0. The subtraction is done in 64 bits, so a negative or
  // over-large result is caught before the 32-bit casts.
  const int64_t at = int64_t{record.start} - addressBase;
  constexpr int64_t kMaxAddress = std::numeric_limits<int32_t>::max();
  if (at < 0 || at > kMaxAddress || record.length > kMaxAddress) return nullptr;
  auto image = std::make_unique<MemoryImage>(capacity);
  uint8_t* bytes = image->reserve(static_cast<int32_t>(at), static_cast<int32_t>(record.length));
  // Null here means the segment could not be placed in an image of this capacity, and no image is
  // handed back.
  if (bytes == nullptr) return nullptr;
  std::memcpy(bytes, record.scrambled, record.length);
  applySegmentScramble(bytes, record.length, key);
  return image;
}

bool loadTargetImages(const TargetInfo& target, std::unique_ptr<MemoryImage>& loader,
                      std::unique_ptr<MemoryImage>& firmware) {
  loader.reset();
  firmware.reset();
  if (target.hasLoader()) {
    loader = loadSegmentImage(target.loaderSegment, target.imageCapacity, target.addressBase);
  }
  firmware = loadSegmentImage(target.firmwareSegment, target.imageCapacity, target.addressBase);
  // Success needs the firmware image, and for a target that takes a loader, the loader image as
  // well. Otherwise both are cleared, so the caller never holds half a pair.
  if (firmware && (loader || !target.hasLoader())) return true;
  loader.reset();
  firmware.reset();
  return false;
}
