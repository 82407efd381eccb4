#include "call_options.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "OrvekaSignPad.h"
#include "call_report.h"
#include "call_watch.h"
#include "command_set.h"
#include "exit_status.h"
#include "port_setting.h"
#include "request_taken_watch.h"
#include "sim/pad_model.h"

namespace orveka::signpad {

void addCallOptions(CLI::App* command, CallOptions* options, unsigned extra) {
  command->add_option("--port", options->port, kPortOptionHelp)
      ->type_name("N")
      ->check(CLI::Range(1, 255));
  command->add_option("--speed", options->speed, "9600, 19200 or 38400 (the default)")
      ->type_name("BAUD");
  command
      ->add_option("--timeout", options->timeoutSeconds,
                   "give up after this many seconds: cancel as Ctrl-C does")
      ->type_name("SECONDS")
      ->check(secondsLimit());
  command->add_flag("--json", options->json, "print the result as JSON");
  if ((extra & kWithShow) != 0) {
    command->add_flag("--show", options->show,
                      "print PIN fields, passwords, card and account data in the clear");
  }
  if ((extra & kWithSuffixA) != 0) {
    command->add_flag("--A", options->suffixA, "call the export's A-suffixed name");
  }
  command->footer(kExitStatusHelp);
}

int checkCallOptions(const CLI::App& command, const CallOptions& options) {
  if (options.port == 0) return usageError(command, "--port is required");
  if (options.speed != 9600 && options.speed != 19200 && options.speed != 38400) {
    warn("--speed " + std::to_string(options.speed) +
         " is not 9600, 19200 or 38400: the library opens the line at 38400");
  }
  return kExitOk;
}

CLI::Validator secondsLimit() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        double seconds = 0;
        // NaN passes every comparison as false, so the range is checked as "inside".
        const bool inside = CLI::detail::lexical_cast(text, seconds) && std::isfinite(seconds) &&
                            seconds >= 0.001 && seconds <= 86400.0;
        return inside ? "" : "Value " + text + " not in range 0.001 to 86400 (seconds)";
      },
      "FLOAT in [0.001 - 86400]");
}

CLI::Validator amountText() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const bool digits = !text.empty() && text.size() <= 10 &&
                            text.find_first_not_of("0123456789") == std::string::npos;
        return digits ? "" : "an amount is 1 to 10 decimal digits, not \"" + text + "\"";
      },
      "AMOUNT");
}

CLI::Validator padModelName() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        return sim::padModelNamed(text)
                   ? ""
                   : "\"" + text + "\" is not a pad model: PDX-5000, PDX-5020 or PDX-IMG";
      },
      "MODEL");
}

int runCall(const std::string& waitingFor, const CallOptions& options,
            const std::function<int()>& call) {
  // The wait for the customer is announced once the pad has taken the request, as the trace
  // shows it; when there is no trace to read, at once as before.
  std::optional<RequestTakenWatch> takenWatch;
  if (!waitingFor.empty()) takenWatch.emplace();
  bool announced = false;
  const auto announceWait = [&] {
    announced = true;
    std::fflush(stdout);  // what was said before the wait comes first on a shared terminal
    // The one place a wait for the customer is announced.
    std::fprintf(stderr, "waiting for %s on COM%d ... Ctrl-C to cancel\n", waitingFor.c_str(),
                 options.port);
  };
  if (takenWatch && !takenWatch->watching()) announceWait();
  const auto start = std::chrono::steady_clock::now();
  const auto limit = std::chrono::duration<double>(options.timeoutSeconds);
  bool askedToQuit = false;
  bool timedOut = false;
  return watchCall(call, [&](bool interrupted) {
    if (takenWatch && !announced && takenWatch->taken()) announceWait();
    if (!timedOut && options.timeoutSeconds > 0 &&
        std::chrono::steady_clock::now() - start >= limit) {
      timedOut = true;
      std::fprintf(stderr, "signpad: no answer within %g s; cancelling\n", options.timeoutSeconds);
    }
    // After the time-out, cancelling is retried until a window is open to take it or the call
    // ends by itself.
    if (timedOut) {
      orveka_cancel();
      return;
    }
    if (!interrupted) return;
    if (orveka_cancel() == 1) {
      std::fprintf(stderr, "cancelled on the PC\n");
    } else if (askedToQuit) {
      std::fprintf(stderr, "signpad: interrupted\n");
      takenWatch.reset();  // the private trace goes too
      std::_Exit(kExitInterrupted);
    } else {
      std::fprintf(stderr, "no window to cancel yet; Ctrl-C again to quit\n");
      askedToQuit = true;
    }
  });
}

}  // namespace orveka::signpad
