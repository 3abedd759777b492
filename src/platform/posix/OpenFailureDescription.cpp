/*
 * Turns a failed open of a serial device into one line for the user: the failing step picks the
 * message, and within the open step the system's error picks the reason. To name who holds a
 * device, it scans the process table, compares each numeric folder's fd links with the device's
 * resolved path, and lists their command names sorted by process id. A refused open also names the
 * device's group.
 */
#include "platform/OpenFailureDescription.h"

#include <grp.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// A program that has the device open.
struct Holder {
  std::string command;
  long pid = 0;
};

// Only a name that is wholly a decimal number counts: '1234' gives 1234, while 'self' or '12a'
// give nothing, so other entries are skipped.
std::optional<long> processIdOf(const std::string& folderName) {
  long pid = 0;
  const char* last = folderName.data() + folderName.size();
  const auto [end, error] = std::from_chars(folderName.data(), last, pid);
  if (error != std::errc() || end != last) return std::nullopt;
  return pid;
}

// The first line of comm is the command; a missing or empty file gives a placeholder name.
std::string commandOf(const fs::path& processFolder) {
  std::ifstream file(processFolder / "comm");
  std::string command;
  std::getline(file, command);
  return command.empty() ? "an unnamed program" : command;
}

// Each fd entry links to what the process has open. An unreadable link yields an empty path and
// never matches, and an unlistable folder, such as another user's process, gives false.
bool hasOpen(const fs::path& processFolder, const fs::path& device) {
  std::error_code error;
  for (fs::directory_iterator it(processFolder / "fd", error), end; !error && it != end;
       it.increment(error)) {
    std::error_code unreadable;
    if (fs::read_symlink(it->path(), unreadable) == device) return true;
  }
  return false;
}

// The processes with a descriptor on the device, by process id. Processes
// come and go while the table is read, and a caller who is not root cannot
// look into other users' processes: those are simply not named.
std::vector<Holder> holdersOf(const std::string& device, const std::string& processTable) {
  std::error_code error;
  fs::path target = fs::weakly_canonical(device, error);  // the port directory links to the tty
  // A path that cannot be resolved is compared as given.
  if (error) target = device;
  std::vector<Holder> holders;
  // A listing error ends the scan, keeping the holders found so far.
  for (fs::directory_iterator it(processTable, error), end; !error && it != end; it.increment(error)) {
    const std::optional<long> pid = processIdOf(it->path().filename().string());
    if (pid && hasOpen(it->path(), target)) holders.push_back({commandOf(it->path()), *pid});
  }
  // Sorting makes the line independent of the order in which the folders are listed.
  std::sort(holders.begin(), holders.end(),
            [](const Holder& a, const Holder& b) { return a.pid < b.pid; });
  return holders;
}

// Two holders read 'a (pid 12), b (pid 40)'.
std::string namesOf(const std::vector<Holder>& holders) {
  std::string names;
  for (const Holder& holder : holders) {
    if (!names.empty()) names += ", ";
    names += holder.command + " (pid " + std::to_string(holder.pid) + ")";
  }
  return names;
}

// The device's group by name, or by number when it has none; nothing when
// the device cannot be looked at.
std::optional<std::string> groupOf(const std::string& device) {
  // stat follows links, so a link in the port directory reports the tty's group.
  struct stat info;
  if (stat(device.c_str(), &info) != 0) return std::nullopt;
  group entry;
  group* found = nullptr;
  // The buffer holds the group's strings; a group that does not fit, or has no entry, falls back
  // to its number.
  std::vector<char> buffer(16384);
  if (getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return std::string(found->gr_name);
  return std::to_string(info.st_gid);
}

std::string permissionDenied(const std::string& device) {
  constexpr char kRule[] =
      "Either let the udev rule of the zr5310-firmup package give you the port (install the "
      "package, then unplug the radio and plug it in again), or join ";
  const std::optional<std::string> group = groupOf(device);
  if (!group)
    return std::string("permission denied. ") + kRule + "the group that owns it ('ls -l " + device +
           "' shows it) and log out and in again.";
  return "permission denied; it belongs to the group " + *group + ". " + kRule +
         "the group with 'sudo usermod -aG " + *group + " $USER' and log out and in again.";
}

// unnamed: what to say when the process table shows no holder.
std::string heldBy(const std::string& device, const std::string& processTable,
                   const std::string& unnamed) {
  // When nothing is found, as when only processes that cannot be read hold it, the caller's phrase
  // and a fuser hint stand in.
  const std::vector<Holder> holders = holdersOf(device, processTable);
  if (holders.empty()) return unnamed + "; 'fuser -v " + device + "' names it.";
  return "it is in use by " + namesOf(holders) + "; quit " + (holders.size() == 1 ? "it" : "them") +
         " and try again.";
}

bool isGone(const std::error_code& cause) {
  return cause == std::errc::no_such_file_or_directory || cause == std::errc::no_such_device ||
         cause == std::errc::no_such_device_or_address;
}

bool isRefused(const std::error_code& cause) {
  return cause == std::errc::permission_denied || cause == std::errc::operation_not_permitted;
}

// Why the open step failed, after "Cannot open <device>: ".
std::string openStepReason(const std::string& device, const std::error_code& cause,
                           const std::string& processTable) {
  if (isRefused(cause)) return permissionDenied(device);
  if (cause == std::errc::device_or_resource_busy)
    return heldBy(device, processTable, "another program holds it exclusively");
  if (isGone(cause))
    return "no such device; connect the radio by USB, switch it on in boot mode and try again.";
  // ENOTTY: the path opened but is not a terminal.
  if (cause == std::errc::inappropriate_io_control_operation) return "it is not a serial port.";
  return cause.message() + ".";
}

}  // namespace

std::string describeOpenFailure(const std::string& device, const SerialOpenError& error,
                                const std::string& processTable) {
  const std::string opening = "Cannot open " + device + ": ";
  // None gives an empty line; Settings has its own opening because the device did open.
  switch (error.step) {
    case SerialOpenStep::None:
      return {};
    case SerialOpenStep::Open:
      return opening + openStepReason(device, error.cause, processTable);
    case SerialOpenStep::ExclusiveLock:
      return opening + heldBy(device, processTable,
                              "it is locked by another copy of the updater or another program");
    case SerialOpenStep::Settings:
      return "Cannot set up " + device + ": the port refused its line settings (" +
             error.cause.message() + ").";
  }
  // Reached only for a step value outside the named ones.
  return opening + error.cause.message() + ".";
}

}  // namespace platform
