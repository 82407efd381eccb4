// signpad demo: a signature captured with nothing configured, and nothing left behind.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tools/signpad_fixture.h"

namespace orveka::test {
namespace {

TEST(SignpadDemo, CapturesASignatureWithNothingConfigured) {
  test::TempSettings elsewhere;  // the demo must not touch this folder
  const std::string bmp = elsewhere.root() + "/demo.bmp";
  // Its temporary folder goes to $TMPDIR: one of the test's own, as other programs on this
  // machine may run demos in /tmp meanwhile.
  const std::string temp = elsewhere.root() + "/tmp";
  std::filesystem::create_directory(temp);
  ::setenv("TMPDIR", temp.c_str(), 1);
  const auto demoFolders = [&temp] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp)) {
      count += entry.path().filename().string().rfind("signpad-demo-", 0) == 0 ? 1 : 0;
    }
    return count;
  };
  const int before = demoFolders();
  for (const char* model : {"PDX-5000", "PDX-IMG"}) {
    SCOPED_TRACE(model);
    const ProcessResult run = signpad({"demo", "--model", model, "--out", bmp});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "demonstration keys"));
    EXPECT_TRUE(contains(run.out, "signature captured"));
    EXPECT_TRUE(contains(run.out, "\u2588") || contains(run.out, "\u2580") ||
                contains(run.out, "\u2584"));
    EXPECT_EQ(std::filesystem::file_size(bmp), 1086u);
  }
  EXPECT_EQ(demoFolders(), before);
  EXPECT_FALSE(std::filesystem::exists(elsewhere.keyFolder()));
  ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace orveka::test
