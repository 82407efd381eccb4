/*
 * Calls BackgroundDialog directly with client sizes and checks the erase plan it returns, and
 * which controls it draws over the picture.
 */
#include "ui/presentation/background_dialog.h"

#include <gtest/gtest.h>

namespace orveka {
namespace {

TEST(BackgroundDialog, TheSignatureBackgroundTilesFromTheTopLeftCorner) {
  BackgroundDialog dialog(4007);
  EXPECT_FALSE(dialog.hasBackground());
  EXPECT_TRUE(dialog.erasePlan(400, 300).defaultErase);

  dialog.setBackground(4001, 0);
  ASSERT_TRUE(dialog.hasBackground());
  const BackgroundPlan plan = dialog.erasePlan(400, 400);
  EXPECT_FALSE(plan.defaultErase);
  // Both picture sides are shorter than 400, so a second column starts at 358 and a second row at
  // 356. Copies keep the full picture size and run past the edges.
  EXPECT_EQ(plan.copies,
            (std::vector<DrawRect>{
                {0, 0, 358, 356}, {358, 0, 358, 356}, {0, 356, 358, 356}, {358, 356, 358, 356}}));
  EXPECT_TRUE(dialog.drawsControlOverBackground(ControlColourType::Static, "Static"));
  EXPECT_FALSE(dialog.drawsControlOverBackground(ControlColourType::Static, "msctls_trackbar32"));

  // Centre mode on a smaller window shows the middle of the picture.
  dialog.setBackground(4001, 2);
  const BackgroundPlan centred = dialog.erasePlan(100, 100);
  EXPECT_TRUE(centred.defaultErase);
  // (100 - 358) / 2 = -129 and (100 - 356) / 2 = -128.
  EXPECT_EQ(centred.copies, (std::vector<DrawRect>{{-129, -128, 358, 356}}));
}

TEST(BackgroundDialog, ABitmapThatCannotBeLoadedKeepsTheStandardLook) {
  BackgroundDialog dialog(4007);
  dialog.setBackground(9999, 1);
  EXPECT_FALSE(dialog.hasBackground());
  // The mode is kept although the load failed, so only hasBackground tells whether there is a
  // picture.
  EXPECT_EQ(dialog.backgroundMode(), 1);
  EXPECT_TRUE(dialog.erasePlan(193, 170).defaultErase);
  EXPECT_TRUE(dialog.erasePlan(193, 170).copies.empty());
  EXPECT_FALSE(dialog.drawsControlOverBackground(ControlColourType::Button, "Button"));
}

}  // namespace
}  // namespace orveka
