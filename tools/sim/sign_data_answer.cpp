/*
 * Builds the sign data answer of a simulated pad: the picture is encoded into a frame, padded and
 * DES-encrypted, then wrapped with serial number, length and an optional trailer. The cipher is
 * built anew from the key settings for each answer, so no key state is kept between calls. A
 * failed encoding or key derivation does not stop the answer; it goes out with length 0. A small
 * in-memory settings backend can supply the keys.
 */
#include "sim/sign_data_answer.h"

#include <array>
#include <cstring>

#include "base/key_value.h"
#include "base/pad_codes.h"
#include "base/secure_wipe.h"
#include "settings/key_setting.h"
#include "settings/setting_names.h"
#include "sign/codec/sign_frame.h"
#include "sign/codec/sign_image_codec.h"

namespace orveka::sim {
namespace {

// Encrypts as the pad does: under the key the library decrypts with, so that its decryption
// restores the frame (the library's own encrypt uses the other direction's key).
Bytes encryptForLibrary(const std::uint8_t* frame, std::size_t length,
                        const SettingsBackend& keys) {
  const SignDataCipher cipher = signDataCipher(keys);
  std::array<std::uint8_t, 8> key{};
  if (!cipher.deriveWorkingKey(CipherDirection::Decryption, key.data())) return {};
  // Rounds up to whole 8-byte DES blocks with zeros at the end: a 13-byte frame becomes 16 bytes,
  // a 16-byte one stays 16.
  Bytes out((length + 7) / 8 * 8, 0);
  std::memcpy(out.data(), frame, length);
  // Each block is transformed in place and by itself; nothing is carried over from the block
  // before.
  for (std::size_t at = 0; at < out.size(); at += 8) {
    SignDataCipher::desBlock(0, out.data() + at, key.data(), out.data() + at);
  }
  secureWipe(key.data(), key.size());
  return out;
}

}  // namespace

SignDataCipher signDataCipher(const SettingsBackend& keys) {
  KeyValue value;
  KeyValue master;
  loadKeyValue(keys, setting::kSignKey, value);
  loadKeyValue(keys, setting::kSignMasterKey, master);
  return SignDataCipher(value, master);
}

// Runs from A to Z, then A to F for the last six bytes; the same on every call.
Bytes signTrailer() {
  Bytes trailer(32);
  for (std::size_t i = 0; i < trailer.size(); ++i)
    trailer[i] = static_cast<std::uint8_t>('A' + i % 26);
  return trailer;
}

Bytes signDataAnswer(const SignPageImage& picture, const std::string& serialNumber,
                     bool withTrailer, const SettingsBackend& keys) {
  SignImageCodec codec;
  std::array<std::uint8_t, sign_frame::kMaxFrameLength> frame{};
  const std::int32_t frameLength = codec.encode(frame.data(), frame.size(), picture);
  const Bytes signData =
      frameLength > 0 ? encryptForLibrary(frame.data(), static_cast<std::size_t>(frameLength), keys)
                      : Bytes{};

  Bytes out{code::kSignData};
  std::string serial = serialNumber;
  // Pads a short serial with spaces and cuts a long one, which keeps the length bytes at offsets
  // 17 and 18.
  serial.resize(16, ' ');
  out.insert(out.end(), serial.begin(), serial.end());
  // Counts the padded size, not the encoder's: 600 bytes go out as 0x02 0x58.
  out.push_back(static_cast<std::uint8_t>(signData.size() >> 8));
  out.push_back(static_cast<std::uint8_t>(signData.size() & 0xFF));
  out.insert(out.end(), signData.begin(), signData.end());
  if (withTrailer) {
    out.push_back(code::kFieldSeparator);
    const Bytes trailer = signTrailer();
    out.insert(out.end(), trailer.begin(), trailer.end());
  }
  return out;
}

SignKeySettings::SignKeySettings(std::string signKey, std::string masterKey)
    : signKey_(std::move(signKey)), masterKey_(std::move(masterKey)) {}

SignKeySettings::~SignKeySettings() {
  secureWipe(signKey_.data(), signKey_.size());
  secureWipe(masterKey_.data(), masterKey_.size());
}

// An empty value counts as missing. When the buffer is too small it stays untouched and the size
// needed is returned.
ValueRead SignKeySettings::read(const char* name, std::span<std::uint8_t> buffer) const {
  const std::string* value = std::strcmp(name, setting::kSignKey) == 0         ? &signKey_
                             : std::strcmp(name, setting::kSignMasterKey) == 0 ? &masterKey_
                                                                               : nullptr;
  if (value == nullptr || value->empty()) return {ValueStatus::Missing, 0};
  if (value->size() > buffer.size()) return {ValueStatus::TooSmall, value->size()};
  std::memcpy(buffer.data(), value->data(), value->size());
  return {ValueStatus::Ok, value->size()};
}

// Refuses every write, so the keys stay as constructed.
bool SignKeySettings::write(const char*, std::span<const std::uint8_t>) {
  return false;
}

}  // namespace orveka::sim
