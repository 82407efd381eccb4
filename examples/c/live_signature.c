/* live_signature: captures a signature with sign_call while an event handler draws the pen's
 * strokes as they come, as text in the terminal (one character for 2x4 pixels of the pad's
 * 128x64 space), then saves the signature as PNG and SVG from orveka_last_signature.
 *
 *   cc live_signature.c $(pkg-config --cflags --libs orveka-signpad) -o live_signature
 *   ./live_signature PORT AMOUNT NAME       (writes NAME.bmp, NAME.png and NAME.svg)
 *
 * Exit status: 0 once the signature is saved, 1 for a failure (the library's reason on stderr),
 * 2 for a wrong command line. The customer has 60 seconds to sign (orveka_set_wait_limit).
 * Needs library 0.3 or later; configure the pad once beforehand (see the README). */
#include <OrvekaSignPad.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { COLUMNS = 64, LINES = 16 };

/* Only the handler touches it while the call runs: the library calls it one event at a time. */
struct Drawing {
  char cells[LINES][COLUMNS];
  int points;
  int strokes;
  int lastX, lastY; /* the stroke's point before, or -1 */
};

/* Inks the cells from the stroke's last point to (x, y), as the pen went. */
static void line(struct Drawing* drawing, int x, int y) {
  const int fromX = drawing->lastX < 0 ? x : drawing->lastX;
  const int fromY = drawing->lastX < 0 ? y : drawing->lastY;
  const int steps = abs(x - fromX) > abs(y - fromY) ? abs(x - fromX) : abs(y - fromY);
  for (int i = 0; i <= steps; ++i) {
    const int atX = steps == 0 ? x : fromX + (x - fromX) * i / steps;
    const int atY = steps == 0 ? y : fromY + (y - fromY) * i / steps;
    drawing->cells[atY / 4][atX / 2] = '#';
  }
  drawing->lastX = x;
  drawing->lastY = y;
}

static void show(const struct Drawing* drawing) {
  printf("stroke %d, %d points so far\n", drawing->strokes, drawing->points);
  for (int line = 0; line < LINES; ++line) {
    printf("|%.*s|\n", COLUMNS, drawing->cells[line]);
  }
  fflush(stdout);
}

/* Runs on a thread of the library's: it keeps to quick work, and calls no export but
 * orveka_cancel (any other would be refused as "another call is running"). */
static void ORVEKA_CALL onEvent(const OrvekaEvent* event, void* context) {
  struct Drawing* drawing = context;
  switch (event->kind) {
    case ORVEKA_EVENT_REQUEST_TAKEN:
      printf("the pad shows the amount: the customer may sign\n");
      fflush(stdout);
      break;
    case ORVEKA_EVENT_PEN:
      if (event->x >= 0 && event->x < 128 && event->y >= 0 && event->y < 64) {
        line(drawing, event->x, event->y);
        ++drawing->points;
      }
      break;
    case ORVEKA_EVENT_PEN_UP: /* a stroke ended: the drawing so far */
      drawing->lastX = drawing->lastY = -1;
      ++drawing->strokes;
      show(drawing);
      break;
    case ORVEKA_EVENT_SIGN_RESTARTED: /* the customer starts again: the strokes are void */
      memset(drawing->cells, ' ', sizeof drawing->cells);
      drawing->points = drawing->strokes = 0;
      drawing->lastX = drawing->lastY = -1;
      printf("the customer starts again\n");
      break;
    default:
      break;
  }
}

/* One format of the last signature into a file; 0 when written. */
static int save(int format, const char* path) {
  const int length = orveka_last_signature(format, NULL, 0);
  if (length < 0) return -1;
  unsigned char* bytes = malloc(length > 0 ? (size_t)length : 1);
  FILE* file = fopen(path, "wb");
  int failed = bytes == NULL || file == NULL ||
               orveka_last_signature(format, bytes, length) != length ||
               fwrite(bytes, 1, (size_t)length, file) != (size_t)length;
  if (file != NULL && fclose(file) != 0) failed = 1;
  free(bytes);
  return failed ? -1 : 0;
}

int main(int argc, char** argv) {
  if (argc != 4 || strlen(argv[3]) > 200) {
    fprintf(stderr, "usage: %s PORT AMOUNT NAME\n", argv[0]);
    return 2;
  }
  const int port = atoi(argv[1]);
  char bmp[256], png[256], svg[256];
  snprintf(bmp, sizeof bmp, "%s.bmp", argv[3]);
  snprintf(png, sizeof png, "%s.png", argv[3]);
  snprintf(svg, sizeof svg, "%s.svg", argv[3]);

  static struct Drawing drawing;
  memset(drawing.cells, ' ', sizeof drawing.cells);
  drawing.lastX = drawing.lastY = -1;
  orveka_set_event_handler(onEvent, &drawing);
  orveka_set_wait_limit(60 * 1000); /* a customer who walks away ends the call: -5 */

  char serial[16];
  unsigned char signData[1536];
  unsigned char trailer[32];
  const int result = sign_call(port, 38400, argv[2], serial, signData, trailer, bmp);
  orveka_set_event_handler(NULL, NULL);
  if (result < 0) {
    char why[512];
    orveka_last_error(why, (int)sizeof why);
    fprintf(stderr, "sign_call failed: %d: %s\n", result, why);
    return 1;
  }
  printf("pad %.16s: %d bytes of sign data, %d strokes\n", serial, result, drawing.strokes);
  /* Right after the call, on the same thread: the next call of any export clears it. */
  if (save(ORVEKA_SIGNATURE_PNG, png) != 0 || save(ORVEKA_SIGNATURE_SVG, svg) != 0) {
    fprintf(stderr, "the signature could not be saved as %s and %s\n", png, svg);
    return 1;
  }
  printf("saved %s and %s\n", png, svg);
  return 0;
}
