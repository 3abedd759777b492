#include "discovery/RadioFinder.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

constexpr int32_t kNoRadio = -1;
constexpr int32_t kSeveralRadios = -2;
constexpr std::string_view kPortTag = "COM=";
// Ports are read back from at most three digits (1..999 covers 1..256).
constexpr size_t kPortChars = 3;

template <typename Proc>
Proc entryPoint(platform::LibraryHandle library_, const char* name) {
  return reinterpret_cast<Proc>(platform::libraryEntry(library_, name));
}

// The record's name up to its terminator; none when the library left no
// terminator inside the record, since that record cannot be trusted.
std::optional<std::string> recordName(const UsbDevInfo& record) {
  if (std::memchr(record.name, '\0', sizeof record.name) == nullptr) return std::nullopt;
  return std::string(record.name);
}

std::string_view trimSpaces(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

RadioFinder::RadioFinder() : RadioFinder(kLibraryFile) {}

RadioFinder::RadioFinder(const std::string& libraryFile) { loadDll(libraryFile); }

RadioFinder::~RadioFinder() {
  freeDll();
  clearList();
}

void RadioFinder::loadDll(const std::string& libraryFile) {
  loaded_ = 0;
  if (library_ == nullptr) library_ = platform::loadLibrary(libraryFile);
  if (library_ != nullptr) {
    openSearch_ = entryPoint<OpenDllProc>(library_, "OpenDll");
    closeSearch_ = entryPoint<CloseDllProc>(library_, "CloseDll");
    countDevices_ = entryPoint<SearchUsbDevProc>(library_, "SearchUsbDev");
    readDevice_ = entryPoint<GetUsbDevProc>(library_, "GetUsbDev");
  }
  if (openSearch_ != nullptr && closeSearch_ != nullptr && countDevices_ != nullptr && readDevice_ != nullptr)
    loaded_ = 1;
}

void RadioFinder::freeDll() {
  if (library_ != nullptr) platform::freeLibrary(library_);
  library_ = nullptr;
  openSearch_ = nullptr;
  closeSearch_ = nullptr;
  countDevices_ = nullptr;
  readDevice_ = nullptr;
  loaded_ = 0;
}

void RadioFinder::clearList() { radioList_.reset(); }

bool RadioFinder::isRadioName(const std::string& name) {
  const std::string_view model = kModelName;
  return name.size() >= model.size() && name.compare(0, model.size(), model) == 0 &&
         name.back() == 'A';
}

int32_t RadioFinder::findSingleRadio() {
  const int32_t chosen = makeRadioList();
  if (chosen == kSeveralRadios) return 0;
  return getListComNo(chosen);
}

int32_t RadioFinder::makeRadioList() {
  clearList();
  if (!isLoaded()) return kNoRadio;
  radioList_.emplace();
  const int32_t handle = openSearch_();
  if (handle == 0) return kNoRadio;
  const int32_t answer = walkDevices(handle);
  closeSearch_(handle);
  return answer;
}

int32_t RadioFinder::walkDevices(int32_t handle) {
  int32_t answer = kNoRadio;
  const int32_t count = countDevices_(handle);
  UsbDevInfo record;
  for (int32_t index = 0; index < count; ++index) {
    // Cleared each time so that a record the library leaves unfilled cannot
    // repeat the previous device and pass for a second radio.
    record = UsbDevInfo{};
    readDevice_(handle, index, &record);
    const std::optional<std::string> name = recordName(record);
    if (!name || !isRadioName(*name)) continue;
    radioList_->push_back(*name + "  " + std::string(kPortTag) + std::to_string(record.comPort));
    if (answer != kNoRadio) return kSeveralRadios;
    answer = static_cast<int32_t>(radioList_->size()) - 1;
  }
  return answer;
}

std::vector<RadioFinder::Device> RadioFinder::listDevices() {
  std::vector<Device> devices;
  if (!isLoaded()) return devices;
  const int32_t handle = openSearch_();
  if (handle == 0) return devices;
  const int32_t count = countDevices_(handle);
  for (int32_t index = 0; index < count; ++index) {
    UsbDevInfo record{};
    readDevice_(handle, index, &record);
    if (const std::optional<std::string> name = recordName(record)) devices.push_back({record.comPort, *name});
  }
  closeSearch_(handle);
  return devices;
}

int32_t RadioFinder::getListComNo(int32_t index) const {
  if (!radioList_ || index < 0 || static_cast<size_t>(index) >= radioList_->size()) return kNoRadio;
  const std::string_view entry = (*radioList_)[static_cast<size_t>(index)];
  // The entry ends with the tag and port written above; a device name may
  // hold the tag too, so the last one counts.
  const size_t tag = entry.rfind(kPortTag);
  if (tag == std::string_view::npos) return kNoRadio;
  const std::string_view after = entry.substr(tag + kPortTag.size());
  // A longer number cut to three digits would name another port.
  if (after.size() > kPortChars) return kNoRadio;
  const std::string_view digits = trimSpaces(after);
  int32_t port = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return kNoRadio;
  // 0 would read as "several radios" and a negative number as "none".
  return port > 0 ? port : kNoRadio;
}
