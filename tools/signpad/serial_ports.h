#pragma once

#include <string>
#include <vector>

namespace orveka::signpad {

// What `signpad config` needs of the machine's serial devices (the port list itself comes from
// the library's orveka_list_ports). On Linux, $ORVEKA_DEVICE_ROOT names a folder standing for /
// when reading /dev/serial/by-id, as it does for the library.

// The device a setting's path leads to (/dev/ttyUSB0 for a by-id link), else the path itself.
std::string resolveDevicePath(const std::string& path);
// The by-id paths that lead to `device`.
std::vector<std::string> byIdNamesOf(const std::string& device);
// The full by-id path for NAME (or for a path in /dev/serial/by-id); false with `error` set
// when there is no such link.
bool byIdPath(const std::string& name, std::string* path, std::string* error);

// For a pseudo-terminal: which process serves its other side, e.g. "signpad sim (pid 42)";
// empty when it is not a pseudo-terminal or nobody can be seen serving it.
std::string pseudoTerminalServer(const std::string& device);
// Whether the device path exists at all.
bool devicePresent(const std::string& device);

}  // namespace orveka::signpad
