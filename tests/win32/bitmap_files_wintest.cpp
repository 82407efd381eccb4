#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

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

// What a killed writer left beside a signature goes with the next write to the folder; a
// temporary that a live writer still holds open stays.
TEST(Win32BitmapFiles, TheNextWriteRemovesTemporariesThatKilledWritersLeft) {
  char temp[MAX_PATH] = {};
  ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
  const std::string folder = std::string(temp) + "orveka-bitmap-wintest\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string path = folder + "sign.bmp";
  const std::string stale = folder + "other.bmp.0123456789abcdef~";
  const std::string held = folder + "sign.bmp.fedcba9876543210~";
  const std::string notOurs = folder + "notes.txt~";
  for (const std::string& name : {stale, held, notOurs}) std::ofstream(name) << "left";
  const HANDLE live =
      CreateFileA(held.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(live, INVALID_HANDLE_VALUE);

  SignRowImage striped;
  for (std::size_t i = 0; i < striped.size(); ++i) striped[i] = static_cast<std::uint8_t>(i);
  ASSERT_EQ(SignBitmapWriter::writeRowImage(striped, path.c_str()), 0);
  const auto bytes = SignBitmapWriter::fileBytes(striped);
  EXPECT_EQ(contentsOf(path), std::string(bytes.begin(), bytes.end()));
  EXPECT_FALSE(exists(stale));
  EXPECT_TRUE(exists(held));
  EXPECT_TRUE(exists(notOurs));

  CloseHandle(live);
  ASSERT_EQ(SignBitmapWriter::writeRowImage(striped, path.c_str()), 0);
  EXPECT_FALSE(exists(held));
  for (const std::string& name : {path, notOurs}) DeleteFileA(name.c_str());
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
}  // namespace orveka
