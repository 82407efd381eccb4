/* sign_and_save: captures the customer's signature with sign_call and keeps what a POS program
 * keeps of it: the encrypted sign data (for the card acquirer), the pad's serial number, and the
 * 128x64 BMP picture (for the receipt).
 *
 *   cc sign_and_save.c $(pkg-config --cflags --libs orveka-signpad) -o sign_and_save
 *   ./sign_and_save PORT AMOUNT FILE.bmp
 *
 * Configure the pad once beforehand (see the README): the model (signpad config set model
 * PDX-5020), the port's device (COM<PORT>) and the keys Sign-Key and Sign-MasterKey. */
#include <OrvekaSignPad.h>
#include <stdio.h>
#include <stdlib.h>

/* What to tell the cashier for a failed call: the result codes by the header's names. */
static const char* explain(int result) {
  switch (result) {
    case ORVEKA_PORT_FAILED:
      return "the pad's port cannot be opened, or another call of the library is running";
    case ORVEKA_DEVICE_CHECK_FAILED:
      return "no pad answers on that port";
    case ORVEKA_REQUEST_FAILED:
      return "the pad refused the request, or the customer cancelled on the pad";
    case ORVEKA_NO_ANSWER:
      return "the pad gave no usable answer";
    case ORVEKA_CANCELLED:
      return "cancelled on the PC";
    case ORVEKA_NOT_CONFIGURED:
      return "no pad model, or the sign keys are missing";
    default:
      return "unknown result";
  }
}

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
    /* With library 0.2 and up, orveka_last_error() says more: print it here too. */
    fprintf(stderr, "sign_call failed: %d, %s\n", result, explain(result));
    return 1;
  }

  /* Success: the result is the number of valid sign data bytes; the picture is written. */
  printf("pad %.16s: %d bytes of sign data, picture in %s\n", serial, result, picture);
  printf("sign data:");
  for (int i = 0; i < result && i < 16; ++i) printf(" %02X", signData[i]);
  printf("%s\n", result > 16 ? " ..." : "");
  return 0;
}
