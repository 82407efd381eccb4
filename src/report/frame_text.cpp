#include "report/frame_text.h"

#include <algorithm>
#include <cstdio>

#include "base/cp949_text.h"
#include "base/pad_codes.h"
#include "report/trace_text.h"

namespace orveka::report {
namespace {

constexpr std::size_t kLine = 16;
using Bytes = std::span<const std::uint8_t>;

// A PIN request is its code, the caller's text of n bytes, then 93 bytes of a fixed layout: n comes
// from the payload's size, never from a search for the separator, which the text may hold too.
constexpr std::size_t kPinRequestFixedBytes = 94;

std::size_t pinTextLength(Bytes p) {
  return p.size() - kPinRequestFixedBytes;
}

// An account request: its code, the 16-byte title and its separator, ten entries each followed by a
// separator, and two tail bytes.
constexpr std::size_t kAccountEntriesAt = 18;
constexpr std::size_t kAccountEntries = 10;
constexpr std::size_t kAccountTailBytes = 2;

std::vector<std::size_t> lineOffsets(Bytes p) {
  switch (p[0]) {
    case code::kSignStart:
    case code::kSignStartPdx5000:
      return {19, 36, 53, 70};
    case code::kEntryRequest:
      return {4, 21, 38, 55};
    case code::kPinRequest: {
      if (p.size() < kPinRequestFixedBytes) return {};
      const std::size_t n = pinTextLength(p);
      return {n + 24, n + 41, n + 58, n + 75};
    }
    case code::kCardRead:
      return {25, 42, 59, 76};
    case code::kPayment:
    case code::kBalanceCheck:
      return {1, 18};
    case code::kCharge:
      return {1, 18, 35, 52};
    case code::kAccountChoice:
      return {1};
    case code::kTransCancel:
      if (p.size() < 69) return {};
      return {p.size() - 68, p.size() - 51, p.size() - 34, p.size() - 17};
    default:
      return {};
  }
}

std::string count(std::size_t value, const char* unit) {
  return std::to_string(value) + unit;
}

std::string hexByte(std::uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

// Every character but the last four as '*'; the last four as they are (printable ASCII, else
// '?'), so a person can match a card or account without the trace holding the number.
std::string lastFourOnly(Bytes text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t c = text[i];
    if (i + 4 < text.size()) {
      out.push_back('*');
    } else {
      out.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    }
  }
  return out;
}

Bytes tail(Bytes p, std::size_t from) {
  return from < p.size() ? p.subspan(from) : Bytes{};
}

// The ten account entries of an account request, each masked but its last four characters. An
// entry of the caller's may hold the separator itself; then the entries cannot be told apart and
// none is shown.
std::string accountEntries(Bytes p) {
  if (p.size() < kAccountEntriesAt + kAccountTailBytes) return "too short";
  const Bytes entries =
      p.subspan(kAccountEntriesAt, p.size() - kAccountEntriesAt - kAccountTailBytes);
  const auto separators = std::count(entries.begin(), entries.end(), code::kFieldSeparator);
  if (entries.empty() || entries.back() != code::kFieldSeparator ||
      static_cast<std::size_t>(separators) != kAccountEntries) {
    return "accounts not shown, " + count(entries.size(), " bytes");
  }
  std::string out;
  std::size_t at = 0;
  for (std::size_t entry = 0; entry < kAccountEntries; ++entry) {
    const auto end =
        static_cast<std::size_t>(std::find(entries.begin() + static_cast<std::ptrdiff_t>(at),
                                           entries.end(), code::kFieldSeparator) -
                                 entries.begin());
    out += (entry == 0 ? "accounts " : ", ") + lastFourOnly(entries.subspan(at, end - at));
    at = end + 1;
  }
  return out;
}

// A text field of a frame as the trace may show it.
std::string fieldText(Bytes p, std::size_t from, std::size_t length) {
  return escapedForTrace(std::string_view(reinterpret_cast<const char*>(p.data()) + from, length));
}

std::string summary(Bytes p, const FrameContext& context) {
  const std::uint8_t c = p[0];
  const std::size_t rest = p.size() - 1;
  switch (c) {
    case code::kSignStart:
    case code::kSignStartPdx5000:
      return "sign-data key (not shown)";
    case code::kPinRequest: {
      if (p.size() < kPinRequestFixedBytes) return "too short";
      return "text \"" + escapedForTrace(cp949ToUtf8(p.subspan(1, pinTextLength(p)))) +
             "\", PIN key (not shown)";
    }
    case code::kEntryRequest:
      return p.size() > 3 && p[1] == '0' ? "kind password" : "kind number";
    case code::kEntryAnswer:
      if (context.passwordEntry) return count(rest > 2 ? rest - 2 : 0, " characters, masked");
      return "number " + lastFourOnly(tail(p, 3));
    case code::kPinAnswer:
      return "PIN field ****************";
    case code::kCardAnswer:
      return "card data " + lastFourOnly(tail(p, 4));
    case code::kAccountAnswer:
      return "account " + lastFourOnly(tail(p, 1));
    case code::kAccountChoice:
      return accountEntries(p);
    case code::kSignData: {
      if (p.size() < 19) return "too short";
      const std::size_t length = static_cast<std::size_t>(p[17] << 8 | p[18]);
      return "serial " + fieldText(p, 1, 16) + ", sign data " + count(length, " bytes") +
             (p.size() > 19 + length ? ", trailer" : ", no trailer");
    }
    case code::kQrPicture:
      return "picture, " + count(rest > 2 ? rest - 2 : 0, " bytes");
    case code::kTermInstal:
      return p.size() >= 10 ? "selector " + hexByte(p[1]) + ", date " + fieldText(p, 2, 8)
                            : "too short";
    case code::kBeforeTransAppAnswer:
      return p.size() >= 3 ? "type " + fieldText(p, 1, 2) + ", " + count(rest - 2, " bytes of data")
                           : "too short";
    default:
      // E-money data passes through unread: its length is all a trace may show of it.
      return rest > 0 ? count(rest, " bytes") : "";
  }
}

bool isPen(Bytes frame) {
  return frame.size() > 1 && (frame[1] == code::kPen || frame[1] == code::kPenAlt);
}

}  // namespace

void FrameContext::follow(std::span<const std::uint8_t> sentFrame) {
  // STX, two length bytes, then the code; an entry request's kind "014" asks for a password.
  if (sentFrame.size() > 4 && !isPen(sentFrame) && sentFrame[3] == code::kEntryRequest) {
    passwordEntry = sentFrame[4] == '0';
  }
}

const char* codeName(std::uint8_t code) {
  for (const code::CodeName& entry : code::kCodeNames) {
    if (entry.code == code) return entry.name;
  }
  return "unknown";
}

std::vector<std::string> displayLines(std::span<const std::uint8_t> payload) {
  std::vector<std::string> lines;
  if (payload.empty()) return lines;
  for (const std::size_t at : lineOffsets(payload)) {
    if (at + kLine > payload.size()) break;
    lines.push_back(escapedForTrace(cp949ToUtf8(payload.subspan(at, kLine))));
  }
  return lines;
}

std::vector<std::string> describeFrame(std::span<const std::uint8_t> frame, bool intact,
                                       const FrameContext& context) {
  if (!intact) return {"malformed frame, " + count(frame.size(), " bytes")};
  if (isPen(frame)) {
    if (frame.size() < 4) return {"pen, short"};
    if (frame[2] == code::kPenUp && frame[3] == code::kPenUp)
      return {hexByte(frame[1]) + " pen-up"};
    return {hexByte(frame[1]) + " pen " + std::to_string(frame[2]) + "," +
            std::to_string(frame[3])};
  }
  if (frame.size() < 6) return {"empty frame"};
  const Bytes payload = frame.subspan(3, frame.size() - 5);
  std::string head = hexByte(payload[0]) + " " + codeName(payload[0]);
  if (const std::string more = summary(payload, context); !more.empty()) head += ": " + more;
  std::vector<std::string> out{head};
  for (const std::string& line : displayLines(payload)) out.push_back("    | " + line + " |");
  return out;
}

}  // namespace orveka::report
