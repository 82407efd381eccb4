// `signpad sim` as a user runs it: a process that prints its device path and serves a pad
// there until it is stopped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "link/pad_link.h"
#include "settings/port_resolution.h"
#include "settings/settings_store.h"
#include "support/pty_pair.h"

namespace orveka {
namespace {

// The command running with its standard output on a pipe.
class SignpadProcess {
 public:
  // Forks and starts signpad with `args`, then returns without waiting for it; a first readLine is
  // how a test learns that the process is up. The child exits with 127 if the exec fails.
  explicit SignpadProcess(std::vector<std::string> args) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      // The pointers aim into `args`, a by-value copy that lives until the exec. {"sim"} becomes
      // the program path, "sim" and the null that execv needs at the end.
      std::vector<char*> argv{const_cast<char*>(ORVEKA_SIGNPAD)};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(ORVEKA_SIGNPAD, argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // The parent has closed its own write end by now; were it still open, readLine would block
    // after the child's exit instead of seeing end of file.
    output_ = ::fdopen(out[0], "r");
  }
  ~SignpadProcess() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ != nullptr) std::fclose(output_);
  }

  // Blocks until a whole line arrives and drops its newline. End of file gives an empty string, as
  // an empty line would.
  std::string readLine() {
    char line[4096];
    if (output_ == nullptr || std::fgets(line, sizeof line, output_) == nullptr) return {};
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  // Sends `signal` and returns the exit status (-1 when it did not exit normally).
  int stopWith(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Once waited for, the process id may be given to another process, so the destructor must not
    // signal it.
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::FILE* output_ = nullptr;
};

TEST(SignpadSim, ServesADeviceCheckAndLeavesNoSettingBehind) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    test::TempSettings settings;
    settings.setModel("PDX-5020");
    SignpadProcess sim({"sim", "--write-setting", "COM7"});
    const std::string path = sim.readLine();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    std::string written;
    // The setting must already be there when the path is printed, as nothing waits between the
    // two.
    ASSERT_TRUE(settings.get("COM7", &written));
    EXPECT_EQ(written, path);

    SettingsStore store(platformSettings());
    store.checkModel();
    PadLink link;
    ASSERT_EQ(link.open(padPort(store, 7), 38400), LinkStatus::Ok);
    EXPECT_EQ(link.deviceCheck(), LinkStatus::Ok);
    link.close();
    // The trace names the exchange.
    EXPECT_NE(sim.readLine().find("A0 device check"), std::string::npos);

    EXPECT_EQ(sim.stopWith(signal), 0);
    // stopWith has waited for the exit, so the clean-up on the signal is over by now.
    EXPECT_FALSE(settings.get("COM7", &written));
    EXPECT_NE(link.open(padPort(store, 7), 38400), LinkStatus::Ok);
  }
}

TEST(SignpadSim, PutsBackAPortSettingThatWasThere) {
  test::TempSettings settings;
  settings.setPort(3, "/dev/ttyUSB0");
  SignpadProcess sim({"sim", "--model", "PDX-5000", "--write-setting", "COM3", "--quiet"});
  // Reading the path first keeps SIGTERM from arriving while the process is still starting.
  ASSERT_FALSE(sim.readLine().empty());
  EXPECT_EQ(sim.stopWith(SIGTERM), 0);
  std::string value;
  ASSERT_TRUE(settings.get("COM3", &value));
  EXPECT_EQ(value, "/dev/ttyUSB0");
}

TEST(SignpadSim, RefusesWhatItCannotServe) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"sim", "--model", "PDX-9"},
           {"sim", "--write-setting", "LPT1"},
           {"sim", "--script", "/nonexistent/script"},
           {"sim", "--signature", "/nonexistent/signature"},
           {"frobnicate"},
       }) {
    SignpadProcess sim(args);
    EXPECT_EQ(sim.readLine(), "");  // no device path: it never served
    // Signal 0 delivers nothing, so stopWith only waits for the process to end by itself.
    EXPECT_NE(sim.stopWith(0), 0);
  }
}

}  // namespace
}  // namespace orveka
