#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "OrvekaSignPad.h"
#include "support/pty_pair.h"

namespace {

using orveka::test::PtyPair;
using orveka::test::TempSettings;

std::set<std::string> headerExports() {
  std::ifstream in(ORVEKA_PUBLIC_HEADER);
  std::stringstream text;
  text << in.rdbuf();
  const std::string header = text.str();
  std::set<std::string> names;
  const std::regex declaration(R"(ORVEKA_CALL\s+(\w+)\s*\()");
  for (auto it = std::sregex_iterator(header.begin(), header.end(), declaration);
       it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

std::set<std::string> libraryExports() {
  const std::string command = std::string("nm -D --defined-only ") + ORVEKA_SHARED_LIBRARY;
  FILE* pipe = ::popen(command.c_str(), "r");
  std::set<std::string> names;
  char line[512];
  while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
    char type = 0;
    char name[400] = {};
    if (std::sscanf(line, "%*s %c %399s", &type, name) == 2) names.insert(name);
  }
  if (pipe != nullptr) ::pclose(pipe);
  return names;
}

TEST(Exports, LibraryExportsExactlyTheHeadersFunctions) {
  const std::set<std::string> declared = headerExports();
  EXPECT_EQ(declared.size(), 32u);
  EXPECT_EQ(libraryExports(), declared);
}

TEST(Exports, WithoutAModelEveryCallRefusesAndSendsNothing) {
  TempSettings settings;
  PtyPair pty;
  settings.setPort(5, pty.devicePath());
  char out[2048] = {};
  unsigned char data[1536] = {};
  unsigned char trailer[64] = {};
  const std::pair<const char*, std::function<int()>> calls[] = {
      {"sign_call", [&] { return sign_call(5, 38400, "5000", out, data, trailer, "x.bmp"); }},
      {"sign_callA", [&] { return sign_callA(5, 38400, "5000", out, data, trailer, "x.bmp"); }},
      {"keypad_call", [&] { return keypad_call(5, 38400, out); }},
      {"keypad_callA", [&] { return keypad_callA(5, 38400, out); }},
      {"keypadpin_call", [&] { return keypadpin_call(5, 38400, out); }},
      {"keypadpin_callA", [&] { return keypadpin_callA(5, 38400, out); }},
      {"pin_call", [&] { return pin_call("PIN", 5, 38400, out); }},
      {"pin_callA", [&] { return pin_callA("PIN", 5, 38400, out); }},
      {"rf_call", [&] { return rf_call(5, 38400, "5000", out, out + 100); }},
      {"rf_callA", [&] { return rf_callA(5, 38400, "5000", out, out + 100); }},
      {"qrcode_call", [&] { return qrcode_call(5, 38400, "QR", "/nonexistent"); }},
      {"EbTermInstal", [&] { return EbTermInstal(5, 38400, "1", out); }},
      {"ResEbTermInstal", [&] { return ResEbTermInstal(5, 38400, "text"); }},
      {"EbIssuerInfoBody", [&] { return EbIssuerInfoBody(5, 38400, "1", out); }},
      {"ResEbIssuerInfoBody", [&] { return ResEbIssuerInfoBody(5, 38400, "text"); }},
      {"EbIssuerLimit", [&] { return EbIssuerLimit(5, 38400, "1", out); }},
      {"ResEbIssuerLimit", [&] { return ResEbIssuerLimit(5, 38400, "text"); }},
      {"EbIssuerCharg", [&] { return EbIssuerCharg(5, 38400, "1", out); }},
      {"ResEbIssuerCharg", [&] { return ResEbIssuerCharg(5, 38400, "text"); }},
      {"EbTransCan2", [&] { return EbTransCan2(5, 38400, "text", "line"); }},
      {"ResEbTransCon", [&] { return ResEbTransCon(5, 38400, "00", "text"); }},
      {"EbBeforeTransApp", [&] { return EbBeforeTransApp(5, 38400, out, out + 100); }},
      {"EbTransApp", [&] { return EbTransApp(5, 38400, "a", "b", "c", "5000", "d", "e", out); }},
      {"EbChargContact", [&] { return EbChargContact(5, 38400, "a", "5000", "b", "c", out); }},
      {"EbTransCan", [&] { return EbTransCan(5, 38400, "text", "5000", out); }},
      {"EbAmtBfCheck", [&] { return EbAmtBfCheck(5, 38400, out); }},
      {"CashIC",
       [&] {
         return CashIC(5, 38400, "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "00", out);
       }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call(), ORVEKA_NOT_CONFIGURED);
  }
  EXPECT_TRUE(pty.readUntilQuiet(200).empty());
  EXPECT_EQ(orveka_cancel(), 0);
}

TEST(Exports, SetSignpadNeedsNoPad) {
  TempSettings settings;
  EXPECT_EQ(set_signpad("PDX-IMG"), ORVEKA_OK);
  EXPECT_EQ(set_signpadA("PDX-5000"), ORVEKA_OK);
  std::string stored;
  ASSERT_TRUE(settings.get("Sign-Model", &stored));
  EXPECT_EQ(stored, std::string("PDX-5000\0\0", 10));
}

}  // namespace
