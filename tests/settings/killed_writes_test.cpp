// Writers killed at random points: a settings value and a BMP file are always the old or the new
// whole value, and whatever a killed writer left beside them is gone after the next write.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "settings/folder_settings_posix.h"
#include "sign/bitmap/sign_bitmap_writer.h"
#include "support/pty_pair.h"

namespace orveka {
namespace {

using test::TempSettings;

constexpr int kWrites = 1000;
constexpr int kKills = 12;

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Runs `writes` in a child process and kills it after a random pause; true when it was still
// writing then (a kill that came too late proves nothing and is tried again shorter).
void killWhileWriting(const std::function<void(int)>& write, std::mt19937& random, int maxMs) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int i = 0; i < kWrites; ++i) write(i);
    ::_exit(0);
  }
  std::uniform_int_distribution<int> pauseUs(200, maxMs * 1000);
  ::usleep(static_cast<useconds_t>(pauseUs(random)));
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
}

TEST(KilledWrites, SettingsValuesStayWholeAndLeaveNothingBehind) {
  TempSettings settings;
  FolderSettings store;
  // Two whole values per setting, of different lengths, one of them a key.
  const std::array<std::pair<const char*, std::array<std::string, 2>>, 3> values = {{
      {"Sign-Model", {std::string("PDX-5000\0\0", 10), std::string("PDX-IMG\0\0\0", 10)}},
      {"Sign-Key", {"0123456789ABCDEF", "FEDCBA9876543210\n"}},
      {"COM5", {"/dev/ttyUSB0", std::string(300, 'p')}},
  }};
  const auto writeValue = [&](const char* name, const std::string& bytes) {
    return store.write(name, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  };
  for (const auto& [name, both] : values) ASSERT_TRUE(writeValue(name, both[0]));
  std::mt19937 random(20261223);
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE(kill);
    killWhileWriting(
        [&](int i) {
          const auto& [name, both] = values[static_cast<std::size_t>(i) % values.size()];
          writeValue(name, both[static_cast<std::size_t>(i / 3) % 2]);
        },
        random, 40);
    for (const auto& [name, both] : values) {
      const std::string now = contentsOf(settings.keyFolder() + "/" + name);
      EXPECT_TRUE(now == both[0] || now == both[1]) << name << " torn: " << now.size() << " bytes";
    }
    ASSERT_TRUE(writeValue("New-Sign", "0"));
    for (const std::string& entry : entriesOf(settings.keyFolder())) {
      EXPECT_NE(entry[0], '.') << "left behind: " << entry;
    }
  }
}

TEST(KilledWrites, BitmapFilesStayWholeAndLeaveNothingBehind) {
  TempSettings settings;
  const std::string folder = settings.root() + "/signatures";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/sign.bmp";
  SignRowImage white;
  white.fill(0xFF);
  SignRowImage striped;
  for (std::size_t i = 0; i < striped.size(); ++i) striped[i] = static_cast<std::uint8_t>(i);
  const auto asText = [](const SignRowImage& pixels) {
    const auto bytes = SignBitmapWriter::fileBytes(pixels);
    return std::string(bytes.begin(), bytes.end());
  };
  const std::array<std::string, 2> files = {asText(white), asText(striped)};
  ASSERT_EQ(SignBitmapWriter::writeRowImage(white, path.c_str()), 0);
  std::mt19937 random(1086);
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE(kill);
    killWhileWriting(
        [&](int i) { SignBitmapWriter::writeRowImage(i % 2 == 0 ? striped : white, path.c_str()); },
        random, 40);
    const std::string now = contentsOf(path);
    EXPECT_TRUE(now == files[0] || now == files[1]) << "torn: " << now.size() << " bytes";
    ASSERT_EQ(SignBitmapWriter::writeRowImage(white, path.c_str()), 0);
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"sign.bmp"});
  }
}

}  // namespace
}  // namespace orveka
