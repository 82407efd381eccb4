/*
 * Maps an export's result to the command's exit status and holds the help text that explains the
 * statuses.
 */
#include "exit_status.h"

namespace orveka::signpad {

int exitForResult(int result) {
  // The result is negative here, so subtracting it adds its size: -5 gives 10 + 5 = 15.
  return result >= 0 ? kExitOk : kExitResultBase - result;
}

// Plain text that does not follow the ExitStatus values by itself; a changed status needs a change
// here too.
const char kExitStatusHelp[] =
    "Exit status:\n"
    "  0    done (for a call: the export returned 0 or more)\n"
    "  1    the command could not do its work: a file, a setting, or sign data that does not\n"
    "       decode\n"
    "  2    the command line was wrong (nothing was sent to a pad)\n"
    "  3    a warning: the signature's sign data came (and is printed), but its BMP file\n"
    "       (or a file of --png, --svg or --points) was not written\n"
    "  11 to 16  the export returned -1 to -6 (10 + n for a result of -n; -5: cancelled on the\n"
    "       PC, by Ctrl-C or --timeout)\n"
    "  130  interrupted by a second Ctrl-C while nothing could be cancelled\n";

}  // namespace orveka::signpad
