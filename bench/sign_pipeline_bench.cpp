// Time to turn the pad's sign data into a picture and a BMP file, and to build sign data from a
// picture drawn on the PC. The pad's line needs hundreds of milliseconds to carry the data, so
// each direction should stay well under a millisecond.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "settings/settings_backend.h"
#include "sign/bitmap/sign_bitmap_writer.h"
#include "sign/cipher/sign_data_cipher.h"
#include "sign/codec/sign_image_codec.h"
#include "support/pty_pair.h"
#include "support/sign_keys.h"
#include "support/sign_pictures.h"

namespace {

using namespace orveka;
using Clock = std::chrono::steady_clock;

// Times each call of the body on its own and returns the middle time, so a few slow calls do not
// shift the figure as they would a mean. The count must be at least 1, since element runs / 2 is
// read: for 2000 runs that is index 1000, the upper of the two middle values.
double medianMicros(int runs, const std::function<void()>& body) {
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(runs));
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    body();
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  // Puts just this one element in its sorted place, which is enough for a median; the others stay
  // unordered.
  std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
  return times[static_cast<std::size_t>(runs / 2)];
}

struct Picture {
  const char* name;
  SignPageImage image;
};

}  // namespace

// For each picture, prepares the pad's data untimed, times receiving as a whole and then its
// steps, and last the opposite direction. The keys must be stored before the cipher derives its
// working key.
int main() {
  test::TempSettings settings;
  test::storeTestSignKeys(settings);
  const std::string bmp = settings.root() + "/sign.bmp";
  constexpr int kRuns = 2000;

  // The fixed seed starts the generator in the same state at each execution, so figures from
  // different builds can be compared.
  std::mt19937 random(42);
  SignPageImage stripes{};
  // Inks the odd columns, so that horizontal neighbours always differ.
  for (int y = 0; y < kSignImageHeight; ++y) {
    for (int x = 1; x < kSignImageWidth; x += 2) test::setInk(stripes, x, y);
  }
  const Picture pictures[] = {{"signature", test::strokePicture(random, 8)},
                              {"longest frame", stripes}};

  SignDataCipher cipher;
  SignImageCodec codec;
  std::printf("%-14s %6s %12s %12s %12s %12s\n", "picture", "bytes", "receive(us)", "decrypt(us)",
              "decode(us)", "bmp(us)");
  std::vector<std::string> buildLines;
  for (const Picture& picture : pictures) {
    // What the pad would send: the frame in whole blocks under the receiving direction's key.
    std::vector<std::uint8_t> signData(sign_frame::kMaxSignDataLength, 0);
    const std::int32_t frameLength =
        codec.encode(signData.data(), sign_frame::kMaxFrameLength, picture.image);
    // Rounds up to whole 8-byte blocks: 13 bytes become 16, while 16 stay 16. The buffer began
    // zeroed, so the added bytes are zero.
    signData.resize((static_cast<std::size_t>(frameLength) + 7) / 8 * 8);
    std::uint8_t key[8];
    if (!cipher.deriveWorkingKey(CipherDirection::Decryption, key)) return 1;
    // Each block is replaced in place, independently of the others.
    for (std::size_t at = 0; at < signData.size(); at += 8) {
      SignDataCipher::desBlock(0, signData.data() + at, key, signData.data() + at);
    }
    const auto length = static_cast<std::uint16_t>(signData.size());

    std::vector<std::uint8_t> image(1024);
    // Clearing the two fresh buffers is part of this time, so the separate steps below need not
    // add up to it.
    const double receive = medianMicros(kRuns, [&] {
      // The signature's three steps, as the signature controller runs them.
      std::array<std::uint8_t, SignDataCipher::kBufferSize> plain{};
      const std::uint16_t plainLength =
          cipher.decrypt(plain.data(), SignDataCipher::kBufferSize, signData.data(), length);
      SignPageImage decoded{};
      codec.decode(plain.data(), plainLength, decoded);
      SignBitmapWriter::writePageImage(decoded, bmp.c_str());
    });
    std::vector<std::uint8_t> plain(SignDataCipher::kBufferSize);
    // Besides being timed, this leaves the decrypted frame in the buffer that the decode step
    // reads, so it must run first.
    const double decrypt =
        medianMicros(kRuns, [&] { cipher.decrypt(plain.data(), 1536, signData.data(), length); });
    SignPageImage decoded{};
    const double decode = medianMicros(kRuns, [&] {
      // Empties the page so that each run starts as the whole receive does, not on the ink of the
      // run before.
      decoded.fill(0);
      codec.decode(plain.data(), length, decoded);
    });
    const double write =
        medianMicros(kRuns, [&] { SignBitmapWriter::writePageImage(picture.image, bmp.c_str()); });
    std::printf("%-14s %6u %12.1f %12.1f %12.1f %12.1f\n", picture.name, length, receive, decrypt,
                decode, write);

    // Building sign data from the captured window picture, as for the PC-drawn signature.
    const SignRowImage captured = test::rowImageOf(picture.image);
    SignPageImage page{};
    std::vector<std::uint8_t> frame(sign_frame::kMaxSignDataLength);
    std::vector<std::uint8_t> sealed(sign_frame::kMaxSignDataLength);
    std::uint16_t built = 0;
    // The page and the length outlive the timed body: the encode step below reuses the last run's
    // page, and the table shows the last run's length.
    const double build = medianMicros(kRuns, [&] {
      std::fill(frame.begin(), frame.end(), 0);
      SignImageCodec::rowToPage(page, captured);
      const std::int32_t n = codec.encode(frame.data(), sign_frame::kMaxFrameLength, page);
      built = cipher.encrypt(sealed.data(), sign_frame::kMaxSignDataLength, frame.data(),
                             static_cast<std::uint16_t>(n));
    });
    const double encode =
        medianMicros(kRuns, [&] { codec.encode(frame.data(), sign_frame::kMaxFrameLength, page); });
    char line[160];
    // Kept until the loop ends, because these rows belong to a second table with its own header.
    std::snprintf(line, sizeof line, "%-14s %6u %12.1f %12.1f", picture.name, built, build, encode);
    buildLines.emplace_back(line);
  }
  std::printf("\n%-14s %6s %12s %12s\n", "picture", "bytes", "build(us)", "encode(us)");
  for (const std::string& line : buildLines) std::printf("%s\n", line.c_str());
  std::printf(
      "\nreceive = copy + decrypt + decode + BMP file; build = rowToPage + encode + "
      "encrypt; medians of %d runs, key values read from the settings folder each call\n",
      kRuns);
  return 0;
}
