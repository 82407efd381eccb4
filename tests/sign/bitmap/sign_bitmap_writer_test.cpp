/*
 * Runs the BMP writer on real files in a fresh folder per test and compares the results byte by
 * byte. A page picture is converted and a row picture copied, and both must yield the same
 * 1086-byte file. The other cases pin down how a target is replaced: through a temporary and a
 * rename, or in place where the folder refuses that or the target is a link or a pipe. Cases about
 * permissions run the writer in a child process without root's rights, and counts of the folder's
 * entries catch leftovers.
 */
#include "sign/bitmap/sign_bitmap_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "sign/codec/sign_image_codec.h"
#include "support/sign_pictures.h"

namespace orveka {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

const Bytes kHeader = {0x42, 0x4D, 0x3E, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3E, 0x00, 0x00,
                       0x00, 0x28, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00,
                       0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0xC4,
                       0x0E, 0x00, 0x00, 0xC4, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00};

// A file that is missing or cannot be opened gives an empty result, since the iterator over a
// failed stream is at its end from the start.
Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Runs `body` in a child process without root's right to ignore file modes, so that folders
// and files that may not be written behave as they do for a point-of-sale user.
int runUnprivileged(const std::function<int()>& body) {
  // The body runs on a copy of the process's memory, so only its exit status comes back. That
  // status is a byte from 0 to 255, which is why callers negate writeRowImage's -1 into 1.
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first: once the user id is no longer root's, setgid would be refused. The 99
    // here and the 98 for a child ended by a signal match no result the tests expect.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

class SignBitmapWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orveka-bitmap-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
    ::chmod(folder.c_str(), 0777);  // the unprivileged cases work in it too
  }
  void TearDown() override {
    std::error_code ignored;
    // A test may have left the folder read-only, and an ordinary user could not then remove its
    // files. The error_code overloads keep a failed clean-up from throwing.
    fs::permissions(folder, fs::perms::all, ignored);
    fs::remove_all(folder, ignored);
  }
  std::string path(const std::string& name) const { return folder + "/" + name; }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
  }
  std::string folder;
};

Bytes pagePixelsOf(const SignPageImage& image, const std::string& file) {
  SignBitmapWriter::writePageImage(image, file.c_str());
  return readFile(file);
}

TEST_F(SignBitmapWriterTest, HeadersAndPixelsOfAPagePicture) {
  const Bytes blank = pagePixelsOf(SignPageImage{}, path("blank.bmp"));
  ASSERT_EQ(blank.size(), 1086U);
  EXPECT_EQ(Bytes(blank.begin(), blank.begin() + 62), kHeader);
  // A blank page is all set bits, so white is 1 and ink clears a bit. 128 x 64 pixels at one bit
  // each are 1024 bytes, and the 62 header bytes make 1086.
  EXPECT_EQ(Bytes(blank.begin() + 62, blank.end()), Bytes(1024, 0xFF));

  struct Pixel {
    int x, y;
    std::size_t offset;
    std::uint8_t byte;
  };
  // Rows are stored bottom-up, 16 bytes each, with the leftmost pixel in the top bit: the offset
  // is 62 + (63 - y) * 16 + x / 8. For (37, 53) that is 62 + 160 + 4 = 226, and 37 % 8 = 5 clears
  // bit 2, leaving 0xFB.
  for (const Pixel& p :
       {Pixel{0, 0, 1070, 0x7F}, Pixel{127, 63, 77, 0xFE}, Pixel{37, 53, 226, 0xFB}}) {
    SCOPED_TRACE(p.offset);
    SignPageImage image{};
    test::setInk(image, p.x, p.y);
    Bytes expected = blank;
    expected[p.offset] = p.byte;
    EXPECT_EQ(pagePixelsOf(image, path("pixel.bmp")), expected);
  }
  EXPECT_EQ(entries(), 2U);  // no temporary file stays behind
}

