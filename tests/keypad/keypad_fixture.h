#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "OrvekaSignPad.h"
#include "sim/pad_simulator.h"
#include "support/closing_frame.h"
#include "support/operator_cp949.h"
#include "support/pty_pair.h"
#include "support/scripted_operator.h"

namespace orveka::test {

using Bytes = std::vector<std::uint8_t>;
inline constexpr unsigned kPort = 5;
inline constexpr std::uint8_t kDeviceCheck = 0xA0;
inline constexpr char kPinKey[] = "0123456789ABCDEF";

// One keypad call against the pad simulator on a real pseudo-terminal, with the operator played
// by the test. The model is PDX-5000, so the device check does not pause.
class KeypadCall : public ::testing::Test {
 protected:
  KeypadCall() {
    settings.setModel("PDX-5000");
    settings.set("Pin-Key", kPinKey);
    pad = std::make_unique<sim::PadSimulator>();
    settings.setPort(kPort, pad->devicePath());
  }

  static std::future<int> start(std::function<int()> call) {
    return std::async(std::launch::async, std::move(call));
  }

  // Payloads of every frame with `code` the pad received.
  std::vector<Bytes> received(std::uint8_t code) const { return pad->receivedPayloads(code); }

  // The closing device check is the last frame the library sent.
  // A cancelled call writes it and returns without waiting for the reply.
  bool endedWithDeviceCheck() const { return lastReceivedBecomes(*pad, kDeviceCheck); }

  TempSettings settings;
  std::unique_ptr<sim::PadSimulator> pad;
  ScriptedOperator op;
};

// The four display line fields of an entry request, from UTF-8 texts converted by iconv.
inline Bytes displayFields(const std::vector<std::string>& utf8Lines) {
  Bytes out;
  for (const std::string& line : utf8Lines) {
    std::string field = toCp949(line);
    EXPECT_EQ(field.size(), 16u) << line;
    field.resize(16, '\0');
    out.insert(out.end(), field.begin(), field.end());
    out.push_back(0x1C);
  }
  out.push_back('0');
  out.push_back('3');
  return out;
}

// The payload an entry request should carry: the command and kind ("\xA3114", "\xA4..."), then
// the prompt line and the three lines every keypad request shows.
inline Bytes entryRequest(const std::string& head, const std::string& promptUtf8) {
  const Bytes lines =
      displayFields({promptUtf8, "  입력해주세요  ", "     처리중     ", "잠시만기다리세요"});
  Bytes out(head.begin(), head.end());
  out.insert(out.end(), lines.begin(), lines.end());
  return out;
}

inline Bytes bytesOf(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// A result area filled with a mark, to tell untouched bytes from written ones.
struct ResultArea {
  explicit ResultArea(std::size_t size) : bytes(size + 8, '~'), size_(size) {}
  char* data() { return bytes.data(); }
  std::string text() const { return std::string(bytes.data(), ::strnlen(bytes.data(), size_)); }
  bool untouched() const {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '~'; });
  }
  // Bytes past the caller's area stayed as they were.
  bool notOverrun() const {
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(size_), bytes.end(),
                       [](char c) { return c == '~'; });
  }
  std::vector<char> bytes;

 private:
  std::size_t size_;
};

}  // namespace orveka::test
