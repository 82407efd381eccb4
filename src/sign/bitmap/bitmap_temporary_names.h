#pragma once

#include <string>
#include <string_view>

namespace orveka {

// "<file name>.<16 hex digits>~": the temporary a BMP write makes beside its file, a name that no
// other writer picks at the same time.
std::string bitmapTemporaryName(const std::string& fileName);

// True for an entry of a folder that has the form of such a temporary.
bool isBitmapTemporaryName(std::string_view entry);

}  // namespace orveka
