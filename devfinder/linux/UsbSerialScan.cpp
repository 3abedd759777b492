/*
 * Lists tty devices named ttyUSB* or ttyACM* through libudev and keeps those whose sysname yields
 * a port number and that have a USB device ancestor. Each is named by that ancestor's product
 * attribute, and the list comes back sorted by port. The udev objects sit in unique_ptrs whose
 * deleters are the unref functions, so every early return still releases them.
 */
#include "UsbSerialScan.h"

#include "platform/PortPath.h"

#include <libudev.h>

#include <memory>
#include <optional>

namespace {

using Udev = std::unique_ptr<udev, udev* (*)(udev*)>;
using Enumerate = std::unique_ptr<udev_enumerate, udev_enumerate* (*)(udev_enumerate*)>;
using Device = std::unique_ptr<udev_device, udev_device* (*)(udev_device*)>;

// The device's entry, or none when it is not a USB serial port with a number.
std::optional<FoundDevice> describe(udev_device* tty) {
  const char* sysname = udev_device_get_sysname(tty);
  const int port = sysname ? platform::portNumberOfDevice(sysname) : -1;
  if (port < 0) return std::nullopt;
  // Owned by the tty device; not to be released here.
  udev_device* usb = udev_device_get_parent_with_subsystem_devtype(tty, "usb", "usb_device");
  if (usb == nullptr) return std::nullopt;
  const char* product = udev_device_get_sysattr_value(usb, "product");
  // A USB device without a product attribute still counts, with an empty name.
  return FoundDevice{port, product ? product : ""};
}

}  // namespace

FoundDevices scanUsbSerialDevices() {
  FoundDevices found;
  const Udev context(udev_new(), udev_unref);
  if (!context) return found;
  const Enumerate enumerate(udev_enumerate_new(context.get()), udev_enumerate_unref);
  if (!enumerate) return found;
  udev_enumerate_add_match_subsystem(enumerate.get(), "tty");
  udev_enumerate_add_match_sysname(enumerate.get(), "ttyUSB*");
  udev_enumerate_add_match_sysname(enumerate.get(), "ttyACM*");
  // A failed scan answers no devices at all rather than a partial list.
  if (udev_enumerate_scan_devices(enumerate.get()) < 0) return found;
  udev_list_entry* entry;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
    const Device tty(udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)),
                     udev_device_unref);
    // A syspath that cannot be opened as a device is skipped without ending the scan.
    if (!tty) continue;
    if (std::optional<FoundDevice> device = describe(tty.get())) found.push_back(std::move(*device));
  }
  sortByPort(found);
  return found;
}
