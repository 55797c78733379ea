// The layered badge graphic: what renders the composite again and what only
// rebuilds the quad, the quad's corners and texture coordinates, the packed
// colours, and the shared blit material outliving a destroyed badge.
#include <gtest/gtest.h>

#include "app/testing/screen_test_fixture.h"
#include "clans/badge/badge.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"
#include "platform/ui/rect_transform.h"

namespace cv {
namespace {

// The three sprites are separate objects, so assigning one in place of another counts as a change
// in SetLayer, which compares the pointers.
class BadgeTest : public ScreenTest {
 protected:
  Badge* MakeBadge(Vector2 size = {100.0f, 100.0f}, Vector2 pivot = {0.5f, 0.5f}) {
    GameObject* node = GameObject::Create("Badge");
    auto* rect = node->AddComponent<RectTransform>();
    rect->SetSizeDelta(size);
    rect->SetPivot(pivot);
    return node->AddComponent<Badge>();
  }
  // A badge that has not rendered has no composite yet, which counts as 0 blits.
  static int Blits(const Badge& badge) { return badge.rawBadge() ? badge.rawBadge()->blitCount : 0; }

  SpritePtr shape = Sprite::Create("shape", 128, 128);
  SpritePtr overlay = Sprite::Create("overlay", 128, 128);
  SpritePtr symbol = Sprite::Create("symbol", 128, 128);
};

TEST_F(BadgeTest, AColourChangeRebuildsTheQuadWithoutRenderingTheComposite) {
  Badge* badge = MakeBadge();
  badge->SetShapeSprite(shape);
  badge->SetOverlaySprite(overlay);
  badge->SetSymbolSprite(symbol);
  // UpdateGeometry runs OnPopulateMesh, which reads mainTexture(). The three sprite changes before
  // it only raised flags, so together they cost one render.
  badge->UpdateGeometry();
  ASSERT_NE(badge->rawBadge(), nullptr);
  EXPECT_EQ(Blits(*badge), 1);
  EXPECT_EQ(badge->rawBadge()->width(), Badge::kWidth);
  EXPECT_EQ(badge->rawBadge()->depth(), 0) << "colour only";
  EXPECT_EQ(Badge::blitMaterial()->GetTexture(Badge::kOverlayTex), overlay->texture());
  EXPECT_EQ(Badge::blitMaterial()->GetTexture(Badge::kSymbolTex), symbol->texture());

  // An alpha of 0.3 would show up as about 76 in the vertex colour if it leaked through, well away
  // from the 32 of the outline width.
  badge->SetShapeColor(Color(1.0f, 0.0f, 0.0f, 0.3f));
  badge->SetOverlayColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
  badge->SetSymbolColor(Color(0.0f, 0.0f, 1.0f, 1.0f));
  // Three different channel values, so a mix-up shows: red and green travel in uv1 and blue in the
  // tangent's w.
  badge->SetOutlineColor(Color(0.25f, 0.5f, 0.75f, 1.0f));
  EXPECT_FALSE(badge->textureDirty());
  EXPECT_TRUE(badge->verticesDirty());
  const VertexHelper& mesh = badge->UpdateGeometry();
  EXPECT_EQ(Blits(*badge), 1) << "no render for a colour";
  ASSERT_EQ(mesh.vertices().size(), 4u);
  for (const UIVertex& v : mesh.vertices()) {
    // The shape's own alpha is dropped; 0.127 reaches the shader as 32/255.
    EXPECT_EQ(v.color, Color32(255, 0, 0, 32));
    EXPECT_EQ(v.normal, Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(v.tangent, (Vector4{0.0f, 0.0f, 1.0f, 0.75f}));
    EXPECT_EQ(v.uv1, Vector2(0.25f, 0.5f));
  }
  EXPECT_EQ(mesh.indices(), (std::vector<int>{0, 1, 2, 2, 3, 0}));

  // A sprite renders again; the same sprite marks nothing.
  badge->SetSymbolSprite(overlay);
  // The symbol layer now holds the overlay's sprite. That is a different pointer from before, so
  // the count goes from 1 to 2.
  badge->UpdateGeometry();
  EXPECT_EQ(Blits(*badge), 2);
  badge->SetSymbolSprite(overlay);
  EXPECT_FALSE(badge->textureDirty());
  EXPECT_FALSE(badge->verticesDirty());
  EXPECT_FALSE(badge->materialDirty());
  // Marking everything dirty renders again too.
  badge->SetAllDirty();
  badge->UpdateGeometry();
  EXPECT_EQ(Blits(*badge), 3);
}

TEST_F(BadgeTest, TheQuadIsFivePercentLargerAboutThePivotAndShowsTheUvRect) {
  Badge* centred = MakeBadge();
  // Starts at 0.25 and is 0.5 wide, so u runs from 0.25 to 0.75 while v covers the full 0 to 1.
  centred->SetUvRect(Rect(0.25f, 0.0f, 0.5f, 1.0f));
  const auto& v = centred->UpdateGeometry().vertices();
  ASSERT_EQ(v.size(), 4u);
  // Half of 100 is 50, and 50 x 1.05 = 52.5 on each side of the centred pivot.
  EXPECT_EQ(v[0].position, Vector3(-52.5f, -52.5f, 0.0f));
  EXPECT_EQ(v[1].position, Vector3(-52.5f, 52.5f, 0.0f));
  EXPECT_EQ(v[2].position, Vector3(52.5f, 52.5f, 0.0f));
  EXPECT_EQ(v[3].position, Vector3(52.5f, -52.5f, 0.0f));
  EXPECT_EQ(v[0].uv0, Vector2(0.25f, 0.0f));
  EXPECT_EQ(v[1].uv0, Vector2(0.25f, 1.0f));
  EXPECT_EQ(v[2].uv0, Vector2(0.75f, 1.0f));
  EXPECT_EQ(v[3].uv0, Vector2(0.75f, 0.0f));

  // With the pivot in the corner the rectangle runs from 0 to 100. The zero edges stay where they
  // are and all of the growth goes to the far sides.
  Badge* corner = MakeBadge({100.0f, 100.0f}, {0.0f, 0.0f});
  const auto& w = corner->UpdateGeometry().vertices();
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[0].position, Vector3(0.0f, 0.0f, 0.0f));
  EXPECT_FLOAT_EQ(w[2].position.x, 105.0f);
  EXPECT_FLOAT_EQ(w[2].position.y, 105.0f);

  corner->SetNativeSize();
  EXPECT_EQ(corner->rectTransform()->sizeDelta(), Vector2(256.0f, 256.0f));
}

TEST_F(BadgeTest, ABadgeWithoutAShapeStillRendersAndUsesTheDefaultMaterial) {
  Badge* badge = MakeBadge();
  EXPECT_EQ(badge->material()->shaderName(), Badge::kDefaultMaterial);
  EXPECT_TRUE(badge->material()->IsKeywordEnabled(Badge::kAlphaClipKeyword));
  EXPECT_EQ(badge->material(), MakeBadge()->material()) << "shared by all badges";
  EXPECT_EQ(badge->UpdateGeometry().vertices().size(), 4u);
  EXPECT_EQ(Blits(*badge), 1);
  EXPECT_EQ(Badge::blitMaterial()->shaderName(), Badge::kBlitShader);
  // No overlay sprite was set, so null is bound and nothing from an earlier badge remains.
  EXPECT_EQ(Badge::blitMaterial()->GetTexture(Badge::kOverlayTex), nullptr);
}

TEST_F(BadgeTest, DestroyingOneBadgeLeavesTheOtherRendering) {
  Badge* first = MakeBadge();
  Badge* second = MakeBadge();
  // Both badges render first, so that the shared material exists to be dropped and the second
  // badge starts from a count of 1.
  first->UpdateGeometry();
  second->UpdateGeometry();
  // This extra reference keeps the texture object alive after its badge is gone, so its released
  // state can still be asked for.
  std::shared_ptr<RenderTexture> firstTexture = first->rawBadge();
  DestroyImmediate(first->gameObject());
  EXPECT_EQ(Badge::blitMaterial(), nullptr) << "the shared material goes with any badge";
  EXPECT_FALSE(firstTexture->IsCreated()) << "its composite is released";

  // Changing a layer forces a second render, and only a render rebuilds the shared material.
  // Without the change the finished composite would be reused and blitMaterial() would stay null.
  second->SetShapeSprite(shape);
  second->UpdateGeometry();
  EXPECT_EQ(Blits(*second), 2);
  ASSERT_NE(Badge::blitMaterial(), nullptr);
  EXPECT_EQ(Badge::blitMaterial()->shaderName(), Badge::kBlitShader);
}

}  // namespace
}  // namespace cv
