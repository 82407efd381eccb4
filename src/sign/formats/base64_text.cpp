#include "sign/formats/base64_text.h"

namespace orveka {

void appendBase64(std::span<const std::uint8_t> bytes, std::string& out) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16 |
                                static_cast<std::uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2];
    out += kDigits[group >> 18 & 63];
    out += kDigits[group >> 12 & 63];
    out += kDigits[group >> 6 & 63];
    out += kDigits[group & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 0) return;
  std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
  if (rest == 2) group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
  out += kDigits[group >> 18 & 63];
  out += kDigits[group >> 12 & 63];
  out += rest == 2 ? kDigits[group >> 6 & 63] : '=';
  out += '=';
}

}  // namespace orveka
