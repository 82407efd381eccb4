#pragma once

#include <optional>
#include <string>

#include "base/atomic_write_posix.h"
#include "settings/settings_backend.h"

namespace orveka {

// The settings key as a folder, <root>/Software/ORVEKA, one file per value holding exactly the
// value's bytes. <root> is $ORVEKA_CONFIG_DIR, else $XDG_CONFIG_HOME/orveka, else
// $HOME/.config/orveka, looked up at every access.
class FolderSettings final : public SettingsBackend {
 public:
  ValueRead read(const char* name, std::span<std::uint8_t> buffer) const override;
  bool write(const char* name, std::span<const std::uint8_t> bytes) override;

  // The folder standing for the key; empty when no root can be found.
  static std::string keyFolder();

  // Removes value `name` (and the temporaries that killed writers left beside it). 0 when it is
  // gone, -1 when it cannot be removed.
  bool remove(const char* name);

  // ".<value name>.<6 letters or digits>": how a write names its temporary in the folder.
  static const TemporaryNames& temporaryNames();
};

}  // namespace orveka
