/*
 * Writes one signature bitmap twice into a folder seeded with leftovers and with the caller's
 * files, and checks what each write removes. An open handle stands in for a live writer during the
 * first write; once it is closed, the second write must treat that file as abandoned.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sign/bitmap/sign_bitmap_writer.h"

namespace orveka {
namespace {

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// What a killed writer of the same file left beside a signature goes with the next write; a
// temporary that a live writer still holds open stays, and so does every file of the caller's,
// whatever its name.
TEST(Win32BitmapFiles, TheNextWriteRemovesOnlyTemporariesThatKilledWritersLeft) {
  char temp[MAX_PATH] = {};
  ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
  const std::string folder = std::string(temp) + "orveka-bitmap-wintest\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string path = folder + "sign.bmp";
  SignRowImage striped;
  // The cast wraps after 255, which gives the picture a repeating pattern that contentsOf can
  // compare byte for byte.
  for (std::size_t i = 0; i < striped.size(); ++i) striped[i] = static_cast<std::uint8_t>(i);
  const auto bytes = SignBitmapWriter::fileBytes(striped);
  const std::string picture(bytes.begin(), bytes.end());

  const std::string stale = folder + ".sign.bmp.1.partial";
  const std::string held = folder + ".sign.bmp.0.partial";
  // The last of these has the same name pattern as the temporaries but does not hold the start of
  // a picture, so the name alone must not condemn a file.
  const std::vector<std::string> callers = {folder + "report.pdf.0123456789abcdef~",
                                            folder + "sign.bmp.fedcba9876543210~",
                                            folder + ".sign.bmp.2.partial"};
  // Each stream is a temporary object that closes its file at the end of the statement. The
  // exclusive open of the held file below depends on that.
  std::ofstream(stale, std::ios::binary) << picture.substr(0, 700);
  std::ofstream(held, std::ios::binary) << picture.substr(0, 100);
  for (const std::string& name : callers) std::ofstream(name) << "the caller's";
  // Share mode 0 makes other attempts to open or delete the file fail while this handle exists.
  const HANDLE live =
      CreateFileA(held.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(live, INVALID_HANDLE_VALUE);

  ASSERT_EQ(SignBitmapWriter::writeRowImage(striped, path.c_str()), 0);
  EXPECT_EQ(contentsOf(path), picture);
  EXPECT_FALSE(exists(stale));
  EXPECT_TRUE(exists(held));
  for (const std::string& name : callers) EXPECT_EQ(contentsOf(name), "the caller's") << name;

  CloseHandle(live);
  ASSERT_EQ(SignBitmapWriter::writeRowImage(striped, path.c_str()), 0);
  EXPECT_FALSE(exists(held));
  for (const std::string& name : callers) DeleteFileA(name.c_str());
  DeleteFileA(path.c_str());
  // Only an empty folder can be removed, so the files go first.
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
}  // namespace orveka
