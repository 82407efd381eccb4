/* SPDX-License-Identifier: MIT */
/*
 * OrvekaSignPad: device library for the customer-facing payment pad on a serial port.
 *
 * Every function is one complete, blocking exchange: it opens the COM port it is given, checks
 * that a pad answers (where stated), sends the request with the texts the pad is to show, waits
 * for the customer on the pad or the operator in a small window on the PC, copies the outcome
 * into the caller's buffers, closes the port and returns a result code. Calls are meant to be made
 * one at a time; a call made while another one runs is refused with ORVEKA_PORT_FAILED.
 *
 * Texts are NUL-terminated code page 949 strings. Ports are COM port numbers 1 to 255 (on Linux,
 * port n opens the device path held by the setting COM<n>, else /dev/ttyS<n-1>); any other number,
 * or a COM<n> setting that is there but cannot be read (a folder, a pipe, over 4096 bytes, empty),
 * is refused with ORVEKA_PORT_FAILED. Speeds are 9600, 19200 or 38400; any other value opens the
 * line at 38400.
 *
 * Null pointers: every text and every output area a function takes is required. A null in its
 * place is refused with ORVEKA_REQUEST_FAILED before anything else: no setting is read or
 * written, no port is opened, nothing is sent. A null amount is a refused amount instead (the
 * functions that show an amount say so).
 *
 * Time limits: every wait on the pad has a bound. A window on the PC waits for the customer or
 * the operator (Esc, or orveka_cancel); outside its windows each function returns within the
 * limit given with it, whatever the line does (silence, noise, frames that never end, bad check
 * bytes). The limits hold at 38400 bits/s; at 19200 and 9600 each receive on the line may take
 * up to 0.6 s and 1.7 s longer (as may each drain of stale input). A line that does not take the
 * bytes sent fails each write within a second plus twice the bytes' line time.
 *
 * Settings live under HKEY_CURRENT_USER\Software\ORVEKA on Windows and in the folder
 * $ORVEKA_CONFIG_DIR/Software/ORVEKA (else $XDG_CONFIG_HOME/orveka/..., else
 * ~/.config/orveka/...) on Linux: Sign-Model, Sign-SerialNo, New-Sign, and the key values
 * Sign-Key, Sign-MasterKey and Pin-Key (16 upper-case hexadecimal digits each).
 */
#ifndef ORVEKA_SIGN_PAD_H
#define ORVEKA_SIGN_PAD_H

/* The version of this header. orveka_version() gives the loaded library's, which may be newer
 * (the same major version keeps every export and its behaviour). */
#define ORVEKA_VERSION_MAJOR 0
#define ORVEKA_VERSION_MINOR 4
#define ORVEKA_VERSION_PATCH 1
#define ORVEKA_VERSION_STRING "0.4.1"

#if defined(_WIN32) && !defined(_WIN64)
#define ORVEKA_CALL __stdcall
#else
#define ORVEKA_CALL
#endif

#if defined(ORVEKA_BUILDING_LIBRARY)
#if defined(_WIN32)
#define ORVEKA_API __declspec(dllexport)
#else
#define ORVEKA_API __attribute__((visibility("default")))
#endif
#else
#define ORVEKA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** Result codes returned by every function. Signature functions return the positive length of
 *  the sign data on success instead of ORVEKA_OK. */
enum {
  ORVEKA_OK = 0,
  /** The COM port cannot be opened or configured; for set_signpad and the signature functions
   *  also: a settings write failed. */
  ORVEKA_PORT_FAILED = -1,
  /** The pad did not pass the device check. */
  ORVEKA_DEVICE_CHECK_FAILED = -2,
  /** The request was not accepted by the pad, was cancelled on the pad, or its answer did not
   *  arrive. */
  ORVEKA_REQUEST_FAILED = -3,
  /** The exchange ended without a usable answer from the pad, or the amount was refused. */
  ORVEKA_NO_ANSWER = -4,
  /** Cancelled on the PC with no answer from the pad. */
  ORVEKA_CANCELLED = -5,
  /** No pad model is configured (Sign-Model), or a key value it needs is missing or malformed. */
  ORVEKA_NOT_CONFIGURED = -6
};

/* ---- Signature ------------------------------------------------------------------------------ */

