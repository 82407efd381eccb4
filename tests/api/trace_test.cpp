// The support trace (ORVEKA_TRACE): every export traced against the simulated pad, and none of
// the secrets the calls carried in the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "OrvekaSignPad.h"
#include "sim/pad_simulator.h"
#include "support/pty_pair.h"
#include "support/sign_keys.h"
#include "ui/headless_backend.h"

namespace orveka::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr unsigned kPort = 5;
constexpr char kPinKey[] = "5D4C3B2A19087F6E";
constexpr char kPinField[] = "8F3A9C0D1E2B4F56";
constexpr char kPassword[] = "77S3CRET";
constexpr char kCustomerNumber[] = "01087654321";
constexpr char kCardData[] = "9410123456789012";
constexpr char kAccount[] = "110234567890";

Bytes bytesOf(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SupportTrace, EveryExportIsTracedWithoutTheSecretsItCarried) {
  ui::installBackend(&ui::headlessBackend());
  TempSettings settings;
  settings.setModel("PDX-5000");
  storeTestSignKeys(settings);
  settings.set("Pin-Key", kPinKey);
  sim::PadSimulator pad;
  settings.setPort(kPort, pad.devicePath());
  const std::string tracePath = settings.root() + "/trace.txt";
  ::setenv("ORVEKA_TRACE", tracePath.c_str(), 1);
  const std::string bmp = settings.root() + "/sign.bmp";
  const std::string qrFile = settings.root() + "/qr.bmp";
  std::ofstream(qrFile, std::ios::binary) << std::string(1086, '\x55');

  char out[2048] = {};
  char extra[8] = {};
  unsigned char signData[1536] = {};
  unsigned char trailer[64] = {};
  auto& customer = pad.customer();
  const auto signs = [&] { customer.signs(*sim::Signature::builtIn("zigzag")); };
  const auto card = [&] { customer.presentsCard({}); };
  struct Call {
    const char* name;
    std::function<void()> customerDoes;
    std::function<int()> call;
  };
  const std::vector<Call> calls = {
      {"set_signpad", nullptr, [&] { return set_signpad("PDX-5000"); }},
      {"sign_call", signs,
       [&] { return sign_call(kPort, 38400, "5000", out, signData, trailer, bmp.c_str()); }},
      {"sign_callA", signs,
       [&] { return sign_callA(kPort, 38400, "5000", out, signData, trailer, bmp.c_str()); }},
      {"keypad_call", [&] { customer.typesAndEnters(kCustomerNumber); },
       [&] { return keypad_call(kPort, 38400, out); }},
      {"keypadpin_call", [&] { customer.typesAndEnters(kPassword); },
       [&] { return keypadpin_call(kPort, 38400, out); }},
      {"pin_call", [&] { customer.entersPin(kPinField); },
       [&] { return pin_call("5000", kPort, 38400, out); }},
      {"rf_call", [&] { customer.presentsCard(bytesOf(kCardData)); },
       [&] { return rf_call(kPort, 38400, "5000", extra, out); }},
      {"qrcode_call", nullptr, [&] { return qrcode_call(kPort, 38400, "QR", qrFile.c_str()); }},
      {"EbTermInstal", nullptr, [&] { return EbTermInstal(kPort, 38400, "1", out); }},
      {"ResEbTermInstal", nullptr, [&] { return ResEbTermInstal(kPort, 38400, "text"); }},
      {"EbIssuerInfoBody", nullptr, [&] { return EbIssuerInfoBody(kPort, 38400, "1", out); }},
      {"ResEbIssuerInfoBody", nullptr, [&] { return ResEbIssuerInfoBody(kPort, 38400, "t"); }},
      {"EbIssuerLimit", nullptr, [&] { return EbIssuerLimit(kPort, 38400, "01", out); }},
      {"ResEbIssuerLimit", nullptr, [&] { return ResEbIssuerLimit(kPort, 38400, "t"); }},
      {"EbIssuerCharg", nullptr, [&] { return EbIssuerCharg(kPort, 38400, "01", out); }},
      {"ResEbIssuerCharg", nullptr, [&] { return ResEbIssuerCharg(kPort, 38400, "t"); }},
      {"EbTransCan2", nullptr, [&] { return EbTransCan2(kPort, 38400, "t", "line"); }},
      {"ResEbTransCon", nullptr, [&] { return ResEbTransCon(kPort, 38400, "00", "t"); }},
      {"EbBeforeTransApp", nullptr, [&] { return EbBeforeTransApp(kPort, 38400, extra, out); }},
      {"EbTransApp", card,
       [&] {
         return EbTransApp(kPort, 38400, "F3x", "0123456789ABCDEFGHIJ", "1", "5000", "TENBYTES10",
                           "FOURTEENBYTES!", out);
       }},
      {"EbChargContact", card,
       [&] {
         return EbChargContact(kPort, 38400, "FOURTEENBYTES!", "5000", "TENBYTES10", "1", out);
       }},
      {"EbTransCan", card, [&] { return EbTransCan(kPort, 38400, "t", "5000", out); }},
      {"EbAmtBfCheck", card, [&] { return EbAmtBfCheck(kPort, 38400, out); }},
      {"CashIC", [&] { customer.choosesAccount(bytesOf(kAccount)); },
       [&] {
         return CashIC(kPort, 38400, kAccount, "220987654321", "", "", "", "", "", "", "", "", "00",
                       out);
       }},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.name);
    if (c.customerDoes) c.customerDoes();
    EXPECT_GE(c.call(), 0);
  }
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(settings.root());
  signs();
  EXPECT_GT(SignTest(kPort, "PDX-5000"), 0);
  std::filesystem::current_path(cwd);
  ::unsetenv("ORVEKA_TRACE");
  ui::installBackend(nullptr);

  const std::string trace = fileText(tracePath);
  for (const Call& c : calls) {
    const std::string named = std::string(" ") + c.name;
    EXPECT_TRUE(trace.find(named + " ") != std::string::npos ||
                trace.find(named + "\n") != std::string::npos)
        << c.name;
  }
  EXPECT_NE(trace.find(" SignTest port 5"), std::string::npos);
  // Frames both ways with their times, decoded, and each call's result.
  for (const char* line :
       {"PC>PAD A0 device check", "PAD>PC 06 ACK",
        "PC>PAD A7 sign start: sign-data key (not shown)", "|   서명해주세요   |",
        "PAD>PC B2 sign data: serial SIM0000000000001, sign data ",
        "PAD>PC B4 PIN answer: PIN field ****************",
        "PAD>PC B3 entry answer: 8 characters, masked",
        "PAD>PC B3 entry answer: number *******4321",
        "PAD>PC D1 card answer: card data ************9012",
        "PAD>PC D3 account answer: account ********7890", "accounts ********7890, ********4321",
        "wait 100 ms: no byte came", "result 0"}) {
    EXPECT_NE(trace.find(line), std::string::npos) << line;
  }
  std::vector<std::string> secrets = {
      kTestSignKey,    kTestSignMasterKey, kPinKey,  kPinField,    kPassword,
      kCustomerNumber, kCardData,          kAccount, "1234567890", "98765"};
  // The sign data itself, as raw bytes.
  secrets.emplace_back(reinterpret_cast<const char*>(signData), 8);
  for (const std::string& secret : secrets) {
    EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
  }
}

}  // namespace
}  // namespace orveka::test
