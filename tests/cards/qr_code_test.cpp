// qrcode_call over the pad simulator: the picture from the caller's file, the prefix, and the
// file that cannot be read.
#include "cards/qr_code_sender.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "api/sign_pad_app.h"
#include "cards/cards_fixture.h"

namespace orveka::test {
namespace {

using QrCode = CardCall;

Bytes pictureBytes(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

std::string writeFile(const TempSettings& settings, const std::string& name, const Bytes& bytes) {
  const std::string path = settings.root() + "/" + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  return path;
}

TEST_F(QrCode, ThePictureIsTheFilesFirst1086BytesZeroFilled) {
  const unsigned char prefix[4] = {0x31, 0x32, 0x00, 0x00};
  for (const std::size_t size : {std::size_t{100}, std::size_t{1086}, std::size_t{2000}}) {
    SCOPED_TRACE(size);
    pad->clearRecords();
    const Bytes file = pictureBytes(size);
    const std::string path = writeFile(settings, "qr " + std::to_string(size) + ".bmp", file);
    EXPECT_EQ(qrcode_call(kPort, 38400, prefix, path.c_str()), 0);
    const auto sent = pad->waitForFrame(0xC2);
    ASSERT_TRUE(sent.has_value());
    Bytes picture(file.begin(),
                  file.begin() + static_cast<long>(std::min<std::size_t>(size, 1086)));
    EXPECT_EQ(sent->payload(), concat({{0xC2, 0x31, 0x32}, zeroFilled(picture, 1086)}));
    EXPECT_EQ(receivedCodes(), (std::vector<std::uint8_t>{kDeviceCheck, 0xC2}));
    EXPECT_FALSE(theApp().qrCode.link.isOpen());
  }
}

// The file is read before the port is opened: one that is missing, a folder or a pipe (which a
// blocking open would wait on for ever) costs the pad nothing, and the call returns at once.
TEST_F(QrCode, AFileThatCannotBeReadGivesMinusOneBeforeThePortIsOpened) {
  const unsigned char prefix[2] = {'A', 'B'};
  const std::string folder = settings.root();
  const std::string pipe = folder + "/pipe.bmp";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path :
       {folder + "/missing.bmp", folder, pipe, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    pad->clearRecords();
    const auto start = Clock::now();
    EXPECT_EQ(qrcode_call(kPort, 38400, prefix, path.c_str()), -1);
    EXPECT_LT(msSince(start), 2000);
    EXPECT_TRUE(receivedCodes().empty());
    EXPECT_FALSE(theApp().qrCode.link.isOpen());
  }
  // The port is free for the next call at once.
  const std::string path = writeFile(settings, "next.bmp", pictureBytes(10));
  EXPECT_EQ(qrcode_call(kPort, 38400, prefix, path.c_str()), 0);
}

TEST_F(QrCode, PortAndDeviceFailuresSendNoPicture) {
  const std::string path = writeFile(settings, "qr.bmp", pictureBytes(10));
  settings.setPort(6, "/nonexistent/tty");
  EXPECT_EQ(qrcode_call(6, 38400, "12", path.c_str()), -1);
  pad->on(kDeviceCheck).esc();
  EXPECT_EQ(qrcode_call(kPort, 38400, "12", path.c_str()), -2);
  EXPECT_EQ(pad->receivedCount(0xC2), 0u);
}

}  // namespace
}  // namespace orveka::test
