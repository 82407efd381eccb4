// orveka_list_ports on Windows (under Wine): the ports of the real registry's SERIALCOMM, each
// with its number, in the order of the numbers.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvekaSignPad.h"

namespace {

constexpr const wchar_t* kSerialComm = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
constexpr const wchar_t* kAddedDevice = L"\\Device\\OrvekaListTest";

// The port names SERIALCOMM holds, read here on their own.
std::vector<std::string> serialCommNames() {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSerialComm, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return names;
  }
  for (DWORD i = 0;; ++i) {
    wchar_t name[256] = {};
    DWORD nameSize = 255;
    char data[256] = {};
    DWORD dataSize = sizeof data - 1;
    DWORD type = 0;
    const LONG got = RegEnumValueW(key, i, name, &nameSize, nullptr, &type,
                                   reinterpret_cast<BYTE*>(data), &dataSize);
    if (got == ERROR_NO_MORE_ITEMS) break;
    if (got != ERROR_SUCCESS || type != REG_SZ) continue;
    std::string port;
    for (DWORD at = 0; at + 1 < dataSize && data[at] != 0; at += 2) port += data[at];
    names.push_back(port);
  }
  RegCloseKey(key);
  return names;
}

std::string listedPorts() {
  const int length = orveka_list_ports(nullptr, 0);
  EXPECT_GT(length, 0);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  EXPECT_EQ(orveka_list_ports(text.data(), static_cast<int>(text.size())), length);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// A port of our own in SERIALCOMM (Wine names only the ports it found), taken out afterwards.
class SerialCommEntry {
 public:
  explicit SerialCommEntry(const wchar_t* port) {
    HKEY key = nullptr;
    ok_ = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSerialComm, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          &key, nullptr) == ERROR_SUCCESS &&
          RegSetValueExW(key, kAddedDevice, 0, REG_SZ, reinterpret_cast<const BYTE*>(port),
                         static_cast<DWORD>((wcslen(port) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    if (key != nullptr) RegCloseKey(key);
  }
  ~SerialCommEntry() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSerialComm, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, kAddedDevice);
      RegCloseKey(key);
    }
  }
  SerialCommEntry(const SerialCommEntry&) = delete;
  SerialCommEntry& operator=(const SerialCommEntry&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

TEST(ListPorts, ListsEveryPortOfSerialCommByItsNumber) {
  const SerialCommEntry added(L"COM201");
  ASSERT_TRUE(added.ok());
  const std::string json = listedPorts();
  ASSERT_EQ(json.front(), '[');
  ASSERT_EQ(json.back(), ']');
  for (const std::string& name : serialCommNames()) {
    SCOPED_TRACE(name);
    const std::size_t at = json.find("{\"com\":" + name.substr(3) + ",\"device\":\"" + name + "\"");
    EXPECT_NE(at, std::string::npos) << json;
  }
  // The port that is not there: listed, not in use, with its SERIALCOMM device, after the rest.
  const std::size_t ours = json.find(
      "{\"com\":201,\"device\":\"COM201\",\"kind\":\"serial\",\"usb\":null,\"serialNumber\":null,"
      "\"manufacturer\":null,\"product\":null,\"name\":null,"
      "\"driver\":\"\\\\Device\\\\OrvekaListTest\",\"byId\":[],\"settings\":[],\"inUse\":false}");
  EXPECT_NE(ours, std::string::npos) << json;
  EXPECT_EQ(json.find("{\"com\":", ours + 1), std::string::npos) << "COM201 is not last: " << json;
  EXPECT_EQ(orveka_list_ports(nullptr, 8), ORVEKA_REQUEST_FAILED);
  EXPECT_STREQ(orveka_result_name(ORVEKA_NO_ANSWER), "ORVEKA_NO_ANSWER");
}

}  // namespace
