// After a call that handled a PIN field, a password or card data returns, no copy of it is left
// in the library: not in the controller's answer area, its typed text or its window's controls,
// nor in its link's buffers (all held inside the controller object, searched byte by byte).
#include <algorithm>
#include <functional>
#include <string>

#include "api/sign_pad_app.h"
#include "keypad/keypad_fixture.h"

namespace orveka::test {
namespace {

// Whether `secret` appears anywhere in the bytes of `object`.
template <typename T>
bool holds(const T& object, const Bytes& secret) {
  const auto* begin = reinterpret_cast<const std::uint8_t*>(&object);
  const auto* end = begin + sizeof(T);
  return std::search(begin, end, secret.begin(), secret.end()) != end;
}

using SecretsLeft = KeypadCall;

TEST_F(SecretsLeft, NoCopyOfWhatTheCallHandedOutStaysInTheLibrary) {
  const std::string pinField = "A1B2C3D4E5F60718";
  const std::string password = "pw-9f8e7d6c";
  const Bytes card = bytesOf("9410123456789012");
  const Bytes account = bytesOf("110-2233-445566");
  struct Case {
    const char* name;
    std::function<void()> customer;
    std::function<int(char* out)> call;
    Bytes secret;
    std::function<bool()> leftBehind;
  };
  SignPadApp& app = theApp();
  const Case cases[] = {
      {"pin_call", [&] { pad->customer().entersPin(pinField); },
       [](char* out) { return pin_call("PIN", kPort, 38400, out); }, bytesOf(pinField),
       [&] {
         return holds(app.pin, bytesOf(pinField)) || !app.pin.typedText().empty() ||
                !app.pin.window().itemText(PinEntry::kEditBox).empty();
       }},
      {"keypadpin_call, keyed on the pad", [&] { pad->customer().typesAndEnters(password); },
       [](char* out) { return keypadpin_call(kPort, 38400, out); }, bytesOf(password),
       [&] { return holds(app.password, bytesOf(password)) || !app.password.typedText().empty(); }},
      {"rf_call", [&] { pad->customer().presentsCard(card); },
       [](char* out) { return rf_call(kPort, 38400, "5000", out + 100, out); }, card,
       [&] { return holds(app.rfCard, card); }},
      {"CashIC", [&] { pad->customer().choosesAccount(account); },
       [](char* out) {
         return CashIC(static_cast<int>(kPort), 38400, "a", "b", "", "", "", "", "", "", "", "",
                       "00", out);
       },
       account, [&] { return holds(app.cashIc, account); }},
      {"EbAmtBfCheck", [&] { pad->customer().presentsCard(card); },
       [](char* out) { return EbAmtBfCheck(static_cast<int>(kPort), 38400, out); }, card,
       [&] { return holds(app.ebCard, card); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.customer();
    std::vector<char> out(2048, 0);
    ASSERT_EQ(c.call(out.data()), 0);
    // The caller has it: it went through the library.
    ASSERT_NE(std::search(out.begin(), out.end(), c.secret.begin(), c.secret.end()), out.end());
    EXPECT_FALSE(c.leftBehind());
  }
}

TEST_F(SecretsLeft, APasswordTypedOnThePcIsNotKeptEither) {
  const std::string password = "typed-4711";
  std::vector<char> out(64, 0);
  auto call = start([&] { return keypadpin_call(kPort, 38400, out.data()); });
  ASSERT_TRUE(op.waitForWindow(PasswordEntry::kTemplateId));
  ASSERT_TRUE(op.type(PasswordEntry::kEditBox, password));
  ASSERT_TRUE(op.pressKey(ui::kVkReturn));
  ASSERT_EQ(call.get(), 0);
  EXPECT_EQ(std::string(out.data()), password);
  SignPadApp& app = theApp();
  EXPECT_TRUE(app.password.typedText().empty());
  EXPECT_TRUE(app.password.window().itemText(PasswordEntry::kEditBox).empty());
  EXPECT_FALSE(holds(app.password, bytesOf(password)));
}

}  // namespace
}  // namespace orveka::test
