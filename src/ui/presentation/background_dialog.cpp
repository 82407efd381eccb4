/*
 * Joins the loaded picture and the stored mode to the layout rules, which keep no state of their
 * own.
 */
#include "ui/presentation/background_dialog.h"

namespace orveka {

void BackgroundDialog::setBackground(std::uint16_t resourceId, int mode) {
  backgroundMode_ = mode;
  background_.loadResource(resourceId);
}

BackgroundPlan BackgroundDialog::erasePlan(int clientWidth, int clientHeight) const {
  // A size of zero tells planBackground there is no picture, which leaves the standard erase
  // alone.
  const int imageWidth = hasBackground() ? background_.width() : 0;
  const int imageHeight = hasBackground() ? background_.height() : 0;
  return planBackground(backgroundMode_, clientWidth, clientHeight, imageWidth, imageHeight);
}

bool BackgroundDialog::drawsControlOverBackground(ControlColourType type,
                                                  std::string_view windowClass) const {
  return drawsOverBackground(type, windowClass, hasBackground());
}

}  // namespace orveka