/**
 * Captures a signature. Shows the amount on the pad, shows the signature live in a window on the
 * PC (confirm, retry, cancel), fetches the sign data and writes the signature as a 128x64 BMP file.
 * @param[in]  port      COM port number.
 * @param[in]  speed     line speed.
 * @param[in]  amount    amount text, at most 10 characters (a longer one is refused with -3
 *                       before anything is sent: it is never cut).
 * @param[out] serialOut 16 bytes: the pad's serial number.
 * @param[out] signData  1536 bytes: the encrypted sign data (the result says how many are valid).
 * @param[out] trailer   32 bytes: the sign trailer, or zeros.
 * @param[in]  bmpFile   path of the BMP file to write.
 * @return sign data length (>= 0) on success; -1, -2, -3 (also: a null argument, before the
 *         settings are touched; and a pad whose sign data was bad, or did not come, after three
 *         signatures in a row), -5 or -6 (no model, or the Sign-Key / Sign-MasterKey settings
 *         missing or malformed; nothing is opened then). The model check is the one of every
 *         other function: a Sign-Model it cannot read (over 10 bytes) gives -6.
 * A sign data answer that is bad (a bad frame, check byte or length) or does not come within
 * the pad's 20 s starts the signature over, up to three signatures in a row; the third ends
 * the call with -3. A retry on the PC or an ESC on the pad starts the count again.
 * Takes at most 90 s outside its window for each signature asked for, most of it the pad's own
 * 20 s wait for the sign data, asked three times: at most 270 s when the pad's sign data fails
 * three signatures in a row. The window waits for the customer for as long as pen points keep
 * coming; once nothing is drawn for 25 s it ends the call with -5 (orveka_last_reason:
 * CUSTOMER_ABSENT, "nobody signed within 25 s"). A wait limit below 25 s
 * (orveka_set_wait_limit) ends the window sooner; one above does not keep it open longer.
 * A call that writes no new BMP (any failure, sign data of length 0, a
 * write that fails) removes an earlier file at bmpFile, so that it is not taken for this one.
 * Another user's file there that may be written but not replaced (a shared folder with the
 * sticky bit) is written in place. When the BMP cannot be written and the earlier file can be
 * neither replaced nor removed, the call still returns the sign data length, and
 * orveka_last_error is not empty: it says that the file at bmpFile is not this signature.
 */
ORVEKA_API int ORVEKA_CALL sign_call(int port, int speed, const char* amount, char* serialOut,
                                     unsigned char* signData, unsigned char* trailer,
                                     const char* bmpFile);
/** As sign_call, with its limit; stores New-Sign before the model check (a null argument: -3,
 *  nothing stored). */
ORVEKA_API int ORVEKA_CALL sign_callA(int port, int speed, const char* amount, char* serialOut,
                                      unsigned char* signData, unsigned char* trailer,
                                      const char* bmpFile);
/**
 * Stores the model record, sets sign-data mode "1" and captures a test signature at 38400 into
 * "outfile.bmp"; on success stores the pad's serial number as Sign-SerialNo.
 * @param[in] modelRecord 10 bytes: the model name, NUL-padded ("PDX-5000", "PDX-5020", "PDX-IMG").
 * @return as sign_call, with its limit; -3 for a null record (nothing stored).
 */
ORVEKA_API int ORVEKA_CALL SignTest(int port, const char* modelRecord);

/* ---- Settings ------------------------------------------------------------------------------- */

/** Stores the attached pad model (10-byte NUL-padded record). Needs no pad.
 *  @return 0, -1, or -3 for a null record (nothing stored). */
ORVEKA_API int ORVEKA_CALL set_signpad(const char* modelRecord);
ORVEKA_API int ORVEKA_CALL set_signpadA(const char* modelRecord);

/* ---- Keypad entry --------------------------------------------------------------------------- */

/** Customer number from the pad's keypad or typed on the PC.
 *  @param[out] result 40 bytes; NUL-terminated when shorter than 40.
 *  @return 0, -1, -2, -3 (also: a null result), -5, -6.
 *  Takes at most 20 s outside its window.
 */
ORVEKA_API int ORVEKA_CALL keypad_call(unsigned int port, unsigned int speed, char* result);
ORVEKA_API int ORVEKA_CALL keypad_callA(unsigned int port, unsigned int speed, char* result);

/** PIN keyed on the pad, returned as the pad's 16-byte PIN field.
 *  @param[in]  requestText text sent with the PIN request.
 *  @param[out] pinField    16 bytes, no terminator.
 *  @return 0, -1, -2, -3 (also: a null text or field), -5, -6.
 *  Takes at most 20 s outside its window. No copy of the PIN field stays in the library. */
