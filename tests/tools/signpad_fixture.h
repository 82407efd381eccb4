#pragma once

// What the tests of the signpad command share: running it as a process, reading what it printed,
// and a simulated pad behind port 5 of a fresh settings folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "sim/pad_simulator.h"
#include "sim/sign_data_answer.h"
#include "support/process_run.h"
#include "support/pty_pair.h"
#include "support/sign_keys.h"

namespace orveka::test {

inline ProcessResult signpad(const std::vector<std::string>& args,
                             const ProcessOptions& options = {}) {
  return runProcess(ORVEKA_SIGNPAD, args, options);
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The first line a user sees: standard output's, else standard error's.
inline std::string firstLine(const ProcessResult& run) {
  const std::string& text = run.out.empty() ? run.err : run.out;
  return text.substr(0, text.find('\n'));
}

inline std::string commandLine(const std::vector<std::string>& args) {
  std::string line = "signpad";
  for (const auto& a : args) line += " " + a;
  return line;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The sign data of a signature as the pad would send it under the test keys, in hexadecimal.
inline std::string signDataHex(const sim::Signature& signature) {
  const sim::SignKeySettings keys(kTestSignKey, kTestSignMasterKey);
  const sim::Bytes answer =
      sim::signDataAnswer(signature.picture(), "SERIAL0000000001", false, keys);
  const std::size_t length = std::size_t{answer[17]} << 8 | answer[18];
  std::string hex;
  char pair[3];
  for (std::size_t i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", answer[19 + i]);
    hex += pair;
  }
  return hex;
}

inline void typesDigits(sim::Customer& c) {
  c.typesAndEnters("1234");
}

// One row of a table of invocations.
struct Invocation {
  Invocation(std::vector<std::string> a, int code, std::string first, std::string shows = "",
             std::function<void(sim::Customer&)> acts = nullptr, bool reaches = false,
             std::string in = "")
      : args(std::move(a)),
        exitCode(code),
        firstLine(std::move(first)),
        alsoShows(std::move(shows)),
        customer(std::move(acts)),
        reachesPad(reaches),
        input(std::move(in)) {}
  std::vector<std::string> args;
  int exitCode;
  std::string firstLine;  // what the first line of output starts with
  std::string alsoShows;  // somewhere in stdout or stderr (empty: not checked)
  std::function<void(sim::Customer&)> customer;  // what the customer does, if anything
  bool reachesPad = false;                       // false: not one byte may go to the pad
  std::string input;
};

// A simulated pad on port 5 of a fresh settings folder, and the operator's side headless.
class SignpadAgainstPad : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ORVEKA_UI", "headless", 1);
    settings_.setModel("PDX-5000");
    storeTestSignKeys(settings_);
    settings_.set("Pin-Key", "00112233445566AA");
    settings_.setPort(5, pad_.devicePath());
  }
  void TearDown() override { ::unsetenv("ORVEKA_UI"); }

  ProcessOptions inFolder() const {
    ProcessOptions options;
    options.workingDirectory = settings_.root();
    return options;
  }

  void runTable(const std::vector<Invocation>& table) {
    for (const Invocation& row : table) {
      SCOPED_TRACE(commandLine(row.args));
      pad_.clearRecords();
      if (row.customer) row.customer(pad_.customer());
      ProcessOptions options = inFolder();
      options.input = row.input;
      const ProcessResult run = signpad(row.args, options);
      EXPECT_EQ(run.exitCode, row.exitCode) << run.out << run.err;
      EXPECT_EQ(firstLine(run).rfind(row.firstLine, 0), 0u) << firstLine(run);
      if (!row.alsoShows.empty()) {
        EXPECT_TRUE(contains(run.out + run.err, row.alsoShows)) << run.out << run.err;
      }
      if (!row.reachesPad) {
        EXPECT_TRUE(pad_.received().empty());
      }
    }
  }

  TempSettings settings_;
  sim::PadSimulator pad_;
};

}  // namespace orveka::test
