#pragma once

#include <optional>
#include <string>

#include "settings/settings_backend.h"

namespace orveka {

// The settings key as a folder, <root>/Software/ORVEKA, one file per value holding exactly the
// value's bytes. <root> is $ORVEKA_CONFIG_DIR, else $XDG_CONFIG_HOME/orveka, else
// $HOME/.config/orveka, looked up at every access.
class FolderSettings final : public SettingsBackend {
 public:
  ValueRead read(const char* name, std::span<std::uint8_t> buffer) const override;
  int write(const char* name, std::span<const std::uint8_t> bytes) override;

  // The folder standing for the key; empty when no root can be found.
  static std::string keyFolder();

  // The two halves of a write, apart so that a test can stop between them as a crash would:
  // stage writes and flushes a temporary file beside the value and returns its path; commit
  // renames it over the value.
  static std::optional<std::string> stage(const char* name, std::span<const std::uint8_t> bytes);
  static int commit(const std::string& stagedPath, const char* name);
};

}  // namespace orveka