ORVEKA_API int ORVEKA_CALL pin_call(const char* requestText, unsigned int port, unsigned int speed,
                                    char* pinField);
ORVEKA_API int ORVEKA_CALL pin_callA(const char* requestText, unsigned int port, unsigned int speed,
                                     char* pinField);

/** Password from the pad's keypad or typed (masked) on the PC, returned as plain text.
 *  @param[out] result 40 bytes. @return 0, -1, -2, -3 (also: a null result), -5, -6.
 *  Takes at most 20 s outside its window. No copy of the password stays in the library. */
ORVEKA_API int ORVEKA_CALL keypadpin_call(unsigned int port, unsigned int speed, char* result);
ORVEKA_API int ORVEKA_CALL keypadpin_callA(unsigned int port, unsigned int speed, char* result);

/* ---- Card reading and display --------------------------------------------------------------- */

/** Reads an RF card with the amount shown on the pad.
 *  @param[in]  amount   amount text: 1 to 10 decimal digits ("0" included). Anything else (null,
 *                       empty, a sign, a letter, 11 digits) is refused with -4 before the port is
 *                       opened; nothing is sent.
 *  @param[out] extraOut 1 byte. @param[out] cardData 40 bytes.
 *  @return 0, -1, -2, -3 (also: a null extraOut or cardData), -4, -5, -6.
 *  Takes at most 20 s outside its window. No copy of the card data stays in the library.
 */
ORVEKA_API int ORVEKA_CALL rf_call(unsigned int port, unsigned int speed, const char* amount,
                                   char* extraOut, char* cardData);
ORVEKA_API int ORVEKA_CALL rf_callA(unsigned int port, unsigned int speed, const char* amount,
                                    char* extraOut, char* cardData);

/** Sends the first 1086 bytes of a file (a 128x64 one-bit BMP) for the pad to show.
 *  @param[in] prefix 4-byte area; its first two bytes (in memory order) are sent.
 *  @param[in] path   file to send: a plain file. It is read before the port is opened, without
 *                    waiting; a missing file, a folder, a pipe or a device gives -1 then.
 *  @return 0, -1 (port, or the file cannot be read), -2, -3 (a null prefix or path), -6.
 *  Takes at most 8 s. */
ORVEKA_API int ORVEKA_CALL qrcode_call(unsigned int port, unsigned int speed, const void* prefix,
                                       const char* path);

/* ---- E-money requests (no window) ----------------------------------------------------------- */
/* Outputs are written only when the result is 0. Results: 0, -1, -2 (EbTermInstal only), -3, -6.
 * A text that would not fit the 2048-byte frame, or a null text or area, is refused with -3 before
 * anything is sent. Limits: EbTermInstal 20 s; EbIssuerInfoBody, EbIssuerLimit and EbIssuerCharg
 * 4 s; EbBeforeTransApp 3 s; the text deliveries (Res..., EbTransCan2) 5 s. */

/** @param[in] selector 1 byte used. @param[out] answer 400 bytes. */
ORVEKA_API int ORVEKA_CALL EbTermInstal(int port, int speed, const char* selector, char* answer);
ORVEKA_API int ORVEKA_CALL ResEbTermInstal(int port, int speed, const char* text);
/** @param[in] selector 1 byte used. @param[out] answer 400 bytes. */
ORVEKA_API int ORVEKA_CALL EbIssuerInfoBody(int port, int speed, const char* selector,
                                            char* answer);
ORVEKA_API int ORVEKA_CALL ResEbIssuerInfoBody(int port, int speed, const char* text);
/** @param[in] field 2 bytes used. @param[out] answer 400 bytes. */
ORVEKA_API int ORVEKA_CALL EbIssuerLimit(int port, int speed, const char* field, char* answer);
ORVEKA_API int ORVEKA_CALL ResEbIssuerLimit(int port, int speed, const char* text);
/** @param[in] field 2 bytes used. @param[out] answer 400 bytes. */
ORVEKA_API int ORVEKA_CALL EbIssuerCharg(int port, int speed, const char* field, char* answer);
ORVEKA_API int ORVEKA_CALL ResEbIssuerCharg(int port, int speed, const char* text);
/** @param[in] displayLine up to 16 bytes used. */
ORVEKA_API int ORVEKA_CALL EbTransCan2(int port, int speed, const char* text,
                                       const char* displayLine);
