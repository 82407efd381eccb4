#pragma once

namespace orveka::ui::gtk {

// The templates' dialog units in pixels, with the base unit of their "System" 10 font: 8 by 16
// pixels, of which a horizontal dialog unit is a quarter and a vertical one an eighth.
inline constexpr int kBaseUnitX = 8;
inline constexpr int kBaseUnitY = 16;

constexpr int toPixelsX(int dialogUnits) {
  return dialogUnits * kBaseUnitX / 4;
}
constexpr int toPixelsY(int dialogUnits) {
  return dialogUnits * kBaseUnitY / 8;
}

}  // namespace orveka::ui::gtk
