// First renders and previews as a new user meets them: a sphere on a ground
// plane rendered through the menu, the material editor's automatic preview
// after a colour change, and the light editor's preview when another light
// is picked, each checked by the pixels the user would see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "animation/evaluation.h"
#include "app/menu_bar.h"
#include "app/toolbars.h"
#include "core/parallel.h"
#include "core/particle_systems.h"
#include "core/scene.h"
#include "editors/object/object_picker.h"
#include "editors/particles/particle_dialog.h"
#include "editors/render/render_settings_dialog.h"
#include "environment/lights.h"
#include "journey.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "raytrace/render_buffers.h"
#include "render/hooks.h"
#include "render/render_settings.h"
#include "editors/render/render_window.h"
#include "scenetree/hierarchy_box.h"
#include "viewport/viewport_records.h"
#include "viewport/viewport_redraw.h"
#include "ui/gadget_host.h"

namespace hv::test {
namespace {

using RenderingJourney = Journey;

// The dialog host's control of that name (a preview frame, a list).
WindowId DialogControl(const std::string& name) {
  for (int form : {DialogHostWindow, NestedDialogHostWindow})
    if (FormExists(form))
      if (const WindowId control = FindControl(form, name)) return control;
  return 0;
}

// A window's pixels, row by row.
std::vector<Colour> PixelsOf(WindowId window) {
  const SizeI size = ClientSize(window);
  std::vector<Colour> pixels;
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) pixels.push_back(WindowPixel(window, x, y));
  return pixels;
}

// How many pixels of two equally sized pictures differ.
int Differing(const std::vector<Colour>& a, const std::vector<Colour>& b) {
  int n = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
  return n;
}

TEST_F(RenderingJourney, ASphereOnAGroundPlaneRendersWithTheGroundAndItsShadowFromTheFirstRender) {
  Run([&] {
    ASSERT_TRUE(Menu(MenuItemNewProject));
    ASSERT_TRUE(Menu(MenuItemSphere));
    ASSERT_TRUE(ClickGadget("Create")) << "no Create button in the sphere dialog";
    ASSERT_TRUE(Menu(MenuItemGroundPlane));
    ASSERT_TRUE(ClickGadget("Lowest point"));
    ASSERT_TRUE(ClickGadget("Create")) << "no Create button in the ground-plane dialog";
    const int plane = ObjectCount;
    ASSERT_EQ(ObjectKind[plane], KindGridPlane);
    ASSERT_TRUE(Menu(MenuItemLightEditor));
    ASSERT_TRUE(ClickGadget("Lamp")) << "no lamp button in the light editor";
    ASSERT_TRUE(ClickGadget("Close"));
    ASSERT_TRUE(Menu(MenuItemRenderImage));
    ASSERT_TRUE(FormExists(RenderWindowNumber)) << "no render window";
    SavePicture(RenderWindowNumber, "sphere-on-ground");
    // The ground: the bottom rows of the image look down at the plane in
    // front of the sphere, and the sphere's shadow falls on it below the
    // sphere, clearly darker than the lit ground.
    const int w = RenderBufferWidth, h = RenderBufferHeight;
    ASSERT_GT(w, 0);
    auto at = [&](int x, int y) {
      const std::uint8_t* p = &RenderBuffer[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3];
      return int(p[0]) + int(p[1]) + int(p[2]);
    };
    const int background = at(0, 0);
    int ground = 0;
    for (int y = h * 3 / 4; y < h; ++y)
      for (int x = 0; x < w; ++x) ground += at(x, y) != background;
    EXPECT_GT(ground, w * h / 8) << "the ground plane is missing from the render";
    int darkest = 1 << 20;
    for (int y = h / 2; y < h; ++y)
      for (int x = 0; x < w; ++x) darkest = std::min(darkest, at(x, y));
    const int lit = at(w / 2, h - 1);
    EXPECT_LT(darkest * 10, lit * 7) << "no shadow darker than the lit ground";
  });
}

// What a view asked to draw while the render traced: the render's progress
// check pumps the events on the loop's calling thread while the other
// workers trace with the lights placed for the render, so a view that must
// be drawn then keeps its picture and is drawn once the render is over,
// and the image is the one a render without that paint makes.
struct PaintDuringTrace {
  bool Inside = false;
  bool KeptMark = false;
  bool Deferred = false;
};
PaintDuringTrace PaintSeen;

TEST_F(RenderingJourney, AViewRepaintedWhileTheRenderTracesIsDrawnAfterItAndLeavesTheImageAlone) {
  Run([&] {
    ASSERT_TRUE(Menu(MenuItemNewProject));
    ASSERT_TRUE(Menu(MenuItemSphere));
    ASSERT_TRUE(ClickGadget("Create"));
    ASSERT_TRUE(Menu(MenuItemLightEditor));
    ASSERT_TRUE(ClickGadget("Lamp"));
    ASSERT_TRUE(ClickGadget("Close"));
    ASSERT_TRUE(Menu(MenuItemRenderImage));
    const std::vector<std::uint8_t> alone = RenderBuffer;
    ASSERT_FALSE(alone.empty());
    // The render window is closed by its menu, so that the next render
    // command reaches the main window's loop.
    Act([] { InjectMenuChoice(RenderWindowNumber, RenderItemClose); });
    ASSERT_FALSE(FormExists(RenderWindowNumber));
    PaintSeen = {};
    // The first rows the pass shows come with a paint of every view, as a
    // paint event handled by the progress check there would.
    static void (*shownRows)(int, bool, int) = nullptr;
    shownRows = RenderHookTable.showRows;
    RenderHookTable.showRows = [](int row, bool drawLine, int count) {
      if (InsideParallelLoop() && !PaintSeen.Inside) {
        PaintSeen.Inside = true;
        for (int v = 1; v <= ViewportCount; ++v) MarkViewport(v, true);
        for (int v = 1; v <= ViewportCount; ++v) RedrawViewportNumber(v);
        PaintSeen.KeptMark = ViewportCount > 0 && ViewportMarked(1);
        PaintSeen.Deferred = ViewportDrawDeferred != 0;
      }
      shownRows(row, drawLine, count);
    };
    const bool rendered = Menu(MenuItemRenderImage);
    RenderHookTable.showRows = shownRows;
    ASSERT_TRUE(rendered);
    ASSERT_TRUE(PaintSeen.Inside) << "the render showed no rows inside its pass";
    EXPECT_TRUE(PaintSeen.KeptMark) << "a view was shaded while the render traced";
    EXPECT_TRUE(PaintSeen.Deferred);
    EXPECT_EQ(ViewportDrawDeferred, 0);
    for (int v = 1; v <= ViewportCount; ++v) EXPECT_FALSE(ViewportMarked(v)) << "view " << v << " was not drawn after the render";
    EXPECT_TRUE(RenderBuffer == alone) << "the paint changed the rendered image";
  });
}

TEST_F(RenderingJourney, TheMaterialEditorsAutomaticPreviewShowsTheNewColourAfterAColourChange) {
  Run([&] {
    ASSERT_TRUE(Menu(MenuItemSphere));
    ASSERT_TRUE(ClickGadget("Create"));
    ASSERT_TRUE(Menu(MenuItemMaterialEditor));
    const WindowId preview = DialogControl("MaterialRenderFrame");
    ASSERT_NE(preview, 0) << "no preview in the material editor";
    if (AutoPreview == 0) {
      ASSERT_TRUE(ClickGadget("Automatic"));
    }
    ASSERT_EQ(AutoPreview, 1);
    EXPECT_FALSE(ClickGadget("Render")) << "Render can be clicked while Automatic is on";
    const SizeI size = ClientSize(preview);
    const PointI centre{size.width / 2, size.height / 2};
    const std::vector<Colour> before = PixelsOf(preview);
    SavePicture(DialogHostWindow, "material-before");
    // The first colour becomes a strong red in the colour chooser.
    SetDialogResponder([](const DialogRequest& request) {
      DialogResult result;
      if (request.kind == DialogKind::Colour) {
        result.ok = true;
        result.colour = Rgb(230, 20, 20);
      }
      return result;
    });
    ASSERT_TRUE(ClickGadgetOfCommand(33)) << "no colour swatch";
    SetDialogResponder(nullptr);
    SavePicture(DialogHostWindow, "material-red");
    const std::vector<Colour> after = PixelsOf(preview);
    EXPECT_GT(Differing(before, after), size.width * size.height / 20) << "the preview did not follow the colour";
    const Colour sphere = WindowPixel(preview, centre.x, centre.y);
    EXPECT_GT(RedOf(sphere), 2 * GreenOf(sphere) + 10) << "the sphere in the preview is not red";
    ASSERT_TRUE(ClickGadget("OK"));
  });
}

TEST_F(RenderingJourney, TheLightEditorsPreviewChangesWhenAnotherLightIsPicked) {
  Run([&] {
    ASSERT_TRUE(Menu(MenuItemLightEditor));
    ASSERT_TRUE(ClickGadget("Lamp"));
    const WindowId preview = DialogControl("LightRenderFrame");
    const WindowId list = DialogControl("d9listbox");
    ASSERT_NE(preview, 0);
    ASSERT_NE(list, 0);
    if (AutoPreview == 0) {
      ASSERT_TRUE(ClickGadget("Automatic"));
    }
    // The new lamp glows: the preview shows its glow.
    ASSERT_TRUE(ClickGadget("Glow and halo"));
    const int lampRow = SelectedIndex(list);
    ASSERT_GE(lampRow, 1);
    SavePicture(DialogHostWindow, "light-lamp");
    const std::vector<Colour> lamp = PixelsOf(preview);
    const SizeI size = ClientSize(preview);
    ASSERT_NE(WindowPixel(preview, size.width / 2, size.height / 2), Rgb(0, 0, 0)) << "no glow in the preview";
    // The first row is the scene's ambient light: it has no glow of its own.
    Act([&] { InjectSelect(list, 0); });
    SavePicture(DialogHostWindow, "light-ambient");
    const std::vector<Colour> ambient = PixelsOf(preview);
    EXPECT_GT(Differing(lamp, ambient), 0) << "the preview did not change with the picked light";
    Act([&] { InjectSelect(list, lampRow); });
    EXPECT_EQ(Differing(lamp, PixelsOf(preview)), 0) << "the lamp's preview is not the lamp's again";
    ASSERT_TRUE(ClickGadget("Close"));
  });
}

// The rendered image as it stands.
std::vector<std::uint8_t> RenderedImage() { return RenderBuffer; }

// The summed channels of the pixels of `image` that `ring` marks.
long Brightness(const std::vector<std::uint8_t>& image, const std::vector<bool>& ring) {
  long sum = 0;
  for (std::size_t p = 0; p < ring.size() && 3 * p + 2 < image.size(); ++p)
    if (ring[p]) sum += image[3 * p] + image[3 * p + 1] + image[3 * p + 2];
  return sum;
}

TEST_F(RenderingJourney, AParticleCopyGrowsDimmerOverItsLifeInTheRenderedImage) {
  // The user clicks the main window again once a render is done.
  auto BackToTheMainWindow = [&] { Act([] { InjectActivate(MainWindowNumber); }); };
  // The button of `command` in the window (the picker's buttons share their
  // numbers with fields of the dialog under it).
  auto ClickButtonIn = [&](WindowId window, int command) {
    for (int row = GadgetCount; row >= 1; --row) {
      const auto& entry = GadgetRegistry[std::size_t(row)];
      if (WindowId(entry[RegistryWindow]) != window || entry[RegistryCommand] != command) continue;
      const auto id = std::size_t(entry[RegistryId]);
      Click(window, (GadgetLeft[id] + GadgetRight[id]) / 2, (GadgetTop[id] + GadgetBottom[id]) / 2);
      return true;
    }
    return false;
  };
  Run([&] {
    ASSERT_TRUE(Menu(MenuItemBox));
    ASSERT_TRUE(ClickGadget("Create"));
    const int box = ObjectCount;
    ASSERT_EQ(ObjectKind[box], KindMesh);
    // The box alone, rendered in the modelling state.
    ASSERT_TRUE(Menu(MenuItemRenderImage));
    const std::vector<std::uint8_t> alone = RenderedImage();
    ASSERT_FALSE(alone.empty());
    BackToTheMainWindow();

    // A particle system on the box: one copy, half as large again, whose
    // brightness drops by a twentieth every frame.
    ASSERT_TRUE(Menu(MenuItemParticleSystems));
    ASSERT_TRUE(ClickGadgetOfCommand(ParticleAdd));
    const std::size_t s = std::size_t(CurrentParticleSystem());
    ASSERT_GE(s, 1u);
    ASSERT_TRUE(ClickGadgetOfCommand(ParticleSystemSwitch)) << "no switch for the system";
    // Switching it on asks for its reference object: the box's row.
    const WindowId rows = HierarchyBoxFrames[4];
    ASSERT_NE(rows, 0) << "no object picker";
    PointI at{-1, -1};
    for (int k = 0; k <= HierarchyLastRow[4]; ++k) {
      const DrawnRow& row = ObjectTreeRows[4][std::size_t(k)];
      if (row.RowObject == box && row.RowGroup == 0) at = {row.NameLeft + 4, row.RowTop + HierarchyRowPitch() / 2};
    }
    ASSERT_GE(at.y, 0) << "the box has no row in the picker";
    Click(rows, at.x, at.y);
    ASSERT_TRUE(ClickButtonIn(NestedDialogHostWindow, PickerAcceptCommand)) << "no accept button in the picker";
    ASSERT_EQ(ParticleReferenceObject[s], box);
    ASSERT_EQ(ParticleSystemRecords[s].On, 1);
    if (ParticleSystemOn == 0) {
      ASSERT_TRUE(ClickGadgetOfCommand(ParticleGlobalSwitch));
    }
    ASSERT_TRUE(EnterInField(122, "1.5")) << "no start scale field";
    ASSERT_TRUE(ClickGadgetOfCommand(ParticleTabMotion));
    ASSERT_TRUE(ClickGadgetOfCommand(137)) << "no intensity decrease switch";
    ASSERT_TRUE(EnterInField(139, "0.05")) << "no intensity decrease field";
    ASSERT_EQ(ParticleSystemArrays.IntensityDecreaseOn[s], 1);
    ASSERT_NEAR(ParticleSystemArrays.IntensityDecrease[s], 0.05, 1e-9);
    ASSERT_TRUE(ClickGadgetOfCommand(ParticleClose));

    // Frame 2 of the animation: the copy, young, hides the box in a larger
    // box of the same colour.
    ASSERT_TRUE(ClickGadgetOfCommand(AnimationCommand));
    auto renderFrame = [&](const std::string& frame) {
      EXPECT_TRUE(ClickGadgetOfCommand(FrameFieldCommand));
      Type(frame);
      Key(VkReturn);
      EXPECT_TRUE(Menu(MenuItemRenderImage));
      SavePicture(RenderWindowNumber, "particle-copy-frame-" + frame);
      const std::vector<std::uint8_t> image = RenderedImage();
      BackToTheMainWindow();
      return image;
    };
    const std::vector<std::uint8_t> young = renderFrame("2");
    ASSERT_EQ(CurrentFrame, 2);
    ASSERT_EQ(young.size(), alone.size());
    // The ring of the copy round the box: where the box alone left the
    // background.
    const std::vector<std::uint8_t> background(alone.begin(), alone.begin() + 3);
    std::vector<bool> ring(alone.size() / 3, false);
    int ringPixels = 0;
    for (std::size_t p = 0; p < ring.size(); ++p) {
      const bool empty = std::equal(background.begin(), background.end(), alone.begin() + long(3 * p));
      const bool covered = !std::equal(background.begin(), background.end(), young.begin() + long(3 * p));
      ring[p] = empty && covered;
      ringPixels += ring[p];
    }
    ASSERT_GT(ringPixels, 1000) << "no copy round the box";
    const long fresh = Brightness(young, ring);
    // Frame 19: the copy has lost most of its brightness.
    const std::vector<std::uint8_t> old = renderFrame("19");
    const long dim = Brightness(old, ring);
    EXPECT_LT(dim * 10, fresh * 5) << "the copy did not grow dimmer";
    EXPECT_GT(dim, 0);
    EXPECT_EQ(ObjectCount, box) << "the copy stays in the scene after the render";
  });
}

// The render settings' focus object button opens the object picker over the
// dialog; the row picked there becomes the depth of field's focus object.
TEST_F(RenderingJourney, TheRenderSettingsFocusButtonTakesTheObjectPickedInThePicker) {
  Run([&] {
    ASSERT_TRUE(Menu(MenuItemBox));
    ASSERT_TRUE(ClickGadget("Create"));
    const int box = ObjectCount;
    ASSERT_TRUE(Menu(MenuItemRenderSettings));
    ASSERT_TRUE(ClickGadgetOfCommand(RsFocusObject)) << "no focus object button";
    const WindowId rows = HierarchyBoxFrames[4];
    ASSERT_NE(rows, 0) << "no object picker";
    PointI at{-1, -1};
    for (int k = 0; k <= HierarchyLastRow[4]; ++k) {
      const DrawnRow& row = ObjectTreeRows[4][std::size_t(k)];
      if (row.RowObject == box && row.RowGroup == 0) at = {row.NameLeft + 4, row.RowTop + HierarchyRowPitch() / 2};
    }
    ASSERT_GE(at.y, 0) << "the box has no row in the picker";
    Click(rows, at.x, at.y);
    bool accepted = false;
    for (int row = GadgetCount; row >= 1 && !accepted; --row) {
      const auto& entry = GadgetRegistry[std::size_t(row)];
      if (WindowId(entry[RegistryWindow]) != NestedDialogHostWindow || entry[RegistryCommand] != PickerAcceptCommand)
        continue;
      const auto id = std::size_t(entry[RegistryId]);
      Click(NestedDialogHostWindow, (GadgetLeft[id] + GadgetRight[id]) / 2, (GadgetTop[id] + GadgetBottom[id]) / 2);
      accepted = true;
    }
    ASSERT_TRUE(accepted) << "no accept button in the picker";
    EXPECT_EQ(HierarchyBoxFrames[4], 0u) << "the picker stays open";
    EXPECT_EQ(DepthOfFieldObject, box);
    ASSERT_TRUE(ClickGadgetOfCommand(RsClose));
  });
}

}  // namespace
}  // namespace hv::test
