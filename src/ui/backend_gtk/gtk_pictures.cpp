/*
 * Converts the library's bitmaps to pixbufs and keeps each result, null included, in an unlocked
 * map that owns it, so callers must not unref what they get and a failed load is not tried again.
 */
#include "ui/backend_gtk/gtk_pictures.h"

#include <cstdint>
#include <map>

#include "ui/presentation/dib_image.h"

namespace orveka::ui::gtk {
namespace {

GdkPixbuf* toPixbuf(const DibImage& image) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, image.width(), image.height());
  if (pixbuf == nullptr) return nullptr;
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < image.height(); ++y) {
    guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < image.width(); ++x) {
      const std::uint32_t rgb = image.colourAt(x, y);
      // The packed colour has red on top: 0x123456 becomes the bytes 0x12, 0x34, 0x56.
      row[3 * x] = static_cast<guchar>(rgb >> 16);
      row[3 * x + 1] = static_cast<guchar>(rgb >> 8);
      row[3 * x + 2] = static_cast<guchar>(rgb);
    }
  }
  return pixbuf;
}

}  // namespace

GdkPixbuf* libraryPicture(int bitmapId) {
  static std::map<int, GdkPixbuf*> made;
  if (const auto found = made.find(bitmapId); found != made.end()) return found->second;
  GdkPixbuf* pixbuf = nullptr;
  DibImage image;
  // The range test keeps the cast from wrapping; 65537 would otherwise load bitmap 1.
  if (bitmapId > 0 && bitmapId <= 0xFFFF &&
      image.loadResource(static_cast<std::uint16_t>(bitmapId)) != 0) {
    pixbuf = toPixbuf(image);
  }
  made.emplace(bitmapId, pixbuf);
  return pixbuf;
}

}  // namespace orveka::ui::gtk
