// The signature as evidence against the pad simulator: the record of every signature holds the
// pen frames the pad sent, point for point, the picture the BMP file holds, the pad's answer and
// the document bound to it, in the shape of docs/evidence.schema.json; a binding lasts until the
// next signature call only; no key or PIN is ever in a record.
// First: it asks OpenSSL for its deprecated DES calls.
#include "sign/sign_call_fixture.h"
// Then OpenSSL's base64 decoder reads the picture back.
#include <openssl/evp.h>

#include <ctime>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "base/utc_clock.h"
#include "sign/formats/signature_readers.h"
#include "support/process_run.h"
#include "support/secret_forms.h"

namespace orveka::test {
namespace {

constexpr char kPinKey[] = "5D4C3B2A19087F6E";
constexpr char kPinField[] = "7391F8E2C4A6B5D0";

std::optional<std::string> evidenceText() {
  const int length = orveka_last_signature(ORVEKA_SIGNATURE_EVIDENCE, nullptr, 0);
  if (length == ORVEKA_NO_SIGNATURE) return std::nullopt;
  std::string text(static_cast<std::size_t>(length), '\0');
  EXPECT_EQ(orveka_last_signature(ORVEKA_SIGNATURE_EVIDENCE, text.data(), length), length);
  return text;
}

std::string hexOf(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

Bytes base64Decoded(const std::string& text) {
  Bytes out((text.size() / 4) * 3 + 3);
  const int length =
      EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
  EXPECT_GE(length, 0);
  out.resize(static_cast<std::size_t>(std::max(length, 0)));
  // EVP_DecodeBlock counts the padding as zero bytes.
  for (std::size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) out.pop_back();
  return out;
}

// The points the pad sent as pen frames, in order: a pen-up frame ends a stroke; the second
// copy a model sends of each point (kPenAlt) is the same point.
ReadStrokes penFramesSent(const sim::PadSimulator& pad) {
  ReadStrokes strokes;
  bool open = false;
  for (const sim::RecordedFrame& frame : pad.sent()) {
    if (frame.code() != code::kPen) continue;
    const std::uint8_t x = frame.bytes[2];
    const std::uint8_t y = frame.bytes[3];
    if (x == code::kPenUp && y == code::kPenUp) {
      open = false;
      continue;
    }
    if (!open) strokes.emplace_back();
    open = true;
    strokes.back().push_back({x, y, -1});
  }
  return strokes;
}

sim::Signature randomSignature(std::mt19937& random) {
  std::vector<sim::Stroke> strokes(1 + random() % 4);
  for (sim::Stroke& stroke : strokes) {
    stroke.resize(1 + random() % 40);
    for (sim::PenPoint& p : stroke) {
      p = {static_cast<std::uint8_t>(random() % 128), static_cast<std::uint8_t>(random() % 64)};
    }
  }
  return sim::Signature::fromStrokes(std::move(strokes));
}

Bytes randomDigest(std::mt19937& random, std::size_t size) {
  Bytes digest(size);
  for (auto& b : digest) b = static_cast<std::uint8_t>(random());
  return digest;
}

long long msOf(const std::string& isoTime) {
  std::tm parts{};
  int ms = 0;
  EXPECT_EQ(
      std::sscanf(isoTime.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &parts.tm_year, &parts.tm_mon,
                  &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &ms),
      7)
      << isoTime;
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  return static_cast<long long>(::timegm(&parts)) * 1000 + ms;
}

class Evidence : public SignCall {
 protected:
  void useFastPad(const char* model) {
    sim::SimOptions options;
    options.penGapMs = 1;
    usePad(model, std::move(options));
    settings.set("Pin-Key", kPinKey);
  }
};

TEST_F(Evidence, EachRecordHoldsThePadsPenFramesPictureAnswerAndDocument) {
  std::mt19937 random(32);
  std::vector<std::string> forms;
  for (const char* key : {kTestSignKey, kTestSignMasterKey, kPinKey}) {
    for (std::string& form : keyForms(key)) forms.push_back(std::move(form));
  }
  std::string records;
  int signatures = 0;
  const char* models[] = {"PDX-5000", "PDX-5020", "PDX-IMG"};
  const auto names = sim::Signature::builtInNames();
  for (std::size_t m = 0; m < std::size(models); ++m) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(std::string(models[m]) + " round " + std::to_string(round));
      useFastPad(models[m]);
      // A PIN entered on this thread just before must leave no trace in the record either.
      if (round == 0) {
        pad->customer().entersPin(kPinField);
        std::array<char, 17> pin{};
        ASSERT_EQ(pin_call("PIN", kSignPort, 38400, pin.data()), 0);
      }
      const sim::Signature signature =
          round == 0 ? *sim::Signature::builtIn(names[m % names.size()]) : randomSignature(random);
      const bool longDigest = round % 2 == 1;
      const Bytes digest = randomDigest(random, longDigest ? 64 : 32);
      ASSERT_EQ(orveka_bind_document(longDigest ? "sha512" : "sha256", digest.data(),
                                     static_cast<int>(digest.size())),
                ORVEKA_OK);
      const std::string amount = std::to_string(random() % 10000000);
      pad->customer().signs(signature);
      const long long before = utcNowMs();
      const int length = call(amount.c_str());
      const long long after = utcNowMs();
      ASSERT_GT(length, 0);
      ++signatures;

      const auto text = evidenceText();
      ASSERT_TRUE(text.has_value());
      records += *text + "\n";
      const nlohmann::json record = nlohmann::json::parse(*text);
      EXPECT_EQ(record["library"], orveka_version());
      EXPECT_EQ(record["document"]["algorithm"], longDigest ? "sha512" : "sha256");
      EXPECT_EQ(record["document"]["digest"], hexOf(digest));
      EXPECT_EQ(record["amountLine"],
                "금액" + std::string(10 - amount.size(), ' ') + amount + "원");
      EXPECT_EQ(record["padSerial"], out.serialText());
      EXPECT_EQ(record["signData"], hexOf(out.signDataBytes(length)));
      EXPECT_EQ(record["signTrailer"], hexOf(out.trailerBytes()));

      // Point for point the pen frames, in order, their times rising within the capture.
      std::string why;
      const nlohmann::json points = {
          {"width", 128}, {"height", 64}, {"strokes", record["strokes"]}};
      const auto strokes = jsonStrokes(points.dump(), &why);
      ASSERT_TRUE(strokes.has_value()) << why;
      ReadStrokes untimed = *strokes;
      std::vector<long long> times;
      for (auto& stroke : untimed) {
        for (ReadPoint& p : stroke) times.push_back(std::exchange(p.time, -1));
      }
      EXPECT_EQ(untimed, penFramesSent(*pad));
      const long long start = msOf(record["captureStart"]);
      const long long end = msOf(record["captureEnd"]);
      EXPECT_LE(before, start);
      EXPECT_LE(start, end);
      EXPECT_LE(end, after);
      ASSERT_FALSE(times.empty());
      EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
      // The two clocks may drift apart by a few ms over a signature.
      EXPECT_LE(start + times.back(), end + 20);

      // The picture is the BMP file's.
      const Bytes png = base64Decoded(record["png"]);
      const auto pixels = pngPixels(png, &why);
      ASSERT_TRUE(pixels.has_value()) << why;
      const Bytes bmp = bmpFile();
      ASSERT_EQ(bmp.size(), SignBitmapWriter::kFileBytes);
      EXPECT_EQ(Bytes(pixels->begin(), pixels->end()),
                Bytes(bmp.begin() + SignBitmapWriter::kPixelOffset, bmp.end()));

      // No key in any form, and not the PIN field, in the text or the picture's bytes.
      const std::string pngText(png.begin(), png.end());
      for (const std::string& form : forms) {
        EXPECT_EQ(text->find(form), std::string::npos) << "key form \"" << form << "\"";
        EXPECT_EQ(pngText.find(form), std::string::npos) << "key form \"" << form << "\"";
      }
      EXPECT_EQ(text->find(kPinField), std::string::npos);
    }
  }
  EXPECT_EQ(signatures, 12);

