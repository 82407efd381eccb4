// The JSON the library writes (the port listing), read back by an independent parser: every
// string as it was, text that is no UTF-8 with its bad bytes replaced.
#include "report/json_writer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace {

using Json = nlohmann::json;

TEST(JsonWriter, EscapesEveryStringSoThatItReadsBackTheSame) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"quote \" and backslash \\", "quote \" and backslash \\"},
      {std::string("controls \x01\x1f\t\n\r\x7f", 15),
       std::string("controls \x01\x1f\t\n\r\x7f", 15)},
      {std::string("a NUL \0 inside", 14), std::string("a NUL \0 inside", 14)},
      {"\xED\x99\x8D\xEA\xB8\xB8\xEB\x8F\x99 \xF0\x9F\x98\x80",
       "\xED\x99\x8D\xEA\xB8\xB8\xEB\x8F\x99 \xF0\x9F\x98\x80"},
      // Not UTF-8: a lone continuation byte, a cut sequence, an overlong '/', a surrogate.
      {"\x80x", "\xEF\xBF\xBDx"},
      {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  orveka::JsonWriter out;
  out.beginObject();
  out.key("strings");
  out.beginArray();
  for (const auto& [given, read] : cases) out.string(given);
  out.endArray();
  out.key("n");
  out.number(-42);
  out.key("b");
  out.boolean(false);
  out.key("none");
  out.null();
  out.endObject();
  const Json doc = Json::parse(out.text());
  ASSERT_EQ(doc["strings"].size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(doc["strings"][i].get<std::string>(), cases[i].second) << i;
  }
  EXPECT_EQ(doc["n"], -42);
  EXPECT_EQ(doc["b"], false);
  EXPECT_TRUE(doc["none"].is_null());
}

}  // namespace
