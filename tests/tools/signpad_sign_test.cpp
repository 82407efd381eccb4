// signpad sign and signpad test: the signature as a BMP and in the other formats, drawn live on a
// terminal, and sign data without its picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/signpad_fixture.h"

namespace orveka::test {
namespace {

TEST_F(SignpadAgainstPad, SignWritesTheBmpAndShowsIt) {
  pad_.customer().signs(*sim::Signature::builtIn("zigzag"));
  const std::string bmp = settings_.root() + "/s.bmp";
  const ProcessResult run =
      signpad({"sign", "--port", "5", "--amount", "5000", "--out", bmp}, inFolder());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, "signature captured"));
  EXPECT_TRUE(contains(run.out, "signData: "));
  EXPECT_TRUE(contains(run.out, "\u2588") || contains(run.out, "\u2580") ||
              contains(run.out, "\u2584"));
  EXPECT_EQ(std::filesystem::file_size(bmp), 1086u);

  // SignTest: stores the model, writes outfile.bmp in the working folder and the serial number.
  pad_.customer().signs(*sim::Signature::builtIn("loop"));
  const ProcessResult test = signpad({"test", "--port", "5", "--model", "PDX-5000"}, inFolder());
  ASSERT_EQ(test.exitCode, 0) << test.out << test.err;
  EXPECT_TRUE(contains(test.out, "SignTest: "));
  EXPECT_EQ(std::filesystem::file_size(settings_.root() + "/outfile.bmp"), 1086u);
  std::string serial;
  EXPECT_TRUE(settings_.get("Sign-SerialNo", &serial));
}

// The signature in the other formats, from the library's copy: the PNG is the BMP's picture
// (checked by Python's zlib), the SVG one path per stroke of the points, the points every one
// the pad sent; a file that cannot be written is the picture warning and status 3.
TEST_F(SignpadAgainstPad, SignWritesThePngSvgAndPoints) {
  const std::string root = settings_.root();
  const char* check = R"(
import json, struct, sys, zlib
import xml.etree.ElementTree as ET
bmp, png, svg, points = (open(p, "rb").read() for p in sys.argv[1:5])
assert png[:8] == b"\x89PNG\r\n\x1a\n"
chunks, at = {}, 8
while at < len(png):
    size, kind = struct.unpack(">I4s", png[at:at + 8])
    chunks[kind] = chunks.get(kind, b"") + png[at + 8:at + 8 + size]
    at += 12 + size
width, height, depth = struct.unpack(">IIB", chunks[b"IHDR"][:9])
assert (width, height, depth) == (128, 64, 1), (width, height, depth)
raw = zlib.decompress(chunks[b"IDAT"])
rows = [raw[y * 17 + 1:y * 17 + 17] for y in range(64)]  # filter byte, 16 bytes a row
# The BMP holds the rows bottom first, 0 = ink; the PNG top first, 0 = black.
assert all(rows[y] == bmp[62 + (63 - y) * 16:62 + (64 - y) * 16] for y in range(64))
strokes = json.loads(points)["strokes"]
paths = ET.fromstring(svg).findall(".//{http://www.w3.org/2000/svg}path")
assert len(paths) == len(strokes) > 0, (len(paths), len(strokes))
print(sum(len(s["points"]) for s in strokes))
)";
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"sign", "--amount", "5000", "--out", root + "/s.bmp"},
        std::vector<std::string>{"test", "--model", "PDX-5000"}}) {
    SCOPED_TRACE(command.front());
    const std::string bmp = command.front() == "sign" ? root + "/s.bmp" : root + "/outfile.bmp";
    pad_.clearRecords();
    pad_.customer().signs(*sim::Signature::builtIn("zigzag"));
    std::vector<std::string> args = command;
    for (const char* a :
         {"--port", "5", "--png", "p.png", "--svg", "p.svg", "--points", "p.json", "--json"}) {
      args.push_back(a);
    }
    const ProcessResult run = signpad(args, inFolder());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(contains(run.out,
                         "\"png\":{\"text\":\"p.png\"},\"svg\":{\"text\":\"p.svg\"},"
                         "\"points\":{\"text\":\"p.json\"}"))
        << run.out;
    const ProcessResult parsed = runProcess(
        "/usr/bin/python3", {"-c", check, bmp, root + "/p.png", root + "/p.svg", root + "/p.json"});
    ASSERT_EQ(parsed.exitCode, 0) << parsed.err;
    EXPECT_GT(std::stoi(parsed.out), 0);
  }
  pad_.customer().signs(*sim::Signature::builtIn("zigzag"));
  const ProcessResult unwritable =
      signpad({"sign", "--port", "5", "--amount", "5000", "--out", root + "/s.bmp", "--svg",
               root + "/missing/p.svg", "--json"},
              inFolder());
  EXPECT_EQ(unwritable.exitCode, 3) << unwritable.out << unwritable.err;
  EXPECT_TRUE(contains(unwritable.err,
                       "signpad: warning: the sign data came, but no svg was "
                       "written to " +
                           root + "/missing/p.svg: No such file or directory"))
      << unwritable.err;
  EXPECT_TRUE(contains(unwritable.out, "\"exitStatus\":3,\"error\":\"the sign data came"))
      << unwritable.out;
}