TEST_F(SignBitmapWriterTest, RowPictureIsCopiedAndMatchesItsPageForm) {
  std::mt19937 random(5);
  SignRowImage row;
  for (auto& b : row) b = static_cast<std::uint8_t>(random());
  ASSERT_EQ(SignBitmapWriter::writeRowImage(row, path("row.bmp").c_str()), 0);
  const Bytes rowFile = readFile(path("row.bmp"));
  ASSERT_EQ(rowFile.size(), 1086U);
  EXPECT_EQ(Bytes(rowFile.begin(), rowFile.begin() + 62), kHeader);
  EXPECT_EQ(Bytes(rowFile.begin() + 62, rowFile.end()), Bytes(row.begin(), row.end()));

  // The page form is made from the same random row, so equal files show that the writer's
  // conversion undoes rowToPage.
  SignPageImage page;
  SignImageCodec::rowToPage(page, row);
  ASSERT_EQ(SignBitmapWriter::writePageImage(page, path("page.bmp").c_str()), 0);
  EXPECT_EQ(readFile(path("page.bmp")), rowFile);
}

TEST_F(SignBitmapWriterTest, ReplacesAnExistingFileAndRefusesAMissingFolder) {
  // Longer than a picture, so that a write which did not drop the old contents would leave a tail.
  writeText(path("sign.bmp"), std::string(5000, 'x'));
  ASSERT_EQ(SignBitmapWriter::writePageImage(SignPageImage{}, path("sign.bmp").c_str()), 0);
  EXPECT_EQ(readFile(path("sign.bmp")).size(), 1086U);

  const std::string missing = path("no/such/folder/sign.bmp");
  // The two writers report failure differently: 1 for a page picture, -1 for a row picture.
  EXPECT_EQ(SignBitmapWriter::writePageImage(SignPageImage{}, missing.c_str()), 1);
  EXPECT_EQ(SignBitmapWriter::writeRowImage(SignRowImage{}, missing.c_str()), -1);
  EXPECT_EQ(SignBitmapWriter::writeRowImage(SignRowImage{}, folder.c_str()), -1);  // a folder
  EXPECT_EQ(SignBitmapWriter::writeRowImage(SignRowImage{}, ""), -1);
  EXPECT_EQ(entries(), 1U);
}

