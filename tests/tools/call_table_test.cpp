// What the table of calls (tools/calls) settles for signpad, against a simulated pad: a field
// the export fills whole is shown whole, and an argument reaches the pad as its fixed field.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/pad_codes.h"
#include "sim/pad_simulator.h"
#include "support/process_run.h"
#include "support/pty_pair.h"
#include "support/sign_keys.h"

namespace orveka {
namespace {

// A simulated pad on port 5 of a fresh settings folder, the operator's side headless.
class CallTableAgainstPad : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ORVEKA_UI", "headless", 1);
    settings_.setModel("PDX-5000");
    test::storeTestSignKeys(settings_);
    settings_.set("Pin-Key", "00112233445566AA");
    settings_.setPort(5, pad_.devicePath());
  }
  void TearDown() override { ::unsetenv("ORVEKA_UI"); }

  test::ProcessResult signpad(const std::vector<std::string>& args) const {
    test::ProcessOptions options;
    options.workingDirectory = settings_.root();
    return test::runProcess(ORVEKA_SIGNPAD, args, options);
  }

  test::TempSettings settings_;
  sim::PadSimulator pad_;
};

// The PIN field is 16 bytes without terminator: a NUL byte in it ends neither the mask nor the
// revealed bytes.
TEST_F(CallTableAgainstPad, ThePinFieldIsShownWholeWithANulInIt) {
  const std::string field(
      "12\0"
      "4ABCDEF012345",
      16);
  pad_.customer().entersPin(field);
  const test::ProcessResult masked = signpad({"pin", "--port", "5", "--text", "PIN"});
  EXPECT_EQ(masked.exitCode, 0) << masked.out << masked.err;
  EXPECT_NE(masked.out.find("pinField: ****************\n"), std::string::npos) << masked.out;

  pad_.customer().entersPin(field);
  const test::ProcessResult shown =
      signpad({"pin", "--port", "5", "--text", "PIN", "--show", "--json"});
  ASSERT_EQ(shown.exitCode, 0) << shown.out << shown.err;
  const nlohmann::json out = nlohmann::json::parse(shown.out);
  EXPECT_EQ(out["outputs"]["pinField"]["hex"], "31320034414243444546303132333435") << shown.out;
  EXPECT_EQ(out["outputs"]["pinField"]["text"], "12");
}

// An e-money argument shorter than its field (F20 for a field of 20 bytes) reaches the pad
// NUL-filled, never followed by whatever lay beside it in memory.
TEST_F(CallTableAgainstPad, AShortEmoneyArgumentIsSentAsItsFieldNulFilled) {
  const std::string card = "9410123456789012";
  pad_.customer().presentsCard(sim::Bytes(card.begin(), card.end()));
  const test::ProcessResult run =
      signpad({"eb", "EbTransApp", "--port", "5", "001", "F20", "1", "5000", "F10", "F14"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::vector<sim::Bytes> payments = pad_.receivedPayloads(code::kPayment);
  ASSERT_EQ(payments.size(), 1u);
  const sim::Bytes& payload = payments.front();
  const std::string fields = "001F20";
  const auto at = std::search(payload.begin(), payload.end(), fields.begin(), fields.end());
  ASSERT_NE(at, payload.end());
  const sim::Bytes field20(at + 3, at + 3 + 20);
  EXPECT_EQ(field20,
            sim::Bytes({'F', '2', '0', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(*(at + 3 + 20), '1');  // field 1 follows at once
}

}  // namespace
}  // namespace orveka
