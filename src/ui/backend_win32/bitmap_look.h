#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <optional>

#include "ui/dialog_template.h"
#include "ui/presentation/dib_image.h"

namespace orveka::ui::win32 {

// The look of a dialog with a background picture (the signature window): the picture tiled
// behind everything, static texts and buttons drawn straight over it, its palette realised on
// palette displays, and bitmap buttons that show a face for each state.
class BitmapLook {
 public:
  explicit BitmapLook(const DialogTemplate& dialogTemplate);
  ~BitmapLook();
  BitmapLook(const BitmapLook&) = delete;
  BitmapLook& operator=(const BitmapLook&) = delete;

  // Gives each bitmap button the size of its normal face.
  void sizeButtons(HWND dialog) const;
  // A dialog message the look answers: the value for the dialog procedure to return (with the
  // message result set where the message needs one); nothing for the standard handling.
  std::optional<INT_PTR> handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  INT_PTR eraseBackground(HWND dialog, HDC dc) const;
  std::optional<INT_PTR> controlColour(int type, HDC dc, HWND control) const;
  std::optional<INT_PTR> realisePalette(HWND dialog, bool foreground) const;
  std::optional<INT_PTR> drawButton(const DRAWITEMSTRUCT& item) const;
  const DibImage* face(int bitmapId) const;

  const DialogTemplate& template_;
  DibImage background_;
  HPALETTE palette_ = nullptr;
  std::map<int, std::unique_ptr<DibImage>> faces_;  // by bitmap id; a face serves several states
};

}  // namespace orveka::ui::win32
