#include "ui/dialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "support/scripted_operator.h"
#include "ui/backend_choice.h"
#include "ui/headless_backend.h"

namespace orveka::ui {
namespace {

using test::ScriptedOperator;
constexpr int kEdit = 4006;

// The customer number window with the base class's standard behaviour, recording what it saw.
class ProbeDialog : public Dialog {
 public:
  ProbeDialog() : Dialog(4009) {}
  // Atomic because the handlers count on the thread that runs DoModal while the test thread may be
  // reading.
  std::atomic<int> timerCalls{0};
  std::atomic<int> commands{0};
  unsigned stopAfterTimer = 0;
  bool initialised = false;

 protected:
  bool OnInitDialog() override {
    initialised = true;
    return true;
  }
  void OnTimer(unsigned id) override {
    ++timerCalls;
    // With stopAfterTimer at 100, the first two calls for timer 100 only count and the third ends
    // the dialog with 77, a result that no button gives.
    if (id == stopAfterTimer && timerCalls >= 3) EndDialog(77);
  }
  void OnCommand(int) override { ++commands; }
};

std::future<std::intptr_t> runModal(Dialog& dialog) {
  // std::launch::async forces a real thread; a deferred call would not start until get(), and
  // waitForWindow would wait in vain. The dialog is captured by reference and must outlive the
  // future, whose destructor blocks until DoModal returns.
  return std::async(std::launch::async, [&dialog] { return dialog.DoModal(); });
}

TEST(Dialog, OperatorInputEndsTheWindowAsTheSystemsDialogsDo) {
  struct Case {
    const char* name;
    std::function<bool(ScriptedOperator&)> act;
    std::intptr_t result;
  };
  const Case cases[] = {
      {"confirm button", [](ScriptedOperator& op) { return op.press(kIdOk); }, kIdOk},
      {"cancel button", [](ScriptedOperator& op) { return op.press(kIdCancel); }, kIdCancel},
      {"Enter: the default button", [](ScriptedOperator& op) { return op.pressKey(kVkReturn); },
       kIdOk},
      {"Esc", [](ScriptedOperator& op) { return op.pressKey(kVkEscape); }, kIdCancel},
      {"close box", [](ScriptedOperator& op) { return op.close(); }, kIdCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedOperator op;
    ProbeDialog dialog;
    auto result = runModal(dialog);
    ASSERT_TRUE(op.waitForWindow(4009));
    EXPECT_TRUE(dialog.initialised);
    EXPECT_TRUE(dialog.isOpen());
    EXPECT_TRUE(c.act(op));
    // get() waits for DoModal to return, so the checks below see the state after closing.
    EXPECT_EQ(result.get(), c.result);
    EXPECT_FALSE(dialog.isOpen());
    EXPECT_EQ(op.openTemplate(), 0);
  }
}

TEST(Dialog, ControlsStartFromTheTemplateAndTakeTypingOnlyWhereEditable) {
  ScriptedOperator op;
  Dialog number(4009);
  auto result = runModal(number);
  ASSERT_TRUE(op.waitForWindow(4009));
  EXPECT_TRUE(op.type(kEdit, "12345"));
  EXPECT_EQ(number.itemText(kEdit), "12345");
  EXPECT_FALSE(op.type(kIdOk, "x"));  // a button takes no typing
  EXPECT_FALSE(op.press(4006));       // an edit box is no button
  number.enableItem(kIdOk, false);
  EXPECT_FALSE(op.press(kIdOk));
  EXPECT_TRUE(op.pressKey(kVkReturn));  // the default button is disabled: nothing happens
  // The key press is accepted either way, so the dialog's thread gets 50 ms in which a wrong close
  // would show.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(number.isOpen());
  number.setItemText(kEdit, "");
  EXPECT_EQ(op.text(kEdit), "");
  EXPECT_TRUE(op.pressKey(kVkEscape));
  EXPECT_EQ(result.get(), kIdCancel);

  Dialog pin(4010);
  auto pinResult = runModal(pin);
  ASSERT_TRUE(op.waitForWindow(4010));
  EXPECT_FALSE(op.type(4002, "1234"));  // read-only: the pad fills it
  pin.setItemText(4002, "FIELD");
  EXPECT_EQ(op.text(4002), "FIELD");
  EXPECT_TRUE(op.pressKey(kVkReturn));  // no confirm button: Enter still confirms
  EXPECT_EQ(pinResult.get(), kIdOk);
  // The last text sent to the window is still FIELD, so the dialog drops its own copy without
  // first sending an empty text.
  EXPECT_EQ(op.textsSetInto(4002).back(), "FIELD");
  // The PIN field leaves with the window: the dialog keeps no copy of it.
  EXPECT_EQ(pin.itemText(4002), "");
}

TEST(Dialog, MessagesPostedBeforeTheWindowExistsAreHandledOnceItDoes) {
  ScriptedOperator op;
  ProbeDialog dialog;
  EXPECT_FALSE(dialog.postMessage(kWmClose));  // no window and no queue: dropped
  dialog.acceptMessages();
  // Joining the poster before posting kWmClose fixes the order: the command is queued first and
  // counted, then the close ends DoModal with kIdCancel.
  std::thread poster([&] { EXPECT_TRUE(dialog.postMessage(kWmCommand, 4001)); });
  poster.join();
  EXPECT_TRUE(dialog.postMessage(kWmClose));
  EXPECT_EQ(dialog.DoModal(), kIdCancel);
  EXPECT_EQ(dialog.commands, 1);
  EXPECT_FALSE(dialog.postMessage(kWmClose));  // closed again
}

TEST(Dialog, TimersRepeatUntilKilledAndCanBeSetFromAnotherThread) {
  ScriptedOperator op;
  ProbeDialog dialog;
  dialog.stopAfterTimer = 100;
  auto result = runModal(dialog);
  ASSERT_TRUE(op.waitForWindow(4009));
  std::thread([&] { dialog.SetTimer(100, 20); }).join();
  EXPECT_EQ(result.get(), 77);
  // Exactly three, as no further tick is delivered once the third has ended the dialog.
  EXPECT_EQ(dialog.timerCalls, 3);

  ProbeDialog killed;
  auto second = runModal(killed);
  ASSERT_TRUE(op.waitForWindow(4009));
  killed.SetTimer(5, 10);
  killed.KillTimer(5);
  // Six periods of the 10 ms timer, long enough for a tick to show if KillTimer had not worked.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(killed.timerCalls, 0);
  EXPECT_TRUE(op.press(kIdCancel));
  EXPECT_EQ(second.get(), kIdCancel);
}

TEST(Dialog, ATimerSetFromAPastMomentComesDueThatMuchSooner) {
  // A pen-up learnt a gather late: its timer counts from the pen-up, not from the news of it.
  ScriptedOperator op;
  ProbeDialog dialog;
  auto result = runModal(dialog);
  ASSERT_TRUE(op.waitForWindow(4009));
  dialog.setTimerFrom(7, 60000,
                      std::chrono::steady_clock::now() - std::chrono::milliseconds(59990));
  const auto waitedUntil = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (dialog.timerCalls == 0 && std::chrono::steady_clock::now() < waitedUntil) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(dialog.timerCalls, 1);
  // The next period counts from when it came due: a whole minute.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(dialog.timerCalls, 1);
  EXPECT_TRUE(op.press(kIdCancel));
  EXPECT_EQ(result.get(), kIdCancel);
}

TEST(Dialog, AWindowThatCannotBeMadeFailsDoModal) {
  ScriptedOperator op;
  op.failCreation(true);
  ProbeDialog dialog;
  EXPECT_EQ(dialog.DoModal(), -1);
  // Creation fails before OnInitDialog is reached, and the 0 below shows that no dialog stays
  // registered as open.
  EXPECT_FALSE(dialog.initialised);
  EXPECT_EQ(cancelOpenDialog(), 0);
}

TEST(Dialog, CancelEndsTheOpenWindowAsEscWouldFromAnyThread) {
  EXPECT_EQ(cancelOpenDialog(), 0);
  // Headless: nothing but the cancel (or a timer, or the pad) can end the window.
  installBackend(&headlessBackend());
  ProbeDialog dialog;
  auto result = runModal(dialog);
  std::atomic<int> answered{0};
  std::thread canceller([&] {
    // The dialog may not be open yet when this thread starts. A return of 0 means there was
    // nothing to cancel, so it retries each millisecond until a call finds the window.
    while (answered == 0) {
      answered = cancelOpenDialog();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  canceller.join();
  EXPECT_EQ(result.get(), kIdCancel);
  EXPECT_EQ(cancelOpenDialog(), 0);
  installBackend(nullptr);
}

TEST(BackendChoice, SettingFirstThenTheDisplay) {
  struct Case {
    const char* ui;
    const char* display;
    const char* wayland;
    BackendKind kind;
  };
  // An empty variable counts as unset, and a recognised setting beats the display: headless wins
  // even with both displays set, and gtk is chosen with none.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, BackendKind::Headless},
      {nullptr, ":0", nullptr, BackendKind::Gtk},
      {nullptr, "", "wayland-0", BackendKind::Gtk},
      {"", "", "", BackendKind::Headless},
      {"headless", ":0", "wayland-0", BackendKind::Headless},
      {"gtk", nullptr, nullptr, BackendKind::Gtk},
      {"other", nullptr, nullptr, BackendKind::Headless},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chooseBackend(c.ui, c.display, c.wayland), c.kind)
        << (c.ui ? c.ui : "-") << " " << (c.display ? c.display : "-");
  }
  // The test program has no GTK module beside it, so even a display leaves it headless.
  EXPECT_STREQ(platformBackend().name(), "headless");
}

}  // namespace
}  // namespace orveka::ui
