// Writes the library's Win32 resource script: the dialog bitmaps and one DIALOGEX for each
// template of ui/dialog_templates.cpp, so that those templates stay the one description of the
// dialogs. Built for the build machine and run while the Windows library builds
// (cmake/DialogScript.cmake); the Windows tests hold every dialog the DLL carries against the
// templates.
//
//   dialog_script OUT.rc BITMAP.bmp...    (each bitmap's resource id is its file name's stem)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "ui/dialog_template.h"

namespace {

using orveka::ui::ControlKind;
using orveka::ui::ControlTemplate;
using orveka::ui::DialogTemplate;
namespace style = orveka::ui::style;
namespace windowStyle = orveka::ui::windowStyle;

// The style names joined by " | ", in the order given; "0" when there are none.
class StyleNames {
 public:
  StyleNames& add(bool when, const char* name) {
    if (when) text_ += (text_.empty() ? "" : " | ") + std::string(name);
    return *this;
  }
  std::string text() const { return text_.empty() ? "0" : text_; }

 private:
  std::string text_;
};

const char* className(ControlKind kind) {
  switch (kind) {
    case ControlKind::EditBox:
      return "EDIT";
    case ControlKind::PushButton:
      return "BUTTON";
    case ControlKind::StaticText:
    case ControlKind::Frame:
      break;
  }
  return "STATIC";
}

// The class's own styles first, then the window styles, as a resource script is written; every
// control is a visible child window as a DIALOGEX's CONTROL always is.
std::string controlStyles(const ControlTemplate& control) {
  const auto has = [&control](std::uint32_t bit) { return (control.styles & bit) != 0; };
  StyleNames names;
  switch (control.kind) {
    case ControlKind::StaticText:
      names.add(true, "SS_LEFT");
      break;
    case ControlKind::Frame:
      names.add(has(style::kWhiteSunken), "SS_WHITEFRAME | SS_SUNKEN");
      break;
    case ControlKind::EditBox:
      names.add(true, "ES_LEFT")
          .add(has(style::kPassword), "ES_PASSWORD")
          .add(has(style::kReadOnly), "ES_READONLY")
          .add(has(style::kAutoHScroll), "ES_AUTOHSCROLL");
      break;
    case ControlKind::PushButton:
      names.add(has(style::kOwnerDraw), "BS_OWNERDRAW")
          .add(!has(style::kOwnerDraw) && has(style::kDefaultButton), "BS_DEFPUSHBUTTON")
          .add(!has(style::kOwnerDraw) && !has(style::kDefaultButton), "BS_PUSHBUTTON");
      break;
  }
  names.add(has(style::kBorder), "WS_BORDER")
      .add(has(style::kDisabled), "WS_DISABLED")
      .add(has(style::kTabStop), "WS_TABSTOP");
  return names.text();
}

std::string dialogStyles(std::uint32_t styles) {
  return StyleNames()
      .add(true, "DS_SETFONT")
      .add((styles & windowStyle::kModalFrame) != 0, "DS_MODALFRAME")
      .add((styles & windowStyle::kPopup) != 0, "WS_POPUP")
      .add((styles & windowStyle::kVisible) != 0, "WS_VISIBLE")
      .text();
}

// A resource script string: the text is UTF-8 (the script says so), a quote is doubled.
std::string quoted(const char* text) {
  std::string out = "\"";
  for (const char* c = text; *c != '\0'; ++c)
    out += *c == '"' ? std::string("\"\"") : std::string(1, *c);
  return out + "\"";
}

void writeDialog(std::ostream& out, const DialogTemplate& dialog) {
  out << "\n"
      << dialog.id << " DIALOGEX 0, 0, " << dialog.width << ", " << dialog.height << "\n"
      << "STYLE " << dialogStyles(dialog.windowStyles) << "\n"
      << "FONT " << dialog.fontSize << ", " << quoted(dialog.fontName) << "\n"
      << "BEGIN\n";
  for (const ControlTemplate& control : dialog.controls) {
    out << "  CONTROL " << quoted(control.text) << ", " << control.id << ", "
        << quoted(className(control.kind)) << ", " << controlStyles(control) << ", " << control.x
        << ", " << control.y << ", " << control.width << ", " << control.height << "\n";
  }
  out << "END\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: dialog_script OUT.rc BITMAP.bmp...\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << "// Generated from src/ui/dialog_templates.cpp by cmake/dialog_script; do not edit.\n"
         "#pragma code_page(65001)\n"
         "#include <windows.h>\n\n";
  for (int i = 2; i < argc; ++i) {
    const std::filesystem::path bitmap(argv[i]);
    out << bitmap.stem().string() << " BITMAP " << quoted(bitmap.generic_string().c_str()) << "\n";
  }
  out << "\nLANGUAGE LANG_NEUTRAL, SUBLANG_NEUTRAL\n";
  for (const DialogTemplate* dialog : orveka::ui::allDialogTemplates()) writeDialog(out, *dialog);
  out.close();
  if (!out) {
    std::cerr << "dialog_script: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
