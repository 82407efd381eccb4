// Settings values as another tool (or a hostile user) may have left them: the store must read any
// bytes of any length without reading past them, keep every copy within its area and its
// terminator, refuse a COM<n> value it cannot use, and never take a value for a larger one.
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "settings/port_value.h"
#include "settings/setting_names.h"
#include "settings/settings_store.h"

namespace {

using namespace orveka;

// Each value its own slice of the input: a length byte, then that many bytes (the last one takes
// what is left). A length of 255 stands for a missing value.
class FuzzedValues final : public SettingsBackend {
 public:
  FuzzedValues(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    for (auto& value : values_) {
      if (at >= size) break;
      const std::size_t stated = data[at++];
      if (stated == 255) continue;
      const std::size_t length = std::min(stated, size - at);
      value.present = true;
      value.bytes.assign(data + at, data + at + length);
      at += length;
    }
    if (at < size) values_.back().bytes.assign(data + at, data + size);
  }

  ValueRead read(const char* name, std::span<std::uint8_t> buffer) const override {
    const Value& value = valueOf(name);
    if (!value.present) return {ValueStatus::Missing, 0};
    if (value.bytes.size() > buffer.size()) return {ValueStatus::TooSmall, value.bytes.size()};
    if (!value.bytes.empty()) std::memcpy(buffer.data(), value.bytes.data(), value.bytes.size());
    return {ValueStatus::Ok, value.bytes.size()};
  }
  bool write(const char*, std::span<const std::uint8_t>) override { return false; }

 private:
  struct Value {
    bool present = false;
    std::vector<std::uint8_t> bytes;
  };
  const Value& valueOf(const char* name) const {
    if (std::strcmp(name, setting::kModel) == 0) return values_[0];
    if (std::strcmp(name, setting::kSerialNo) == 0) return values_[1];
    if (std::strcmp(name, setting::kSignMode) == 0) return values_[2];
    return values_[3];  // COM<n>
  }
  std::array<Value, 4> values_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedValues values(data, size);
  SettingsStore store(values);
  // Both reads say whether a model is configured: true exactly when the copy holds one.
  const bool checked = store.checkModel();
  if (checked == store.checkedModel().empty()) __builtin_trap();
  if (store.checkedModel().size() > SettingsStore::kModelRecordSize) __builtin_trap();
  const bool read = store.readSignSettings();
  if (read == store.signModel().empty()) __builtin_trap();
  if (store.signModel().size() > 11 || strnlen(store.signSerialNo().data(), 17) > 17) {
    __builtin_trap();
  }
  const PortSetting port = store.portSetting(5);
  if (port.kind == PortSetting::Device) {
    if (port.device.empty() || port.device.size() > kPortValueMax) __builtin_trap();
    if (port.device.find('\0') != std::string::npos) __builtin_trap();
  } else if (!port.device.empty()) {
    __builtin_trap();
  }
  // The parser alone, on the whole input.
  if (const auto path = portDevicePath({data, size})) {
    if (path->empty() || path->size() > size) __builtin_trap();
  }
  return 0;
}
