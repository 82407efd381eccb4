/*
 * Exercises the settings layer on real files: each test makes a temporary root, plants or inspects
 * values there, and goes through SettingsStore, the library's C calls, the folder backend or the
 * port lookup to the same values. The store keeps what it last read, so a test calls checkModel or
 * readSignSettings first and looks at the accessors afterwards. The root is picked by environment
 * variables, which the whole process shares.
 */
#include "settings/settings_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "OrvekaSignPad.h"
#include "base/key_value.h"
#include "settings/folder_settings_posix.h"
#include "settings/key_setting.h"
#include "settings/port_resolution.h"
#include "settings/setting_names.h"
#include "support/pty_pair.h"

namespace orveka {
namespace {

using test::TempSettings;
using namespace std::string_literals;

// The mask drops the file-type bits. If stat fails, the zeroed struct yields 0, which matches none
// of the modes expected below.
unsigned modeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(SettingsStore, ModelRecordIsTenBytesAndReadsBack) {
  TempSettings settings;
  SettingsStore store(platformSettings());
  ASSERT_EQ(set_signpad("PDX-5020"), 0);
  std::string stored;
  ASSERT_TRUE(settings.get("Sign-Model", &stored));
  // Eight characters and two NULs fill the ten-byte record. The s suffix makes a std::string that
  // keeps the NULs; a plain literal would be compared only up to the first one.
  EXPECT_EQ(stored, "PDX-5020\0\0"s);
  EXPECT_TRUE(store.checkModel());
  EXPECT_EQ(store.checkedModel(), "PDX-5020");
  EXPECT_EQ(modeOf(settings.keyFolder()), 0700u);
  EXPECT_EQ(modeOf(settings.keyFolder() + "/Sign-Model"), 0600u);
  EXPECT_EQ(modeOf(settings.root() + "/Software"), 0700u);
}

TEST(SettingsStore, ModelValuesAsOtherToolsLeaveThem) {
  TempSettings settings;
  SettingsStore store(platformSettings());
  struct Case {
    const char* name;
    std::string bytes;
    std::string_view model;
  } cases[] = {
      {"ten-byte record", "PDX-IMG\0\0\0"s, "PDX-IMG"},
      {"REG_SZ with terminator", "PDX-5000\0"s, "PDX-5000"},
      {"exactly ten characters", "ABCDEFGHIJ", "ABCDEFGHIJ"},
      {"twelve characters do not fit the record", "PDX-5000-XYZ", ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings.set("Sign-Model", c.bytes);
    // An empty expected model also means that checkModel must return false. The twelve-character
    // value is refused outright, not cut to its first ten, which would give PDX-5000-X.
    EXPECT_EQ(store.checkModel(), !c.model.empty());
    EXPECT_EQ(store.checkedModel(), c.model);
  }
}

TEST(SettingsStore, SignSettingsAndTheirWrites) {
  TempSettings settings;
  SettingsStore store(platformSettings());
  settings.setModel("PDX-5000");
  // Both writes keep only what the setting holds: one character of the mode, and sixteen of the
  // twenty in the serial number.
  ASSERT_TRUE(store.writeSignMode("1xyz"));
  ASSERT_TRUE(store.writeSerialNo("0123456789ABCDEFtail"));
  std::string stored;
  ASSERT_TRUE(settings.get("New-Sign", &stored));
  EXPECT_EQ(stored, "1");
  ASSERT_TRUE(settings.get("Sign-SerialNo", &stored));
  EXPECT_EQ(stored, "0123456789ABCDEF");
  ASSERT_TRUE(store.readSignSettings());
  EXPECT_EQ(store.signModel(), "PDX-5000");
  EXPECT_EQ(store.signMode(), '1');
  EXPECT_STREQ(store.signSerialNo().data(), "0123456789ABCDEF");
}

TEST(SettingsStore, SerialNumberIsReadAfreshEachTime) {
  TempSettings settings;
  SettingsStore store(platformSettings());
  settings.setModel("PDX-IMG");
  settings.set("Sign-SerialNo", "0123456789ABCDEF");
  ASSERT_TRUE(store.readSignSettings());
  EXPECT_STREQ(store.signSerialNo().data(), "0123456789ABCDEF");
  settings.set("Sign-SerialNo", "XYZ");  // shorter, as another tool may write it
  // The shorter value must end where it ends: a buffer still holding the earlier number would read
  // XYZ3456789ABCDEF.
  ASSERT_TRUE(store.readSignSettings());
  EXPECT_STREQ(store.signSerialNo().data(), "XYZ");
  std::filesystem::remove(settings.keyFolder() + "/Sign-SerialNo");
  // A missing serial number is no failure; the call succeeds and the number reads as empty.
  ASSERT_TRUE(store.readSignSettings());
  EXPECT_STREQ(store.signSerialNo().data(), "");
}

TEST(SettingsStore, SignSettingsReadTheModeAfresh) {
  TempSettings settings;
  SettingsStore store(platformSettings());
  settings.setModel("PDX-IMG");
  settings.set("New-Sign", "1");
  ASSERT_TRUE(store.readSignSettings());
  EXPECT_EQ(store.signMode(), '1');
  std::filesystem::remove(settings.keyFolder() + "/New-Sign");
  ASSERT_TRUE(store.readSignSettings());
  EXPECT_EQ(store.signMode(), '\0');  // not the earlier call's mode
}

// A pipe where a value belongs has no writer: a blocking open would hold every export for ever.
// It reads as unreadable, at once, and a write replaces it with a plain value.
TEST(SettingsStore, AValueThatIsAPipeIsUnreadableAndNeverWaitedOn) {
  TempSettings settings;
  SettingsStore store(platformSettings());
  std::filesystem::create_directories(settings.keyFolder());
  for (const char* name : {"Sign-Model", "Sign-SerialNo", "New-Sign", "Sign-Key"}) {
    ASSERT_EQ(::mkfifo((settings.keyFolder() + "/" + name).c_str(), 0600), 0) << name;
  }
  EXPECT_FALSE(store.checkModel());
  EXPECT_EQ(keypad_call(5, 38400, std::array<char, 40>{}.data()), ORVEKA_NOT_CONFIGURED);
  KeyValue key;
  EXPECT_FALSE(loadKeyValue(platformSettings(), setting::kSignKey, key));
  std::array<std::uint8_t, 16> buffer{};
  EXPECT_EQ(platformSettings().read(setting::kModel, buffer).status, ValueStatus::Failed);
  ASSERT_TRUE(store.writeModel("PDX-5000"));
  EXPECT_TRUE(store.checkModel());
  settings.setModel("PDX-5000");
  EXPECT_TRUE(store.readSignSettings());
  // Sign-SerialNo is still a pipe at this point, since only the model has been written; it reads
  // as empty without failing the call.
  EXPECT_STREQ(store.signSerialNo().data(), "");
}

TEST(SettingsStore, MissingFolderReadsEmptyAndCreatesNothing) {
  TempSettings settings;
  SettingsStore store(platformSettings());
  EXPECT_FALSE(store.checkModel());
  EXPECT_FALSE(store.readSignSettings());
  EXPECT_EQ(store.portSetting(5).kind, PortSetting::Absent);
  // Software is the first level below the root, so its absence shows that none of the reads made
  // the path to the key folder.
  EXPECT_FALSE(std::filesystem::exists(settings.root() + "/Software"));
}

TEST(SettingsStore, WriteWhereNoFolderCanBeMadeFails) {
  TempSettings settings;
  // A plain file stands where the root folder should be, so no folder can be made below it even by
  // root, whom file modes would not stop.
  const std::string blocker = settings.root() + "/not-a-folder";
  std::ofstream(blocker) << "x";
  ::setenv("ORVEKA_CONFIG_DIR", blocker.c_str(), 1);
  SettingsStore store(platformSettings());
  EXPECT_FALSE(store.writeModel("PDX-5000"));
  EXPECT_EQ(set_signpad("PDX-5000"), ORVEKA_PORT_FAILED);
  EXPECT_FALSE(store.writeSignMode("0"));
}

// What a writer killed before its rename leaves: a temporary beside the value. The value is
// untouched, and the next write (or a removal) takes the leftover away.
TEST(SettingsStore, ATemporaryLeftByAKilledWriteGoesWithTheNextWrite) {
  TempSettings settings;
  SettingsStore store(platformSettings());
  ASSERT_TRUE(store.writeModel("PDX-5000"));
  // Neither leftover belongs to New-Sign, the setting written next: a write clears the temporaries
  // of other settings too.
  const std::string leftover = settings.keyFolder() + "/.Sign-Key.Ab3xZ9";
  const std::string other = settings.keyFolder() + "/.Sign-Model.q0Q0q0";
  std::ofstream(leftover) << "0123456789ABCDEF";
  std::ofstream(other) << "PDX-IMG";
  EXPECT_TRUE(store.checkModel());
  EXPECT_EQ(store.checkedModel(), "PDX-5000");
  ASSERT_TRUE(store.writeSignMode("0"));
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_FALSE(std::filesystem::exists(other));
  std::ofstream(leftover) << "0123456789ABCDEF";
  FolderSettings folder;
  EXPECT_TRUE(folder.remove("New-Sign"));
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_FALSE(std::filesystem::exists(settings.keyFolder() + "/New-Sign"));
  EXPECT_TRUE(folder.remove("New-Sign"));  // already gone
  EXPECT_EQ(store.checkedModel(), "PDX-5000");
  // Only names of that form are the store's temporaries.
  const auto& names = FolderSettings::temporaryNames();
  EXPECT_TRUE(names.listed(".Sign-Key.Ab3xZ9"));
  // The accepted name is a dot, a setting's name, a dot and six letters or digits. Here
  // .Sign-Key.Ab3xZ has only five, and .Sign-Key.Ab3x-9 has a hyphen among its six.
  for (const char* entry :
       {"Sign-Key", ".", "..", ".Sign-Key", ".Sign-Key.Ab3xZ", ".Sign-Key.Ab3x-9", "COM5"}) {
    EXPECT_FALSE(names.listed(entry)) << entry;
  }
}

// ORVEKA_CONFIG_DIR wins over XDG_CONFIG_HOME, and that over .config under HOME. Each is unset or
// emptied before the next is tried, because a higher one still set would hide it.
TEST(SettingsStore, RootFollowsTheEnvironment) {
  TempSettings settings;
  const std::string root = settings.root();
  ::unsetenv("ORVEKA_CONFIG_DIR");
  ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  EXPECT_EQ(FolderSettings::keyFolder(), root + "/orveka/Software/ORVEKA");
  ::setenv("ORVEKA_CONFIG_DIR", "", 1);  // empty counts as unset
  EXPECT_EQ(FolderSettings::keyFolder(), root + "/orveka/Software/ORVEKA");
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", root.c_str(), 1);
  EXPECT_EQ(FolderSettings::keyFolder(), root + "/.config/orveka/Software/ORVEKA");
  ::setenv("ORVEKA_CONFIG_DIR", root.c_str(), 1);
}

TEST(SettingsStore, PortDevices) {
  TempSettings settings;
  SettingsStore store(platformSettings());
  settings.setPort(5, "/dev/ttyUSB0\n");
  settings.setPort(6, "/dev/ttyACM1");
  EXPECT_EQ(portDeviceName(store, 5), "/dev/ttyUSB0");
  EXPECT_EQ(portDeviceName(store, 6), "/dev/ttyACM1");
  // With no value stored for it, port n falls back to ttyS followed by n - 1, so 1 gives ttyS0 and
  // 255, the highest number accepted, gives ttyS254.
  EXPECT_EQ(portDeviceName(store, 1), "/dev/ttyS0");
  EXPECT_EQ(portDeviceName(store, 12), "/dev/ttyS11");
  EXPECT_EQ(portDeviceName(store, 255), "/dev/ttyS254");
}

// A number is never cut to its low bits, and a COM<n> that is there but unreadable never falls
// back to /dev/ttyS<n-1>: either would send the pad's requests to some other device.
TEST(SettingsStore, PortsThatNameNoDevice) {
  TempSettings settings;
  SettingsStore store(platformSettings());
  settings.setPort(6, "/dev/ttyUSB0");
  std::filesystem::create_directories(settings.keyFolder() + "/COM7");
  settings.setPort(8, std::string(4097, 'x'));
  ASSERT_EQ(::mkfifo((settings.keyFolder() + "/COM9").c_str(), 0600), 0);
  settings.setPort(10, "");
  settings.setPort(11, "\n");
  std::filesystem::create_symlink("/dev/null", settings.keyFolder() + "/COM12");
  // COM6 is set so that a cut number would be noticed: 262 is 256 + 6 and its low byte would find
  // /dev/ttyUSB0, while 0xFFFFFFFF would become 255 and fall back to /dev/ttyS254. Ports 7 to 12
  // each have an entry that gives no name: a folder, 4097 characters, a pipe, an empty value, a
  // lone newline and a link to a device.
  for (const unsigned port : {0u, 256u, 262u, 0xFFFFFFFFu, 7u, 8u, 9u, 10u, 11u, 12u}) {
    SCOPED_TRACE(port);
    EXPECT_EQ(portDeviceName(store, port), std::nullopt);
  }
  EXPECT_EQ(portDeviceName(store, 6), "/dev/ttyUSB0");
  EXPECT_EQ(portDeviceName(store, 13), "/dev/ttyS12");  // absent: the fallback
}

}  // namespace
}  // namespace orveka
