/*
 * Takes over the painting of an existing control so that it shows a one-bit picture supplied by
 * the dialog. The control's window procedure is replaced and a pointer to this object is kept in
 * its user data, which is how the static procedure finds its way back. Each paint asks the dialog
 * for the current picture, so nothing is cached here. Messages unrelated to painting go on to the
 * original procedure.
 */
#include "ui/backend_win32/drawing_area.h"

#include <cstring>
#include <vector>

namespace orveka::ui::win32 {
namespace {

// A one-bit picture, top row first: colour 0 paper (white), colour 1 ink (black).
struct OneBitInfo {
  // The colour table must follow the header directly, since StretchDIBits reads both as one
  // BITMAPINFO.
  BITMAPINFOHEADER header;
  RGBQUAD colours[2];
};

}  // namespace

DrawingArea::DrawingArea(HWND control, int controlId, DialogInput& input)
    : control_(control), controlId_(controlId), input_(input) {
  // The pointer is stored before the procedure is swapped, so the first message to arrive already
  // finds its object.
  SetWindowLongPtrW(control_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  originalProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DrawingArea::controlProc)));
}

DrawingArea::~DrawingArea() {
  if (originalProc_ != nullptr) {
    // Undone in the reverse order, while the control still exists: the old procedure returns
    // before the pointer is cleared.
    SetWindowLongPtrW(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(originalProc_));
  }
  SetWindowLongPtrW(control_, GWLP_USERDATA, 0);
}

void DrawingArea::paint(HDC dc) const {
  RECT client{};
  GetClientRect(control_, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rows;
  if (!input_.itemPicture(controlId_, &width, &height, &rows) || width <= 0 || height <= 0) return;
  // At width 37 a source row takes 5 bytes and a DIB row 8, so rows are copied one by one and the
  // padding stays zero.
  const std::size_t rowBytes = static_cast<std::size_t>(width + 7) / 8;
  const std::size_t stride = (rowBytes + 3) / 4 * 4;  // DIB rows are whole 32-bit words
  // Too few bytes for the stated size would make the copy read past the end; the area stays white
  // instead.
  if (rows.size() < rowBytes * static_cast<std::size_t>(height)) return;
  std::vector<std::uint8_t> bits(stride * static_cast<std::size_t>(height), 0);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    std::memcpy(bits.data() + y * stride, rows.data() + y * rowBytes, rowBytes);
  }
  OneBitInfo info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = width;
  info.header.biHeight = -height;  // top-down, as the rows come
  info.header.biPlanes = 1;
  info.header.biBitCount = 1;
  info.header.biCompression = BI_RGB;
  info.colours[0] = {0xFF, 0xFF, 0xFF, 0};
  info.colours[1] = {0, 0, 0, 0};
  SetStretchBltMode(dc, COLORONCOLOR);
  // The picture fills the whole client area, whatever its own proportions.
  StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, width, height, bits.data(),
                reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
}

LRESULT CALLBACK DrawingArea::controlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* area = reinterpret_cast<DrawingArea*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (area == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // paint covers every pixel; erasing first would only flicker
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint also validates the update region; without it WM_PAINT would keep coming.
      HDC dc = BeginPaint(window, &ps);
      area->paint(dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      area->paint(reinterpret_cast<HDC>(wParam));
      return 0;
    default:
      return CallWindowProcW(area->originalProc_, window, message, wParam, lParam);
  }
}

}  // namespace orveka::ui::win32
