#pragma once

// The pad's display lines for keypad entry, in code page 949 (16 bytes each).
namespace orveka::keypadText {

// " 고객식별번호를 "
inline constexpr char kCustomerNumberPrompt[] =
    "\x20\xB0\xED\xB0\xB4\xBD\xC4\xBA\xB0\xB9\xF8\xC8\xA3\xB8\xA6\x20";
// " 고객비밀번호를 "
inline constexpr char kPasswordPrompt[] =
    "\x20\xB0\xED\xB0\xB4\xBA\xF1\xB9\xD0\xB9\xF8\xC8\xA3\xB8\xA6\x20";
// "  입력해주세요  "
inline constexpr char kPleaseEnter[] =
    "\x20\x20\xC0\xD4\xB7\xC2\xC7\xD8\xC1\xD6\xBC\xBC\xBF\xE4\x20\x20";

}  // namespace orveka::keypadText
