#include "sim/trace_text.h"

#include <cstdio>

#include "sim/cp949_text.h"
#include "sim/pad_answers.h"

namespace orveka::sim {
namespace {

constexpr std::size_t kLine = 16;
constexpr std::uint8_t kSeparator = 0x1C;

std::vector<std::size_t> lineOffsets(const std::vector<std::uint8_t>& p) {
  switch (p[0]) {
    case request::kSignStart:
    case request::kSignStartPdx5000:
      return {19, 36, 53, 70};
    case request::kNumberEntry:
      return {4, 21, 38, 55};
    case request::kPinEntry: {
      std::size_t sep = 1;
      while (sep < p.size() && p[sep] != kSeparator) ++sep;
      return {sep + 23, sep + 40, sep + 57, sep + 74};
    }
    case request::kCardRead:
      return {25, 42, 59, 76};
    case request::kTransApp:
    case request::kBalanceCheck:
      return {1, 18};
    case request::kChargeContact:
      return {1, 18, 35, 52};
    case request::kAccountChoice:
      return {1};
    case request::kTransCancel:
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

std::string summary(const std::vector<std::uint8_t>& p) {
  const std::uint8_t c = p[0];
  const std::size_t rest = p.size() - 1;
  switch (c) {
    case request::kSignStart:
    case request::kSignStartPdx5000:
      return "sign-data key (not shown)";
    case request::kPinEntry: {
      std::size_t sep = 1;
      while (sep < p.size() && p[sep] != kSeparator) ++sep;
      return "text \"" + cp949ToUtf8({p.data() + 1, sep - 1}) + "\", PIN key (not shown)";
    }
    case request::kNumberEntry:
      return p.size() > 3 && p[1] == '0' ? "kind password" : "kind number";
    case answer::kEntry:
      return count(rest > 2 ? rest - 2 : 0, " characters, masked");
    case answer::kPin:
      return "PIN field ****************";
    case answer::kCard:
      return "card data, " + count(rest > 3 ? rest - 3 : 0, " bytes, masked");
    case answer::kAccount:
      return "account, " + count(rest, " bytes, masked");
    case answer::kSignData: {
      if (p.size() < 19) return "too short";
      const std::size_t length = static_cast<std::size_t>(p[17] << 8 | p[18]);
      return "serial " + std::string(p.begin() + 1, p.begin() + 17) + ", sign data " +
             count(length, " bytes") + (p.size() > 19 + length ? ", trailer" : ", no trailer");
    }
    case request::kQrPicture:
      return "picture, " + count(rest > 2 ? rest - 2 : 0, " bytes");
    case request::kTermInstal:
      return p.size() >= 10 ? "selector " + hexByte(p[1]) + ", date " +
                                  std::string(p.begin() + 2, p.begin() + 10)
                            : "too short";
    case answer::kBeforeTransApp:
      return p.size() >= 3 ? "type " + std::string(p.begin() + 1, p.begin() + 3) + ", " +
                                 count(rest - 2, " bytes of data")
                           : "too short";
    default:
      return rest > 0 ? count(rest, " bytes") : "";
  }
}

}  // namespace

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

std::vector<std::string> displayLines(const std::vector<std::uint8_t>& payload) {
  std::vector<std::string> lines;
  if (payload.empty()) return lines;
  for (const std::size_t at : lineOffsets(payload)) {
    if (at + kLine > payload.size()) break;
    lines.push_back(cp949ToUtf8({payload.data() + at, kLine}));
  }
  return lines;
}

std::vector<std::string> describeFrame(const RecordedFrame& frame) {
  if (frame.status != LinkStatus::Ok) {
    return {"malformed frame, " + count(frame.bytes.size(), " bytes")};
  }
  if (frame.isPen()) {
    if (frame.bytes.size() < 4) return {"pen, short"};
    if (frame.bytes[2] == 0xEF && frame.bytes[3] == 0xEF)
      return {hexByte(frame.bytes[1]) + " pen-up"};
    return {hexByte(frame.bytes[1]) + " pen " + std::to_string(frame.bytes[2]) + "," +
            std::to_string(frame.bytes[3])};
  }
  const std::vector<std::uint8_t> payload = frame.payload();
  if (payload.empty()) return {"empty frame"};
  std::string head = hexByte(payload[0]) + " " + codeName(payload[0]);
  if (const std::string more = summary(payload); !more.empty()) head += ": " + more;
  std::vector<std::string> out{head};
  for (const std::string& line : displayLines(payload)) out.push_back("    | " + line + " |");
  return out;
}

}  // namespace orveka::sim
