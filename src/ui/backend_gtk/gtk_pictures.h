#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace orveka::ui::gtk {

// One of the library's bitmaps (background 4001, button faces 4002 to 4008) as a pixbuf, made
// once and kept for the process. Null for an id without a bitmap. GTK thread only.
GdkPixbuf* libraryPicture(int bitmapId);

}  // namespace orveka::ui::gtk
