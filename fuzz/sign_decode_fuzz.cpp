// Sign frames as they come off the pad, after decryption: the decoder must reject or decode any
// bytes without reading past them or writing past its areas, what it decodes must survive a trip
// through the encoder, and the BMP pixels made of it must hold the same picture.
//
// Set-up (key schedule, codec) is done once; the BMP is built in memory, since writing it to the
// same file each run tests the disk, not the input (speed figures: scripts/fuzz-long.sh).
#include <cstdint>
#include <cstring>
#include <vector>

#include "sign/bitmap/sign_bitmap_writer.h"
#include "sign/cipher/des_block.h"
#include "sign/cipher/sign_data_cipher.h"
#include "sign/codec/sign_image_codec.h"

namespace {

using namespace orveka;

// Stand-in key material, for the fuzzer only.
constexpr std::uint8_t kValueKey[8] = {0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78};
constexpr std::uint8_t kMasterKey[8] = {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

// Unpacking straight into a buffer of exactly the capacity it is given, so that the sanitizer
// sees a write past it.
void unpackIntoExactBuffer(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return;
  const std::uint8_t flags = data[0];
  const auto capacity = static_cast<std::uint16_t>(((data[1] << 8) | data[2]) % 2049);
  // libFuzzer hands over the input in a heap block of exactly `size` bytes, so the payload's
  // end is the block's end and needs no copy for an over-read to show.
  std::vector<std::uint8_t> out(capacity);
  const std::int32_t produced =
      SignImageCodec::unpackBytes(data + 3, static_cast<std::int32_t>(size - 3), out.data(),
                                  capacity, static_cast<std::uint8_t>((flags >> 4) & 7),
                                  (flags & 2) != 0, (flags & 1) != 0, (flags & 4) != 0);
  if (produced > capacity) __builtin_trap();
}

// The pad's side of the cipher: it encrypts under the working key the library decrypts with.
const DesKeySchedule& padSchedule(const SignDataCipher& cipher) {
  static const DesKeySchedule schedule = [&cipher] {
    std::uint8_t key[8];
    if (!cipher.deriveWorkingKey(CipherDirection::Decryption, key)) __builtin_trap();
    return DesKeySchedule(key);
  }();
  return schedule;
}

// The BMP's pixel block must hold the decoded picture, pixel for pixel, behind its headers.
void checkBitmapOf(const SignPageImage& image) {
  const SignRowImage pixels = SignBitmapWriter::pagePixels(image);
  const auto file = SignBitmapWriter::fileBytes(pixels);
  if (std::memcmp(file.data() + SignBitmapWriter::kPixelOffset, pixels.data(), pixels.size()) !=
      0) {
    __builtin_trap();
  }
  SignPageImage back{};
  SignImageCodec::rowToPage(back, pixels);
  if (back != image) __builtin_trap();
}

// The received path: the bytes are taken as the decrypted frame, encrypted as the pad would,
// then decrypted, decoded and turned into the BMP as the signature controller does it.
void decodeAsPadSignData(const std::uint8_t* data, std::size_t size) {
  static SignDataCipher cipher(kValueKey, kMasterKey);
  if (size == 0 || size > SignDataCipher::kBufferSize) return;
  std::vector<std::uint8_t> signData((size + 7) / 8 * 8, 0);
  std::memcpy(signData.data(), data, size);
  const DesKeySchedule& pad = padSchedule(cipher);
  for (std::size_t at = 0; at < signData.size(); at += 8) {
    pad.encryptBlock(signData.data() + at, signData.data() + at);
  }
  static SignImageCodec codec;
  const auto length = static_cast<std::uint16_t>(signData.size());
  std::vector<std::uint8_t> plain(SignDataCipher::kBufferSize);
  if (cipher.decrypt(plain.data(), SignDataCipher::kBufferSize, signData.data(), length) !=
      length) {
    __builtin_trap();
  }
  if (std::memcmp(plain.data(), data, size) != 0) __builtin_trap();
  // A rejected frame leaves the picture blank, and a blank BMP is the same for every input.
  SignPageImage image{};
  if (codec.decode(plain.data(), length, image) == 1024) checkBitmapOf(image);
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
