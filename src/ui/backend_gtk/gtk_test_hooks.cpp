/*
 * Drives and reads the most recently shown window through GTK's own calls. Each exported function
 * passes a lambda to withLatestWindow, directly or through withControl, which first looks the
 * control up by id. GtkThread::call waits for the lambda, so it can capture the caller's locals
 * and output pointers by reference. The helpers answer 0 when there is nothing to act on; the text
 * and glyph functions, where 0 is a real answer, start from -1 instead.
 */
#include "ui/backend_gtk/gtk_test_hooks.h"

#include <gtk/gtk.h>

#include <cstring>
#include <functional>

#include "ui/backend_gtk/gtk_thread.h"
#include "ui/backend_gtk/gtk_window_widgets.h"

#define ORVEKA_GTK_EXPORT extern "C" __attribute__((visibility("default")))

namespace orveka::ui::gtk {
namespace {

// Runs `task` on the GTK thread with the latest window on screen; 0 when GTK has not started
// or no window is shown.
int withLatestWindow(const std::function<int(WindowWidgets&)>& task) {
  // instance() tries to start GTK when it is not running, so a hook may itself be what starts the
  // thread; null means that the start failed.
  GtkThread* thread = GtkThread::instance();
  if (thread == nullptr) return 0;
  int result = 0;
  thread->call([&] {
    // The list is read on the GTK thread because showWindow and destroyWindow change it there, so
    // the window stays valid while the task runs.
    if (!shownWindows().empty()) result = task(*shownWindows().back());
  });
  return result;
}

int withControl(int controlId, const std::function<int(ControlWidget&)>& task) {
  return withLatestWindow([&](WindowWidgets& widgets) {
    ControlWidget* control = widgets.find(controlId);
    return control == nullptr ? 0 : task(*control);
  });
}

std::string shownText(const ControlWidget& control) {
  GtkWidget* widget = control.widget;
  switch (control.control->kind) {
    case ControlKind::StaticText:
      return gtk_label_get_text(GTK_LABEL(widget));
    case ControlKind::EditBox:
      return gtk_entry_get_text(GTK_ENTRY(widget));
    case ControlKind::PushButton: {
      const char* label = gtk_button_get_label(GTK_BUTTON(widget));
      // A bitmap button is made without a label, so its text comes from the copy in faceText.
      return label != nullptr ? label : control.faceText;
    }
    case ControlKind::Frame:
      // A frame gives empty text, so its length reads 0 and not the -1 of a missing control.
      break;
  }
  return {};
}

// The Pango layout a control draws its text with; null for a control without text of its own.
PangoLayout* shownLayout(const ControlWidget& control) {
  GtkWidget* widget = control.widget;
  if (GTK_IS_LABEL(widget)) return gtk_label_get_layout(GTK_LABEL(widget));
  if (GTK_IS_ENTRY(widget)) return gtk_entry_get_layout(GTK_ENTRY(widget));
  if (GTK_IS_BUTTON(widget)) {
    // A labelled button draws its text through a child label; a bitmap button has no child and
    // ends at null.
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    if (child != nullptr && GTK_IS_LABEL(child)) return gtk_label_get_layout(GTK_LABEL(child));
  }
  return nullptr;
}

}  // namespace
}  // namespace orveka::ui::gtk

using namespace orveka::ui;
using namespace orveka::ui::gtk;

ORVEKA_GTK_EXPORT int orveka_gtk_test_window(void) {
  return withLatestWindow([](WindowWidgets& w) { return w.dialogTemplate->id; });
}

ORVEKA_GTK_EXPORT int orveka_gtk_test_text(int controlId, char* out, int capacity) {
  int length = -1;
  withControl(controlId, [&](ControlWidget& control) {
    const std::string text = shownText(control);
    length = static_cast<int>(text.size());
    if (capacity > 0) {
      // The result is the full length in bytes, even when the copy is cut: "Cancel" with a
      // capacity of 4 stores "Can" and the NUL, and returns 6. A capacity of 0 stores nothing, so
      // the length can be asked for first.
      const std::size_t copied = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
      std::memcpy(out, text.data(), copied);
      out[copied] = '\0';
    }
    return 1;
  });
  return length;
}

ORVEKA_GTK_EXPORT int orveka_gtk_test_state(int controlId) {
  return withControl(controlId, [](ControlWidget& control) {
    GtkWidget* widget = control.widget;
    int state = kGtkTestExists;
    // Sensitivity takes the parents into account, so a control inside a disabled parent reads as
    // disabled too.
    if (gtk_widget_is_sensitive(widget)) state |= kGtkTestSensitive;
    if (gtk_widget_get_mapped(widget)) state |= kGtkTestMapped;
    if (control.control->kind == ControlKind::EditBox) {
      if (!gtk_entry_get_visibility(GTK_ENTRY(widget))) state |= kGtkTestMasked;
      if (gtk_editable_get_editable(GTK_EDITABLE(widget))) state |= kGtkTestEditable;
    }
    return state;
  });
}

