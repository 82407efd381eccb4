#pragma once

// The processing notice that the pad shows below a prompt while the customer acts, in code page
// 949 (16 bytes each); the keypad and the card requests send it alike.
namespace orveka::noticeText {

// "     처리중     "
inline constexpr char kProcessing[] =
    "\x20\x20\x20\x20\x20\xC3\xB3\xB8\xAE\xC1\xDF\x20\x20\x20\x20\x20";
// "잠시만기다리세요"
inline constexpr char kPleaseWait[] =
    "\xC0\xE1\xBD\xC3\xB8\xB8\xB1\xE2\xB4\xD9\xB8\xAE\xBC\xBC\xBF\xE4";

}  // namespace orveka::noticeText
