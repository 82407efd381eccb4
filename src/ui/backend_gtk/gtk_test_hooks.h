#pragma once

// Operator input and read-back through GTK itself, for tests that drive the real windows. The
// module exports these next to its entry point; a test finds them with dlsym. Each one runs on
// the GTK thread against the latest window on screen and returns when it has.

extern "C" {

// The template id of the latest window on screen; 0 when none is.
int orveka_gtk_test_window(void);
// The text a control shows (a label, an edit box's text, a button's label or a bitmap button's
// text), NUL-terminated in `out`. Its length, or -1 when there is no such control.
int orveka_gtk_test_text(int controlId, char* out, int capacity);
// A control's state as kGtkTest* bits; 0 when there is no such control.
int orveka_gtk_test_state(int controlId);
// A control's rectangle in the window, in pixels. 0 when there is no such control.
int orveka_gtk_test_geometry(int controlId, int* x, int* y, int* width, int* height);
// The glyphs Pango found in no font (what the screen shows as boxes) in the text a control draws:
// a label's, an edit box's or a labelled button's. -1 when there is no such control or it draws
// no text of its own (a bitmap button's faces carry its text as a picture).
int orveka_gtk_test_unknown_glyphs(int controlId);
// gtk_button_clicked on a button. 0 when it is no button.
int orveka_gtk_test_click(int controlId);
// Replaces an edit box's text as typing would; 0 (nothing changed) when the operator could not
// type into it (no edit box, read-only, disabled).
int orveka_gtk_test_type(int controlId, const char* utf8);
// A key press queued for the window in GDK's event queue, as the X server's would be; 0 when
// the window is not on screen.
int orveka_gtk_test_key(unsigned keyval);
// What the window manager's close box does; 0 when no window is on screen.
int orveka_gtk_test_close(void);
// The pixels of a control (0: the whole client area) as the X server shows them, RGB,
// `*width` x `*height`, rows top first. 0 when there is no such control, it is not on screen yet,
// or `capacity` is too small.
int orveka_gtk_test_capture(int controlId, int* width, int* height, unsigned char* rgb,
                            int capacity);
}

inline constexpr int kGtkTestExists = 1;
inline constexpr int kGtkTestSensitive = 2;
inline constexpr int kGtkTestMasked = 4;    // an edit box that shows its characters hidden
inline constexpr int kGtkTestEditable = 8;  // an edit box that takes typing
inline constexpr int kGtkTestMapped = 16;   // on screen
