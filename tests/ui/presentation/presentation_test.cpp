/*
 * Follows the dialog artwork from its embedded bytes to its use in a window. The embedded bytes
 * must equal the .bmp files in the source tree, and DibImage must decode them to the colours PIL
 * reads. The layout rules, planBackground and drawsOverBackground, are called with plain numbers
 * and names, so they need no loaded picture. The last test joins the two sides: it takes the
 * button faces named by a dialog template and loads each as a bitmap. The run needs the source
 * tree on disk, and python3 with PIL.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ui/dialog_template.h"
#include "ui/presentation/background_layout.h"
#include "ui/presentation/dib_image.h"
#include "ui/resources/dialog_bitmaps.h"
#include "ui/window_messages.h"

namespace orveka {
namespace {

std::string bitmapPath(int id) {
  return std::string(ORVEKA_SOURCE_DIR) + "/src/ui/resources/bitmaps/" + std::to_string(id) +
         ".bmp";
}

TEST(DialogBitmaps, EmbeddedArtworkMatchesTheLook) {
  struct Case {
    int id, width, height;
  } cases[] = {{4001, 358, 356}, {4002, 100, 55}, {4003, 100, 55}, {4004, 100, 55},
               {4005, 100, 55},  {4006, 100, 55}, {4007, 100, 55}, {4008, 100, 55}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::ifstream in(bitmapPath(c.id), std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    const auto embedded = dialogBitmap(c.id);
    // Comparing every byte first means that a changed .bmp whose embedded copy was not renewed
    // fails here, before any decoding is judged.
    ASSERT_EQ(std::vector<std::uint8_t>(embedded.begin(), embedded.end()), file);
    DibImage image;
    ASSERT_NE(image.loadResource(static_cast<std::uint16_t>(c.id)), 0);
    EXPECT_EQ(image.width(), c.width);
    EXPECT_EQ(image.height(), c.height);
    EXPECT_EQ(image.bitCount(), 8);
    EXPECT_EQ(image.colourCount(), 256);
    EXPECT_EQ(image.palette().size(), 256u);
    // BMP rows are padded to a multiple of four bytes, so the size must come from the stride: a
    // row of 358 one-byte pixels takes 360 bytes in the file.
    EXPECT_EQ(image.pixels().size(), image.stride() * static_cast<std::size_t>(c.height));
  }
  EXPECT_TRUE(dialogBitmap(4009).empty());
  DibImage none;
  EXPECT_EQ(none.loadResource(4009), 0);
  EXPECT_TRUE(none.pixels().empty());
}

TEST(DialogBitmaps, PixelsAgreeWithAnIndependentReader) {
  // PIL reads the same file; a handful of points across the picture, corners included.
  const int points[][2] = {{0, 0}, {357, 0}, {0, 355}, {357, 355}, {100, 200}, {250, 17}};
  // The script is passed to the shell inside double quotes, so its own strings use single quotes.
  std::string script =
      "from PIL import Image\nim=Image.open('" + bitmapPath(4001) + "').convert('RGB')\n";
  for (const auto& p : points) {
    script += "print('%02x%02x%02x' % im.getpixel((" + std::to_string(p[0]) + "," +
              std::to_string(p[1]) + ")))\n";
  }
  const std::string command = "/usr/bin/python3 -c \"" + script + "\"";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  DibImage image;
  ASSERT_NE(image.loadResource(4001), 0);
  char line[32];
  for (const auto& p : points) {
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    char ours[16];
    // The newline belongs to the expected text because fgets keeps the one that print wrote.
    std::snprintf(ours, sizeof ours, "%06x\n", image.colourAt(p[0], p[1]));
    EXPECT_STREQ(line, ours) << p[0] << "," << p[1];
  }
  // A zero status shows that the script also ended without an error, not just that it printed
  // enough lines.
  EXPECT_EQ(::pclose(pipe), 0);
}

// Loads a good picture first, then offers bad ones to the same object: each must return 0 and
// leave the earlier picture whole.
TEST(DibImage, BadFilesChangeNothing) {
  DibImage image;
  ASSERT_NE(image.loadResource(4004), 0);
  const auto good = dialogBitmap(4002);
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> compressed(good.begin(), good.end());
  // The file header takes 14 bytes and the compression field lies 16 bytes into the info header; 1
  // there means RLE8.
  compressed[14 + 16] = 1;
  std::vector<std::uint8_t> notBmp(good.begin(), good.end());
  notBmp[0] = 'X';
  for (const auto* bad : {&truncated, &compressed, &notBmp}) {
    EXPECT_EQ(image.loadBmp(*bad), 0);
  }
  EXPECT_EQ(image.loadBmp({}), 0);
  EXPECT_EQ(image.width(), 100);
  // Bitmap 4002, the source of the bad files, has the same size as 4004, so the width alone could
  // not show a partial overwrite. The colour is therefore compared with a fresh load of 4004.
  EXPECT_EQ(image.colourAt(50, 27), [] {
    DibImage again;
    again.loadResource(4004);
    return again.colourAt(50, 27);
  }());
}

TEST(BackgroundLayout, ErasePlans) {
  using R = DrawRect;
  // Tiling starts a copy at each multiple of the picture size that is still inside the window: for
  // width 800 that is 0, 358 and 716. Centring halves the difference and rounds toward zero, so
  // (201 - 358) / 2 gives -78, not -79. Centre mode keeps the default erase, even where the
  // picture covers the window.
  struct Case {
    const char* name;
    int mode, width, height, imageWidth, imageHeight;
    bool defaultErase;
    std::vector<R> copies;
  } cases[] = {
      {"tile, window larger than the picture",
       0,
       800,
       400,
       358,
       356,
       false,
       {{0, 0, 358, 356},
        {358, 0, 358, 356},
        {716, 0, 358, 356},
        {0, 356, 358, 356},
        {358, 356, 358, 356},
        {716, 356, 358, 356}}},
      {"tile, window smaller", 0, 300, 200, 358, 356, false, {{0, 0, 358, 356}}},
      {"tile, empty client area", 0, 300, 0, 358, 356, false, {}},
      {"tile, zero width", 0, 0, 300, 358, 356, false, {}},
      {"unknown mode tiles", 7, 400, 300, 358, 356, false, {{0, 0, 358, 356}, {358, 0, 358, 356}}},
      {"stretch", 1, 390, 280, 358, 356, false, {{0, 0, 390, 280}}},
      {"centre, larger window", 2, 400, 400, 358, 356, true, {{21, 22, 358, 356}}},
      {"centre, smaller window", 2, 201, 101, 358, 356, true, {{-78, -127, 358, 356}}},
      {"no picture", 0, 400, 400, 0, 0, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BackgroundPlan plan =
        planBackground(c.mode, c.width, c.height, c.imageWidth, c.imageHeight);
    EXPECT_EQ(plan.defaultErase, c.defaultErase);
    EXPECT_EQ(plan.copies, c.copies);
  }
}

// The last argument says whether there is a picture; without one nothing is drawn over it. A
// trackbar also asks for its colours as a static control, so the class name has to tell it from a
// label.
TEST(BackgroundLayout, ControlColours) {
  using T = ControlColourType;
  EXPECT_TRUE(drawsOverBackground(T::Button, "Button", true));
  EXPECT_TRUE(drawsOverBackground(T::Static, "Static", true));
  EXPECT_FALSE(drawsOverBackground(T::Static, "msctls_trackbar32", true));
  EXPECT_FALSE(drawsOverBackground(T::Edit, "Edit", true));
  EXPECT_FALSE(drawsOverBackground(T::Dialog, "#32770", true));
  EXPECT_FALSE(drawsOverBackground(T::Button, "Button", false));
  EXPECT_FALSE(drawsOverBackground(T::Static, "Static", false));
}

TEST(ButtonFaces, DisabledConfirmHasItsOwnFace) {
  int buttons = 0;
  for (const ui::ControlTemplate& c : ui::findDialogTemplate(4007)->controls) {
    if (c.kind != ui::ControlKind::PushButton) continue;
    SCOPED_TRACE(c.id);
    ++buttons;
    EXPECT_EQ(c.faces.focused, c.faces.normal);
    EXPECT_EQ(c.faces.disabled, c.id == ui::kIdOk ? 4006 : c.faces.normal);
    for (const int face : {c.faces.normal, c.faces.pressed}) {
      DibImage image;
      ASSERT_NE(image.loadResource(static_cast<std::uint16_t>(face)), 0);
      EXPECT_EQ(image.width(), 100);
      EXPECT_EQ(image.height(), 55);
    }
  }
  // Without this count the test would pass on a template that has no push buttons.
  EXPECT_EQ(buttons, 3);
}

}  // namespace
}  // namespace orveka
