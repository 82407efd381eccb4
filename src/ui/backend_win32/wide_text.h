#pragma once

#include <string>
#include <string_view>

namespace orveka::ui::win32 {

// The dialogs keep UTF-8; the window system speaks UTF-16. Invalid input becomes U+FFFD.
std::wstring wideFromUtf8(std::string_view utf8);
std::string utf8FromWide(std::wstring_view wide);

}  // namespace orveka::ui::win32
