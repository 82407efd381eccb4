#pragma once

#include <string>
#include <string_view>

namespace orveka {

// The texts the system describes a serial device with, read the same way on every platform
// (they come from outside: sysfs, the registry, a driver's ids).

// A sysfs attribute file's value: its first line without trailing blanks ("FTDI\n" -> "FTDI").
std::string sysfsAttributeValue(std::string_view file);

// The port number of a port name as SERIALCOMM holds it ("COM5" -> 5); 0 for any other text or a
// number outside the ports the library opens.
unsigned comPortNumber(std::string_view name);

// The four hex digits (lower case) after `field` ("VID_" or "PID_") in a device instance id such
// as USB\VID_0403&PID_6001\A10K5ZQ1, matched without regard to case; empty when there are none.
std::string usbIdField(std::string_view instanceId, std::string_view field);

// The serial number a USB device's instance id ends in (USB\VID_0403&PID_6001\A10K5ZQ1 ->
// A10K5ZQ1); empty for an id of another bus, an interface (&MI_), or a last part Windows made up
// for a device without one (it holds '&').
std::string usbSerialNumberOf(std::string_view instanceId);

// Whether the id is a USB device's own (not one of its interfaces): the search up the device
// tree stops there.
bool isUsbDeviceId(std::string_view instanceId);

}  // namespace orveka
