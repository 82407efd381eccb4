#pragma once

#include <string_view>
#include <vector>

namespace orveka {

// How a dialog's background picture fills its client area.
enum class BackgroundMode : int { Tile = 0, Stretch = 1, Centre = 2 };

struct DrawRect {
  int x, y, width, height;
  bool operator==(const DrawRect&) const = default;
};

// What erasing the background paints: the standard erase first (or only), then copies of the
// picture, each drawn whole into its rectangle (a backend clips at the window's edge).
struct BackgroundPlan {
  bool defaultErase = false;
  std::vector<DrawRect> copies;
};

// `mode` as stored (any value other than 1 and 2 tiles); `imageWidth` 0 means no picture.
BackgroundPlan planBackground(int mode, int clientWidth, int clientHeight, int imageWidth,
                              int imageHeight);

// The kinds of control a dialog colours (the platform's CTLCOLOR_* values).
enum class ControlColourType : int {
  MessageBox = 0,
  Edit = 1,
  ListBox = 2,
  Button = 3,
  Dialog = 4,
  ScrollBar = 5,
  Static = 6,
};

// True when the control draws straight over the background picture (transparent text, hollow
// brush); false when it keeps the standard dialog colouring.
bool drawsOverBackground(ControlColourType type, std::string_view windowClass, bool imageLoaded);

}  // namespace orveka
