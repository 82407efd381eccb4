#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings_backend.h"

namespace orveka {

struct PortSetting {
  enum Kind { Absent, Device, Unusable };
  Kind kind;
  std::string device;  // the path, for Device
};

// Reads and writes the values of the settings key. The model check's copy and the signature
// exchange's copies are process-wide and overwritten at every read.
class SettingsStore {
 public:
  static constexpr std::size_t kModelRecordSize = 10;
  static constexpr std::size_t kSerialSize = 16;

  explicit SettingsStore(SettingsBackend& backend) : backend_(backend) {}

  // Fills `out` (10 bytes) with Sign-Model; a missing value or one longer than 10 bytes leaves
  // it empty.
  void readModel(std::array<char, kModelRecordSize>& out) const;
  // The model check of every export: true when a model is configured.
  bool checkModel();
  // Sign-Model (11), Sign-SerialNo (17) and New-Sign (2) for the signature exchange; false when
  // the model copy is empty.
  bool readSignSettings();

  // Each true once the value is written.
  bool writeModel(const char* record);
  bool writeSerialNo(const char* serial);
  bool writeSignMode(const char* text);

  // The model as the last model check read it, as a whole string.
  std::string_view checkedModel() const;

  std::string_view signModel() const;
  const std::array<char, 17>& signSerialNo() const { return signSerial_; }
  char signMode() const { return signMode_[0]; }

  SettingsBackend& backend() const { return backend_; }

  // The value COM<n>: absent, a device path, or there but not usable (not a plain file, too
  // long, empty), which must not be taken for absent.
  PortSetting portSetting(unsigned port) const;

 private:
  bool writeValue(const char* name, const void* bytes, std::size_t size);

  SettingsBackend& backend_;
  std::array<char, kModelRecordSize> checkedModel_{};
  std::array<char, 11> signModel_{};
  std::array<char, 17> signSerial_{};
  std::array<char, 2> signMode_{};
};

}  // namespace orveka
