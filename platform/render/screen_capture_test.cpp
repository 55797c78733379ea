/*
 * Checks that a capture gets null when nothing is drawing or when drawing stops while it waits,
 * and that JPG encoding needs pixels. The drawing state is process-wide, so the first test sets it
 * before each capture.
 */
#include "platform/render/screen_capture.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

TEST(ScreenCaptureTest, WithNothingDrawingACaptureFailsAtOnce) {
  ScreenCapture::SetDrawing(false);
  bool called = false;
  ScreenCapture::CaptureScreenshotAsTexture([&](std::shared_ptr<Texture2D> frame) {
    called = true;
    EXPECT_EQ(frame, nullptr);
  });
  EXPECT_TRUE(called);

  // While drawing, captures wait for the frame; stopping hands them null.
  ScreenCapture::SetDrawing(true);
  int waiting = 0;
  // A frame would add 10 and null adds 1, so a total of 1 proves a single call, with null.
  ScreenCapture::CaptureScreenshotAsTexture([&](std::shared_ptr<Texture2D> frame) { waiting += frame ? 10 : 1; });
  EXPECT_TRUE(ScreenCapture::HasPending());
  ScreenCapture::SetDrawing(false);
  EXPECT_EQ(waiting, 1);
  EXPECT_FALSE(ScreenCapture::HasPending());
}

TEST(ScreenCaptureTest, EncodesPixelsToJpg) {
  Texture2D texture(16, 8, true);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) texture.SetPixel(x, y, x < 8 ? Color::red() : Color::blue());
  const auto jpg = ImageConversion::EncodeToJPG(texture, 90);
  ASSERT_GT(jpg.size(), 100u);
  // A JPG stream opens with FF D8 and closes with FF D9.
  EXPECT_EQ(jpg[0], 0xFF);
  EXPECT_EQ(jpg[1], 0xD8);
  EXPECT_EQ(jpg[jpg.size() - 2], 0xFF);
  EXPECT_EQ(jpg.back(), 0xD9);
  // Quality changes the size; a texture without pixels has no picture.
  EXPECT_NE(ImageConversion::EncodeToJPG(texture, 5).size(), jpg.size());
  EXPECT_TRUE(ImageConversion::EncodeToJPG(Texture2D(16, 8), 90).empty());
}

}  // namespace
}  // namespace cv
