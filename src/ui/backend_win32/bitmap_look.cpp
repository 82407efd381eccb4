/*
 * Gives a dialog its picture background and bitmap buttons. The pictures and the palette are
 * loaded once, at construction, and the later painting works from those copies. Window messages
 * enter through one switch, which passes each kind it knows to a method that draws or answers. An
 * empty optional from there means the dialog carries on with its standard handling, so a picture
 * that failed to load costs only its own part of the look. Buttons are sized separately, once the
 * window and its controls exist.
 */
#include "ui/backend_win32/bitmap_look.h"

#include <iterator>

#include "ui/backend_win32/dib_drawing.h"
#include "ui/backend_win32/module_resources.h"
#include "ui/backend_win32/wide_text.h"
#include "ui/presentation/background_layout.h"

namespace orveka::ui::win32 {
namespace {

constexpr int kTiled = static_cast<int>(BackgroundMode::Tile);

// A dialog procedure's return value says only that the message was handled; the sender's answer
// has to be stored in DWLP_MSGRESULT first. The colour messages are an exception and return their
// brush directly.
INT_PTR withResult(HWND dialog, LONG_PTR result) {
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
  return TRUE;
}

const ControlTemplate* findButton(const DialogTemplate& dialogTemplate, int id) {
  for (const ControlTemplate& control : dialogTemplate.controls) {
    if (control.id == id && control.kind == ControlKind::PushButton) return &control;
  }
  return nullptr;
}

}  // namespace

// The template is kept by reference and read again while painting, so it must outlive this object.
BitmapLook::BitmapLook(const DialogTemplate& dialogTemplate) : template_(dialogTemplate) {
  // A picture that cannot be loaded leaves the standard erase and colours.
  if (loadBitmapResource(template_.backgroundBitmap, background_)) {
    // This stays null for a picture without a palette, and realisePalette then leaves the palette
    // messages alone.
    palette_ = createGdiPalette(background_);
  }
  for (const ControlTemplate& control : template_.controls) {
    if ((control.styles & style::kOwnerDraw) == 0) continue;
    for (int id : {control.faces.normal, control.faces.pressed, control.faces.focused,
                   control.faces.disabled}) {
      // Id 0 stands for no face. With normal 5, pressed 6 and focused 5, picture 5 is loaded once
      // and serves both states.
      if (id == 0 || faces_.count(id) != 0) continue;
      auto image = std::make_unique<DibImage>();
      if (loadBitmapResource(id, *image)) faces_.emplace(id, std::move(image));
    }
  }
}

BitmapLook::~BitmapLook() {
  if (palette_ != nullptr) DeleteObject(palette_);
}

// Null covers both an unset id and a picture that failed to load, so callers need a single test.
const DibImage* BitmapLook::face(int bitmapId) const {
  const auto found = faces_.find(bitmapId);
  return found == faces_.end() ? nullptr : found->second.get();
}

void BitmapLook::sizeButtons(HWND dialog) const {
  for (const ControlTemplate& control : template_.controls) {
    const DibImage* normal = face(control.faces.normal);
    // drawButton paints a face at its own pixel size, so the control has to match it. Without a
    // normal face the button keeps its template size.
    if ((control.styles & style::kOwnerDraw) == 0 || normal == nullptr) continue;
    SetWindowPos(GetDlgItem(dialog, control.id), nullptr, 0, 0, normal->width(), normal->height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

std::optional<INT_PTR> BitmapLook::handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return eraseBackground(dialog, reinterpret_cast<HDC>(wParam));
    case WM_CTLCOLORSTATIC:
      return controlColour(CTLCOLOR_STATIC, reinterpret_cast<HDC>(wParam),
                           reinterpret_cast<HWND>(lParam));
    case WM_CTLCOLORBTN:
      return controlColour(CTLCOLOR_BTN, reinterpret_cast<HDC>(wParam),
                           reinterpret_cast<HWND>(lParam));
    case WM_QUERYNEWPALETTE:
      return realisePalette(dialog, true);
    case WM_PALETTECHANGED: {
      const auto focus = reinterpret_cast<HWND>(wParam);
      // Our own realisation (or a child's) needs nothing more.
      if (focus == dialog || IsChild(dialog, focus)) return std::nullopt;
      return realisePalette(dialog, false);
    }
    case WM_DRAWITEM:
      return drawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    default:
      return std::nullopt;
  }
}

INT_PTR BitmapLook::eraseBackground(HWND dialog, HDC dc) const {
  RECT client{};
  GetClientRect(dialog, &client);
  // A missing picture is planned as 0 by 0.
  const bool loaded = !background_.pixels().empty();
  const BackgroundPlan plan =
      planBackground(kTiled, client.right, client.bottom, loaded ? background_.width() : 0,
                     loaded ? background_.height() : 0);
  // The plain fill comes before the copies, which would otherwise be painted over.
  if (plan.defaultErase) FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  for (const DrawRect& copy : plan.copies) drawDib(dc, background_, palette_, copy);
  // A nonzero result tells Windows the background is done, so it does not erase again over the
  // picture.
  return withResult(dialog, 1);
}

std::optional<INT_PTR> BitmapLook::controlColour(int type, HDC dc, HWND control) const {
  wchar_t className[64] = {};
  GetClassNameW(control, className, static_cast<int>(std::size(className)));
  if (!drawsOverBackground(static_cast<ControlColourType>(type), utf8FromWide(className),
                           !background_.pixels().empty())) {
    return std::nullopt;
  }
  // Transparent text and a hollow brush leave the picture showing behind the control's text.
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
}

std::optional<INT_PTR> BitmapLook::realisePalette(HWND dialog, bool foreground) const {
  if (palette_ == nullptr || !IsWindow(dialog)) return std::nullopt;
  HDC dc = GetDC(dialog);
  // The last argument asks for background mode, hence the inversion: a foreground request passes
  // FALSE.
  HPALETTE previous = SelectPalette(dc, palette_, foreground ? FALSE : TRUE);
  // The count of changed entries comes back, or GDI_ERROR, which is also nonzero and so is ruled
  // out separately below.
  const UINT realised = RealizePalette(dc);
  if (previous != nullptr) SelectPalette(dc, previous, TRUE);
  ReleaseDC(dialog, dc);
  // Entries that changed mean the picture's colours moved: paint it again with the new ones.
  const bool changed = realised != 0 && realised != GDI_ERROR;
  // The erase flag must be TRUE because the picture is drawn while erasing, not while painting.
  if (changed) InvalidateRect(dialog, nullptr, TRUE);
  return withResult(dialog, foreground && changed ? TRUE : FALSE);
}

std::optional<INT_PTR> BitmapLook::drawButton(const DRAWITEMSTRUCT& item) const {
  if (item.CtlType != ODT_BUTTON) return std::nullopt;
  const ControlTemplate* button = findButton(template_, static_cast<int>(item.CtlID));
  if (button == nullptr) return std::nullopt;
  const ButtonFaces& faces = button->faces;
  // The pressed face wins over the focused one, which wins over the disabled one.
  const DibImage* shown = face(faces.normal);
  // A state without a loaded face falls through to the next test. A button both pressed and
  // focused, with no pressed face, shows the focused one; if that is missing too, the normal face
  // stays.
  if ((item.itemState & ODS_SELECTED) != 0 && face(faces.pressed) != nullptr) {
    shown = face(faces.pressed);
  } else if ((item.itemState & ODS_FOCUS) != 0 && face(faces.focused) != nullptr) {
    shown = face(faces.focused);
  } else if ((item.itemState & ODS_DISABLED) != 0 && face(faces.disabled) != nullptr) {
    shown = face(faces.disabled);
  }
  if (shown == nullptr) return std::nullopt;
  drawDib(item.hDC, *shown, nullptr,
          {item.rcItem.left, item.rcItem.top, shown->width(), shown->height()});
  // The draw request went to the button's parent, so the result is stored on that window.
  return withResult(GetParent(item.hwndItem), TRUE);
}

}  // namespace orveka::ui::win32
