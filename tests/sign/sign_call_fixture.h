#pragma once

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "OrvekaSignPad.h"
#include "api/sign_pad_app.h"
#include "sign/bitmap/sign_bitmap_writer.h"
#include "sim/pad_simulator.h"
#include "sim/sign_data_answer.h"
#include "support/closing_frame.h"
#include "support/operator_cp949.h"
#include "support/pty_pair.h"
#include "support/scripted_operator.h"
#include "support/sign_keys.h"

namespace orveka::test {

using Bytes = std::vector<std::uint8_t>;
inline constexpr int kSignPort = 5;
inline constexpr std::uint8_t kDeviceCheck = 0xA0;
inline constexpr std::uint8_t kSignData = 0xA2;
inline constexpr std::uint8_t kEndCode = 0x04;

// Output areas of one signature call, each followed by a guard band that must stay untouched.
struct SignOutputs {
  static constexpr std::uint8_t kMark = 0x7E;
  SignOutputs() {
    serial.fill(static_cast<char>(kMark));
    signData.fill(kMark);
    trailer.fill(kMark);
  }
  std::string serialText() const { return std::string(serial.data(), 16); }
  Bytes signDataBytes(int length) const {
    return Bytes(signData.begin(), signData.begin() + length);
  }
  Bytes trailerBytes() const { return Bytes(trailer.begin(), trailer.begin() + 32); }
  bool guardsIntact() const {
    return std::all_of(serial.begin() + 16, serial.end(), [](char c) { return c == kMark; }) &&
           std::all_of(signData.begin() + 1536, signData.end(),
                       [](std::uint8_t b) { return b == kMark; }) &&
           std::all_of(trailer.begin() + 32, trailer.end(),
                       [](std::uint8_t b) { return b == kMark; });
  }
  bool untouched() const {
    return guardsIntact() && serial[0] == static_cast<char>(kMark) && signData[0] == kMark &&
           trailer[0] == kMark;
  }
  std::array<char, 16 + 8> serial{};
  std::array<std::uint8_t, 1536 + 8> signData{};
  std::array<std::uint8_t, 32 + 8> trailer{};
};

inline Bytes fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The BMP file the library writes for a picture (page layout).
inline Bytes bmpOf(const SignPageImage& picture) {
  const auto bytes = SignBitmapWriter::fileBytes(SignBitmapWriter::pagePixels(picture));
  return Bytes(bytes.begin(), bytes.end());
}

// sign_call against the pad simulator on a real pseudo-terminal (port 5 of a fresh settings
// folder), the operator played by the test.
class SignCall : public ::testing::Test {
 protected:
  SignCall() { usePad("PDX-5000"); }

  void usePad(const char* model, sim::SimOptions options = {}) {
    pad.reset();
    settings.setModel(model);
    storeTestSignKeys(settings);
    pad = std::make_unique<sim::PadSimulator>(std::move(options));
    ASSERT_TRUE(pad->ok()) << pad->error();
    settings.setPort(kSignPort, pad->devicePath());
  }

  int call(const char* amount = "0") {
    return sign_call(kSignPort, 38400, amount, out.serial.data(), out.signData.data(),
                     out.trailer.data(), bmpPath.c_str());
  }
  std::future<int> start(const char* amount = "0") {
    return std::async(std::launch::async, [this, amount] { return call(amount); });
  }

  // Codes of the frames the pad received, in order.
  Bytes receivedCodes() const { return pad->receivedCodes(); }
  std::vector<Bytes> received(std::uint8_t code) const { return pad->receivedPayloads(code); }
  // The payload of the last 0xB2 answer the pad sent.
  Bytes lastSignDataAnswer() const {
    Bytes found;
    for (const sim::RecordedFrame& frame : pad->sent()) {
      if (frame.code() == 0xB2) found = frame.payload();
    }
    return found;
  }
  // A cancelled call writes it and returns without waiting for the reply.
  bool endedWithDeviceCheck() const { return lastReceivedBecomes(*pad, kDeviceCheck); }

  Bytes bmpFile() const { return fileBytes(bmpPath); }

  TempSettings settings;
  std::unique_ptr<sim::PadSimulator> pad;
  ScriptedOperator op;
  SignOutputs out;
  std::string bmpPath = settings.root() + "/signature.bmp";
};

// The amount line as the pad shows it, from UTF-8 by iconv: "금액", spaces, the amount, "원".
inline Bytes amountField(const std::string& amount) {
  const std::string line =
      toCp949("금액") + std::string(10 - amount.size(), ' ') + amount + toCp949("원");
  return Bytes(line.begin(), line.end());
}

// ECB under the working key the test key values give for one direction: D_M(V) to read what the
// pad sends, E_M(V) for what the library builds itself.
inline Bytes desEcbDecrypt(const Bytes& in, bool encryptionKey) {
  DES_cblock master;
  DES_cblock value;
  DES_cblock working;
  for (std::size_t i = 0; i < 8; ++i) {
    master[i] = static_cast<unsigned char>(
        std::stoul(std::string(kTestSignMasterKey + 2 * i, 2), nullptr, 16));
    value[i] =
        static_cast<unsigned char>(std::stoul(std::string(kTestSignKey + 2 * i, 2), nullptr, 16));
  }
  DES_key_schedule schedule;
  DES_set_key_unchecked(&master, &schedule);
  DES_ecb_encrypt(&value, &working, &schedule, encryptionKey ? DES_ENCRYPT : DES_DECRYPT);
  DES_set_key_unchecked(&working, &schedule);
  Bytes plain(in.size());
  for (std::size_t at = 0; at + 8 <= in.size(); at += 8) {
    DES_cblock block;
    DES_cblock result;
    std::memcpy(block, in.data() + at, 8);
    DES_ecb_encrypt(&block, &result, &schedule, DES_DECRYPT);
    std::memcpy(plain.data() + at, result, 8);
  }
  return plain;
}

}  // namespace orveka::test
