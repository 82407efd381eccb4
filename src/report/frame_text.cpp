#include "report/frame_text.h"

#include <algorithm>
#include <cstdio>

#include "report/trace_text.h"

namespace orveka::report {
namespace {

constexpr std::size_t kLine = 16;
constexpr std::uint8_t kSeparator = 0x1C;

// The codes whose payloads the description reads.
constexpr std::uint8_t kSignStart = 0xA1;
constexpr std::uint8_t kSignStartPdx5000 = 0xA7;
constexpr std::uint8_t kNumberEntry = 0xA3;
constexpr std::uint8_t kPinEntry = 0xA4;
constexpr std::uint8_t kCardRead = 0xC1;
constexpr std::uint8_t kQrPicture = 0xC2;
constexpr std::uint8_t kAccountChoice = 0xC3;
constexpr std::uint8_t kTermInstal = 0xE1;
constexpr std::uint8_t kTransApp = 0xE5;
constexpr std::uint8_t kChargeContact = 0xE6;
constexpr std::uint8_t kBalanceCheck = 0xE8;
constexpr std::uint8_t kTransCancel = 0x6F;
constexpr std::uint8_t kSignDataAnswer = 0xB2;
constexpr std::uint8_t kEntryAnswer = 0xB3;
constexpr std::uint8_t kPinAnswer = 0xB4;
constexpr std::uint8_t kCardAnswer = 0xD1;
constexpr std::uint8_t kAccountAnswer = 0xD3;
constexpr std::uint8_t kBeforeTransAppAnswer = 0x7E;
constexpr std::uint8_t kPenUp = 0xEF;

using Bytes = std::span<const std::uint8_t>;

// A PIN request is 0xA4, the caller's text of n bytes, then 93 bytes of a fixed layout: n comes
// from the payload's size, never from a search for the separator, which the text may hold too.
constexpr std::size_t kPinRequestFixedBytes = 94;

std::size_t pinTextLength(Bytes p) {
  return p.size() - kPinRequestFixedBytes;
}

// An account request: 0xC3, the 16-byte title and its separator, ten entries each followed by a
// separator, and two tail bytes.
constexpr std::size_t kAccountEntriesAt = 18;
constexpr std::size_t kAccountEntries = 10;
constexpr std::size_t kAccountTailBytes = 2;

std::vector<std::size_t> lineOffsets(Bytes p) {
  switch (p[0]) {
    case kSignStart:
    case kSignStartPdx5000:
      return {19, 36, 53, 70};
    case kNumberEntry:
      return {4, 21, 38, 55};
    case kPinEntry: {
      if (p.size() < kPinRequestFixedBytes) return {};
      const std::size_t n = pinTextLength(p);
      return {n + 24, n + 41, n + 58, n + 75};
    }
    case kCardRead:
      return {25, 42, 59, 76};
    case kTransApp:
    case kBalanceCheck:
      return {1, 18};
    case kChargeContact:
      return {1, 18, 35, 52};
    case kAccountChoice:
      return {1};
    case kTransCancel:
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
  const auto separators = std::count(entries.begin(), entries.end(), kSeparator);
  if (entries.empty() || entries.back() != kSeparator ||
      static_cast<std::size_t>(separators) != kAccountEntries) {
    return "accounts not shown, " + count(entries.size(), " bytes");
  }
  std::string out;
  std::size_t at = 0;
  for (std::size_t entry = 0; entry < kAccountEntries; ++entry) {
    const auto end = static_cast<std::size_t>(
        std::find(entries.begin() + static_cast<std::ptrdiff_t>(at), entries.end(), kSeparator) -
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
    case kSignStart:
    case kSignStartPdx5000:
      return "sign-data key (not shown)";
    case kPinEntry: {
      if (p.size() < kPinRequestFixedBytes) return "too short";
      return "text \"" + escapedForTrace(cp949ToUtf8(p.subspan(1, pinTextLength(p)))) +
             "\", PIN key (not shown)";
    }
    case kNumberEntry:
      return p.size() > 3 && p[1] == '0' ? "kind password" : "kind number";
    case kEntryAnswer:
      if (context.passwordEntry) return count(rest > 2 ? rest - 2 : 0, " characters, masked");
      return "number " + lastFourOnly(tail(p, 3));
    case kPinAnswer:
      return "PIN field ****************";
    case kCardAnswer:
      return "card data " + lastFourOnly(tail(p, 4));
    case kAccountAnswer:
      return "account " + lastFourOnly(tail(p, 1));
    case kAccountChoice:
      return accountEntries(p);
    case kSignDataAnswer: {
      if (p.size() < 19) return "too short";
      const std::size_t length = static_cast<std::size_t>(p[17] << 8 | p[18]);
      return "serial " + fieldText(p, 1, 16) + ", sign data " + count(length, " bytes") +
             (p.size() > 19 + length ? ", trailer" : ", no trailer");
    }
    case kQrPicture:
      return "picture, " + count(rest > 2 ? rest - 2 : 0, " bytes");
    case kTermInstal:
      return p.size() >= 10 ? "selector " + hexByte(p[1]) + ", date " + fieldText(p, 2, 8)
                            : "too short";
    case kBeforeTransAppAnswer:
      return p.size() >= 3 ? "type " + fieldText(p, 1, 2) + ", " + count(rest - 2, " bytes of data")
                           : "too short";
    default:
      // E-money data passes through unread: its length is all a trace may show of it.
      return rest > 0 ? count(rest, " bytes") : "";
  }
}

bool isPen(Bytes frame) {
  return frame.size() > 1 && (frame[1] == 0xB1 || frame[1] == 0xB7);
}

}  // namespace

void FrameContext::follow(std::span<const std::uint8_t> sentFrame) {
  // STX, two length bytes, then the code; an entry request's kind "014" asks for a password.
  if (sentFrame.size() > 4 && !isPen(sentFrame) && sentFrame[3] == kNumberEntry) {
    passwordEntry = sentFrame[4] == '0';
  }
}

const char* codeName(std::uint8_t code) {
  static constexpr struct {
    std::uint8_t code;
    const char* name;
  } kNames[] = {
      {0x04, "EOT"},
      {0x06, "ACK"},
      {0x15, "NAK"},
      {0x1B, "ESC"},
      {0xA0, "device check"},
      {0xA1, "sign start"},
      {0xA7, "sign start"},
      {0xA2, "sign data request"},
      {0xA3, "entry request"},
      {0xA4, "PIN request"},
      {0xB1, "pen"},
      {0xB7, "pen"},
      {0xB2, "sign data"},
      {0xB3, "entry answer"},
      {0xB4, "PIN answer"},
      {0xC1, "card read request"},
      {0xC2, "QR picture"},
      {0xC3, "account choice request"},
      {0xD1, "card answer"},
      {0xD3, "account answer"},
      {0xE1, "e-money terminal install request"},
      {0xE2, "e-money issuer info request"},
      {0xE3, "e-money issuer limit request"},
      {0xE4, "e-money issuer charge request"},
      {0xE5, "e-money payment"},
      {0xE6, "e-money charge"},
      {0xE7, "e-money pre-transaction request"},
      {0xE8, "e-money balance check"},
      {0x6F, "e-money cancel"},
      {0x1F, "e-money text delivery"},
      {0x2F, "e-money text delivery"},
      {0x3F, "e-money text delivery"},
      {0x4F, "e-money text delivery"},
      {0x7F, "e-money text delivery"},
      {0x0F, "e-money text delivery"},
      {0x7E, "e-money pre-transaction answer"},
      {0xF0, "e-money answer"},
      {0xF1, "e-money answer"},
      {0xF2, "e-money answer"},
      {0xF3, "e-money answer"},
      {0xF4, "e-money answer"},
      {0xF5, "e-money answer"},
      {0xF6, "e-money answer"},
      {0xF7, "e-money answer"},
      {0xF8, "e-money answer"},
  };
  for (const auto& entry : kNames) {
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
    if (frame[2] == kPenUp && frame[3] == kPenUp) return {hexByte(frame[1]) + " pen-up"};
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