// On a terminal the strokes are drawn as they come, in the room there is (the full preview, or
// the small one in Braille cells), and taken off before the report; a pipe gets no drawing.
TEST_F(SignpadAgainstPad, TheStrokesAreDrawnLiveOnATerminal) {
  ::setenv("TERM", "xterm", 1);
  struct Case {
    int columns, lines;
    std::string drawn;   // a character only that drawing has
    std::string erased;  // back to the drawing's first line, the rest cleared
  } cases[] = {
      {140, 50, "\u2584", "\x1b[34A\x1b[J"},
      {80, 24, "\xe2\xa0", "\x1b[18A\x1b[J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    pad_.customer().signs(*sim::Signature::builtIn("loop"));
    ProcessOptions options = inFolder();
    options.errorTerminalColumns = c.columns;
    options.errorTerminalLines = c.lines;
    const ProcessResult run = signpad(
        {"sign", "--port", "5", "--amount", "5000", "--out", settings_.root() + "/s.bmp"}, options);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::size_t waiting = run.err.find("waiting for the signature on COM5");
    const std::size_t drawn = run.err.find(c.drawn);
    ASSERT_NE(waiting, std::string::npos) << run.err;
    EXPECT_NE(drawn, std::string::npos) << run.err;
    EXPECT_GT(drawn, waiting);
    EXPECT_NE(run.err.rfind(c.erased), std::string::npos) << run.err;
    EXPECT_TRUE(contains(run.out, "signature captured"));
  }
  // Too small a terminal: no drawing at all.
  pad_.customer().signs(*sim::Signature::builtIn("loop"));
  ProcessOptions small = inFolder();
  small.errorTerminalColumns = 60;
  small.errorTerminalLines = 15;
  const ProcessResult tiny = signpad(
      {"sign", "--port", "5", "--amount", "5000", "--out", settings_.root() + "/s.bmp"}, small);
  EXPECT_EQ(tiny.exitCode, 0) << tiny.err;
  EXPECT_FALSE(contains(tiny.err, "\x1b[")) << tiny.err;
  ::unsetenv("TERM");

  pad_.customer().signs(*sim::Signature::builtIn("loop"));
  const ProcessResult piped =
      signpad({"sign", "--port", "5", "--amount", "5000", "--out", settings_.root() + "/s.bmp"},
              inFolder());
  EXPECT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_FALSE(contains(piped.err, "\x1b[")) << piped.err;
  EXPECT_FALSE(contains(piped.err, "+---")) << piped.err;
}

// Sign data without its picture: printed, with a warning and a status of its own.
TEST_F(SignpadAgainstPad, SignDataWithoutItsBmpIsAWarningAndStatus3) {
  const std::string bmp = settings_.root() + "/missing/s.bmp";
  pad_.customer().signs(*sim::Signature::builtIn("zigzag"));
  const ProcessResult run =
      signpad({"sign", "--port", "5", "--amount", "5000", "--out", bmp}, inFolder());
  EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, "signData: ")) << run.out;
  EXPECT_FALSE(contains(run.out, "bmp: ")) << run.out;
  EXPECT_TRUE(contains(run.err,
                       "signpad: warning: the sign data came, but no picture was "
                       "written to " +
                           bmp + ": "))
      << run.err;

  pad_.customer().signs(*sim::Signature::builtIn("zigzag"));
  const ProcessResult json =
      signpad({"sign", "--port", "5", "--amount", "5000", "--out", bmp, "--json"}, inFolder());
  EXPECT_EQ(json.exitCode, 3) << json.err;
  EXPECT_TRUE(contains(json.out, "\"exitStatus\":3,\"error\":\"")) << json.out;
  EXPECT_TRUE(contains(json.out, "\"warnings\":[\"the sign data came, but no picture")) << json.out;
  EXPECT_TRUE(contains(json.out, "\"signData\":{\"hex\":")) << json.out;
  EXPECT_FALSE(std::filesystem::exists(bmp));
}

}  // namespace
}  // namespace orveka::test
