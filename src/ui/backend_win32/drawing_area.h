#pragma once

#include <windows.h>

#include "ui/window_backend.h"

namespace orveka::ui::win32 {

// A Frame control that shows the dialog's live picture (DialogInput::itemPicture) scaled to its
// client area, ink black on white. It takes over the control's painting for its lifetime.
class DrawingArea {
 public:
  DrawingArea(HWND control, int controlId, DialogInput& input);
  ~DrawingArea();
  DrawingArea(const DrawingArea&) = delete;
  DrawingArea& operator=(const DrawingArea&) = delete;

  HWND control() const { return control_; }
  // Paints the picture into `dc`, which covers the control's client area.
  void paint(HDC dc) const;

 private:
  static LRESULT CALLBACK controlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND control_;
  int controlId_;
  DialogInput& input_;
  WNDPROC originalProc_ = nullptr;
};

}  // namespace orveka::ui::win32
