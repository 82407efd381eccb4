// signpad decode: sign data in, the 128x64 picture out as a BMP file and a terminal preview.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "call_report.h"
#include "exit_status.h"
#include "picture_preview.h"
#include "secret_input.h"
#include "sign/bitmap/sign_bitmap_writer.h"
#include "sign/cipher/sign_data_cipher.h"
#include "sign/codec/sign_image_codec.h"
#include "sim/sign_data_answer.h"
#include "subcommands.h"

namespace orveka::signpad {
namespace {

// Gives 0 to 15 for a hexadecimal digit of either case and -1 for any other character: 'b' is 'b'
// - 'a' + 10 = 11.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Collects the digits first and pairs them afterwards, so a separator may stand even inside a
// byte: "0A:1 b" becomes 0, 10, 1, 11 and then 0x0A, 0x1B. Nothing is appended to out unless the
// whole text is valid. Text made of separators alone succeeds with no bytes, and wholeBlocks then
// refuses the size 0.
bool parseHex(const std::string& text, std::vector<std::uint8_t>* out) {
  std::vector<int> digits;
  for (const char c : text) {
    if (c == ' ' || c == '\n' || c == ':') continue;
    if (hexDigit(c) < 0) return false;
    digits.push_back(hexDigit(c));
  }
  // Three digits would leave half a byte over, and the loop below would read digits[i + 1] past
  // the end.
  if (digits.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    out->push_back(static_cast<std::uint8_t>(digits[i] << 4 | digits[i + 1]));
  }
  return true;
}

// Accepts 8, 16, 24 and so on up to the buffer size; 12 fails because 12 % 8 is 4. The upper limit
// also keeps the length within the uint16_t casts that runDecode makes for the cipher.
bool wholeBlocks(std::size_t size) {
  return size >= 8 && size <= SignDataCipher::kBufferSize && size % 8 == 0;
}

// The file's bytes; a folder, a FIFO or a device is refused before it is opened, so nothing
// blocks or throws.
bool readSignDataFile(const std::string& path, std::vector<std::uint8_t>* data,
                      std::string* error) {
  // With an error_code the filesystem calls report a failure instead of throwing; a missing path
  // simply counts as not regular.
  std::error_code failure;
  if (!std::filesystem::is_regular_file(path, failure)) {
    *error = path + " is not a regular file";
    return false;
  }
  // The upper limit is tested before reading so that a huge file is never loaded. An empty or
  // uneven file still passes here and is caught by wholeBlocks in runDecode.
  const auto size = std::filesystem::file_size(path, failure);
  if (failure || size > SignDataCipher::kBufferSize) {
    *error = path + " does not hold 8 to 1536 bytes of sign data";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  data->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

// Bound to the options by addDecodeCommand and filled during parsing; the initial values stand for
// options not given.
struct DecodeState {
  std::string hex;
  std::string file;
  std::string out = "decoded.bmp";
  bool keysStdin = false;
  bool json = false;
  // Tested only for being non-empty; its text is not repeated in the error message.
  std::string refusedKey;
};

// Works in stages: arguments, input bytes, keys, decryption, decoding, BMP, report. Mistakes in
// the arguments end in usageError, while failures of the data, the keys or the output go through
// finish, so they also honour --json.
int runDecode(const CLI::App& command, DecodeState& s) {
  if (!s.refusedKey.empty()) {
    return usageError(command,
                      "keys are not taken from the command line (the process list "
                      "shows it): they come from the settings, or --keys-stdin");
  }
  // Equal emptiness means that both options or neither were given; exactly one has to be present.
  if (s.hex.empty() == s.file.empty()) {
    return usageError(command, "give the sign data with --hex or with --file");
  }
  std::vector<std::uint8_t> data;
  if (!s.hex.empty() && !parseHex(s.hex, &data)) {
    return usageError(command, "--hex takes pairs of hexadecimal digits");
  }
  if (!s.hex.empty() && !wholeBlocks(data.size())) {
    return usageError(command, "sign data is 8 to 1536 bytes in whole 8-byte blocks, not " +
                                   std::to_string(data.size()));
  }
  CallReport report = CallReport::ofCommand("decode", "");
  std::string error;
  if (!s.file.empty() && !readSignDataFile(s.file, &data, &error)) {
    report.fail(kExitFailed, error);
    return finish(report, s.json);
  }
  // This catches files, since --hex data has already passed the same test: a 20-byte file stops
  // here because 20 % 8 is 4.
  if (!wholeBlocks(data.size())) {
    report.fail(kExitFailed, "sign data is 8 to 1536 bytes in whole 8-byte blocks, not " +
                                 std::to_string(data.size()));
    return finish(report, s.json);
  }
  std::string key;
  std::string master;
  // The order is fixed: the first line is the sign-data key, the second the master key.
  if (s.keysStdin) {
    readSecretLine("Sign-Key: ", &key);
    readSecretLine("Sign-MasterKey: ", &master);
  }
  // Keys given here reach the cipher from memory only; they are not written anywhere.
  const sim::SignKeySettings keys(key, master);
  wipe(key);
  wipe(master);
  SignDataCipher cipher = s.keysStdin ? SignDataCipher(keys) : SignDataCipher();
  if (!cipher.keysAvailable()) {
    report.fail(kExitFailed, "the sign-data key and master key are missing or malformed");
    return finish(report, s.json);
  }
  std::vector<std::uint8_t> plain(data.size());
  const std::uint16_t decrypted =
      cipher.decrypt(plain.data(), static_cast<std::uint16_t>(plain.size()), data.data(),
                     static_cast<std::uint16_t>(data.size()));
  // The library itself writes a blank picture for a frame it rejects; here a person wants to
  // know that the data (or the keys) were wrong.
  SignImageCodec codec;
  SignPageImage page{};
  // The codec runs only when decryption gave at least one byte, and it gets that count, not the
  // size of the buffer.
  if (decrypted == 0 || codec.decode(plain.data(), decrypted, page) == 0) {
    report.fail(kExitFailed, "the sign data does not decode to a picture (wrong keys?)");
    return finish(report, s.json);
  }
  if (SignBitmapWriter::writePageImage(page, s.out.c_str()) != 0) {
    report.fail(kExitFailed, "cannot write " + s.out);
    return finish(report, s.json);
  }
  // Replaces the report that served the failures above. The assignment overwrites the whole
  // object, so notes and preview must be added after it.
  report = CallReport::ofCommand(
      "decode", "decoded " + std::to_string(data.size()) + " bytes of sign data into " + s.out);
  report.outputs().addNote("bytes", std::to_string(data.size()));
  report.outputs().addNote("bmp", s.out);
  report.setPreview(previewRowImage(SignBitmapWriter::pagePixels(page)));
  return finish(report, s.json);
}

}  // namespace

void addDecodeCommand(CLI::App& app, CommandSet& commands) {
  CLI::App* command = app.add_subcommand(
      "decode",
      "decrypt and decode sign data as a signature function returned it: the BMP "
      "file and a preview");
  // The options keep references into this state and the callback holds a shared pointer to it, so
  // it outlives this function and is still there when the command runs.
  auto state = std::make_shared<DecodeState>();
  command->add_option("--hex", state->hex, "the sign data as hexadecimal digits");
  command->add_option("--file", state->file, "the sign data as raw bytes in a file")
      ->type_name("FILE");
  command->add_option("--out", state->out, "the BMP file to write (default decoded.bmp)")
      ->type_name("FILE");
  command->add_flag("--keys-stdin", state->keysStdin,
                    "read the sign-data key and master key from standard input, one a line "
                    "(default: the Sign-Key and Sign-MasterKey settings)");
  command->add_flag("--json", state->json, "print the result as JSON");
  // Once documented; refused with a reason rather than as an unknown option.
  command->add_option("--key,--master-key", state->refusedKey)->group("");
  commands.add(command, [command, state] { return runDecode(*command, *state); });
}

}  // namespace orveka::signpad
