#include <windows.h>
// clang-format off: setupapi.h and cfgmgr32.h need windows.h first.
#include <cfgmgr32.h>
#include <setupapi.h>
// clang-format on

#include <algorithm>
#include <map>

#include "link/device_id_text.h"
#include "link/pad_port.h"
#include "link/serial_port.h"
#include "settings/port_listing.h"

namespace orveka {
namespace {

std::string utf8Of(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(std::max(size, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

// SERIALCOMM: one value per port, its name the driver's device (\Device\Serial0) and its data
// the port's name (COM5).
std::map<unsigned, ListedPort> serialCommPorts() {
  std::map<unsigned, ListedPort> ports;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS) {
    return ports;
  }
  for (DWORD index = 0;; ++index) {
    wchar_t name[256] = {};
    DWORD nameSize = 255;
    wchar_t data[256] = {};
    DWORD dataSize = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    const LONG got = RegEnumValueW(key, index, name, &nameSize, nullptr, &type,
                                   reinterpret_cast<BYTE*>(data), &dataSize);
    if (got == ERROR_NO_MORE_ITEMS) break;
    if (got != ERROR_SUCCESS || type != REG_SZ) continue;
    ListedPort port;
    port.device = utf8Of(data);
    const unsigned n = comPortNumber(port.device);
    if (n == 0) continue;
    port.com = n;
    port.kind = "serial";
    port.driver = utf8Of(name);
    ports.emplace(n, std::move(port));
  }
  RegCloseKey(key);
  return ports;
}

std::wstring deviceProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property) {
  wchar_t buffer[1024] = {};
  DWORD type = 0;
  if (!SetupDiGetDeviceRegistryPropertyW(set, device, property, &type,
                                         reinterpret_cast<BYTE*>(buffer),
                                         sizeof buffer - 2 * sizeof(wchar_t), nullptr)) {
    return {};
  }
  return buffer;  // the first string of a REG_MULTI_SZ
}

std::wstring instanceId(DEVINST instance) {
  wchar_t id[MAX_DEVICE_ID_LEN + 1] = {};
  if (CM_Get_Device_IDW(instance, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) return {};
  return id;
}

// The USB identity from the port's own id or the ids of the devices above it: a USB device's id
// is USB\VID_0403&PID_6001\<serial number>, where a device without one has a made-up last part
// holding '&'.
void readUsbIdentity(DEVINST instance, ListedPort* port) {
  for (int up = 0; up < 4; ++up) {
    const std::string id = utf8Of(instanceId(instance));
    if (port->usbVendorId.empty()) {
      port->usbVendorId = usbIdField(id, "VID_");
      port->usbProductId = usbIdField(id, "PID_");
    }
    if (isUsbDeviceId(id)) {
      port->serialNumber = usbSerialNumberOf(id);
      break;
    }
    DEVINST parent = 0;
    if (CM_Get_Parent(&parent, instance, 0) != CR_SUCCESS) break;
    instance = parent;
  }
  if (!port->usbVendorId.empty()) port->kind = "usb";
}

// The name, maker and USB identity of each port that SetupAPI knows (by the PortName value of
// its device key).
void addSetupApiDetails(std::map<unsigned, ListedPort>& ports) {
  const HDEVINFO set =
      SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &device); ++index) {
    const HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) continue;
    wchar_t name[32] = {};
    DWORD size = sizeof name - sizeof(wchar_t);
    DWORD type = 0;
    const LONG got =
        RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(key);
    if (got != ERROR_SUCCESS || type != REG_SZ) continue;
    const auto found = ports.find(comPortNumber(utf8Of(name)));
    if (found == ports.end()) continue;
    ListedPort& port = found->second;
    port.friendlyName = utf8Of(deviceProperty(set, &device, SPDRP_FRIENDLYNAME));
    port.manufacturer = utf8Of(deviceProperty(set, &device, SPDRP_MFG));
    port.product = utf8Of(deviceProperty(set, &device, SPDRP_DEVICEDESC));
    readUsbIdentity(device.DevInst, &port);
  }
  SetupDiDestroyDeviceInfoList(set);
}

// A port another program holds cannot be opened: Windows opens a COM port for one at a time.
bool inUse(unsigned port) {
  const std::string name = "\\\\.\\COM" + std::to_string(port);
  const HANDLE handle = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return false;
  }
  const DWORD error = GetLastError();
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

}  // namespace

std::vector<ListedPort> listSerialPorts(const SettingsStore&, const std::string&) {
  std::map<unsigned, ListedPort> found = serialCommPorts();
  addSetupApiDetails(found);
  std::vector<ListedPort> ports;
  for (auto& [n, port] : found) {
    port.inUse = inUse(n);
    ports.push_back(std::move(port));
  }
  return ports;
}

}  // namespace orveka
