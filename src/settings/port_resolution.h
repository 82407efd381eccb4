#pragma once

#include <optional>
#include <string>

#include "link/pad_port.h"

namespace orveka {

class SettingsStore;

// The port and pad of a call: the device and label of `port` and the model the last model check
// read.
PadPort padPort(const SettingsStore& settings, unsigned port);

// The device that port number `port` opens on this platform; nothing for a number outside 1 to
// 255 or a port whose setting cannot be used. Implemented per platform (port_resolution_posix.cpp:
// the setting COM<n>; port_resolution_win32.cpp: the COM port's own name).
std::optional<std::string> portDeviceName(const SettingsStore& settings, unsigned port);
// The port as a person names it in a message: "COM5 (/dev/ttyUSB0)", or "COM5" on Windows.
std::string portLabel(const SettingsStore& settings, unsigned port);

}  // namespace orveka
