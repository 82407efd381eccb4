#pragma once

// The pad's display texts of the card, e-money and cash IC requests, in code page 949.
namespace orveka::cardText {

// "카드를  대주세요" (16 bytes, two spaces in the middle)
inline constexpr char kPresentCardLine[] =
    "\xC4\xAB\xB5\xE5\xB8\xA6\x20\x20\xB4\xEB\xC1\xD6\xBC\xBC\xBF\xE4";
// "카드를 대주세요" (15 bytes)
inline constexpr char kPresentCard[] =
    "\xC4\xAB\xB5\xE5\xB8\xA6\x20\xB4\xEB\xC1\xD6\xBC\xBC\xBF\xE4";
// "< 카 드 충 전 >"
inline constexpr char kCardCharge[] =
    "\x3C\x20\xC4\xAB\x20\xB5\xE5\x20\xC3\xE6\x20\xC0\xFC\x20\x3E";
// "< 잔 액 조 회 >"
inline constexpr char kBalanceCheck[] =
    "\x3C\x20\xC0\xDC\x20\xBE\xD7\x20\xC1\xB6\x20\xC8\xB8\x20\x3E";
// "< 계좌선택 >    " (16 bytes)
inline constexpr char kAccountChoiceTitle[] =
    "\x3C\x20\xB0\xE8\xC1\xC2\xBC\xB1\xC5\xC3\x20\x3E\x20\x20\x20\x20";

}  // namespace orveka::cardText
