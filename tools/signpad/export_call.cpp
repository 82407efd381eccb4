/*
 * Reads the options that call commands share, runs an export that waits for the customer, and
 * turns its result into output and an exit status. Option errors are printed through usageError
 * and returned as false, so a command can stop before it calls the library. During a wait the
 * export runs on the calling thread while a watcher thread takes Ctrl-C, and the `done` flag ends
 * the watcher.
 */
#include "export_call.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <thread>

#include "OrvekaSignPad.h"

namespace orveka::signpad {

bool readCallOptions(CommandLine& line, const char* usage, CallOptions* options) {
  if (!line.value("port")) {
    usageError(usage, "--port is required");
    return false;
  }
  if (!line.number("port", 1, &options->port) || !line.number("speed", 38400, &options->speed)) {
    usageError(usage, line.error());
    return false;
  }
  if (options->port < 1 || options->port > 255) {
    usageError(usage, "--port takes a port number from 1 to 255");
    return false;
  }
  options->json = line.flag("json");
  options->show = line.flag("show");
  options->suffixA = line.flag("A");
  return true;
}

bool parseCallLine(CommandLine& line, int argc, char** argv, const char* usage,
                   CallOptions* options) {
  if (!line.parse(argc, argv)) {
    usageError(usage, line.error());
    return false;
  }
  return readCallOptions(line, usage, options);
}

int runWaiting(const std::string& waitingFor, long port, const std::function<int()>& call) {
  std::fflush(stdout);  // what was said before the wait comes first on a shared terminal
  std::fprintf(stderr, "waiting for %s on COM%ld ... Ctrl-C to cancel\n", waitingFor.c_str(), port);
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigset_t previous;
  // Blocked before the library starts its threads, so only the watcher below takes Ctrl-C.
  pthread_sigmask(SIG_BLOCK, &interrupt, &previous);
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    bool asked = false;
    while (!done) {
      // The wait ends after a tenth of a second so that the loop sees `done` soon after the export
      // returns, even without a Ctrl-C.
      const timespec step{0, 100'000'000};
      // The watcher inherits the blocked mask, which keeps SIGINT pending for this call to
      // collect.
      if (sigtimedwait(&interrupt, nullptr, &step) != SIGINT) continue;
      if (orveka_cancel() == 1) {
        std::fprintf(stderr, "cancelled on the PC\n");
      } else if (asked) {
        std::fprintf(stderr, "signpad: interrupted\n");
        // Leaves at once without unwinding, since the export may still be blocked on the other
        // thread.
        _exit(130);
      } else {
        std::fprintf(stderr, "no window to cancel yet; Ctrl-C again to quit\n");
        asked = true;
      }
    }
  });
  const int result = call();
  done = true;
  // The watcher uses this function's locals by reference, so it must end before they go; only then
  // is the old signal mask restored.
  watcher.join();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

int finish(const CallReport& report, const CallOptions& options, int result) {
  const std::string out = options.json ? report.json() : report.text();
  std::fputs(out.c_str(), stdout);
  return result >= 0 ? 0 : 10 - result;
}

int usageError(const char* usage, const std::string& message) {
  std::fprintf(stderr, "signpad: %s\n\n%s", message.c_str(), usage);
  return 2;
}

}  // namespace orveka::signpad
