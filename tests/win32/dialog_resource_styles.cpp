#include "dialog_resource_styles.h"

#include <windows.h>

namespace orveka::ui::win32 {

const wchar_t* controlClassName(ControlKind kind) {
  switch (kind) {
    case ControlKind::EditBox:
      return L"Edit";
    case ControlKind::PushButton:
      return L"Button";
    case ControlKind::StaticText:
    case ControlKind::Frame:
      break;
  }
  return L"Static";
}

std::uint32_t controlStyle(const ControlTemplate& control) {
  std::uint32_t bits = WS_CHILD | WS_VISIBLE;
  if ((control.styles & style::kTabStop) != 0) bits |= WS_TABSTOP;
  if ((control.styles & style::kBorder) != 0) bits |= WS_BORDER;
  if ((control.styles & style::kDisabled) != 0) bits |= WS_DISABLED;
  switch (control.kind) {
    case ControlKind::StaticText:
      bits |= SS_LEFT;
      break;
    case ControlKind::Frame:
      if ((control.styles & style::kWhiteSunken) != 0) bits |= SS_WHITEFRAME | SS_SUNKEN;
      break;
    case ControlKind::EditBox:
      bits |= ES_LEFT;
      if ((control.styles & style::kAutoHScroll) != 0) bits |= ES_AUTOHSCROLL;
      if ((control.styles & style::kPassword) != 0) bits |= ES_PASSWORD;
      if ((control.styles & style::kReadOnly) != 0) bits |= ES_READONLY;
      break;
    case ControlKind::PushButton:
      if ((control.styles & style::kOwnerDraw) != 0) {
        bits |= BS_OWNERDRAW;
      } else {
        bits |= (control.styles & style::kDefaultButton) != 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
      }
      break;
  }
  return bits;
}

std::uint32_t dialogStyle(std::uint32_t windowStyles) {
  std::uint32_t bits = DS_SETFONT;
  if ((windowStyles & windowStyle::kPopup) != 0) bits |= WS_POPUP;
  if ((windowStyles & windowStyle::kVisible) != 0) bits |= WS_VISIBLE;
  if ((windowStyles & windowStyle::kModalFrame) != 0) bits |= DS_MODALFRAME;
  return bits;
}

}  // namespace orveka::ui::win32
