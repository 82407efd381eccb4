#pragma once

#include <cstdint>
#include <string_view>

#include "ui/dialog.h"
#include "ui/presentation/background_layout.h"
#include "ui/presentation/dib_image.h"

namespace orveka {

// A dialog with a picture from the library's bitmaps behind its controls: the window's backend
// asks it what erasing the background paints and which controls draw straight over the picture.
class BackgroundDialog : public ui::Dialog {
 public:
  explicit BackgroundDialog(int templateId) : ui::Dialog(templateId) {}

  // Stores the mode and loads bitmap `resourceId`; a bitmap that cannot be loaded leaves the
  // dialog with the standard look (and whatever picture it had before).
  void setBackground(std::uint16_t resourceId, int mode);

  const DibImage& background() const { return background_; }
  int backgroundMode() const { return backgroundMode_; }
  bool hasBackground() const { return !background_.pixels().empty(); }

  // What erasing a client area of width x height paints: the standard erase, copies of the
  // picture, or both (centre mode).
  BackgroundPlan erasePlan(int clientWidth, int clientHeight) const;
  // True when a control of this colour type and window class is drawn transparently over the
  // picture (hollow brush); false when it keeps the standard colouring.
  bool drawsControlOverBackground(ControlColourType type, std::string_view windowClass) const;

 private:
  DibImage background_;
  int backgroundMode_ = 0;
};

}  // namespace orveka
