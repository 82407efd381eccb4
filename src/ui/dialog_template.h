#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace orveka::ui {

enum class ControlKind { StaticText, EditBox, PushButton, Frame };

// Control styles as the templates give them; a backend maps them to its own widgets.
namespace style {
inline constexpr std::uint32_t kDefaultButton = 1u << 0;
inline constexpr std::uint32_t kBorder = 1u << 1;
inline constexpr std::uint32_t kTabStop = 1u << 2;
inline constexpr std::uint32_t kAutoHScroll = 1u << 3;  // a single line that scrolls sideways
inline constexpr std::uint32_t kPassword = 1u << 4;     // characters shown masked
inline constexpr std::uint32_t kReadOnly = 1u << 5;
inline constexpr std::uint32_t kDisabled = 1u << 6;
inline constexpr std::uint32_t kOwnerDraw = 1u << 7;  // a bitmap button
inline constexpr std::uint32_t kWhiteSunken = 1u << 8;
}  // namespace style

// Window styles of a whole dialog.
namespace windowStyle {
inline constexpr std::uint32_t kPopup = 1u << 0;
inline constexpr std::uint32_t kVisible = 1u << 1;
inline constexpr std::uint32_t kModalFrame = 1u << 2;
}  // namespace windowStyle

// Bitmap resource ids of a bitmap button's faces; 0 where a button has none.
struct ButtonFaces {
  int normal = 0;
  int pressed = 0;
  int focused = 0;
  int disabled = 0;
};

// Positions and sizes are dialog units; texts are UTF-8 (each backend converts to what it needs).
struct ControlTemplate {
  ControlKind kind;
  int id;
  std::int16_t x, y, width, height;
  std::uint32_t styles;
  const char* text;
  ButtonFaces faces = {};
};

struct DialogTemplate {
  int id;
  std::int16_t width, height;
  std::uint32_t windowStyles;
  const char* fontName;
  int fontSize;
  int backgroundBitmap;                       // 0: the plain dialog look
  std::span<const ControlTemplate> controls;  // in creation (and tab) order
};

// The dialog templates of the library: 4007 and 4009 to 4014. Null for any other id.
const DialogTemplate* findDialogTemplate(int id);

// Every template, for backends that build their resources up front and for tests.
std::span<const DialogTemplate* const> allDialogTemplates();

}  // namespace orveka::ui