/** @param[in] type "00" or "01" (2 characters). Returns 0 once the port was opened; -1 when it
 *  cannot be; -3 for a text too long for the frame (nothing sent). */
ORVEKA_API int ORVEKA_CALL ResEbTransCon(int port, int speed, const char* type, const char* text);
/** @param[out] typeOut 2 bytes. @param[out] answer 400 bytes. */
ORVEKA_API int ORVEKA_CALL EbBeforeTransApp(int port, int speed, char* typeOut, char* answer);

/* ---- E-money card transactions (window) ----------------------------------------------------- */
/* Results: 0, -1, -2, -3, -4 (amount refused or window confirmed), -5, -6. The amount must be 1 to
 * 10 decimal digits ("0" included); anything else (null, empty, a sign, a letter, 11 digits) is
 * refused with -4 before the port is opened, and so is one whose last digit is not 0 (after the
 * device check). Any other null text or area gives -3 before anything is opened. Outside their
 * window they take at most 18 s (EbTransCan, which runs no device check first: 10 s). */

/** Payment. field3, field20, field1, field10 and field14 are fixed-size areas of 3, 20, 1, 10
 *  and 14 bytes: exactly that many bytes of each are read and sent, whatever they hold (a NUL is
 *  sent as a byte, it ends nothing), so each must point at that many readable bytes.
 *  @param[out] answer 345 bytes. */
ORVEKA_API int ORVEKA_CALL EbTransApp(int port, int speed, const char* field3, const char* field20,
                                      const char* field1, const char* amount, const char* field10,
                                      const char* field14, char* answer);
/** Charge. field14, field10 and field1 are fixed-size areas of 14, 10 and 1 bytes: exactly that
 *  many bytes of each are read and sent, whatever they hold (a NUL is sent as a byte, it ends
 *  nothing), so each must point at that many readable bytes.
 *  @param[out] answer 221 bytes. */
ORVEKA_API int ORVEKA_CALL EbChargContact(int port, int speed, const char* field14,
                                          const char* amount, const char* field10,
                                          const char* field1, char* answer);
/** Cancellation. @param[out] answer 227 bytes. */
ORVEKA_API int ORVEKA_CALL EbTransCan(int port, int speed, const char* text, const char* amount,
                                      char* answer);
/** Balance check. @param[out] answer 74 bytes. */
ORVEKA_API int ORVEKA_CALL EbAmtBfCheck(int port, int speed, char* answer);

/* ---- Cash IC card --------------------------------------------------------------------------- */

/** Lets the customer choose one of ten accounts on the pad (an entry may be empty, not null).
 *  @param[in] tail 2 bytes. @param[out] account 16 bytes.
 *  @return 0, -1, -3 (also: a null entry, tail or account), -4, -5, -6.
 *  Takes at most 13 s outside its window. */
ORVEKA_API int ORVEKA_CALL CashIC(int port, int speed, const char* entry1, const char* entry2,
                                  const char* entry3, const char* entry4, const char* entry5,
                                  const char* entry6, const char* entry7, const char* entry8,
                                  const char* entry9, const char* entry10, const char* tail,
                                  char* account);

/* ---- Beyond the flat list ------------------------------------------------------------------- */

/**
 * Callable from any thread, and from a signal handler (it takes no lock and allocates nothing;
 * a POS program may call it on SIGINT or SIGTERM). Cancels the call under way, once: from the
 * call's first step to its point of no return, the cancel is kept for the call, and every wait of
 * it ends at once, the one under way and every later one (the port's open, the device check and
 * its pauses, the pad's answer, the window, which ends as its Esc key would, a signature's sign
 * data, the wait limit). The call then returns ORVEKA_CANCELLED, soon after (within a few
 * milliseconds, or once the port's open has returned), and 1 is returned.
 * Returns 0 and does nothing when no call runs (a cancel is never kept for a later call) and when
 * the call is past its point of no return: the pad's answer is in (the entry, the card, the sign
 * data), a QR picture is on its way to the pad, or an e-money exchange without a window
 * (EbTermInstal ... EbBeforeTransApp) has its request on the pad, whose answer may report that
 * money moved; such a call runs to its end, and the refused cancel is not kept for it.
 * Since 0.4 (before, a cancel that came between two waits did nothing).
 */
ORVEKA_API int ORVEKA_CALL orveka_cancel(void);

