/*
 * Starts a program with its three standard streams redirected, feeds it the input and gathers both
 * outputs until they close or the time runs out. The parent gives up its copies of the child's
 * ends right after the fork, since end of output is seen only when no writer is left. The child is
 * then reaped, and its status decides the exit code.
 */
#include "support/process_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace orveka::test {

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  ProcessResult result;
  int in[2], out[2], err[2];
  const bool terminal = options.errorTerminalColumns > 0;
  // `err[0]` is the reading end in both cases, the terminal's master or the pipe's read side, so
  // the loop below treats them alike.
  if (terminal) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(options.errorTerminalColumns);
    size.ws_row = static_cast<unsigned short>(options.errorTerminalLines);
    if (::openpty(&err[0], &err[1], nullptr, nullptr, &size) != 0) return result;
    ::fcntl(err[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(err[1], F_SETFD, FD_CLOEXEC);
  } else if (::pipe2(err, O_CLOEXEC) != 0) {
    return result;
  }
  // Close-on-exec keeps these descriptors out of the program; the copies made by `dup2` do not
  // inherit the flag and stay open.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A process can take a controlling terminal only as the leader of a session that has none, so
    // `setsid` has to come first.
    if (terminal) {
      ::setsid();
      ::ioctl(err[1], TIOCSCTTY, 0);
    }
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // Exit code 126 means the folder could not be entered, 127 that the program could not be
    // started.
    if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) {
      ::_exit(126);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (!options.input.empty()) {
    const ssize_t written = ::write(in[1], options.input.data(), options.input.size());
    (void)written;
  }
  ::close(in[1]);

  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
  std::thread helper;
  if (options.whileRunning) helper = std::thread(options.whileRunning, static_cast<int>(pid));
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    // Waits no longer than the time left. A timeout or an interrupting signal goes back to the
    // deadline check.
    if (::poll(fds, 2, static_cast<int>(left)) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      // A pseudo-terminal's reader gets EIO, not 0, once the program's side has closed.
      const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
      if (n <= 0) {
        ::close(fds[i].fd);
        // `poll` skips negative descriptors, so the other stream can go on alone.
        fds[i].fd = -1;
        --open;
        continue;
      }
      (i == 0 ? result.out : result.err).append(chunk, static_cast<std::size_t>(n));
    }
  }
  for (const pollfd& f : fds) {
    // Still open only if the time ran out.
    if (f.fd >= 0) ::close(f.fd);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Joined after the process has ended, so the callback must return by itself or this call waits
  // for it.
  if (helper.joinable()) helper.join();
  // A process ended by a signal, the deadline's SIGKILL included, gives -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace orveka::test
