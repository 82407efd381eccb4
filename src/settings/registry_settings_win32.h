#pragma once

#include "settings/settings_backend.h"

namespace orveka {

// The settings key itself: HKEY_CURRENT_USER\Software\ORVEKA, REG_SZ values holding exactly the
// bytes written (terminator or not).
class RegistrySettings final : public SettingsBackend {
 public:
  static constexpr const char* kKeyPath = "Software\\ORVEKA";

  ValueRead read(const char* name, std::span<std::uint8_t> buffer) const override;
  bool write(const char* name, std::span<const std::uint8_t> bytes) override;
};

}  // namespace orveka