/**
 * Why the last failing call made on this thread failed, as one English line in UTF-8 that names
 * what failed: the port and its device, the setting, the pad's answer. For example
 * "COM5 (/dev/ttyUSB0): cannot open: Permission denied: the user needs access to the device,
 * usually the dialout group", "Pin-Key is not set", "another call is running". A setting's value,
 * a key or an entry is never part of it. After a call that succeeded the line is empty, except
 * where a part of a successful call failed (sign_call returns its sign data even when the BMP
 * file cannot be written, a call whose event handler threw; the line then says so, each such
 * part in the order it failed, joined by "; "). orveka_cancel, orveka_last_error and
 * orveka_version do not change it, nor does orveka_result_name. orveka_list_ports sets it as
 * the calls do: empty once it listed the ports, the refusal of its arguments otherwise.
 * @param[out] text receives the line, NUL-terminated: at most size - 1 bytes, cut at a character
 *                  boundary. May be NULL (with size 0) to ask for the length only.
 * @param[in]  size size of text in bytes.
 * @return the length of the whole line in bytes, without the terminator (0 when it is empty);
 *         a result of size or more means the copy was cut.
 */
ORVEKA_API int ORVEKA_CALL orveka_last_error(char* text, int size);

/** The loaded library's version, "MAJOR.MINOR.PATCH" (static storage, never NULL); compare it
 *  with ORVEKA_VERSION_STRING to see which library a program really runs with. */
ORVEKA_API const char* ORVEKA_CALL orveka_version(void);

/* ---- Watching a call, and a bound on the customer's wait (0.3) ----------------------------- */

enum {                                  /* OrvekaEvent.kind */
       ORVEKA_EVENT_CALL_STARTED = 1,   /* an export began (function names it) */
       ORVEKA_EVENT_PAD_READY = 2,      /* the device check passed (the call's first one) */
       ORVEKA_EVENT_REQUEST_TAKEN = 3,  /* the pad took the request: now the customer acts */
       ORVEKA_EVENT_PEN = 4,            /* a pen point (x, y) in the pad's 128x64 space */
       ORVEKA_EVENT_PEN_UP = 5,         /* the end of a stroke */
       ORVEKA_EVENT_SIGN_RESTARTED = 6, /* retry: the drawn strokes are void */
       ORVEKA_EVENT_WINDOW_OPENED = 7,
       ORVEKA_EVENT_WINDOW_CLOSED = 8,
       ORVEKA_EVENT_CALL_ENDED = 9 /* result holds the export's result */
};

/* Pen events (PEN, PEN_UP) that may wait for a slow handler; while that many wait, later points
 * are dropped. The other events are always kept. */
#define ORVEKA_EVENT_PEN_QUEUE 8192

typedef struct OrvekaEvent {
  int size; /* sizeof(OrvekaEvent) of the library that sends it: fields are only added */
  int kind;
  const char* function; /* the export's name, static storage */
  unsigned int ms;      /* milliseconds since the call began (monotonic clock); for a pen event,
                           when the PC received the point */
  int x, y;             /* ORVEKA_EVENT_PEN only, else -1 */
  int result;           /* ORVEKA_EVENT_CALL_ENDED only, else 0 */
} OrvekaEvent;
typedef void(ORVEKA_CALL* OrvekaEventHandler)(const OrvekaEvent* event, void* context);

/* What orveka_set_event_handler and orveka_set_wait_limit return when they changed nothing. */
enum { ORVEKA_NOT_CHANGED = -1 };

/**
 * One handler for the process (NULL removes it); `context` is handed back with every event.
 * Every export call that runs (the pad and settings exports; not orveka_cancel, orveka_last_error,
 * orveka_version and these two) sends CALL_STARTED first and CALL_ENDED last, and between them,
 * in the order they happened: PAD_READY, REQUEST_TAKEN (again after each retry), WINDOW_OPENED
 * and WINDOW_CLOSED around each window, PEN and PEN_UP in the order the PC received them,
 * SIGN_RESTARTED. A call refused because another one runs sends none. No PIN, password or
 * entry is ever part of an event.
 * The handler is called on a thread of the library's own, one event at a time; the call returns
 * only after its CALL_ENDED was delivered. A slow handler holds up no frame on the line (pen
 * events wait for it, up to ORVEKA_EVENT_PEN_QUEUE), but it delays the call's return. It may
 * call orveka_cancel; any other export called from it is refused ("another call is running"),
 * orveka_set_wait_limit included (it returns ORVEKA_NOT_CHANGED there, and the running call
 * keeps its limit). A C++ handler that throws does not end the program: the exception stops at
 * the library's thread, the event counts as delivered, the next events are delivered as usual
 * and the call's orveka_last_error line says that the handler threw (as a part that failed: a
 * call that fails keeps its own reason).
 * @return 0, or ORVEKA_NOT_CHANGED (-1) while a call runs.
 */
