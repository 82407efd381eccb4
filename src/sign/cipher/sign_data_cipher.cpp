/*
 * Turns two 8-byte keys, given as hex text or as raw bytes, into one working key per direction and
 * runs sign data through DES with them, block by block. Both constructors end in takeKeys, the one
 * place that marks the keys as available; without it decrypt, encrypt and deriveWorkingKey hand
 * out nothing. Each decrypt or encrypt call sets lastStatus_ anew, so a caller has to read it
 * before the next one.
 */
#include "sign/cipher/sign_data_cipher.h"

#include <cstring>

#include "base/secure_wipe.h"
#include "sign/cipher/des_block.h"

namespace orveka {
namespace {

// Wipes key bytes however the step that needed them ends.
class KeyBytes {
 public:
  KeyBytes() = default;
  KeyBytes(const KeyBytes&) = delete;
  KeyBytes& operator=(const KeyBytes&) = delete;
  ~KeyBytes() { secureWipe(bytes.data(), bytes.size()); }
  std::array<std::uint8_t, 8> bytes{};
};

std::uint8_t hexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return 0;
}

}  // namespace

SignDataCipher::SignDataCipher(const KeyValue& value, const KeyValue& master) {
  // Returning here leaves both working keys zero and keysAvailable_ false, so nothing is ever
  // encrypted under those zeros.
  if (!value.valid() || !master.valid()) return;
  KeyBytes valueBytes;
  KeyBytes masterBytes;
  hexToBytes(valueBytes.bytes.data(), value.text(), KeyValue::kDigits);
  hexToBytes(masterBytes.bytes.data(), master.text(), KeyValue::kDigits);
  takeKeys(valueBytes.bytes.data(), masterBytes.bytes.data());
}

SignDataCipher::SignDataCipher(const std::uint8_t* value, const std::uint8_t* master) {
  takeKeys(value, master);
}

void SignDataCipher::takeKeys(const std::uint8_t* value, const std::uint8_t* master) {
  // The master key builds the schedule and the value is the block it runs over, backward for one
  // working key and forward for the other. As a rule the two differ, so decrypt does not undo what
  // encrypt of the same object wrote.
  const DesKeySchedule schedule(master);
  schedule.decryptBlock(value, decryptionKey_.data());
  schedule.encryptBlock(value, encryptionKey_.data());
  keysAvailable_ = true;
}

SignDataCipher::~SignDataCipher() {
  wipeKeys();
}

void SignDataCipher::wipeKeys() {
  secureWipe(decryptionKey_.data(), decryptionKey_.size());
  secureWipe(encryptionKey_.data(), encryptionKey_.size());
  keysAvailable_ = false;
}

bool SignDataCipher::deriveWorkingKey(CipherDirection direction, std::uint8_t* key) const {
  if (!keysAvailable_) {
    secureWipe(key, kKeySize);
    return false;
  }
  const auto& working = direction == CipherDirection::Decryption ? decryptionKey_ : encryptionKey_;
  std::memcpy(key, working.data(), kKeySize);
  return true;
}

std::uint16_t SignDataCipher::decrypt(std::uint8_t* out, std::uint16_t outCapacity,
                                      const std::uint8_t* in, std::uint16_t length) {
  // Set first so that the early returns below carry it; missing keys and success overwrite it.
  lastStatus_ = CipherStatus::Refused;
  // The length is judged before the keys: 12 bytes give Refused even on a cipher without keys,
  // where encrypt would answer KeysMissing.
  if (length % kBlockSize != 0 || outCapacity < length) return 0;
  if (!keysAvailable_) {
    lastStatus_ = CipherStatus::KeysMissing;
    return 0;
  }
  if (length == 0) return 0;
  const DesKeySchedule schedule(decryptionKey_.data());
  for (std::size_t offset = 0; offset < length; offset += kBlockSize) {
    schedule.decryptBlock(in + offset, out + offset);
  }
  lastStatus_ = CipherStatus::Ok;
  return length;
}

std::uint16_t SignDataCipher::encrypt(std::uint8_t* out, std::uint16_t outCapacity,
                                      const std::uint8_t* in, std::uint16_t length) {
  lastStatus_ = CipherStatus::Refused;
  if (!keysAvailable_) {
    lastStatus_ = CipherStatus::KeysMissing;
    return 0;
  }
  // Worked out in size_t because 65535 + 7 does not fit 16 bits. 13 bytes give 20 / 8 * 8 = 16.
  const std::size_t rounded = (std::size_t{length} + kBlockSize - 1) / kBlockSize * kBlockSize;
  if (length == 0 || rounded > outCapacity) return 0;
  const DesKeySchedule schedule(encryptionKey_.data());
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
  // Any mode other than 1 encrypts, not just 0.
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
    // The even digit assigns the whole byte and the odd one adds its low half, so `out` needs no
    // clearing. An odd count leaves the last low half 0: "3A7" gives 3A 70.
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
  // A result of 0 stands for a refused copy as well as for an empty one.
  if (dstCapacity < count) return 0;
  if (count > 0) std::memcpy(dst, src, count);
  return count;
}

}  // namespace orveka