ORVEKA_GTK_EXPORT int orveka_gtk_test_geometry(int controlId, int* x, int* y, int* width,
                                               int* height) {
  return withControl(controlId, [&](ControlWidget& control) {
    GtkWidget* toplevel = control.owner->window;
    // This fails while the widgets are not realized, and then the width and height are left
    // unwritten.
    if (gtk_widget_translate_coordinates(control.widget, toplevel, 0, 0, x, y) == FALSE) return 0;
    *width = gtk_widget_get_allocated_width(control.widget);
    *height = gtk_widget_get_allocated_height(control.widget);
    return 1;
  });
}

ORVEKA_GTK_EXPORT int orveka_gtk_test_unknown_glyphs(int controlId) {
  int unknown = -1;
  withControl(controlId, [&](ControlWidget& control) {
    // A null layout leaves -1, which keeps "draws no text" apart from 0, "every glyph was found".
    if (PangoLayout* layout = shownLayout(control)) {
      unknown = pango_layout_get_unknown_glyphs_count(layout);
    }
    return 1;
  });
  return unknown;
}

ORVEKA_GTK_EXPORT int orveka_gtk_test_click(int controlId) {
  return withControl(controlId, [](ControlWidget& control) {
    if (!GTK_IS_BUTTON(control.widget)) return 0;
    // The signal goes out for a disabled button as well and the result is still 1; onClicked is
    // what drops the press.
    gtk_button_clicked(GTK_BUTTON(control.widget));
    return 1;
  });
}

ORVEKA_GTK_EXPORT int orveka_gtk_test_type(int controlId, const char* utf8) {
  return withControl(controlId, [utf8](ControlWidget& control) {
    GtkWidget* widget = control.widget;
    // gtk_entry_set_text ignores the read-only and disabled states, so they are tested here.
    if (!GTK_IS_ENTRY(widget) || !gtk_widget_is_sensitive(widget) ||
        !gtk_editable_get_editable(GTK_EDITABLE(widget))) {
      return 0;
    }
    // settingText is false here, so onChanged passes the new text to the dialog as an operator's
    // edit.
    gtk_entry_set_text(GTK_ENTRY(widget), utf8);
    return 1;
  });
}

ORVEKA_GTK_EXPORT int orveka_gtk_test_key(unsigned keyval) {
  return withLatestWindow([keyval](WindowWidgets& widgets) {
    GdkWindow* window = gtk_widget_get_window(widgets.window);
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display == nullptr ? nullptr : gdk_display_get_default_seat(display);
    if (window == nullptr || seat == nullptr || !gtk_widget_get_mapped(widgets.window)) return 0;
    // Queued in GDK's own event queue, as the X server's key press would be, so it takes the
    // whole way through GTK's event handling to the window's handlers.
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // The event owns a reference to its window, which gdk_event_free drops, so one is taken for it
    // here.
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    // A key that the keymap lacks keeps keycode 0 and is still sent; onKeyPress looks only at
    // keyval.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                          &count) &&
        count > 0) {
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    }
    g_free(keys);
    gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    // GDK queues a copy, so this event is freed at once. The 1 returned means queued, not yet
    // handled.
    gdk_display_put_event(display, event);
    gdk_event_free(event);
    return 1;
  });
}

ORVEKA_GTK_EXPORT int orveka_gtk_test_close(void) {
  return withLatestWindow([](WindowWidgets& widgets) {
    // This goes through "delete-event", so onDelete posts kWmClose and the window stays until the
    // dialog destroys it.
    gtk_window_close(GTK_WINDOW(widgets.window));
    return 1;
  });
}

ORVEKA_GTK_EXPORT int orveka_gtk_test_capture(int controlId, int* width, int* height,
                                              unsigned char* rgb, int capacity) {
  return withLatestWindow([&](WindowWidgets& widgets) {
    GtkWidget* toplevel = widgets.window;
    // The window's only child is the fixed layout from buildWindow, which stands for the whole
    // client area when the id is 0.
    GtkWidget* widget = gtk_bin_get_child(GTK_BIN(toplevel));
    if (controlId != 0) {
      ControlWidget* control = widgets.find(controlId);
      if (control == nullptr) return 0;
      widget = control->widget;
    }
    GdkWindow* window = gtk_widget_get_window(toplevel);
    int x = 0;
    int y = 0;
    if (window == nullptr || !gtk_widget_get_mapped(widget) ||
        gtk_widget_translate_coordinates(widget, toplevel, 0, 0, &x, &y) == FALSE) {
      return 0;
    }
    const int w = gtk_widget_get_allocated_width(widget);
    const int h = gtk_widget_get_allocated_height(widget);
    // The output is packed at 3 bytes per pixel: 100 by 20 pixels need a capacity of 6000.
    if (w <= 0 || h <= 0 || capacity < w * h * 3) return 0;
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, x, y, w, h);
    if (shot == nullptr) return 0;
    const int channels = gdk_pixbuf_get_n_channels(shot);
    const int stride = gdk_pixbuf_get_rowstride(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    for (int row = 0; row < h; ++row) {
      for (int col = 0; col < w; ++col) {
        // The source may have a fourth channel and padded rows, so it is stepped by its own
        // channels and stride, and only the first 3 bytes are kept.
        const guchar* p = pixels + row * stride + col * channels;
        std::memcpy(rgb + (row * w + col) * 3, p, 3);
      }
    }
    g_object_unref(shot);
    *width = w;
    *height = h;
    return 1;
  });
}
