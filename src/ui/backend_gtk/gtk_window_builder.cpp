/*
 * Builds a dialog template's GTK widgets and sends what the operator does back through
 * DialogInput. Each ControlWidget ties a widget to its template entry and its window, and its
 * address is the user data of the control's signal handlers. None of this is locked: it has to run
 * on the GTK thread, where GtkDialogWindow sends it. After destroyWindow the null window pointer
 * turns text, enable and redraw tasks still in the queue into no-ops.
 */
#include "ui/backend_gtk/gtk_window_builder.h"

#include <algorithm>
#include <string>

#include "ui/backend_gtk/gtk_dialog_units.h"
#include "ui/backend_gtk/gtk_painting.h"
#include "ui/backend_gtk/gtk_pictures.h"
#include "ui/window_messages.h"

namespace orveka::ui::gtk {
namespace {

constexpr const char* kStyleClass = "orveka-dialog";

// The theme's minimum sizes would make the templates' small edit boxes and buttons larger than
// their rectangles; inside our windows the rectangles rule.
constexpr const char* kCompactCss =
    "window.orveka-dialog entry { min-height: 0; min-width: 0; padding-top: 0; "
    "padding-bottom: 0; }\n"
    "window.orveka-dialog button { min-height: 0; min-width: 0; padding: 0; }\n";

void installCompactStyle() {
  // The provider is attached to the screen, not to one window, so a single installation serves
  // later dialogs too. A plain bool is enough because only the GTK thread comes here.
  static bool installed = false;
  if (installed) return;
  installed = true;
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, kCompactCss, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The screen's style keeps its own reference to the provider.
  g_object_unref(provider);
}

bool has(const ControlTemplate& control, std::uint32_t styleBit) {
  return (control.styles & styleBit) != 0;
}

void postTo(const WindowWidgets& widgets, const Message& message) {
  // input is null once destroyWindow has begun, and messages are then dropped.
  if (widgets.input != nullptr) widgets.input->post(message);
}

void onClicked(GtkButton* button, gpointer data) {
  const auto* control = static_cast<const ControlWidget*>(data);
  // A disabled button takes no press, whoever emits the signal.
  if (!gtk_widget_is_sensitive(GTK_WIDGET(button))) return;
  postTo(*control->owner, {kWmCommand, static_cast<std::uintptr_t>(control->control->id), 0});
}

void onChanged(GtkEditable* editable, gpointer data) {
  const auto* control = static_cast<const ControlWidget*>(data);
  // applyText raises settingText while it writes, so text set by the dialog does not come back to
  // it as an edit.
  if (control->owner->settingText || control->owner->input == nullptr) return;
  control->owner->input->operatorEdits(control->control->id,
                                       gtk_entry_get_text(GTK_ENTRY(editable)));
}

// Connected to the window, this runs before GTK passes the key to the focused widget, so Return
// and Escape are taken here even while an edit box has the focus.
gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  const auto* widgets = static_cast<const WindowWidgets*>(data);
  std::uintptr_t key = 0;
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      key = kVkReturn;
      break;
    case GDK_KEY_Escape:
      key = kVkEscape;
      break;
    default:
      return FALSE;  // typing goes on to the focused edit box
  }
  // The dialog decides what the standard keys do (default button, disabled targets).
  postTo(*widgets, {kWmKeyDown, key, 0});
  return TRUE;
}

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
  // The close box asks; the dialog ends itself and then destroys the window.
  postTo(*static_cast<const WindowWidgets*>(data), {kWmClose, 0, 0});
  // TRUE stops GTK's default handling, which would destroy the window while WindowWidgets still
  // points to it.
  return TRUE;
}

GtkWidget* makeStaticText(const ControlTemplate& control) {
  GtkWidget* label = gtk_label_new(control.text);
  // Labels centre their text by default; zero in both directions puts it at the top left of the
  // rectangle.
  gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
  gtk_label_set_yalign(GTK_LABEL(label), 0.0F);
  return label;
}

GtkWidget* makeEditBox(ControlWidget& bound) {
  const ControlTemplate& control = *bound.control;
  GtkWidget* entry = gtk_entry_new();
  // An entry asks for a fairly wide default size; one character lets the template's rectangle
  // decide.
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
  gtk_entry_set_text(GTK_ENTRY(entry), control.text);
  gtk_entry_set_has_frame(GTK_ENTRY(entry), has(control, style::kBorder) ? TRUE : FALSE);
  if (has(control, style::kPassword)) gtk_entry_set_visibility(GTK_ENTRY(entry), FALSE);
  if (has(control, style::kReadOnly)) gtk_editable_set_editable(GTK_EDITABLE(entry), FALSE);
  // Connected after the initial text is set, so that text is not reported as an operator's edit.
  g_signal_connect(entry, "changed", G_CALLBACK(onChanged), &bound);
  return entry;
}

GtkWidget* makePushButton(ControlWidget& bound, int* width, int* height) {
  const ControlTemplate& control = *bound.control;
  GtkWidget* button = nullptr;
  if (has(control, style::kOwnerDraw)) {
    // A bitmap button takes the size of its faces; the faces carry its text.
    button = gtk_button_new();
    bound.faceText = control.text;
    // The width and height come in as the template's size and stay so when the face has no bitmap.
    if (GdkPixbuf* face = libraryPicture(control.faces.normal)) {
      *width = gdk_pixbuf_get_width(face);
      *height = gdk_pixbuf_get_height(face);
    }
    g_signal_connect(button, "draw", G_CALLBACK(paintButtonFace), &bound);
  } else {
    button = gtk_button_new_with_label(control.text);
  }
  g_signal_connect(button, "clicked", G_CALLBACK(onClicked), &bound);
  return button;
}

