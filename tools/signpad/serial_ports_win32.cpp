#include <windows.h>

#include <algorithm>
#include <vector>

#include "port_setting.h"
#include "serial_ports.h"

namespace orveka::signpad {

// The COM ports Windows knows: HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM, one value per
// port, its name the driver's device (\Device\Serial0) and its data the port's (COM5).
std::vector<SerialPort> listSerialPorts() {
  std::vector<SerialPort> ports;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS) {
    return ports;
  }
  for (DWORD index = 0;; ++index) {
    char name[256] = {};
    DWORD nameSize = sizeof name;
    BYTE data[256] = {};
    DWORD dataSize = sizeof data - 1;
    DWORD type = 0;
    const LONG got = RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize);
    if (got == ERROR_NO_MORE_ITEMS) break;
    if (got != ERROR_SUCCESS || type != REG_SZ) continue;
    SerialPort port;
    port.device = reinterpret_cast<const char*>(data);
    port.driver = name;
    if (!port.device.empty()) ports.push_back(port);
  }
  RegCloseKey(key);
  // In the order of the port numbers: COM2 before COM10.
  std::sort(ports.begin(), ports.end(), [](const SerialPort& a, const SerialPort& b) {
    return a.device.size() != b.device.size() ? a.device.size() < b.device.size()
                                              : a.device < b.device;
  });
  return ports;
}

// Windows has no device paths behind the ports for the tool to follow, nor by-id names.
std::string resolveDevicePath(const std::string& path) {
  return path;
}

std::vector<std::string> byIdNamesOf(const std::string&) {
  return {};
}

bool byIdPath(const std::string&, std::string*, std::string* error) {
  *error = noPortSettingsReason();
  return false;
}

std::string pseudoTerminalServer(const std::string&) {
  return {};
}

bool devicePresent(const std::string&) {
  return false;
}

}  // namespace orveka::signpad
