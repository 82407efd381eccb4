// The exports that show an amount on the pad take 1 to 10 decimal digits and nothing else: any
// other amount is refused with -4 before the port is opened, so the pad never shows it.
#include <functional>
#include <optional>

#include "base/amount_text.h"
#include "cards/cards_fixture.h"

namespace orveka::test {
namespace {

using AmountRefusal = CardCall;

struct AmountCall {
  const char* name;
  std::function<int(const char* amount, char* out)> call;
};

const AmountCall kAmountCalls[] = {
    {"rf_call", [](const char* a, char* out) { return rf_call(kPort, 38400, a, out, out + 8); }},
    {"rf_callA", [](const char* a, char* out) { return rf_callA(kPort, 38400, a, out, out + 8); }},
    {"EbTransApp",
     [](const char* a, char* out) {
       return EbTransApp(kPort, 38400, "F3x", "0123456789ABCDEFGHIJ", "1", a, "TENBYTES10",
                         "FOURTEENBYTES!", out);
     }},
    {"EbChargContact",
     [](const char* a, char* out) {
       return EbChargContact(kPort, 38400, "FOURTEENBYTES!", a, "TENBYTES10", "2", out);
     }},
    {"EbTransCan", [](const char* a, char* out) { return EbTransCan(kPort, 38400, "T", a, out); }},
};

// Amounts that are not 1 to 10 decimal digits; nullopt stands for a null pointer.
const std::optional<std::string> kBadAmounts[] = {std::nullopt,  "",      "-100", "ABCDEFGH10",
                                                  "12345678901", "+100",  " 100", "100 ",
                                                  "1,000",       "10.50", "0x10", "\xB1\xDD"};

TEST(AmountText, OneToTenDecimalDigitsAreValid) {
  for (const char* amount : {"0", "00", "5000", "1234567890", "0000000000"}) {
    EXPECT_TRUE(amountValid(amount)) << amount;
  }
  for (const auto& amount : kBadAmounts) {
    EXPECT_FALSE(amountValid(amount ? amount->c_str() : nullptr)) << amount.value_or("(null)");
  }
}

TEST_F(AmountRefusal, EveryExportRefusesABadAmountBeforeThePortIsOpened) {
  for (const AmountCall& export_ : kAmountCalls) {
    for (const auto& amount : kBadAmounts) {
      SCOPED_TRACE(std::string(export_.name) + " " + amount.value_or("(null)"));
      pad->clearRecords();
      OutArea out(400);
      EXPECT_EQ(export_.call(amount ? amount->c_str() : nullptr, out.data()), ORVEKA_NO_ANSWER);
      EXPECT_TRUE(pad->received().empty());
      EXPECT_TRUE(out.untouched());
    }
  }
  EXPECT_EQ(op.windowsShown(), 0);
}

}  // namespace
}  // namespace orveka::test