GtkWidget* makeFrame(ControlWidget& bound) {
  GtkWidget* area = gtk_drawing_area_new();
  g_signal_connect(area, "draw", G_CALLBACK(paintPictureArea), &bound);
  return area;
}

}  // namespace

// Windows in the order they were shown, newest last. The pointers are not owned, and the list
// belongs to the GTK thread.
std::vector<WindowWidgets*>& shownWindows() {
  static std::vector<WindowWidgets*> windows;
  return windows;
}

void buildWindow(WindowWidgets& widgets) {
  installCompactStyle();
  const DialogTemplate& dialogTemplate = *widgets.dialogTemplate;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  widgets.window = window;
  gtk_style_context_add_class(gtk_widget_get_style_context(window), kStyleClass);
  gtk_window_set_title(GTK_WINDOW(window), "");
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  g_signal_connect(window, "key-press-event", G_CALLBACK(onKeyPress), &widgets);
  g_signal_connect(window, "delete-event", G_CALLBACK(onDelete), &widgets);

  GtkWidget* layout = gtk_fixed_new();
  gtk_widget_set_size_request(layout, toPixelsX(dialogTemplate.width),
                              toPixelsY(dialogTemplate.height));
  if (dialogTemplate.backgroundBitmap != 0) {
    g_signal_connect(layout, "draw", G_CALLBACK(paintBackground), &widgets);
  }
  gtk_container_add(GTK_CONTAINER(window), layout);

  // Added in template order, which is also the tab order.
  for (const ControlTemplate& control : dialogTemplate.controls) {
    // Signal handlers keep this object's address, so it lives on the heap: when the vector grows,
    // only the unique_ptr moves.
    auto bound = std::make_unique<ControlWidget>();
    bound->owner = &widgets;
    bound->control = &control;
    // Both conversions come to a factor of 2: 50 by 14 units make 100 by 28 pixels.
    int width = toPixelsX(control.width);
    int height = toPixelsY(control.height);
    GtkWidget* widget = nullptr;
    switch (control.kind) {
      case ControlKind::StaticText:
        widget = makeStaticText(control);
        break;
      case ControlKind::EditBox:
        widget = makeEditBox(*bound);
        break;
      case ControlKind::PushButton:
        widget = makePushButton(*bound, &width, &height);
        break;
      case ControlKind::Frame:
        widget = makeFrame(*bound);
        break;
    }
    bound->widget = widget;
    // A size request is only a lower bound, which is why the compact style has to remove the
    // theme's own minimums.
    gtk_widget_set_size_request(widget, width, height);
    if (has(control, style::kDisabled)) gtk_widget_set_sensitive(widget, FALSE);
    gtk_fixed_put(GTK_FIXED(layout), widget, toPixelsX(control.x), toPixelsY(control.y));
    widgets.controls.push_back(std::move(bound));
  }
}

void showWindow(WindowWidgets& widgets) {
  if (widgets.window == nullptr) return;
  gtk_widget_show_all(widgets.window);
  gtk_window_present(GTK_WINDOW(widgets.window));
  // Showing a window twice lists it twice; std::erase in destroyWindow removes both entries.
  shownWindows().push_back(&widgets);
}

void destroyWindow(WindowWidgets& widgets) {
  // The order matters. The window leaves the list first, and input is cleared before the widgets
  // go, so signals sent during destruction reach no dialog. The controls are freed last because
  // the handlers hold their addresses.
  std::erase(shownWindows(), &widgets);
  widgets.input = nullptr;
  if (widgets.window != nullptr) {
    gtk_widget_destroy(widgets.window);
    widgets.window = nullptr;
  }
  widgets.controls.clear();
}

void applyText(WindowWidgets& widgets, int controlId, std::string_view utf8) {
  ControlWidget* bound = widgets.window == nullptr ? nullptr : widgets.find(controlId);
  if (bound == nullptr) return;
  // GTK wants NUL-terminated text, which a string_view does not promise.
  const std::string text(utf8);
  switch (bound->control->kind) {
    case ControlKind::StaticText:
      gtk_label_set_text(GTK_LABEL(bound->widget), text.c_str());
      break;
    case ControlKind::EditBox:
      // The "changed" signal fires inside gtk_entry_set_text, so raising the flag around this one
      // call is enough.
      widgets.settingText = true;
      gtk_entry_set_text(GTK_ENTRY(bound->widget), text.c_str());
      widgets.settingText = false;
      break;
    case ControlKind::PushButton:
      if (has(*bound->control, style::kOwnerDraw)) {
        // Only the copy changes; the face is a picture and looks the same, so no redraw is queued.
        bound->faceText = text;
      } else {
        gtk_button_set_label(GTK_BUTTON(bound->widget), text.c_str());
      }
      break;
    case ControlKind::Frame:
      break;
  }
}

void applyEnabled(WindowWidgets& widgets, int controlId, bool enabled) {
  ControlWidget* bound = widgets.window == nullptr ? nullptr : widgets.find(controlId);
  if (bound != nullptr) gtk_widget_set_sensitive(bound->widget, enabled ? TRUE : FALSE);
}

void redrawControl(WindowWidgets& widgets, int controlId) {
  ControlWidget* bound = widgets.window == nullptr ? nullptr : widgets.find(controlId);
  // This only marks the widget; paintPictureArea fetches the picture when GTK draws, so it shows
  // the state at that time.
  if (bound != nullptr) gtk_widget_queue_draw(bound->widget);
}

}  // namespace orveka::ui::gtk
