#include "sign/cipher/sign_data_cipher.h"

#include <cstring>

#include "settings/key_value.h"
#include "settings/secure_wipe.h"
#include "settings/setting_names.h"
#include "sign/cipher/des_block.h"

namespace orveka {
namespace {

constexpr std::uint16_t kKeyDigits = 16;

// Wipes a working key however the call that derived it ends.
class WorkingKey {
 public:
  WorkingKey() = default;
  WorkingKey(const WorkingKey&) = delete;
  WorkingKey& operator=(const WorkingKey&) = delete;
  ~WorkingKey() { secureWipe(bytes.data(), bytes.size()); }
  std::array<std::uint8_t, 8> bytes{};
};

std::uint8_t hexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return 0;
}

}  // namespace

SignDataCipher::SignDataCipher() : SignDataCipher(platformSettings()) {}

SignDataCipher::SignDataCipher(const SettingsBackend& settings) : settings_(settings) {}

bool SignDataCipher::keysAvailable() const {
  KeyValue master;
  KeyValue value;
  return master.load(settings_, setting::kSignMasterKey) &&
         value.load(settings_, setting::kSignKey);
}

bool SignDataCipher::deriveWorkingKey(CipherDirection direction, std::uint8_t* key) const {
  KeyValue masterText;
  KeyValue valueText;
  if (!masterText.load(settings_, setting::kSignMasterKey) ||
      !valueText.load(settings_, setting::kSignKey)) {
    secureWipe(key, 8);
    return false;
  }
  WorkingKey master;
  WorkingKey value;
  hexToBytes(master.bytes.data(), masterText.text(), kKeyDigits);
  hexToBytes(value.bytes.data(), valueText.text(), kKeyDigits);
  desBlock(direction == CipherDirection::Decryption ? 1 : 0, value.bytes.data(),
           master.bytes.data(), key);
  return true;
}

std::uint16_t SignDataCipher::decrypt(std::uint8_t* out, std::uint16_t outCapacity,
                                      const std::uint8_t* in, std::uint16_t length) {
  lastStatus_ = CipherStatus::Refused;
  if (length % kBlockSize != 0 || outCapacity < length) return 0;
  WorkingKey key;
  if (!deriveWorkingKey(CipherDirection::Decryption, key.bytes.data())) {
    lastStatus_ = CipherStatus::KeysMissing;
    return 0;
  }
  if (length == 0) return 0;
  const DesKeySchedule schedule(key.bytes.data());
  for (std::size_t offset = 0; offset < length; offset += kBlockSize) {
    schedule.decryptBlock(in + offset, out + offset);
  }
  lastStatus_ = CipherStatus::Ok;
  return length;
}

std::uint16_t SignDataCipher::encrypt(std::uint8_t* out, std::uint16_t outCapacity,
                                      const std::uint8_t* in, std::uint16_t length) {
  lastStatus_ = CipherStatus::Refused;
  WorkingKey key;
  if (!deriveWorkingKey(CipherDirection::Encryption, key.bytes.data())) {
    lastStatus_ = CipherStatus::KeysMissing;
    return 0;
  }
  const std::size_t rounded = (std::size_t{length} + kBlockSize - 1) / kBlockSize * kBlockSize;
  if (length == 0 || rounded > outCapacity) return 0;
  const DesKeySchedule schedule(key.bytes.data());
  for (std::size_t offset = 0; offset < rounded; offset += kBlockSize) {
    // The last block is completed with zero bytes rather than whatever follows the input.
    std::array<std::uint8_t, kBlockSize> block{};
    const std::size_t take = length - offset < kBlockSize ? length - offset : kBlockSize;
    std::memcpy(block.data(), in + offset, take);
    schedule.encryptBlock(block.data(), out + offset);
    secureWipe(block.data(), block.size());
  }
  lastStatus_ = CipherStatus::Ok;
  return static_cast<std::uint16_t>(rounded);
}

void SignDataCipher::desBlock(std::uint8_t mode, const std::uint8_t* in, const std::uint8_t* key,
                              std::uint8_t* out) {
  const DesKeySchedule schedule(key);
  if (mode == 1) {
    schedule.decryptBlock(in, out);
  } else {
    schedule.encryptBlock(in, out);
  }
}

std::uint8_t* SignDataCipher::hexToBytes(std::uint8_t* out, const char* text,
                                         std::uint16_t digitCount) {
  std::size_t position = 0;
  for (std::size_t i = 0; i < digitCount; ++i) {
    const char c = text[position];
    if (c != '\0') ++position;  // a short text keeps reading its NUL, which counts as 0
    const std::uint8_t value = hexValue(c);
    if (i % 2 == 0) {
      out[i / 2] = static_cast<std::uint8_t>(value << 4);
    } else {
      out[i / 2] = static_cast<std::uint8_t>(out[i / 2] + value);
    }
  }
  return out;
}

std::uint16_t SignDataCipher::copyBounded(std::uint8_t* dst, std::uint16_t dstCapacity,
                                          const std::uint8_t* src, std::uint32_t length) {
  const auto count = static_cast<std::uint16_t>(length & 0xFFFFU);
  if (dstCapacity < count) return 0;
  if (count > 0) std::memcpy(dst, src, count);
  return count;
}

}  // namespace orveka
