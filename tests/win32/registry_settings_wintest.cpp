#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "settings/registry_settings_win32.h"
#include "settings/settings_store.h"

namespace orveka {
namespace {

// The settings key is removed before and after each test, so every case starts from nothing.
class RegistryKey : public ::testing::Test {
 protected:
  void SetUp() override { removeKey(); }
  void TearDown() override { removeKey(); }

  static void removeKey() { RegDeleteTreeA(HKEY_CURRENT_USER, RegistrySettings::kKeyPath); }

  static bool keyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, RegistrySettings::kKeyPath, 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
      return false;
    }
    RegCloseKey(key);
    return true;
  }

  // Writes a value the way another tool would: straight through the registry API.
  static void setRaw(const char* name, const std::string& bytes, DWORD type = REG_SZ) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, RegistrySettings::kKeyPath, 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
  }

  // The value's type and bytes as the registry holds them; false when it is missing. Read
  // through the wide API, which hands back the stored characters as they are (the narrow one
  // adds a terminator where there is room), narrowed again (the tests store ASCII only).
  static bool getRaw(const char* name, std::string* bytes, DWORD* type) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, RegistrySettings::kKeyPath, 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
      return false;
    }
    const std::wstring wideName(name, name + std::char_traits<char>::length(name));
    std::array<wchar_t, 256> data{};
    DWORD size = sizeof data;
    const LONG got = RegQueryValueExW(key, wideName.c_str(), nullptr, type,
                                      reinterpret_cast<BYTE*>(data.data()), &size);
    RegCloseKey(key);
    if (got != ERROR_SUCCESS) return false;
    bytes->clear();
    for (std::size_t i = 0; i < size / sizeof(wchar_t); ++i) {
      bytes->push_back(static_cast<char>(data[i]));
    }
    return true;
  }

  RegistrySettings registry_;
  SettingsStore store_{registry_};
};

TEST_F(RegistryKey, ReadingAMissingKeyFindsNothingAndCreatesNothing) {
  std::array<std::uint8_t, 16> buffer{};
  const ValueRead read = registry_.read("Sign-Model", buffer);
  EXPECT_EQ(read.status, ValueStatus::Missing);
  EXPECT_FALSE(store_.checkModel());
  EXPECT_FALSE(store_.readSignSettings());
  EXPECT_FALSE(keyExists());
}

TEST_F(RegistryKey, WritesStoreExactlyTheGivenBytesAsRegSz) {
  EXPECT_TRUE(store_.writeModel("PDX-5000"));
  EXPECT_TRUE(store_.writeSignMode("0"));
  EXPECT_TRUE(store_.writeSerialNo("0123456789ABCDEF"));
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"Sign-Model", std::string("PDX-5000\0\0", 10)},
      {"New-Sign", "0"},  // the single byte 0x30, no terminator
      {"Sign-SerialNo", "0123456789ABCDEF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string stored;
    DWORD type = 0;
    ASSERT_TRUE(getRaw(c.name, &stored, &type));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(stored, c.bytes);
  }
  EXPECT_TRUE(store_.checkModel());
  EXPECT_EQ(store_.checkedModel(), "PDX-5000");
  EXPECT_TRUE(store_.readSignSettings());
  EXPECT_EQ(store_.signModel(), "PDX-5000");
  EXPECT_EQ(store_.signMode(), '0');
  EXPECT_EQ(std::string(store_.signSerialNo().data(), 16), "0123456789ABCDEF");
}

TEST_F(RegistryKey, AValueLongerThanTheBufferIsTooSmallAndReadsAsEmpty) {
  setRaw("Sign-Model", "PDX-5000-ABC");  // 12 characters written by another tool
  std::array<std::uint8_t, 10> buffer{};
  const ValueRead read = registry_.read("Sign-Model", buffer);
  EXPECT_EQ(read.status, ValueStatus::TooSmall);
  EXPECT_GE(read.size, 12u);  // the narrow API counts room for a terminator as well
  EXPECT_FALSE(store_.checkModel());
  EXPECT_EQ(store_.checkedModel(), "");
}

TEST_F(RegistryKey, ReadsWhatFitsAndTellsMissingValuesApart) {
  setRaw("Sign-Model", std::string("PDX-IMG\0", 8));
  std::array<std::uint8_t, 10> buffer{};
  const ValueRead fits = registry_.read("Sign-Model", buffer);
  EXPECT_EQ(fits.status, ValueStatus::Ok);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), fits.size),
            std::string("PDX-IMG\0", 8));
  EXPECT_EQ(registry_.read("Sign-SerialNo", buffer).status, ValueStatus::Missing);
  std::array<std::uint8_t, 8> exact{};
  EXPECT_EQ(registry_.read("Sign-Model", exact).status, ValueStatus::Ok);
  // A model name of the record's full 10 bytes is stored without terminator and still fits.
  EXPECT_TRUE(store_.writeModel("PDX-5000AB"));
  EXPECT_TRUE(store_.checkModel());
  EXPECT_EQ(store_.checkedModel(), "PDX-5000AB");
  EXPECT_TRUE(store_.checkModel());
}

TEST_F(RegistryKey, RewritingAValueReplacesItWhole) {
  EXPECT_TRUE(store_.writeModel("PDX-IMG"));
  EXPECT_TRUE(store_.writeModel("PDX-5020"));
  std::string stored;
  DWORD type = 0;
  ASSERT_TRUE(getRaw("Sign-Model", &stored, &type));
  EXPECT_EQ(stored, std::string("PDX-5020\0\0", 10));
}

TEST(RegistryPlatform, PlatformSettingsIsTheRegistry) {
  EXPECT_NE(dynamic_cast<RegistrySettings*>(&platformSettings()), nullptr);
}

}  // namespace
}  // namespace orveka
