#pragma once

#include "DevFinder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The devices one whole search through the library's entry points reports.
struct FoundRecord {
  int32_t port;
  std::string name;
  bool operator==(const FoundRecord&) const = default;
};
using Records = std::vector<FoundRecord>;

inline void PrintTo(const FoundRecord& record, std::ostream* out) {
  *out << record.port << " \"" << record.name << '"';
}

inline bool isCleared(const UsbDevInfo& record) {
  static const UsbDevInfo cleared{};
  return std::memcmp(&record, &cleared, sizeof record) == 0;
}

// Each record is a heap block of exactly the record's size, so that a write
// or a name past its end shows up under the address sanitizer.
inline Records searchRecords() {
  Records found;
  const int32_t handle = OpenDll();
  EXPECT_NE(handle, 0);
  const int32_t count = SearchUsbDev(handle);
  for (int32_t index = 0; index < count; ++index) {
    const auto record = std::make_unique<UsbDevInfo>();
    EXPECT_EQ(GetUsbDev(handle, index, record.get()), 1) << index;
    const void* end = std::memchr(record->name, '\0', sizeof record->name);
    EXPECT_NE(end, nullptr) << "name without terminator at " << index;
    const size_t length = end ? static_cast<const char*>(end) - record->name : 0;
    found.push_back({record->comPort, std::string(record->name, length)});
  }
  EXPECT_EQ(CloseDll(handle), 1);
  return found;
}
