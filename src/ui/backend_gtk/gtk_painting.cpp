/*
 * Draws the dialog's custom surfaces from GTK "draw" signals: the background, the bitmap buttons
 * and the picture areas. Bitmaps come from libraryPicture's cache, while a picture area asks the
 * dialog for its current one-bit rows at each draw and scales them through a temporary cairo
 * surface. The return value steers GTK: FALSE lets its own drawing go on, TRUE ends it there.
 */
#include "ui/backend_gtk/gtk_painting.h"

#include <cstdint>
#include <vector>

#include "ui/backend_gtk/gtk_pictures.h"
#include "ui/presentation/background_layout.h"

namespace orveka::ui::gtk {
namespace {

// The signature window's picture is tiled (the only mode its controller sets).
constexpr int kTileMode = static_cast<int>(BackgroundMode::Tile);
constexpr int kEdge = 1;  // pixels of the sunken edge on each side

// The width and height must be above 0, since the scale divides by them; paintPictureArea checks
// that first.
void paintPicture(cairo_t* cr, const std::vector<std::uint8_t>& rows, int width, int height,
                  int areaWidth, int areaHeight) {
  cairo_surface_t* ink = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  const int stride = cairo_image_surface_get_stride(ink);
  cairo_surface_flush(ink);
  unsigned char* data = cairo_image_surface_get_data(ink);
  // Rows hold one bit per pixel, leftmost in the highest bit, padded to whole bytes: a width of 10
  // takes 2 bytes, and x = 9 tests 0x40 in the second.
  const std::size_t rowBytes = static_cast<std::size_t>((width + 7) / 8);
  for (int y = 0; y < height; ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t byte = rows[static_cast<std::size_t>(y) * rowBytes + x / 8];
      const bool set = (byte & (0x80u >> static_cast<unsigned>(x % 8))) != 0;
      out[x] = set ? 0xFF000000u : 0u;  // opaque black ink, the rest transparent
    }
  }
  // Cairo must be told of pixels written directly into its memory, or it may draw from older
  // contents.
  cairo_surface_mark_dirty(ink);
  cairo_save(cr);
  cairo_scale(cr, static_cast<double>(areaWidth) / width, static_cast<double>(areaHeight) / height);
  cairo_set_source_surface(cr, ink, 0, 0);
  // Nearest keeps scaled ink either black or clear, with no grey edges. The filter belongs to the
  // source pattern, so it has to follow the call that sets the source.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(ink);
}

}  // namespace

gboolean paintBackground(GtkWidget* layout, cairo_t* cr, gpointer windowWidgets) {
  const auto* widgets = static_cast<const WindowWidgets*>(windowWidgets);
  GdkPixbuf* picture = libraryPicture(widgets->dialogTemplate->backgroundBitmap);
  if (picture == nullptr) return FALSE;
  const int width = gtk_widget_get_allocated_width(layout);
  const int height = gtk_widget_get_allocated_height(layout);
  const BackgroundPlan plan = planBackground(
      kTileMode, width, height, gdk_pixbuf_get_width(picture), gdk_pixbuf_get_height(picture));
  for (const DrawRect& copy : plan.copies) {
    gdk_cairo_set_source_pixbuf(cr, picture, copy.x, copy.y);
    cairo_rectangle(cr, copy.x, copy.y, copy.width, copy.height);
    cairo_fill(cr);
  }
  return FALSE;
}

gboolean paintButtonFace(GtkWidget* button, cairo_t* cr, gpointer controlWidget) {
  const ButtonFaces& faces = static_cast<const ControlWidget*>(controlWidget)->control->faces;
  const GtkStateFlags state = gtk_widget_get_state_flags(button);
  int face = faces.normal;
  // The order decides when states overlap: disabled beats pressed, and pressed beats focused.
  if (!gtk_widget_is_sensitive(button)) {
    face = faces.disabled;
  } else if ((state & GTK_STATE_FLAG_ACTIVE) != 0) {
    face = faces.pressed;
  } else if (gtk_widget_has_focus(button)) {
    face = faces.focused;
  }
  GdkPixbuf* picture = libraryPicture(face);
  // A state without a bitmap of its own shows the normal face.
  if (picture == nullptr) picture = libraryPicture(faces.normal);
  if (picture != nullptr) {
    gdk_cairo_set_source_pixbuf(cr, picture, 0, 0);
    cairo_paint(cr);
  }
  return TRUE;
}

gboolean paintPictureArea(GtkWidget* area, cairo_t* cr, gpointer controlWidget) {
  const auto* control = static_cast<const ControlWidget*>(controlWidget);
  const int width = gtk_widget_get_allocated_width(area);
  const int height = gtk_widget_get_allocated_height(area);
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, kEdge, kEdge, width - kEdge, height - kEdge);
  cairo_fill(cr);
  DialogInput* input = control->owner->input;
  // destroyWindow clears input before the widgets go, so a draw after that shows just the empty
  // area.
  if (input == nullptr) return TRUE;
  int pictureWidth = 0;
  int pictureHeight = 0;
  std::vector<std::uint8_t> rows;
  // paintPicture indexes the rows unchecked, so a short buffer stops here: 10 by 3 pixels need 6
  // bytes.
  if (!input->itemPicture(control->control->id, &pictureWidth, &pictureHeight, &rows) ||
      pictureWidth <= 0 || pictureHeight <= 0 ||
      rows.size() < static_cast<std::size_t>((pictureWidth + 7) / 8 * pictureHeight)) {
    return TRUE;
  }
  const int innerWidth = width - 2 * kEdge;
  const int innerHeight = height - 2 * kEdge;
  // An area 2 pixels wide has no inside, and a scale of zero would put the cairo context in an
  // error state.
  if (innerWidth <= 0 || innerHeight <= 0) return TRUE;
  cairo_translate(cr, kEdge, kEdge);
  paintPicture(cr, rows, pictureWidth, pictureHeight, innerWidth, innerHeight);
  return TRUE;
}

}  // namespace orveka::ui::gtk
