#pragma once

namespace orveka::signpad {

// Makes the console show the UTF-8 that signpad prints (pad texts, the preview); nothing to
// do where terminals take UTF-8 already.
void prepareConsoleOutput();

}  // namespace orveka::signpad
