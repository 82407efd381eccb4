/* keypad_entry: asks the customer for their number on the pad's keypad (keypad_call), and gives
 * up after a time of the POS program's choosing by calling orveka_cancel() from another thread,
 * as the operator's Esc key would.
 *
 *   cc keypad_entry.c $(pkg-config --cflags --libs orveka-signpad) -pthread -o keypad_entry
 *   ./keypad_entry PORT [SECONDS]
 *
 * Exit status: 0 with the number on stdout, 3 when nobody answered in time, 1 for a failure (the
 * library's reason on stderr). */
#include <OrvekaSignPad.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static void* cancel_after(void* seconds) {
  const time_t until = time(NULL) + *(const int*)seconds;
  /* orveka_cancel() returns 1 once it closed the window; before the window is open (the call
   * is still opening the port) it returns 0, so keep trying until the time is up. */
  while (time(NULL) < until) {
    struct timespec pause = {0, 50 * 1000 * 1000};
    nanosleep(&pause, NULL);
  }
  while (orveka_cancel() == 0) {
    struct timespec pause = {0, 50 * 1000 * 1000};
    nanosleep(&pause, NULL);
  }
  return NULL;
}

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: %s PORT [SECONDS]\n", argv[0]);
    return 2;
  }
  const unsigned port = (unsigned)atoi(argv[1]);
  int seconds = argc == 3 ? atoi(argv[2]) : 60;

  pthread_t watchdog;
  pthread_create(&watchdog, NULL, cancel_after, &seconds);
  pthread_detach(watchdog); /* it ends with the process when the customer is quicker */

  /* 40 bytes, NUL-terminated when the entry is shorter: code page 949 text (digits here). */
  char number[40];
  const int result = keypad_call(port, 38400, number);
  if (result == ORVEKA_OK) {
    printf("%.40s\n", number);
    return 0;
  }
  if (result == ORVEKA_CANCELLED) {
    fprintf(stderr, "no entry within %d s\n", seconds);
    return 3;
  }
  /* The library's own line says why: the port and its device, the setting, the pad's answer. */
  char why[512];
  orveka_last_error(why, (int)sizeof why);
  fprintf(stderr, "keypad_call failed: %d (%s): %s\n", result, orveka_result_name(result), why);
  return 1;
}