ORVEKA_API int ORVEKA_CALL orveka_set_event_handler(OrvekaEventHandler handler, void* context);

/**
 * A bound, in milliseconds, on every wait for the customer or the operator: each window (the
 * keypad, PIN, password, RF card, cash IC, e-money card and signature windows, shown or headless)
 * and the wait for a signature's sign data. When it runs out the call ends as orveka_cancel()
 * would end it (ORVEKA_CANCELLED; the error line says "the customer did not act within N s").
 * It does not stop an e-money exchange without a window once its request is on the pad. 0 = no
 * bound (the default). Per process; each wait takes the value it finds as it begins.
 * @return the previous value; ORVEKA_NOT_CHANGED (-1) for a negative one, and from inside the
 *         event handler (the limit stays as it was; orveka_last_error: "another call is
 *         running").
 */
ORVEKA_API int ORVEKA_CALL orveka_set_wait_limit(int milliseconds);

/* ---- The signature as data (0.3) ----------------------------------------------------------- */

/** The formats of orveka_last_signature. */
enum {
  /** The picture as the BMP file holds it: the same 1086 bytes, 128x64, one bit per pixel. */
  ORVEKA_SIGNATURE_BMP = 1,
  /** The same picture as a PNG (128x64, one-bit greyscale, black ink on white). */
  ORVEKA_SIGNATURE_PNG = 2,
  /** The pen strokes as an SVG drawing (UTF-8): viewBox="0 0 128 64", one path per stroke,
   *  round caps and joins, each point at its pixel's centre (x + 0.5, y + 0.5). */
  ORVEKA_SIGNATURE_SVG = 3,
  /** The pen strokes as UTF-8 JSON, every point the PC received, in order:
   *  {"width":128,"height":64,"strokes":[{"points":[{"x":..,"y":..,"time":..},...]},...]},
   *  x and y in the pad's space (0..127, 0..63), time in ms since the signature began (the pad
   *  took the sign start, or, after a retry, took it again). */
  ORVEKA_SIGNATURE_POINTS_JSON = 4
};
/** orveka_last_signature's result when there is no signature in that format. */
enum { ORVEKA_NO_SIGNATURE = -1 };

/**
 * The last signature captured on this thread (sign_call, sign_callA, SignTest), in memory.
 * For PDX-5000 and PDX-5020 the BMP and PNG are the pad's own picture (from its sign data), the
 * SVG and the points the pen frames that came while the customer signed; for PDX-IMG all four
 * come from the pen frames. A retry voids the strokes before it: only those after the last one
 * are kept. Strokes are recorded up to 10,000 points a signature; a pad that sends more has
 * them drawn in the window but not recorded.
 * The signature stays with the calling thread until its next call of any other export (then it
 * is wiped); orveka_cancel, orveka_last_error, orveka_version and this function leave it. It is
 * never written anywhere else and never traced.
 * @param[in]  format ORVEKA_SIGNATURE_BMP, _PNG, _SVG or _POINTS_JSON.
 * @param[out] out    receives the bytes (no terminator) when size holds them all; may be NULL to
 *                    ask for the length only.
 * @param[in]  size   size of out in bytes.
 * @return the whole length in bytes (also when out is NULL or size is too small: then nothing is
 *         copied); ORVEKA_NO_SIGNATURE (-1) when there is none: no signature yet, the last
 *         signature call failed or was cancelled, a call since cleared it, or (BMP and PNG only)
 *         the pad's sign data could not be read into a picture; ORVEKA_REQUEST_FAILED for an
 *         unknown format or a negative size.
 */
ORVEKA_API int ORVEKA_CALL orveka_last_signature(int format, void* out, int size);

/* ---- Ports and result names (0.3) ----------------------------------------------------------- */

