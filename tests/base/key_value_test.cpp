// A key value as the library takes it: 16 upper-case hexadecimal digits and at most one NUL or
// newline after them, read from a settings folder as the calls read it.
#include "base/key_value.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/key_setting.h"
#include "settings/setting_names.h"
#include "settings/settings_backend.h"
#include "support/pty_pair.h"

namespace orveka {
namespace {

using test::TempSettings;
using namespace std::string_literals;

TEST(KeyValue, AcceptsOnlySixteenUpperCaseDigits) {
  TempSettings settings;
  struct Case {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"0123456789ABCDEF", true},      {"0123456789ABCDEF\0"s, true},
      {"0123456789ABCDEF\n", true},    {"0123456789abcdef", false},
      {"0123456789ABCDE", false},      {"0123456789ABCDEF0", false},
      {"0123456789ABCDEF\n\n", false}, {"0123456789ABCDEF\0\0"s, false},
      {"0123456789ABCDEG", false},     {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    settings.set("Pin-Key", c.bytes);
    KeyValue key;
    EXPECT_EQ(loadKeyValue(platformSettings(), setting::kPinKey, key), c.valid);
    EXPECT_EQ(key.valid(), c.valid);
    if (c.valid) {
      EXPECT_STREQ(key.text(), "0123456789ABCDEF");
    }
  }
  KeyValue missing;
  EXPECT_FALSE(loadKeyValue(platformSettings(), setting::kSignKey, missing));
}

}  // namespace
}  // namespace orveka
