// Sign frames as they come off the pad, after decryption: the decoder must reject or decode any
// bytes without reading past them or writing past its areas, and what it decodes must survive
// a trip through the encoder.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sign/bitmap/sign_bitmap_writer.h"
#include "sign/cipher/sign_data_cipher.h"
#include "sign/codec/sign_image_codec.h"

namespace {

using namespace orveka;

// Stand-in key values, held in memory for the fuzzer only.
class FixedKeys final : public SettingsBackend {
 public:
  ValueRead read(const char* name, std::span<std::uint8_t> buffer) const override {
    const char* value = nullptr;
    if (std::strcmp(name, "Sign-Key") == 0) value = "0F1E2D3C4B5A6978";
    if (std::strcmp(name, "Sign-MasterKey") == 0) value = "8899AABBCCDDEEFF";
    if (value == nullptr) return {ValueStatus::Missing, 0};
    const std::size_t size = std::strlen(value);
    if (buffer.size() < size) return {ValueStatus::TooSmall, size};
    std::memcpy(buffer.data(), value, size);
    return {ValueStatus::Ok, size};
  }
  int write(const char*, std::span<const std::uint8_t>) override { return -1; }
};

const std::string& bitmapPath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/orveka-fuzz-XXXXXX";
    const char* folder = ::mkdtemp(pattern);
    return std::string(folder != nullptr ? folder : "/tmp") + "/sign.bmp";
  }();
  return path;
}

// Unpacking straight into a buffer of exactly the capacity it is given, so that the sanitizer
// sees a write past it.
void unpackIntoExactBuffer(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return;
  const std::uint8_t flags = data[0];
  const auto capacity = static_cast<std::uint16_t>(((data[1] << 8) | data[2]) % 2049);
  std::vector<std::uint8_t> payload(data + 3, data + size);
  std::vector<std::uint8_t> out(capacity);
  const std::int32_t produced =
      SignImageCodec::unpackBytes(payload.data(), static_cast<std::int32_t>(payload.size()),
                                  out.data(), capacity, static_cast<std::uint8_t>((flags >> 4) & 7),
                                  (flags & 2) != 0, (flags & 1) != 0, (flags & 4) != 0);
  if (produced > capacity) __builtin_trap();
}

// The received path: the bytes are taken as the decrypted frame, encrypted as the pad would,
// then decrypted, decoded and written as the signature controller does it.
void decodeAsPadSignData(const std::uint8_t* data, std::size_t size) {
  static FixedKeys keys;
  static SignDataCipher cipher(keys);
  if (size == 0 || size > SignDataCipher::kBufferSize) return;
  std::vector<std::uint8_t> signData((size + 7) / 8 * 8, 0);
  std::memcpy(signData.data(), data, size);
  std::uint8_t key[8];
  if (!cipher.deriveWorkingKey(CipherDirection::Decryption, key)) __builtin_trap();
  for (std::size_t at = 0; at < signData.size(); at += 8) {
    SignDataCipher::desBlock(0, signData.data() + at, key, signData.data() + at);
  }
  static SignImageCodec codec;
  const auto length = static_cast<std::uint16_t>(signData.size());
  std::vector<std::uint8_t> plain(SignDataCipher::kBufferSize);
  if (cipher.decrypt(plain.data(), SignDataCipher::kBufferSize, signData.data(), length) !=
      length) {
    __builtin_trap();
  }
  if (std::memcmp(plain.data(), data, size) != 0) __builtin_trap();
  SignPageImage image{};
  codec.decode(plain.data(), length, image);
  SignBitmapWriter::writePageImage(image, bitmapPath().c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static SignImageCodec codec;
  const auto available = static_cast<std::int32_t>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size);
  SignPageImage image{};
  if (codec.decode(data, available, image) == 1024) {
    std::vector<std::uint8_t> frame(sign_frame::kMaxFrameLength);
    const std::int32_t length = codec.encode(frame.data(), sign_frame::kMaxFrameLength, image);
    SignPageImage again{};
    if (length < 10 || codec.decode(frame.data(), length, again) != 1024 || again != image) {
      __builtin_trap();
    }
  }
  unpackIntoExactBuffer(data, size);
  if (size % 8 == 0) decodeAsPadSignData(data, size);
  return 0;
}