/**
 * The serial ports of this machine, for a port picker, as a UTF-8 JSON array with one object per
 * port, sorted by port number (ports without one last):
 *   {"com":5, "device":"/dev/ttyUSB0", "kind":"usb", "usb":"0403:6001",
 *    "serialNumber":"A10K5ZQ1", "manufacturer":"FTDI", "product":"FT232R USB UART",
 *    "name":null, "driver":"ftdi_sio",
 *    "byId":["/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K5ZQ1-if00-port0"],
 *    "settings":["COM5"], "inUse":false}
 * Every member is always there; a text that is not known is null.
 *  - com: the port number to pass to the calls that opens this port (the lowest, when several
 *    do), or null when none does. On Linux: a COM<n> setting that leads there (directly or
 *    through a link such as a /dev/serial/by-id name), else n for /dev/ttyS<n-1> while COM<n> is
 *    not set. On Windows: the port's own number.
 *  - device: the device path on Linux; "COM5" on Windows.
 *  - kind: "usb" (a USB adapter), "serial" (any other serial hardware), "pseudo-terminal",
 *    "missing" (a COM<n> setting leads to a device that is not there: an adapter not plugged in),
 *    "other" (a COM<n> setting leads to something that is no serial port the system lists).
 *  - usb: the USB vendor and product ids, four lower-case hexadecimal digits each.
 *  - serialNumber, manufacturer, product: as the USB device reports them (on Windows: the serial
 *    number from the USB device's id; manufacturer and product as the driver names them).
 *  - name: Windows' friendly name ("USB Serial Port (COM5)"); null on Linux.
 *  - driver: the kernel driver on Linux; the SERIALCOMM device name on Windows (\Device\VCP0).
 *  - byId: the port's names in /dev/serial/by-id, which stay the same when the adapter is plugged
 *    in elsewhere (a good COM<n> setting); empty on Windows.
 *  - settings: each COM<n> setting that leads there ("COM5"); empty on Windows.
 *  - inUse: another program holds the port, so a call on it would fail: on Linux a lock on the
 *    device (as this library and most serial programs take; a program holding the device open
 *    without one is not seen), on Windows the port cannot be opened for lack of access (the
 *    check opens and closes each free port).
 * Linux lists the ttys of /sys/class/tty with hardware behind them (an empty UART slot left out)
 * and every device a COM<n> setting leads to; Windows the ports of
 * HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM, with the details from SetupAPI. Strings
 * are escaped; bytes that are not UTF-8 are written as U+FFFD. The environment variable
 * ORVEKA_DEVICE_ROOT (Linux, for tests) names a folder that stands for / when reading /sys and
 * /dev. Takes no lock and opens no pad; callable while a call runs.
 * @param[out] json receives the text and a NUL when size holds both; nothing is written
 *                  otherwise. May be NULL with size 0 to ask for the length only.
 * @param[in]  size size of json in bytes.
 * @return the whole length in bytes without the terminator (a result of size or more: nothing
 *         was copied; ports come and go, so ask again with room to spare); ORVEKA_REQUEST_FAILED
 *         for a negative size or a NULL json with a size above 0 (orveka_last_error says which).
 *         On success orveka_last_error's line is empty (since 0.4; before, it was left as an
 *         earlier call had set it).
 */
ORVEKA_API int ORVEKA_CALL orveka_list_ports(char* json, int size);

/** The name of a result code as this header spells it: "ORVEKA_OK" (also for a positive result,
 *  a signature function's sign data length), "ORVEKA_PORT_FAILED", "ORVEKA_DEVICE_CHECK_FAILED",
 *  "ORVEKA_REQUEST_FAILED", "ORVEKA_NO_ANSWER", "ORVEKA_CANCELLED", "ORVEKA_NOT_CONFIGURED";
 *  "unknown result" for any other value. Static storage, never NULL; changes nothing. */
ORVEKA_API const char* ORVEKA_CALL orveka_result_name(int result);

/* ---- Why a call failed (0.4) ---------------------------------------------------------------- */

