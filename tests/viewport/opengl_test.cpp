// The OpenGL switch: the context on a bitmap, and what an OpenGL error
// after a redraw does.
#include <gtest/gtest.h>

#include "platform/gl_context.h"
#include "platform/surface.h"
#include "ui/alerts.h"
#include "viewport/gl_draw.h"
#include "viewport/hooks.h"
#include "viewport/opengl.h"

namespace hv {
namespace {

int SettingsWrites = 0;

class OpenGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SettingsWrites = 0;
    AlertQueueCount = 0;
    ViewportHookTable.saveSettingsFile = [] { ++SettingsWrites; };
    OpenGlOn = 255;
    InitOpenGL();
    ASSERT_NE(OpenGlOn, 0) << "no OpenGL context";
    bitmap = CreateBitmap(20, 10);
    ASSERT_TRUE(BindOpenGLToBitmap(bitmap));
  }
  void TearDown() override {
    ReleaseOpenGL();
    OpenGlOn = 0;
    DeleteObject(bitmap);
    ViewportHookTable = ViewportHooks{};
    AlertQueueCount = 0;
  }
  Handle bitmap = 0;
};

TEST_F(OpenGlTest, GlDrawsOnTheSurfaceDrawingItFindsThere) {
  // Surface drawing first, then a GL line over it: both end up in the bitmap.
  const Handle dc = CreateBitmapDc(bitmap);
  const Handle brush = CreateSolidBrush(Rgb(0, 0, 255));
  FillRect(dc, RectI{0, 0, 20, 10}, brush);
  DeleteObject(brush);
  GlSetAxisProjection(20, 10);
  GlColour(1, 0, 0);
  GlBegin(GlPrimitive::Lines);
  GlVertex(0, -5);
  GlVertex(20, -5);
  GlEnd();
  GlFinishView();
  EXPECT_EQ(GetPixel(dc, 10, 5), Rgb(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 10, 2), Rgb(0, 0, 255));
  // Surface drawing after GL stays: a finish with nothing drawn writes nothing.
  SetPixel(dc, 3, 3, Rgb(0, 255, 0));
  GlFinishView();
  EXPECT_EQ(GetPixel(dc, 3, 3), Rgb(0, 255, 0));
  DeleteDc(dc);
  EXPECT_EQ(CheckOpenGLError(), 0);
  EXPECT_NE(OpenGlOn, 0);
}

TEST_F(OpenGlTest, AnErrorSwitchesOpenGlOffReportsAndSavesTheSetting) {
  // glBegin inside glBegin is an invalid operation.
  GlBegin(GlPrimitive::Lines);
  GlBegin(GlPrimitive::Lines);
  GlEnd();
  EXPECT_EQ(CheckOpenGLError(), 0x502);
  EXPECT_EQ(OpenGlOn, 0);
  EXPECT_FALSE(GlContextExists());
  EXPECT_EQ(AlertQueueCount, 1);
  EXPECT_EQ(SettingsWrites, 1);
  // Off, nothing more is read or reported.
  EXPECT_EQ(CheckOpenGLError(), 0);
  EXPECT_EQ(AlertQueueCount, 1);
}

}  // namespace
}  // namespace hv
