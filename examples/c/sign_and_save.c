/* sign_and_save: captures the customer's signature with sign_call and keeps what a POS program
 * keeps of it: the encrypted sign data (for the card acquirer), the pad's serial number, and the
 * 128x64 BMP picture (for the receipt).
 *
 *   cc sign_and_save.c $(pkg-config --cflags --libs orveka-signpad) -o sign_and_save
 *   ./sign_and_save PORT AMOUNT FILE.bmp
 *
 * Exit status: 0 once the sign data came and the picture is written, 1 for a failure or a
 * picture that could not be written (the library's reason on stderr), 2 for a wrong command line.
 *
 * Configure the pad once beforehand (see the README): the model (signpad config set model
 * PDX-5020), the port's device (COM<PORT>) and the keys Sign-Key and Sign-MasterKey. */
#include <OrvekaSignPad.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s PORT AMOUNT FILE.bmp\n", argv[0]);
    return 2;
  }
  const int port = atoi(argv[1]);
  const char* amount = argv[2]; /* shown on the pad; at most 10 characters */
  const char* picture = argv[3];

  /* The caller's buffers, at the sizes the header gives for them. */
  char serial[16]; /* no terminator */
  unsigned char signData[1536];
  unsigned char trailer[32];

  /* Blocks while the customer signs, until the operator (the window on the PC) or the pad
   * confirms; another thread may end it with orveka_cancel(). */
  const int result = sign_call(port, 38400, amount, serial, signData, trailer, picture);
  if (result < 0) {
    /* The code's name (ORVEKA_NO_ANSWER, ...) and the library's own line: which part failed
     * and why. */
    char why[512];
    orveka_last_error(why, (int)sizeof why);
    fprintf(stderr, "sign_call failed: %d (%s): %s\n", result, orveka_result_name(result), why);
    return 1;
  }

  /* Success: the result is the number of valid sign data bytes. */
  printf("pad %.16s: %d bytes of sign data\n", serial, result);
  printf("sign data:");
  for (int i = 0; i < result && i < 16; ++i) printf(" %02X", signData[i]);
  printf("%s\n", result > 16 ? " ..." : "");
  /* The picture is written unless the library's line says why not. */
  char why[512];
  if (orveka_last_error(why, (int)sizeof why) > 0) {
    fprintf(stderr, "no picture in %s: %s\n", picture, why);
    return 1;
  }
  printf("picture in %s\n", picture);
  return 0;
}
