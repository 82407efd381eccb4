// The dialogs' windows through the real GTK module on an X server of the test's own: the
// template's controls, texts and layout, control changes from other threads, and the
// operator's input through GTK itself.
#include "ui/backend_gtk/gtk_dialog_units.h"
#include "ui/dialog.h"
#include "ui/gtk/gtk_fixture.h"

namespace orveka::test {
namespace {

using ui::ControlKind;
using ui::DialogTemplate;
using ui::gtk::toPixelsX;
using ui::gtk::toPixelsY;
namespace style = ui::style;

using GtkDialogWindow = GtkDisplay;

// Every control where the template puts it, with its text and its edit style.
void expectTemplateLayout(const GtkHooks& hooks, const DialogTemplate& dialogTemplate) {
  for (const ui::ControlTemplate& control : dialogTemplate.controls) {
    // Each template has one static text without an id: the hooks find it by kNoId.
    SCOPED_TRACE(control.id);
    int x = -1, y = -1, width = 0, height = 0;
    ASSERT_EQ(hooks.geometry(control.id, &x, &y, &width, &height), 1);
    EXPECT_EQ(x, toPixelsX(control.x));
    EXPECT_EQ(y, toPixelsY(control.y));
    EXPECT_GE(width, toPixelsX(control.width));
    EXPECT_EQ(hooks.textOf(control.id), control.text);
    const int state = hooks.state(control.id);
    EXPECT_EQ((state & kGtkTestSensitive) != 0, (control.styles & style::kDisabled) == 0);
    if (control.kind == ControlKind::EditBox) {
      EXPECT_EQ((state & kGtkTestMasked) != 0, (control.styles & style::kPassword) != 0);
      EXPECT_EQ((state & kGtkTestEditable) != 0, (control.styles & style::kReadOnly) == 0);
    }
  }
}

TEST_F(GtkDialogWindow, ShowsTheTemplateAndEndsAsTheOperatorSays) {
  struct Case {
    int templateId;
    int firstControl;
    const char* title;  // the static text that names the window
    const char* how;
    std::function<int(const GtkHooks&)> end;
    std::intptr_t result;
  };
  const Case cases[] = {
      {4009, 4006, "현금영수증 고객 정보", "Enter",
       [](const GtkHooks& h) { return h.key(kKeyReturn); }, ui::kIdOk},
      {4009, 4006, "현금영수증 고객 정보", "Esc",
       [](const GtkHooks& h) { return h.key(kKeyEscape); }, ui::kIdCancel},
      {4010, ui::kIdCancel, "비밀번호", "cancel button",
       [](const GtkHooks& h) { return h.click(ui::kIdCancel); }, ui::kIdCancel},
      {4011, ui::kIdOk, "비밀번호", "close box", [](const GtkHooks& h) { return h.close(); },
       ui::kIdCancel},
      {4011, ui::kIdOk, "비밀번호", "confirm button",
       [](const GtkHooks& h) { return h.click(ui::kIdOk); }, ui::kIdOk},
      {4013, ui::kIdCancel, "카드를 대주세요", "keypad Enter on a window without OK",
       [](const GtkHooks& h) { return h.key(kKeyPadEnter); }, ui::kIdOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.templateId) + " " + c.how);
    ui::Dialog dialog(c.templateId);
    ModalRun modal(dialog);
    ASSERT_TRUE(waitForWindow(c.templateId, c.firstControl));
    expectTemplateLayout(hooks, *ui::findDialogTemplate(c.templateId));
    EXPECT_EQ(hooks.textOf(ui::kNoId), c.title);
    int width = 0, height = 0;
    std::vector<unsigned char> pixels(1024 * 768 * 3);
    ASSERT_EQ(hooks.capture(0, &width, &height, pixels.data(), static_cast<int>(pixels.size())), 1);
    EXPECT_GE(width, toPixelsX(ui::findDialogTemplate(c.templateId)->width));
    EXPECT_GE(height, toPixelsY(ui::findDialogTemplate(c.templateId)->height));
    EXPECT_EQ(c.end(hooks), 1);
    EXPECT_EQ(modal.result(), c.result);
    EXPECT_TRUE(waitForNoWindow());
  }
}

TEST_F(GtkDialogWindow, ChangesFromAnyThreadAndTypingReachBothSides) {
  ui::Dialog dialog(4009);
  ModalRun modal(dialog);
  ASSERT_TRUE(waitForWindow(4009, 4006));

  // This thread is neither the dialog's nor GTK's, as a pad reader's is not.
  dialog.setItemText(4006, "12345");
  EXPECT_TRUE(waitUntil([&] { return hooks.textOf(4006) == "12345"; })) << hooks.textOf(4006);
  EXPECT_EQ(dialog.itemText(4006), "12345");

  EXPECT_EQ(hooks.type(4006, "880101"), 1);
  EXPECT_EQ(dialog.itemText(4006), "880101");

  dialog.enableItem(ui::kIdOk, false);
  EXPECT_TRUE(waitUntil([&] { return (hooks.state(ui::kIdOk) & kGtkTestSensitive) == 0; }));
  EXPECT_EQ(hooks.click(ui::kIdOk), 1);  // a disabled button takes no press
  dialog.enableItem(4006, false);
  EXPECT_TRUE(waitUntil([&] { return (hooks.state(4006) & kGtkTestSensitive) == 0; }));
  EXPECT_EQ(hooks.type(4006, "typed into a disabled box"), 0);
  EXPECT_EQ(dialog.itemText(4006), "880101");

  EXPECT_EQ(hooks.click(ui::kIdCancel), 1);
  EXPECT_EQ(modal.result(), ui::kIdCancel);
  EXPECT_TRUE(waitForNoWindow());
}

TEST_F(GtkDialogWindow, TheReadOnlyPinFieldTakesNoTypingButShowsTheDialogsText) {
  ui::Dialog dialog(4010);
  ModalRun modal(dialog);
  ASSERT_TRUE(waitForWindow(4010, ui::kIdCancel));
  EXPECT_EQ(hooks.type(4002, "1234"), 0);
  dialog.setItemText(4002, "****");
  EXPECT_TRUE(waitUntil([&] { return hooks.textOf(4002) == "****"; }));
  // Set by the dialog, not typed: the dialog's own text stays as it set it.
  EXPECT_EQ(dialog.itemText(4002), "****");
  EXPECT_EQ(ui::cancelOpenDialog(), 1);
  EXPECT_EQ(modal.result(), ui::kIdCancel);
  EXPECT_TRUE(waitForNoWindow());
}

}  // namespace
}  // namespace orveka::test
