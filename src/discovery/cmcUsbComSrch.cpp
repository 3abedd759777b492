#include "discovery/cmcUsbComSrch.h"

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
Proc entryPoint(platform::LibraryHandle module, const char* name) {
  return reinterpret_cast<Proc>(platform::libraryEntry(module, name));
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

cmcUsbComSrch::cmcUsbComSrch() : cmcUsbComSrch(kLibraryFile) {}

cmcUsbComSrch::cmcUsbComSrch(const std::string& libraryFile) { LoadDll(libraryFile); }

cmcUsbComSrch::~cmcUsbComSrch() {
  FreeDll();
  ClearList();
}

void cmcUsbComSrch::LoadDll(const std::string& libraryFile) {
  loaded = 0;
  if (module == nullptr) module = platform::loadLibrary(libraryFile);
  if (module != nullptr) {
    OpenDll = entryPoint<OpenDllProc>(module, "OpenDll");
    CloseDll = entryPoint<CloseDllProc>(module, "CloseDll");
    SearchUsbDev = entryPoint<SearchUsbDevProc>(module, "SearchUsbDev");
    GetUsbDev = entryPoint<GetUsbDevProc>(module, "GetUsbDev");
  }
  if (OpenDll != nullptr && CloseDll != nullptr && SearchUsbDev != nullptr && GetUsbDev != nullptr)
    loaded = 1;
}

void cmcUsbComSrch::FreeDll() {
  if (module != nullptr) platform::freeLibrary(module);
  module = nullptr;
  OpenDll = nullptr;
  CloseDll = nullptr;
  SearchUsbDev = nullptr;
  GetUsbDev = nullptr;
  loaded = 0;
}

void cmcUsbComSrch::ClearList() { radioList.reset(); }

bool cmcUsbComSrch::IsRadioName(const std::string& name) {
  const std::string_view model = kModelName;
  return name.size() >= model.size() && name.compare(0, model.size(), model) == 0 &&
         name.back() == 'A';
}

int32_t cmcUsbComSrch::FindSingleRadio() {
  const int32_t chosen = MakeRadioList();
  if (chosen == kSeveralRadios) return 0;
  return GetListComNo(chosen);
}

int32_t cmcUsbComSrch::MakeRadioList() {
  ClearList();
  if (!IsLoaded()) return kNoRadio;
  radioList.emplace();
  const int32_t handle = OpenDll();
  if (handle == 0) return kNoRadio;
  const int32_t answer = WalkDevices(handle);
  CloseDll(handle);
  return answer;
}

int32_t cmcUsbComSrch::WalkDevices(int32_t handle) {
  int32_t answer = kNoRadio;
  const int32_t count = SearchUsbDev(handle);
  UsbDevInfo record;
  for (int32_t index = 0; index < count; ++index) {
    // Cleared each time so that a record the library leaves unfilled cannot
    // repeat the previous device and pass for a second radio.
    record = UsbDevInfo{};
    GetUsbDev(handle, index, &record);
    const std::optional<std::string> name = recordName(record);
    if (!name || !IsRadioName(*name)) continue;
    radioList->push_back(*name + "  " + std::string(kPortTag) + std::to_string(record.comPort));
    if (answer != kNoRadio) return kSeveralRadios;
    answer = static_cast<int32_t>(radioList->size()) - 1;
  }
  return answer;
}

int32_t cmcUsbComSrch::GetListComNo(int32_t index) const {
  if (!radioList || index < 0 || static_cast<size_t>(index) >= radioList->size()) return kNoRadio;
  const std::string_view entry = (*radioList)[static_cast<size_t>(index)];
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
