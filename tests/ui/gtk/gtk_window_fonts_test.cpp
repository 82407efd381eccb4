// Every window's texts through the real GTK module: Pango must find a font for each character
// of each label, edit box and labelled button, or the cashier sees boxes (a machine without a
// Korean font). Needs the display packages' font (scripts/packages.txt).
#include "ui/dialog.h"
#include "ui/gtk/gtk_fixture.h"

namespace orveka::test {
namespace {

using GtkWindowFonts = GtkDisplay;

bool hasHangul(const char* utf8) {
  // Hangul syllables U+AC00..U+D7A3 take three UTF-8 bytes starting 0xEA..0xED.
  for (const char* p = utf8; p != nullptr && *p != '\0'; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte >= 0xEA && byte <= 0xED) return true;
  }
  return false;
}

TEST_F(GtkWindowFonts, EveryTextOfEveryWindowHasAFontForEachCharacter) {
  int hangulTextsChecked = 0;
  for (const ui::DialogTemplate* dialogTemplate : ui::allDialogTemplates()) {
    SCOPED_TRACE(dialogTemplate->id);
    ui::Dialog dialog(dialogTemplate->id);
    ModalRun modal(dialog);
    ASSERT_TRUE(waitForWindow(dialogTemplate->id, dialogTemplate->controls.front().id));
    for (const ui::ControlTemplate& control : dialogTemplate->controls) {
      SCOPED_TRACE(std::to_string(control.id) + " \"" + hooks.textOf(control.id) + "\"");
      const int unknown = hooks.unknownGlyphs(control.id);
      if (control.kind == ui::ControlKind::Frame || (unknown < 0 && control.faces.normal != 0)) {
        continue;  // no text, or a bitmap button whose faces carry it
      }
      EXPECT_EQ(unknown, 0);
      if (hasHangul(hooks.textOf(control.id).c_str())) ++hangulTextsChecked;
    }
    EXPECT_EQ(ui::cancelOpenDialog(), 1);
    EXPECT_NE(modal.result(), ModalRun::kStillOpen);
    EXPECT_TRUE(waitForNoWindow());
  }
  // The signature window's texts are all on bitmap faces; the others have Korean labels.
  EXPECT_GE(hangulTextsChecked, 6);
}

}  // namespace
}  // namespace orveka::test