TEST_F(SignBitmapWriterTest, FileThatMayNotBeWrittenIsLeftAsItWas) {
  // The folder is open to everyone, so a rename over the file would succeed despite its mode 0444;
  // the writer has to respect the file's own mode.
  writeText(path("locked.bmp"), "old");
  ::chmod(path("locked.bmp").c_str(), 0444);
  const std::string target = path("locked.bmp");
  EXPECT_EQ(runUnprivileged([&] { return SignBitmapWriter::writePageImage({}, target.c_str()); }),
            1);
  EXPECT_EQ(runUnprivileged([&] { return -SignBitmapWriter::writeRowImage({}, target.c_str()); }),
            1);
  EXPECT_EQ(readFile(target), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(entries(), 1U);
}

TEST_F(SignBitmapWriterTest, FolderThatMayNotBeWrittenGetsTheFileInPlace) {
  const std::string target = path("sign.bmp");
  // Writing in place has to shorten the file from 3000 bytes to 1086, which the comparison of the
  // whole contents checks.
  writeText(target, std::string(3000, 'x'));
  ::chmod(target.c_str(), 0666);
  ::chmod(folder.c_str(), 0555);  // the writer cannot add a file beside it
  EXPECT_EQ(runUnprivileged([&] { return SignBitmapWriter::writePageImage({}, target.c_str()); }),
            0);
  EXPECT_EQ(readFile(target), pagePixelsOf(SignPageImage{}, path("expected.bmp")));
  // A new file cannot be made there at all.
  const std::string fresh = path("fresh.bmp");
  EXPECT_EQ(runUnprivileged([&] { return -SignBitmapWriter::writeRowImage({}, fresh.c_str()); }),
            1);
  EXPECT_FALSE(fs::exists(fresh));
}

TEST_F(SignBitmapWriterTest, LinksAndPipesAreWrittenThroughNotReplaced) {
  const std::string real = path("real.bmp");
  const std::string link = path("link.bmp");
  writeText(real, "old");
  fs::create_symlink(real, link);
  // A rename onto the link's path would put a plain file in the link's place and leave real.bmp
  // with its old text.
  ASSERT_EQ(SignBitmapWriter::writePageImage({}, link.c_str()), 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFile(real).size(), 1086U);

  const std::string pipe = path("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The reader is opened before the write, because opening a pipe for writing waits for a reader
  // or fails without one. O_NONBLOCK keeps this open from waiting for a writer in turn.
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(SignBitmapWriter::writeRowImage({}, pipe.c_str()), 0);
  Bytes received(2000);
  // One thread does both sides: the 1086 bytes fit in the pipe's buffer, so the write ends before
  // anything is read.
  EXPECT_EQ(::read(reader, received.data(), received.size()), 1086);
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(entries(), 3U);
}

// Files of the caller's that look like temporaries stay, whatever their name; the write leaves
// nothing of its own beside them.
TEST_F(SignBitmapWriterTest, CallersFilesBesideThePictureStay) {
  const std::vector<std::string> callers = {"report.pdf.0123456789abcdef~",
                                            "sign.bmp.fedcba9876543210~", ".sign.bmp.0.partial",
                                            ".sign.bmp.3.partial"};
  // The last two names have the same form as the leftover removed in the next test, but these
  // files hold plain text and not the start of a picture.
  for (const std::string& name : callers) writeText(path(name), "the caller's " + name);
  ASSERT_EQ(SignBitmapWriter::writePageImage({}, path("sign.bmp").c_str()), 0);
  for (const std::string& name : callers) {
    const std::string text = "the caller's " + name;
    EXPECT_EQ(readFile(path(name)), Bytes(text.begin(), text.end())) << name;
  }
  EXPECT_EQ(entries(), callers.size() + 1);
}

// What a writer killed in the moment between naming its temporary and the rename leaves: the
// next write of the same file takes it away without listing the folder.
TEST_F(SignBitmapWriterTest, TemporaryAKilledWriterLeftGoesWithTheNextWrite) {
  const Bytes picture = pagePixelsOf(SignPageImage{}, path("expected.bmp"));
  const std::string left = path(".sign.bmp.1.partial");
  std::ofstream(left, std::ios::binary)
      .write(reinterpret_cast<const char*>(picture.data()), 700);  // cut short
  ASSERT_EQ(SignBitmapWriter::writeRowImage({}, path("sign.bmp").c_str()), 0);
  EXPECT_FALSE(fs::exists(left));
  EXPECT_EQ(entries(), 2U);
}

// A shared folder with the sticky bit holds another user's picture: the rename over it is
// refused, so a file the writer may write is written in place; one it may not write stays and
// the write fails.
TEST_F(SignBitmapWriterTest, AnotherUsersFileInAStickyFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  ::chmod(folder.c_str(), 01777);
  const std::string target = path("sign.bmp");
  const Bytes expected = pagePixelsOf(SignPageImage{}, path("expected.bmp"));
  fs::remove(path("expected.bmp"));
  struct Case {
    mode_t mode;
    int result;
    bool replaced;
  };
  // The child is neither root nor user 1234, so the last digit of the mode decides: 6 lets it
  // write in place, 4 only lets it read.
  for (const Case& c : {Case{0666, 0, true}, Case{0644, 1, false}}) {
    SCOPED_TRACE(c.mode);
    writeText(target, std::string(5000, 'o'));
    ASSERT_EQ(::chown(target.c_str(), 1234, 1234), 0);
    ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
    EXPECT_EQ(runUnprivileged([&] { return SignBitmapWriter::writePageImage({}, target.c_str()); }),
              c.result);
    EXPECT_EQ(readFile(target), c.replaced ? expected : Bytes(5000, 'o'));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 1234U);  // the same file, not one made in its place
    EXPECT_EQ(entries(), 1U);
  }
}

// An independent reader: Python's imaging library sees a 128 x 64 picture, ink black.
TEST_F(SignBitmapWriterTest, FileOpensInAnIndependentImageReader) {
  std::mt19937 random(11);
  const SignPageImage picture = test::strokePicture(random);
  const std::string file = path("sign.bmp");
  ASSERT_EQ(SignBitmapWriter::writePageImage(picture, file.c_str()), 0);
  const std::string command =
      "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
      "print(im.format, im.size[0], im.size[1]); im = im.convert('L'); "
      "print(''.join('#' if im.getpixel((x, y)) == 0 else '.' for y in range(64) "
      "for x in range(128)))\" " +
      file;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
  ASSERT_EQ(::pclose(pipe), 0) << output;

  // Python prints one line with format and size, then all 8192 pixels as a single line, row by row
  // from the top, hence one newline after both loops and none between rows.
  std::string expected = "BMP 128 64\n";
  for (int y = 0; y < kSignImageHeight; ++y) {
    for (int x = 0; x < kSignImageWidth; ++x) expected += test::hasInk(picture, x, y) ? '#' : '.';
  }
  expected += '\n';
  EXPECT_EQ(output, expected);
}

}  // namespace
}  // namespace orveka
