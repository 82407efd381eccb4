/*
 * Works out from sizes alone where copies of a picture go and which controls let it show through;
 * nothing is drawn here.
 */
#include "ui/presentation/background_layout.h"

namespace orveka {

BackgroundPlan planBackground(int mode, int clientWidth, int clientHeight, int imageWidth,
                              int imageHeight) {
  BackgroundPlan plan;
  if (imageWidth <= 0 || imageHeight <= 0) {
    plan.defaultErase = true;
    return plan;
  }
  if (mode == static_cast<int>(BackgroundMode::Stretch)) {
    plan.copies.push_back({0, 0, clientWidth, clientHeight});
    return plan;
  }
  if (mode == static_cast<int>(BackgroundMode::Centre)) {
    // Integer division rounds toward zero, so a picture larger than the window sits at a
    // negative offset and shows its middle.
    plan.defaultErase = true;
    plan.copies.push_back({(clientWidth - imageWidth) / 2, (clientHeight - imageHeight) / 2,
                           imageWidth, imageHeight});
    return plan;
  }
  // The size check above keeps both steps positive, so the loops end. A 250 x 100 client with a
  // 100 x 60 picture gets x = 0, 100, 200 and y = 0, 60: six copies.
  for (int y = 0; y < clientHeight; y += imageHeight) {
    for (int x = 0; x < clientWidth; x += imageWidth) {
      plan.copies.push_back({x, y, imageWidth, imageHeight});
    }
  }
  return plan;
}

bool drawsOverBackground(ControlColourType type, std::string_view windowClass, bool imageLoaded) {
  if (!imageLoaded) return false;
  if (type == ControlColourType::Button) return true;
  // A trackbar also asks for its colours as a static control, so only its class name tells it from
  // a label.
  return type == ControlColourType::Static && windowClass != "msctls_trackbar32";
}

}  // namespace orveka
