#pragma once

#include <cstdint>

#include "ui/dialog_template.h"

namespace orveka::ui::win32 {

// What the DLL's dialog resources must carry for each template and control: the window class and
// the Win32 style bits, as numbers. The resource script is written from the templates at build
// time (cmake/dialog_script, by style names); this is the test's own reckoning of the same, so
// that a fault of the writer shows.
const wchar_t* controlClassName(ControlKind kind);
std::uint32_t controlStyle(const ControlTemplate& control);
std::uint32_t dialogStyle(std::uint32_t windowStyles);

}  // namespace orveka::ui::win32
