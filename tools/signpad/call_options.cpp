/*
 * Declares and checks the options the call commands share, and runs a library call under them.
 * CLI11 applies the validators while it parses; checkCallOptions then covers what they leave open.
 * runCall joins three parts: the call itself, the event watch that feeds the console, and a
 * callback that watches for the time-out and Ctrl-C. Both of those end the call through
 * orveka_cancel, so the result still comes back by the normal way, except when a second Ctrl-C
 * quits the process.
 */
#include "call_options.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "OrvekaSignPad.h"
#include "call_console.h"
#include "call_event_watch.h"
#include "call_report.h"
#include "call_watch.h"
#include "command_set.h"
#include "exit_status.h"
#include "input_checks.h"
#include "port_setting.h"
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
  command
      ->add_option("--wait-limit", options->waitLimitSeconds,
                   "the library gives up the wait for the customer after this many seconds "
                   "(cancelled, as by Ctrl-C); 0: no bound, the default")
      ->type_name("SECONDS")
      ->check(waitLimitSeconds());
  // Kept in a variable because --events names it as the option it needs: CLI11 refuses --events
  // without --json.
  CLI::Option* json = command->add_flag("--json", options->json, "print the result as JSON");
  command
      ->add_flag("--events", options->events,
                 "with --json: the call's events as JSON lines "
                 "on stderr (kind, function, ms, x, y, result)")
      ->needs(json);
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
  // 0 can only mean that the option was left out, as the range check on --port begins at 1.
  if (options.port == 0) return usageError(command, "--port is required");
  // An odd speed is a warning and not an error: the call still goes ahead.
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

CLI::Validator waitLimitSeconds() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        double seconds = 0;
        // Like the check for --timeout, but 0 passes, as it stands for no bound. 0.0005 is
        // refused: it is neither 0 nor at least a millisecond.
        const bool inside = CLI::detail::lexical_cast(text, seconds) && std::isfinite(seconds) &&
                            (seconds == 0 || (seconds >= 0.001 && seconds <= 86400.0));
        return inside ? "" : "Value " + text + " is not 0 or in range 0.001 to 86400 (seconds)";
      },
      "0 or FLOAT in [0.001 - 86400]");
}

CLI::Validator amountText() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        return calls::isAmount(text) ? ""
                                     : "an amount is 1 to 10 decimal digits, not \"" + text + "\"";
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
  if (options.waitLimitSeconds > 0) {
    // Whole milliseconds: 1.5 seconds become 1500. The validator's upper bound of 86400 seconds
    // gives 86400000, which fits an int.
    orveka_set_wait_limit(static_cast<int>(std::lround(options.waitLimitSeconds * 1000)));
  }
  const bool eventLines = options.json && options.events;
  // The lines of --events and a drawing on the same screen would garble each other.
  CallConsole console(!eventLines);
  // Declared after the console so that it is destroyed first: the handler is gone before the
  // console it writes to.
  CallEventWatch events(waitingFor, options.port, eventLines, console);
  // Without the events there is no knowing when the pad took the request: said at once.
  if (!events.watching() && !waitingFor.empty()) {
    console.say("waiting for " + waitingFor + " on COM" + std::to_string(options.port) +
                " ... Ctrl-C to cancel");
  }
  // The steady clock does not jump when the PC's time is set, so a time-out is neither early nor
  // late for that.
  const auto start = std::chrono::steady_clock::now();
  const auto limit = std::chrono::duration<double>(options.timeoutSeconds);
  bool askedToQuit = false;
  bool timedOut = false;
  bool cancelledOnTimeOut = false;
  char seconds[32];
  // "%g" leaves out needless zeros: 30 is printed as "30" and 2.5 as "2.5", where std::to_string
  // would give "30.000000".
  std::snprintf(seconds, sizeof seconds, "%g", options.timeoutSeconds);
  // The callback runs again and again while the call is under way, so the three flags above make
  // its messages and the time-out's cancel happen once.
  const int result = watchCall(call, [&](bool interrupted) {
    events.tick();
    if (!timedOut && options.timeoutSeconds > 0 &&
        std::chrono::steady_clock::now() - start >= limit) {
      timedOut = true;
      console.say(std::string("signpad: no answer within ") + seconds + " s; cancelling");
    }
    // One cancel is enough: the library keeps it for the call's next wait. A call past its point
    // of no return (an e-money request on the pad) ends by itself.
    if (timedOut && !cancelledOnTimeOut) {
      cancelledOnTimeOut = true;
      orveka_cancel();
      // A Ctrl-C seen in the same round is left aside, since the cancel has just been sent.
      return;
    }
    if (!interrupted) return;
    // 1 means there was something to cancel. With any other answer the first Ctrl-C warns and the
    // next one quits.
    if (orveka_cancel() == 1) {
      console.say("cancelled on the PC");
    } else if (askedToQuit) {
      // std::_Exit runs no destructors, so the drawing has to be taken off the screen by hand.
      console.eraseDrawing();
      console.say("signpad: interrupted");
      // The call is still running on its own thread, so the process ends at once without the
      // cleanup of a normal exit.
      std::_Exit(kExitInterrupted);
    } else {
      console.say("the call can no longer be cancelled; Ctrl-C again to quit");
      askedToQuit = true;
    }
  });
  // Clears the strokes before the caller prints its report.
  console.eraseDrawing();
  return result;
}

}  // namespace orveka::signpad
