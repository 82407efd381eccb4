// signpad config: shows and sets the library's settings. Keys are written, never shown.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvekaSignPad.h"
#include "access_policy.h"
#include "base/key_value.h"
#include "bridge_settings.h"
#include "call_options.h"
#include "call_report.h"
#include "exit_status.h"
#include "library_port_list.h"
#include "pad_port_text.h"
#include "port_setting.h"
#include "secret_input.h"
#include "serial_ports.h"
#include "settings/port_value.h"
#include "settings/setting_names.h"
#include "settings/settings_backend.h"
#include "sim/pad_model.h"
#include "subcommands.h"

namespace orveka::signpad {
namespace {

// Footer of both config and config set. The first literal is wrapped in std::string so that each +
// below joins strings; two plain literals could not be added.
std::string namesHelp() {
  return std::string(
             "Names:\n"
             "  model       the pad model: PDX-5000, PDX-5020 or PDX-IMG (Sign-Model)\n"
             "  mode        the sign-data mode, 0 or 1 (New-Sign)\n"
             "  serial      the pad's 16-character serial number (Sign-SerialNo)\n") +
         kPortSettingHelp +
         "  sign-key    the sign-data key value, 16 upper-case hex digits (Sign-Key)\n"
         "  master-key  the sign-data master key, 16 upper-case hex digits (Sign-MasterKey)\n"
         "  pin-key     the PIN key value, 16 upper-case hex digits (Pin-Key)\n"
         "  bridge-port     signpad serve's TCP port, 1 to 65535 (Bridge-Port; default 47810,\n"
         "                  or on Linux a free one, registered, where other users hold 47810)\n"
         "  bridge-origins  the web origins signpad serve lets in, scheme://host[:port] each,\n"
         "                  separated by spaces or commas (Bridge-Origins)\n"
         "  bridge-pad-port the COM port of signpad serve's calls that name none, 1 to 255 or\n"
         "                  COMn (Bridge-PadPort; default 1; kill -HUP re-reads it)\n"
         "Key values are read from standard input (typed without echo on a terminal), never "
         "from\n"
         "the command line, and never printed: show says whether each is set and well formed.\n";
}

// One setting with a fixed name. The alias is the short form for the command line and value is the
// name it is stored under. A true key marks a secret: set() takes it from standard input only, and
// show() prints its state instead of its content.
struct Name {
  const char* alias;
  const char* value;
  bool key;
};
// The order here is the order in which show() prints the settings. Port settings have no row,
// since valueName() recognizes them by their form, and show() lists the stored ones separately.
constexpr Name kNames[] = {
    {"model", setting::kModel, false},
    {"mode", setting::kSignMode, false},
    {"serial", setting::kSerialNo, false},
    {"sign-key", setting::kSignKey, true},
    {"master-key", setting::kSignMasterKey, true},
    {"pin-key", setting::kPinKey, true},
    {"bridge-port", kBridgePort, false},
    {"bridge-origins", kBridgeOrigins, false},
    {"bridge-pad-port", kBridgePadPort, false},
};

// The stored value's name for a name on the command line; empty when unknown.
std::string valueName(const std::string& name, bool* key) {
  *key = false;
  // A port setting is stored under the very name that was typed, so it needs no lookup and is
  // never a key.
  if (PortSetting::validName(name)) return name;
  for (const Name& n : kNames) {
    if (name == n.alias || name == n.value) {
      *key = n.key;
      return n.value;
    }
  }
  // The empty name is the sign for "unknown" that set() and unset() turn into a usage error.
  return {};
}

// Gives only a verdict on a stored key, so its bytes never reach the report. A read that ends
// neither Ok nor Missing, for whatever reason, counts as set but malformed.
std::string keyState(const char* name) {
  std::array<std::uint8_t, 64> buffer{};
  const ValueRead read = platformSettings().read(name, buffer);
  // Judged before the buffer is zeroed on the next line; after that there is nothing left to
  // check.
  const bool wellFormed =
      read.status == ValueStatus::Ok && KeyValue::wellFormed(buffer.data(), read.size);
  buffer.fill(0);
  if (read.status == ValueStatus::Missing) return "not set";
  return wellFormed ? "set, well formed" : "set, malformed (calls that need it return -6)";
}

int show(bool json) {
  const std::string kind = settingsLocationKind();
  CallReport report =
      CallReport::ofCommand("config show", "settings " + kind + ": " + settingsLocation());
  FieldList& out = report.outputs();
  out.addNote(kind, settingsLocation());
  for (const Name& n : kNames) {
    out.addNote(n.value, n.key ? keyState(n.value) : readTextSetting(n.value).value_or("not set"));
  }
  // Fetched once for all the ports. Without a list the loop still shows each stored setting, just
  // without the device it leads to now.
  const std::optional<nlohmann::json> ports = libraryPortList();
  for (const std::string& port : storedPortSettings()) {
    const std::string device = readTextSetting(port.c_str()).value_or("(empty)");
    // Where the setting leads today, as the library follows it (a by-id name to its ttyUSB).
    const nlohmann::json* listed = ports ? portOfSetting(*ports, port) : nullptr;
    std::string shown = device;
    const std::string now = listed != nullptr ? deviceOf(*listed) : std::string();
    // Added only when it tells something new: a stored by-id path that leads to /dev/ttyUSB0 gets
    // " (now /dev/ttyUSB0)", while a stored /dev/ttyUSB0 is shown once.
    if (!now.empty() && now != device) shown.append(" (now ").append(now).append(")");
    out.addNote(port, shown);
  }
  return finish(report, json);
}

// What the command line of config set holds. The parser fills all but valueGiven, which is set
// just before set() runs because an empty value alone can't tell an omitted VALUE from an empty
// one.
struct SetState {
  std::string name;
  std::string value;
  bool valueGiven = false;
  std::string byId;
  bool json = false;
};

// A usage error for COM<n> where no such settings exist; 0 otherwise.
int refusePortSetting(const CLI::App& command, const std::string& name) {
  // A null reason means that port settings exist here. Names of another form pass as well and are
  // left for valueName() to judge.
  const char* reason = noPortSettingsReason();
  if (reason == nullptr || !PortSetting::validName(name)) return kExitOk;
  return usageError(command, name + ": " + reason);
}

// Works in stages: resolve the name, refuse arguments that don't go together, obtain the value,
// check it, write it, report. Once the checks begin, each way out wipes the value first, because
// it may be a key; a new return below must do the same.
int set(const CLI::App& command, SetState& s) {
  if (const int refused = refusePortSetting(command, s.name); refused != kExitOk) return refused;
  bool key = false;
  const std::string stored = valueName(s.name, &key);
  if (stored.empty()) return usageError(command, "unknown setting \"" + s.name + "\"");
  const bool port = PortSetting::validName(stored);
  if (!s.byId.empty() && !port) return usageError(command, "--by-id is for COM<n> settings");
  if (!s.byId.empty() && s.valueGiven) {
    return usageError(command, "give the device or --by-id, not both");
  }
  if (key && s.valueGiven && s.value != "-") {
    return usageError(command,
                      "a key value is read from standard input, not the command line "
                      "(where the process list and the shell's history show it)");
  }
  std::string value = s.value;
  // A key comes this way whether VALUE was left out or given as "-"; other settings do so only for
  // "-".
  if (key || value == "-") {
    // A failed read counts as an empty value and goes through the same checks as an empty line.
    if (!readSecretLine(stored + ": ", &value)) value.clear();
  } else if (!s.byId.empty()) {
    // The name is turned into its path now, so the adapter has to be in the list at this moment.
    // Having no list at all gives the same error as having no match.
    const std::optional<nlohmann::json> ports = libraryPortList();
    const std::optional<std::string> path = ports ? listedByIdPath(*ports, s.byId) : std::nullopt;
    if (!path) {
      return usageError(command, "no serial adapter named \"" + s.byId +
                                     "\" in /dev/serial/by-id (signpad ports lists them)");
    }
    value = *path;
  } else if (!s.valueGiven) {
    return usageError(command, "which value?");
  }
  int status = kExitOk;
  // Each branch records its error in status instead of returning, so that a refused value is wiped
  // in one place after the chain.
  if (stored == setting::kModel) {
    if (!sim::padModelNamed(value)) {
      status = usageError(command, "\"" + value +
                                       "\" is not a pad model: PDX-5000, PDX-5020 or "
                                       "PDX-IMG");
    }
  } else if (stored == setting::kSignMode && value != "0" && value != "1") {
    status = usageError(command, "mode is 0 or 1");
  } else if (stored == setting::kSerialNo && value.size() != 16) {
    status = usageError(command, "a serial number has 16 characters");
  } else if (stored == kBridgePort && (value.empty() || value.size() > 5 ||
                                       value.find_first_not_of("0123456789") != std::string::npos ||
                                       std::stoi(value) < 1 || std::stoi(value) > 65535)) {
    // Length and digits are tested before std::stoi, which therefore can't throw: 100000 is
    // refused for its six characters, 99999 is converted and refused by the range. Leading zeros
    // pass within five characters, so 00080 is accepted and stored as typed.
    status = usageError(command, "a bridge port is 1 to 65535");
  } else if (stored == kBridgePadPort && !bridge::parsePadPort(value)) {
    status = usageError(command, "the pad's port is 1 to 255 or COM1 to COM255");
  } else if (std::string error; stored == kBridgeOrigins && !bridge::parseOrigins(value, &error)) {
    // The error declared in the condition is still in scope here and holds the parser's reason;
    // the parser runs only for the origins setting.
    status = usageError(command, error);
  } else if (key && !KeyValue::wellFormed(reinterpret_cast<const std::uint8_t*>(value.data()),
                                          value.size())) {
    status = usageError(command, "a key value is 16 upper-case hexadecimal digits");
  } else if (port && value.empty()) {
    status = usageError(command, "which device?");
  } else if (port && value.size() > kPortValueMax) {
    // The library would refuse to read it: every call on that port would fail.
    status = usageError(command, stored + ": a device path has " + std::to_string(kPortValueMax) +
                                     " bytes at most, not " + std::to_string(value.size()));
  }
  if (status != kExitOk) {
    wipe(value);
    return status;
  }
  // The model goes through the library's own export, the rest straight to the settings store as
  // bytes with an explicit length.
  const bool written =
      stored == setting::kModel
          ? set_signpad(value.c_str()) == ORVEKA_OK
          : platformSettings().write(
                stored.c_str(),
                {reinterpret_cast<const std::uint8_t*>(value.data()), value.size()});
  // The first line repeats the value of an ordinary setting, but for a key says only that it was
  // set.
  CallReport report =
      CallReport::ofCommand("config set", key ? stored + " set" : stored + " = " + value);
  if (!written) {
    wipe(value);
    report.fail(kExitFailed, "cannot write " + stored + " in " + settingsLocation());
    return finish(report, s.json);
  }
  // The text form's first line says it already.
  if (s.json) report.outputs().addNote(stored, key ? "set" : value);
  // The hint below suggests --by-id, so the list is fetched only for a port that was set by its
  // device.
  const std::optional<nlohmann::json> ports =
      port && s.byId.empty() ? libraryPortList() : std::nullopt;
  const nlohmann::json* listed = ports ? portOfSetting(*ports, stored) : nullptr;
  if (listed != nullptr) {
    for (const std::string& link : byIdNamesOf(*listed)) {
      // The suggested command takes the bare name, the part after the last slash:
      // /dev/serial/by-id/usb-A gives usb-A. A link without a slash is used whole, since npos + 1
      // is 0.
      std::string note = value;
      note.append(" is also ")
          .append(link)
          .append(
              ", which keeps its name when the adapter comes back as another device "
              "(signpad config set ")
          .append(stored)
          .append(" --by-id ")
          .append(link.substr(link.rfind('/') + 1))
          .append(")");
      report.outputs().addNote("note", note);
    }
  }
  // Comes after the notes, which still quote the value.
  wipe(value);
  return finish(report, s.json);
}

int unset(const CLI::App& command, const std::string& name, bool json) {
  if (const int refused = refusePortSetting(command, name); refused != kExitOk) return refused;
  bool key = false;
  const std::string stored = valueName(name, &key);
  if (stored.empty()) return usageError(command, "unknown setting \"" + name + "\"");
  // The summary is written as if the removal worked; when it doesn't, fail() adds the error and
  // the exit status.
  CallReport report = CallReport::ofCommand("config unset", stored + " removed");
  std::string error;
  if (!removeSetting(stored, &error)) report.fail(kExitFailed, error);
  return finish(report, json);
}

}  // namespace

// Declares the three subcommands and registers what each runs. The runs happen after this function
// has returned, so the variables that the options write to are shared pointers, and the copies in
// the lambdas keep them alive.
void addConfigCommand(CLI::App& app, CommandSet& commands) {
  CLI::App* config =
      app.add_subcommand("config", "show and set the settings (keys are never shown)");
  config->require_subcommand(1);
  config->footer(namesHelp());

  CLI::App* showCommand = config->add_subcommand("show", "the settings, keys only as set or not");
  auto json = std::make_shared<bool>(false);
  showCommand->add_flag("--json", *json, "print the settings as JSON");
  commands.add(showCommand, [json] { return show(*json); });

  CLI::App* setCommand = config->add_subcommand("set", "store a setting");
  setCommand->footer(namesHelp());
  auto state = std::make_shared<SetState>();
  setCommand->add_option("NAME", state->name, "the setting (see below)")->required();
  // Not required, because a key is given without it; set() decides when a missing value is an
  // error. The option is kept so that the run can ask whether it was used.
  CLI::Option* value = setCommand->add_option(
      "VALUE", state->value, "its value; - or nothing reads it from standard input (keys)");
  // Where port settings don't exist the option isn't declared, so the parser rejects it and byId
  // stays empty.
  if (noPortSettingsReason() == nullptr) {
    setCommand
        ->add_option("--by-id", state->byId,
                     "COM<n> only: the adapter's name in /dev/serial/by-id (signpad ports "
                     "lists them)")
        ->type_name("NAME");
  }
  setCommand->add_flag("--json", state->json, "print the result as JSON");
  // The count is known only after parsing, so it is read when the command runs. An explicit ""
  // counts as given, and for a key is refused like any other value on the command line.
  commands.add(setCommand, [setCommand, state, value] {
    state->valueGiven = value->count() > 0;
    return set(*setCommand, *state);
  });

  CLI::App* unsetCommand = config->add_subcommand("unset", "remove a setting");
  auto name = std::make_shared<std::string>();
  auto unsetJson = std::make_shared<bool>(false);
  unsetCommand->add_option("NAME", *name, "the setting")->required();
  unsetCommand->add_flag("--json", *unsetJson, "print the result as JSON");
  commands.add(unsetCommand,
               [unsetCommand, name, unsetJson] { return unset(*unsetCommand, *name, *unsetJson); });
}

}  // namespace orveka::signpad
