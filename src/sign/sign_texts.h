#pragma once

namespace orveka {

// The pad's display lines for a signature, in code page 949.
namespace signText {

// "  서명해주세요  "
inline constexpr char kPleaseSign[] =
    "\x20\x20\xBC\xAD\xB8\xED\xC7\xD8\xC1\xD6\xBC\xBC\xBF\xE4\x20\x20";
inline constexpr char kBlankLine[] = "                ";

}  // namespace signText

}  // namespace orveka
