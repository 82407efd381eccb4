// signpad config: shows and sets the library's settings. Keys are written, never shown.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "OrvekaSignPad.h"
#include "command_line.h"
#include "export_call.h"
#include "settings/folder_settings_posix.h"
#include "settings/key_value.h"
#include "settings/setting_names.h"
#include "subcommands.h"

namespace orveka::signpad {
namespace {

const char kUsage[] =
    "usage: signpad config show\n"
    "       signpad config set NAME VALUE     (VALUE - reads it from standard input)\n"
    "       signpad config unset NAME\n"
    "\n"
    "names:\n"
    "  model       the pad model: PDX-5000, PDX-5020 or PDX-IMG (Sign-Model)\n"
    "  mode        the sign-data mode, 0 or 1 (New-Sign)\n"
    "  serial      the pad's 16-character serial number (Sign-SerialNo)\n"
    "  COM<n>      the device that port n opens, e.g. COM5 /dev/ttyUSB0\n"
    "  sign-key    the sign-data key value, 16 upper-case hex digits (Sign-Key)\n"
    "  master-key  the sign-data master key, 16 upper-case hex digits (Sign-MasterKey)\n"
    "  pin-key     the PIN key value, 16 upper-case hex digits (Pin-Key)\n"
    "\n"
    "The settings folder is $ORVEKA_CONFIG_DIR/Software/ORVEKA (else under $XDG_CONFIG_HOME\n"
    "or ~/.config/orveka). Keys are never printed: show says whether each is set and well "
    "formed.\n";

struct Name {
  const char* alias;
  const char* value;
  bool key;
};
constexpr Name kNames[] = {
    {"model", setting::kModel, false},
    {"mode", setting::kSignMode, false},
    {"serial", setting::kSerialNo, false},
    {"sign-key", setting::kSignKey, true},
    {"master-key", setting::kSignMasterKey, true},
    {"pin-key", setting::kPinKey, true},
};

bool isPortName(const std::string& name) {
  return name.size() > 3 && name.rfind("COM", 0) == 0 &&
         std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The stored value's name for a name on the command line; empty when unknown.
std::string valueName(const std::string& name, bool* key) {
  *key = false;
  if (isPortName(name)) return name;
  for (const Name& n : kNames) {
    if (name == n.alias || name == n.value) {
      *key = n.key;
      return n.value;
    }
  }
  return {};
}

std::string readText(const char* name) {
  std::array<std::uint8_t, 4096> buffer{};
  const ValueRead read = platformSettings().read(name, buffer);
  if (read.status != ValueStatus::Ok) return {};
  std::string text(reinterpret_cast<const char*>(buffer.data()), read.size);
  text.resize(strnlen(text.c_str(), text.size()));
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

const char* keyState(const char* name) {
  std::array<std::uint8_t, 64> buffer{};
  const ValueRead read = platformSettings().read(name, buffer);
  if (read.status == ValueStatus::Missing) return "not set";
  return read.status == ValueStatus::Ok && KeyValue::wellFormed(buffer.data(), read.size)
             ? "set, well formed"
             : "set, malformed (calls that need it return -6)";
}

int show() {
  const std::string folder = FolderSettings::keyFolder();
  std::printf("settings folder: %s\n", folder.c_str());
  std::printf("  model   (Sign-Model):    %s\n", readText(setting::kModel).c_str());
  std::printf("  mode    (New-Sign):      %s\n", readText(setting::kSignMode).c_str());
  std::printf("  serial  (Sign-SerialNo): %s\n", readText(setting::kSerialNo).c_str());
  for (const Name& n : kNames) {
    if (n.key) std::printf("  %-10s (%s): %s\n", n.alias, n.value, keyState(n.value));
  }
  std::vector<std::string> ports;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (isPortName(name)) ports.push_back(name);
  }
  std::sort(ports.begin(), ports.end());
  for (const std::string& port : ports) {
    std::printf("  %-7s: %s\n", port.c_str(), readText(port.c_str()).c_str());
  }
  return 0;
}

int set(const std::string& name, std::string value) {
  bool key = false;
  const std::string stored = valueName(name, &key);
  if (stored.empty()) return usageError(kUsage, "unknown setting \"" + name + "\"");
  if (value == "-") {
    // From standard input, so a key does not show in the shell's history or the process list.
    if (!std::getline(std::cin, value)) value.clear();
  }
  if (stored == setting::kModel) {
    if (value.empty() || value.size() > 10)
      return usageError(kUsage, "a model name has 1 to 10 characters");
    return set_signpad(value.c_str()) == 0 ? 0 : 1;
  }
  if (stored == setting::kSignMode && value != "0" && value != "1") {
    return usageError(kUsage, "mode is 0 or 1");
  }
  if (stored == setting::kSerialNo && value.size() != 16) {
    return usageError(kUsage, "a serial number has 16 characters");
  }
  if (key &&
      !KeyValue::wellFormed(reinterpret_cast<const std::uint8_t*>(value.data()), value.size())) {
    return usageError(kUsage, "a key value is 16 upper-case hexadecimal digits");
  }
  const int written = platformSettings().write(
      stored.c_str(), {reinterpret_cast<const std::uint8_t*>(value.data()), value.size()});
  if (written != 0) {
    std::fprintf(stderr, "signpad: cannot write %s in %s\n", stored.c_str(),
                 FolderSettings::keyFolder().c_str());
    return 1;
  }
  std::printf("%s %s\n", stored.c_str(), key ? "set" : ("= " + value).c_str());
  return 0;
}

int unset(const std::string& name) {
  bool key = false;
  const std::string stored = valueName(name, &key);
  if (stored.empty()) return usageError(kUsage, "unknown setting \"" + name + "\"");
  // Through the store, which also removes what killed writes left beside the value.
  FolderSettings store;
  if (store.remove(stored.c_str()) != 0) {
    std::fprintf(stderr, "signpad: cannot remove %s: %s\n", stored.c_str(), std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace

int runConfig(int argc, char** argv) {
  CommandLine line({}, {"help"});
  if (!line.parse(argc, argv)) return usageError(kUsage, line.error());
  if (line.flag("help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const auto& words = line.positional();
  if (words.size() == 1 && words[0] == "show") return show();
  if (words.size() == 3 && words[0] == "set") return set(words[1], words[2]);
  if (words.size() == 2 && words[0] == "unset") return unset(words[1]);
  return usageError(kUsage, words.empty() ? "show, set or unset?" : "bad arguments");
}

}  // namespace orveka::signpad
