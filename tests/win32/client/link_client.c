/* A C client of the shipped Windows files: compiled against include/OrvekaSignPad.h and linked
 * with the import library alone (no LoadLibrary), as a POS program is built. On x86 each call
 * goes through a decorated __stdcall name (_keypad_call@12) that the import library maps to the
 * DLL's plain export. With no pad model configured every call must refuse at once; the port is
 * the one run_under_wine.py watches, so a byte sent there fails the run.
 *   run_under_wine.py --no-display --prefix P link_client.exe  ->  exit status 0 */
#include <stdio.h>

#include "OrvekaSignPad.h"

static int failures = 0;

static void expect(int got, int wanted, const char* what) {
  if (got != wanted) {
    printf("FAIL %s: %d, wanted %d\n", what, got, wanted);
    ++failures;
  } else {
    printf("ok   %s: %d\n", what, got);
  }
}

int main(void) {
  const int port = 8; /* the pad that must stay untouched (tests/win32/wine_pads.h) */
  char out[2048] = {0};
  unsigned char signData[1536] = {0};
  unsigned char trailer[32] = {0};

  expect(orveka_cancel(), 0, "orveka_cancel with no window open");
  expect(keypad_call((unsigned)port, 38400, out), ORVEKA_NOT_CONFIGURED, "keypad_call");
  expect(sign_call(port, 38400, "5000", out, signData, trailer, "x.bmp"), ORVEKA_NOT_CONFIGURED,
         "sign_call");
  expect(rf_callA((unsigned)port, 38400, "1000", out, out + 8), ORVEKA_NOT_CONFIGURED, "rf_callA");
  expect(CashIC(port, 38400, "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "00", out),
         ORVEKA_NOT_CONFIGURED, "CashIC");
  expect(EbAmtBfCheck(port, 38400, out), ORVEKA_NOT_CONFIGURED, "EbAmtBfCheck");
  return failures == 0 ? 0 : 1;
}
