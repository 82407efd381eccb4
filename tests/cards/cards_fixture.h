#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "OrvekaSignPad.h"
#include "sim/pad_simulator.h"
#include "support/operator_cp949.h"
#include "support/pty_pair.h"
#include "support/scripted_operator.h"

namespace orveka::test {

using Bytes = std::vector<std::uint8_t>;
inline constexpr unsigned kPort = 5;
inline constexpr std::uint8_t kDeviceCheck = 0xA0;

// One card or e-money call against the pad simulator on a real pseudo-terminal, the operator
// played by the test. The model is PDX-5000, so the device check does not pause.
class CardCall : public ::testing::Test {
 protected:
  using Clock = std::chrono::steady_clock;

  CardCall() {
    settings.setModel("PDX-5000");
    pad = std::make_unique<sim::PadSimulator>();
    settings.setPort(kPort, pad->devicePath());
  }

  static std::future<int> start(std::function<int()> call) {
    return std::async(std::launch::async, std::move(call));
  }

  // Payloads of every frame with `code` the pad received.
  std::vector<Bytes> received(std::uint8_t code) const { return pad->receivedPayloads(code); }
  // Codes of every frame the pad received, in order.
  std::vector<std::uint8_t> receivedCodes() const { return pad->receivedCodes(); }
  // The one request with `code`; fails the test when there is not exactly one.
  Bytes onlyRequest(std::uint8_t code) const {
    const auto requests = received(code);
    EXPECT_EQ(requests.size(), 1u) << "request " << int{code};
    return requests.empty() ? Bytes{} : requests.front();
  }
  std::uint8_t lastCode() const {
    const auto codes = receivedCodes();
    return codes.empty() ? 0 : codes.back();
  }

  static long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  }

  TempSettings settings;
  std::unique_ptr<sim::PadSimulator> pad;
  ScriptedOperator op;
};

inline Bytes bytesOf(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

inline Bytes cp949(const std::string& utf8) {
  return bytesOf(toCp949(utf8));
}

// A 16-byte display field for a UTF-8 text, converted independently.
inline Bytes field16(const std::string& utf8) {
  Bytes field = cp949(utf8);
  field.resize(16, 0);
  return field;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The local clock read by the test: "%Y%m%d" or, with the time, "%Y%m%d%H%M%S".
inline std::string localClockText(bool withTime) {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char text[32] = {};
  if (withTime) {
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &parts);
  } else {
    std::strftime(text, sizeof text, "%Y%m%d", &parts);
  }
  return text;
}

// A caller's output area filled with a mark, to tell untouched bytes from written ones.
struct OutArea {
  explicit OutArea(std::size_t size) : bytes(size + 8, '~'), size_(size) {}
  char* data() { return bytes.data(); }
  Bytes written() const { return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size_)); }
  bool untouched() const {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '~'; });
  }
  bool notOverrun() const {
    return std::all_of(bytes.begin() + static_cast<long>(size_), bytes.end(),
                       [](char c) { return c == '~'; });
  }
  std::vector<char> bytes;

 private:
  std::size_t size_;
};

// `data` followed by zero bytes up to `size`.
inline Bytes zeroFilled(Bytes data, std::size_t size) {
  data.resize(size, 0);
  return data;
}

}  // namespace orveka::test
