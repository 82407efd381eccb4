// signpad decode: sign data in, the 128x64 picture out as a BMP file and a terminal preview.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "command_line.h"
#include "export_call.h"
#include "picture_preview.h"
#include "sign/bitmap/sign_bitmap_writer.h"
#include "sign/cipher/sign_data_cipher.h"
#include "sign/codec/sign_image_codec.h"
#include "sim/sign_data_answer.h"
#include "subcommands.h"

namespace orveka::signpad {
namespace {

const char kUsage[] =
    "usage: signpad decode (--hex HEX | --file FILE) [--out FILE] [--key K --master-key M]\n"
    "Decrypts and decodes sign data as a signature function returned it, writes the picture\n"
    "as a BMP file (default decoded.bmp) and shows it.\n"
    "  --hex HEX        the sign data as hexadecimal digits\n"
    "  --file FILE      the sign data as raw bytes in a file\n"
    "  --key K          the sign-data key value (default: the Sign-Key setting)\n"
    "  --master-key M   the sign-data master key (default: the Sign-MasterKey setting)\n"
    "  --key-stdin      read the two keys from standard input, one per line\n";

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool parseHex(const std::string& text, std::vector<std::uint8_t>* out) {
  std::vector<int> digits;
  for (const char c : text) {
    if (c == ' ' || c == '\n' || c == ':') continue;
    if (hexDigit(c) < 0) return false;
    digits.push_back(hexDigit(c));
  }
  if (digits.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    out->push_back(static_cast<std::uint8_t>(digits[i] << 4 | digits[i + 1]));
  }
  return true;
}

}  // namespace

int runDecode(int argc, char** argv) {
  CommandLine line({"hex", "file", "out", "key", "master-key"}, {"key-stdin"});
  if (!line.parse(argc, argv)) return usageError(kUsage, line.error());
  std::vector<std::uint8_t> data;
  if (line.value("hex").has_value() == line.value("file").has_value()) {
    return usageError(kUsage, "give the sign data with --hex or with --file");
  }
  if (line.value("hex") && !parseHex(*line.value("hex"), &data)) {
    return usageError(kUsage, "--hex takes pairs of hexadecimal digits");
  }
  if (line.value("file")) {
    std::ifstream in(*line.value("file"), std::ios::binary);
    if (!in) return usageError(kUsage, "cannot read " + *line.value("file"));
    data.assign(std::istreambuf_iterator<char>(in), {});
  }
  if (data.empty() || data.size() > SignDataCipher::kBufferSize) {
    return usageError(kUsage, "sign data holds 8 to 1536 bytes");
  }
  std::string key = line.valueOr("key", "");
  std::string master = line.valueOr("master-key", "");
  if (line.flag("key-stdin")) {
    std::getline(std::cin, key);
    std::getline(std::cin, master);
  }
  // Keys given here reach the cipher from memory only; they are not written anywhere.
  const bool ownKeys = !key.empty() || !master.empty();
  const sim::SignKeySettings keys(key, master);
  SignDataCipher cipher = ownKeys ? SignDataCipher(keys) : SignDataCipher();
  if (!cipher.keysAvailable()) {
    std::fprintf(stderr, "signpad: the sign-data key and master key are missing or malformed\n");
    return 1;
  }
  const std::string out = line.valueOr("out", "decoded.bmp");
  std::vector<std::uint8_t> plain(data.size());
  const std::uint16_t decrypted =
      cipher.decrypt(plain.data(), static_cast<std::uint16_t>(plain.size()), data.data(),
                     static_cast<std::uint16_t>(data.size()));
  if (decrypted == 0) {
    std::fprintf(stderr, "signpad: sign data is whole 8-byte blocks (got %zu bytes)\n",
                 data.size());
    return 1;
  }
  // The library itself writes a blank picture for a frame it rejects; here a person wants to
  // know that the data (or the keys) were wrong.
  SignImageCodec codec;
  SignPageImage page{};
  if (codec.decode(plain.data(), decrypted, page) == 0) {
    std::fprintf(stderr, "signpad: the sign data does not decode to a picture (wrong keys?)\n");
    return 1;
  }
  if (SignBitmapWriter::writePageImage(page, out.c_str()) != 0) {
    std::fprintf(stderr, "signpad: cannot write %s\n", out.c_str());
    return 1;
  }
  const SignRowImage row = SignBitmapWriter::pagePixels(page);
  std::printf("decoded %zu bytes of sign data into %s\n", data.size(), out.c_str());
  std::fputs(previewRowImage(row).c_str(), stdout);
  return 0;
}

}  // namespace orveka::signpad
