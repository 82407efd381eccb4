/* A client of the installed library: built once with pkg-config and once with find_package.
 * It needs no pad: with no model stored, keypad_call refuses before it opens a port. */
#include <OrvekaSignPad.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  char result[40];
  const int answer = keypad_call(1, 38400, result);
  printf("%s %d\n", orveka_version(), answer);
  return strcmp(orveka_version(), ORVEKA_VERSION_STRING) == 0 && answer == ORVEKA_NOT_CONFIGURED
             ? 0
             : 1;
}