/** The reasons of orveka_last_reason: each refines a result code, never changes it. */
enum {
  ORVEKA_REASON_NONE = 0,                   /* the call succeeded */
  ORVEKA_REASON_BUSY = 1,                   /* another call is running (-1) */
  ORVEKA_REASON_PORT_NOT_FOUND = 2,         /* no such device, or no COM<n> setting names one */
  ORVEKA_REASON_PORT_IN_USE = 3,            /* another program holds the port */
  ORVEKA_REASON_PORT_PERMISSION = 4,        /* the user may not open the device */
  ORVEKA_REASON_PORT_FAILED = 5,            /* the port cannot be opened or set up otherwise */
  ORVEKA_REASON_LINE_LOST = 6,              /* the line failed during the call (cable, adapter) */
  ORVEKA_REASON_NO_PAD = 7,                 /* nothing answered the device check */
  ORVEKA_REASON_PAD_REFUSED = 8,            /* the pad refused the device check or the request */
  ORVEKA_REASON_NO_ANSWER = 9,              /* the pad took the request; its answer did not come */
  ORVEKA_REASON_BAD_ANSWER = 10,            /* the pad's answer was garbled, cut or unreadable */
  ORVEKA_REASON_CANCELLED_BY_CALLER = 11,   /* orveka_cancel */
  ORVEKA_REASON_CANCELLED_BY_OPERATOR = 12, /* the window's Esc or cancel button */
  ORVEKA_REASON_CANCELLED_ON_PAD = 13,      /* the customer cancelled on the pad */
  ORVEKA_REASON_CUSTOMER_ABSENT = 14,       /* the wait limit ran out, or nobody signed in 25 s */
  ORVEKA_REASON_NO_WINDOW = 15,             /* the call's window could not be made */
  ORVEKA_REASON_NOT_CONFIGURED = 16,        /* the pad model or a key setting is missing or bad */
  ORVEKA_REASON_BAD_ARGUMENT = 17,          /* a NULL, an amount or a text the call refuses */
  ORVEKA_REASON_FILE_FAILED = 18            /* a file or setting cannot be read or written */
};

/**
 * Why the last call made on this thread ended as it did, as one of the ORVEKA_REASON_ values:
 * NONE after a success, else the failure's kind (the line of orveka_last_error says it in words).
 * Set by the exports that set that line, at the same moment. Never blocks.
 */
ORVEKA_API int ORVEKA_CALL orveka_last_reason(void);

/** The reason's name without its prefix: "BUSY", "CANCELLED_BY_CALLER" ..., "UNKNOWN" for
 *  another value (static storage, never NULL). */
ORVEKA_API const char* ORVEKA_CALL orveka_reason_name(int reason);
/* ---- The signature as evidence (0.4) ------------------------------------------------------ */

/** A fifth format of orveka_last_signature: the signature's evidence record, one UTF-8 JSON
 *  object that ties the signature to the document it was given for (docs/evidence.md and
 *  docs/evidence.schema.json describe it; its "version" member is 1):
 *  {"record":"orveka-signature-evidence","version":1,"library":"0.4.1",
 *   "document":{"algorithm":"sha256","digest":"<hex>"} or null (none bound),
 *   "amountLine":"<the line the pad showed, UTF-8>","padSerial":"<16 bytes>",
 *   "signData":"<hex>","signTrailer":"<hex>",
 *   "captureStart":"2027-01-04T09:55:32.125Z","captureEnd":"...",
 *   "width":128,"height":64,"strokes":[{"points":[{"x":..,"y":..,"time":..},...]},...],
 *   "png":"<base64 of the ORVEKA_SIGNATURE_PNG bytes>" or null}
 *  The strokes are those of ORVEKA_SIGNATURE_POINTS_JSON, their times in ms since captureStart.
 *  No key, PIN or other secret is ever part of it. Unlike the four picture formats it is there
 *  also when the pad's sign data could not be read into a picture ("png" is then null). */
enum { ORVEKA_SIGNATURE_EVIDENCE = 5 };

/**
 * Binds a document to the next signature call on this thread (sign_call, sign_callA or
 * SignTest): its evidence record states this digest. The library hashes nothing; the caller
 * gives the digest of the document as it will keep it. That next signature call clears the
 * binding whatever its outcome (refused, failed, cancelled or signed); calls of other exports
 * leave it, and a new binding replaces it. Changes no setting, sends no event, opens no pad;
 * callable while a call runs on another thread.
 * @param[in] algorithm "sha256" or "sha512".
 * @param[in] digest    the digest's bytes: 32 for sha256, 64 for sha512.
 * @param[in] size      the number of bytes in digest.
 * @return ORVEKA_OK; ORVEKA_REQUEST_FAILED (-3) for a NULL, an unknown algorithm or a size that
 *         is not the algorithm's: then no document is bound (an earlier binding is gone too).
 */
ORVEKA_API int ORVEKA_CALL orveka_bind_document(const char* algorithm, const unsigned char* digest,
                                                int size);

#ifdef __cplusplus
}
#endif

#endif
