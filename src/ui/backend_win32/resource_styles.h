#pragma once

#include <cstdint>

#include "ui/dialog_template.h"

namespace orveka::ui::win32 {

// What the resource script (ui/resources/orveka_dialogs.rc) must say for each template and
// control: the window class and the Win32 style bits. The Windows tests hold every dialog
// resource against these, so the script cannot drift from the template data.
const wchar_t* controlClassName(ControlKind kind);
std::uint32_t controlStyle(const ControlTemplate& control);
std::uint32_t dialogStyle(std::uint32_t windowStyles);

}  // namespace orveka::ui::win32
