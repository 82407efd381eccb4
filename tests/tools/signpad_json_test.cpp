// --json on every subcommand: one line each, of the shape docs/signpad-output.schema.json gives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sim/utf8_to_cp949.h"
#include "tools/signpad_fixture.h"

namespace orveka::test {
namespace {

// Every command's --json parsed by an independent parser (Python's json, strict UTF-8) and
// validated against the schema of docs/json.md (python3-jsonschema), with
// Korean text from the pad among the outputs.
TEST_F(SignpadAgainstPad, EveryJsonOutputParsesWithTheSameShape) {
  // UTF-8 in this source, converted to CP949 before the simulated customer enters it. The tool has
  // to turn it back into UTF-8 for its JSON, and the last checks compare with this string.
  const std::string korean = "홍길동";
  // Serves as the card number in the rf and EbAmtBfCheck rows and as the account in the cashic
  // row, so one search at the end covers all three.
  const std::string card = "9410123456789012";
  const std::string picture = settings_.root() + "/qr.bmp";
  writeFile(picture, std::string(100, 'Q'));
  // The byte FF never occurs in valid UTF-8, so config show can only pass the strict decoding
  // below if the tool does not copy this value raw. The path also names no device, which makes the
  // keypad row on port 6 fail.
  settings_.set("COM6", "/dev/serial/by-id/\xff-not-utf8");
  ::mkdir((settings_.root() + "/dir").c_str(), 0700);
  // The rows run in this order and share one settings folder and one pad, so COM7 is set before it
  // is unset. A nullptr means that the customer does nothing. Some rows are there to fail: the
  // keypad with a half second timeout, the one on port 6, and the decode of a directory.
  const std::vector<std::pair<std::vector<std::string>, std::function<void(sim::Customer&)>>>
      commands = {
          {{"keypad", "--port", "5"},
           [&](sim::Customer& c) { c.typesAndEnters(sim::utf8ToCp949(korean)); }},
          {{"password", "--port", "5"}, typesDigits},
          {{"pin", "--port", "5", "--text", "PIN"}, [](sim::Customer& c) { c.entersPin("12"); }},
          {{"rf", "--port", "5", "--amount", "5000"},
           [&](sim::Customer& c) { c.presentsCard(sim::Bytes(card.begin(), card.end())); }},
          {{"cashic", "--port", "5", "--accounts", "A,B"},
           [&](sim::Customer& c) { c.choosesAccount(sim::Bytes(card.begin(), card.end())); }},
          {{"sign", "--port", "5", "--amount", "5000", "--out", settings_.root() + "/s.bmp"},
           [](sim::Customer& c) { c.signs(*sim::Signature::builtIn("loop")); }},
          {{"test", "--port", "5", "--model", "PDX-5000"},
           [](sim::Customer& c) { c.signs(*sim::Signature::builtIn("zigzag")); }},
          {{"qr", "--port", "5", "--file", picture}, nullptr},
          {{"eb", "EbTermInstal", "--port", "5", "1"}, nullptr},
          {{"eb", "EbBeforeTransApp", "--port", "5"}, nullptr},
          {{"eb", "EbAmtBfCheck", "--port", "5"},
           [&](sim::Customer& c) { c.presentsCard(sim::Bytes(card.begin(), card.end())); }},
          {{"keypad", "--port", "5", "--speed", "1200", "--timeout", "0.5"}, nullptr},
          {{"keypad", "--port", "5", "--events"}, typesDigits},
          {{"sign", "--port", "5", "--amount", "5000", "--out", settings_.root() + "/e.bmp",
            "--png", settings_.root() + "/e.png", "--events"},
           [](sim::Customer& c) { c.signs(*sim::Signature::builtIn("loop")); }},
          {{"keypad", "--port", "6"}, nullptr},
          {{"config", "show"}, nullptr},
          {{"config", "set", "COM7", "/dev/ttyUSB7"}, nullptr},
          {{"config", "unset", "COM7"}, nullptr},
          {{"ports"}, nullptr},
          {{"decode", "--hex", signDataHex(*sim::Signature::builtIn("initials"))}, nullptr},
          {{"decode", "--file", settings_.root() + "/dir"}, nullptr},
      };
  // Gathers the output of all commands, so the validator starts once and reads one document per
  // line.
  std::string lines;
  for (const auto& [args, customer] : commands) {
    SCOPED_TRACE(commandLine(args));
    // Calling an empty std::function throws std::bad_function_call, so rows without a customer are
    // skipped here.
    if (customer) customer(pad_.customer());
    std::vector<std::string> withJson = args;
    withJson.push_back("--json");
    const ProcessResult run = signpad(withJson, inFolder());
    // Success is not required, because a failed call must print its JSON line too. Only status 2
    // is ruled out.
    EXPECT_NE(run.exitCode, 2) << run.err;
    // Exactly one newline, so no command can print a second line or leave its line open. An
    // unfinished line would run into the next command's document in lines.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    lines += run.out;
  }
  // The schema of docs/json.md, by an independent validator.
  const std::string check = R"(
import json, sys, jsonschema
schema = json.load(open(sys.argv[1], encoding="utf-8"))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
shape = list(schema["required"])
for raw in sys.stdin.buffer.read().splitlines():
    doc = json.loads(raw.decode("utf-8"))
    validator.validate(doc)
    assert list(doc) == shape, list(doc)
    number = doc["outputs"].get("number", {})
    print(doc["command"], doc["exitStatus"], number.get("text", ""), number.get("hex", ""))
)";
  ProcessOptions feed;
  // The script splits the input as bytes and decodes each line strictly, so a single bad byte
  // fails the whole run. It also compares the order of the keys with the schema's required list,
  // which schema validation by itself does not check.
  feed.input = lines;
  const ProcessResult parsed = runProcess(
      "/usr/bin/python3",
      {"-c", check, std::string(ORVEKA_SOURCE_DIR) + "/docs/signpad-output.schema.json"}, feed);
  // A failed assertion or validation ends Python with a nonzero status. Stopping here makes sense
  // because the checks below need the summary lines that the script prints.
  ASSERT_EQ(parsed.exitCode, 0) << parsed.err << lines;
  // The summary is command, exit status, text and hex. C8AB is the CP949 code of the first
  // syllable, so this shows that the JSON carries the pad's original bytes beside the converted
  // text.
  EXPECT_TRUE(contains(parsed.out, "keypad 0 " + korean + " C8AB")) << parsed.out;
  // Comes from the keypad row with the half second timeout, where nobody types anything.
  EXPECT_TRUE(contains(parsed.out, "keypad 15")) << parsed.out;
  EXPECT_TRUE(contains(parsed.out, "keypad 11")) << parsed.out;  // COM6: no such device
  // The directory given as --file cannot be decoded, yet its failure still arrives as a valid
  // document.
  EXPECT_TRUE(contains(parsed.out, "decode 1")) << parsed.out;
  // Searches the raw output rather than the script's summary, which prints only the number field
  // and would miss a card number elsewhere.
  EXPECT_FALSE(contains(lines, card));
}

}  // namespace
}  // namespace orveka::test
