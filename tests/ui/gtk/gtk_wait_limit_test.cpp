// The wait limit ends real GTK windows too: a keypad window and a PIN window on the test's X
// server that nobody answers end as cancelled, and the window goes.
#include <future>
#include <string>

#include "OrvekaSignPad.h"
#include "sim/pad_simulator.h"
#include "support/pty_pair.h"
#include "ui/backend_choice.h"
#include "ui/gtk/gtk_fixture.h"

namespace orveka::test {
namespace {

constexpr int kPort = 5;

using GtkWaitLimit = GtkDisplay;

TEST_F(GtkWaitLimit, AnUnansweredGtkWindowEndsAsCancelled) {
  TempSettings settings;
  settings.setModel("PDX-5000");
  settings.set("Pin-Key", "0123456789ABCDEF");
  sim::PadSimulator pad;
  settings.setPort(kPort, pad.devicePath());
  ASSERT_STREQ(ui::platformBackend().name(), "gtk");
  char out[41] = {};
  const struct {
    const char* name;
    std::function<int()> call;
  } cases[] = {
      {"keypad_call", [&] { return keypad_call(kPort, 38400, out); }},
      {"pin_call", [&] { return pin_call("PIN", kPort, 38400, out); }},
  };
  orveka_set_wait_limit(800);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto call = std::async(std::launch::async, [&] {
      const int result = c.call();
      char line[128] = {};
      orveka_last_error(line, sizeof line);
      return std::make_pair(result, std::string(line));
    });
    EXPECT_TRUE(waitUntil([&] { return hooks.window() != 0; }));
    if (call.wait_for(std::chrono::seconds(10)) != std::future_status::ready) orveka_cancel();
    const auto [result, line] = call.get();
    EXPECT_EQ(result, ORVEKA_CANCELLED);
    EXPECT_EQ(line, "the customer did not act within 0.8 s");
    EXPECT_TRUE(waitForNoWindow());
  }
  orveka_set_wait_limit(0);
}

}  // namespace
}  // namespace orveka::test
