#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orveka::test {

// A program run to its end as a user runs it from the shell.
struct ProcessResult {
  int exitCode = -1;  // -1 when it did not exit normally (killed, or the time ran out)
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::string input;             // written to its standard input, which then closes
  std::string workingDirectory;  // empty: the caller's
  int timeoutMs = 60000;         // SIGKILL after this
  // Not 0: standard error is a terminal of this many columns and lines (a pseudo-terminal, the
  // program's controlling one), not a pipe; what it shows arrives in `err`.
  int errorTerminalColumns = 0;
  int errorTerminalLines = 0;
  // Runs on a thread of its own while the program runs, given its process id (to send it a
  // signal at the right moment, say).
  std::function<void(int pid)> whileRunning;
};

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

}  // namespace orveka::test