  // The shape written down in docs/evidence.schema.json, by an independent validator.
  const std::string check = R"(
import json, sys, jsonschema
schema = json.load(open(sys.argv[1], encoding="utf-8"))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
count = 0
for raw in sys.stdin.buffer.read().splitlines():
    validator.validate(json.loads(raw.decode("utf-8")))
    count += 1
print(count)
)";
  ProcessOptions feed;
  feed.input = records;
  const ProcessResult validated = runProcess(
      "/usr/bin/python3",
      {"-c", check, std::string(ORVEKA_SOURCE_DIR) + "/docs/evidence.schema.json"}, feed);
  EXPECT_EQ(validated.exitCode, 0) << validated.err;
  EXPECT_EQ(validated.out, "12\n");
}

TEST_F(Evidence, ABindingIsRefusedWhenWrongAndLastsUntilTheNextSignatureCall) {
  const Bytes digest256(32, 0x11);
  const Bytes digest512(64, 0x22);
  struct Refusal {
    const char* algorithm;
    const std::uint8_t* digest;
    int size;
  };
  for (const Refusal& r :
       {Refusal{nullptr, digest256.data(), 32}, Refusal{"sha256", nullptr, 32},
        Refusal{"sha256", digest256.data(), 31}, Refusal{"sha256", digest512.data(), 64},
        Refusal{"sha512", digest256.data(), 32}, Refusal{"SHA256", digest256.data(), 32},
        Refusal{"sha2566", digest256.data(), 32}, Refusal{"sha", digest256.data(), 32},
        Refusal{"sha256", digest256.data(), -1}, Refusal{"", digest256.data(), 0}}) {
    SCOPED_TRACE(std::string(r.algorithm == nullptr ? "(null)" : r.algorithm) + " " +
                 std::to_string(r.size));
    EXPECT_EQ(orveka_bind_document(r.algorithm, r.digest, r.size), ORVEKA_REQUEST_FAILED);
  }
  // None after another export's call, whatever this thread signed before.
  ASSERT_EQ(set_signpad("PDX-5020\0"), ORVEKA_OK);
  EXPECT_EQ(orveka_last_signature(ORVEKA_SIGNATURE_EVIDENCE, nullptr, 0), ORVEKA_NO_SIGNATURE);

  const sim::Signature signature = *sim::Signature::builtIn("zigzag");
  const auto signedDocument = [&]() -> nlohmann::json {
    useFastPad("PDX-5020");
    pad->customer().signs(signature);
    EXPECT_GT(call(), 0);
    const auto text = evidenceText();
    if (!text.has_value()) return nullptr;
    return nlohmann::json::parse(*text)["document"];
  };
  const auto bind = [&] {
    EXPECT_EQ(orveka_bind_document("sha512", digest512.data(), 64), ORVEKA_OK);
  };
  const nlohmann::json bound = {{"algorithm", "sha512"}, {"digest", hexOf(digest512)}};
  struct Case {
    const char* name;
    std::function<void()> between;
    bool stillBound;
  };
  const Case cases[] = {
      {"nothing between", [] {}, true},
      {"another export's call", [] { EXPECT_EQ(set_signpad("PDX-5020\0"), ORVEKA_OK); }, true},
      {"a signature call", [&] { signedDocument(); }, false},
      {"a signature call refused for a null area",
       [&] { EXPECT_EQ(sign_call(kSignPort, 38400, "0", nullptr, nullptr, nullptr, nullptr), -3); },
       false},
      {"a signature call that fails",
       [&] {
         useFastPad("PDX-5020");
         pad->customer().signs(signature);
         pad->on(kSignData).dropLine();
         EXPECT_LT(call(), 0);
       },
       false},
      {"a refused binding",
       [&] { EXPECT_EQ(orveka_bind_document("md5", digest256.data(), 16), -3); }, false},
      {"a binding on another thread, not this one's",
       [&] {
         std::thread([&] {
           EXPECT_EQ(orveka_bind_document("sha256", digest256.data(), 32), ORVEKA_OK);
           // Gone again before the thread ends, so that no later thread with its id finds it.
           EXPECT_EQ(orveka_bind_document(nullptr, nullptr, 0), ORVEKA_REQUEST_FAILED);
         }).join();
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bind();
    c.between();
    EXPECT_EQ(signedDocument(), c.stillBound ? bound : nlohmann::json(nullptr));
  }
  // A signature with none bound states none.
  EXPECT_EQ(signedDocument(), nlohmann::json(nullptr));
}

}  // namespace
}  // namespace orveka::test
