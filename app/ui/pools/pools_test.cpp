/*
 * Checks the pools at two levels. The plain ObjectPool runs on ints whose callbacks write a log,
 * so the exact order of get, release and destroy can be compared. The template pool and
 * UIObjectPool run on scene objects, where the tests look at active flags, child counts and item
 * identity instead.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/testing/screen_test_fixture.h"
#include "app/ui/pools/object_pool.h"
#include "app/ui/pools/pool_factory.h"
#include "app/ui/pools/ui_object_pool.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"

namespace cv {
namespace {

using ::testing::ElementsAre;

// Hands out the ints 1, 2, 3 and so on in creation order, so a logged number tells which element
// was touched. The callbacks capture this, so a Recorder must stay in place and outlive its pool.
struct Recorder {
  int made = 0;
  std::vector<std::string> log;
  ObjectPool<int> Pool(int capacity, int maxSize, bool withDestroy = true) {
    return ObjectPool<int>([this] { return ++made; },
                           [this](int& e) { log.push_back("get" + std::to_string(e)); },
                           [this](int& e) { log.push_back("release" + std::to_string(e)); },
                           withDestroy ? ObjectPool<int>::ActionFn([this](int& e) {
                             log.push_back("destroy" + std::to_string(e));
                           })
                                       : nullptr,
                           true, capacity, maxSize);
  }
};

TEST(ObjectPoolTest, CapacityThreeMaxFive) {
  Recorder r;
  auto pool = r.Pool(3, 5);
  EXPECT_EQ(r.made, 3);
  EXPECT_TRUE(r.log.empty());  // no release action on the first elements
  EXPECT_EQ(pool.Get(), 3);    // the last made is on top
  EXPECT_EQ(pool.Get(), 2);
  EXPECT_EQ(pool.Get(), 1);
  EXPECT_EQ(pool.Get(), 4);  // the fourth Get makes one more
  EXPECT_EQ(r.made, 4);
  pool.Release(4);
  EXPECT_EQ(pool.Get(), 4);  // the last released comes first
  EXPECT_THAT(r.log, ElementsAre("get3", "get2", "get1", "get4", "release4", "get4"));
}

TEST(ObjectPoolTest, ReleaseBeyondMaxSizeDestroys) {
  Recorder r;
  auto pool = r.Pool(0, 2);
  pool.Release(10);
  pool.Release(11);
  // Two elements are already held, which is maxSize, so 12 goes straight to the destroy action
  // without a release entry in the log.
  pool.Release(12);
  EXPECT_EQ(pool.CountInactive(), 2);
  EXPECT_THAT(r.log, ElementsAre("release10", "release11", "destroy12"));

  Recorder zero;
  auto none = zero.Pool(0, 0);
  const int e = none.Get();  // still made
  none.Release(e);
  EXPECT_THAT(zero.log, ElementsAre("get1", "destroy1"));
}

TEST(ObjectPoolTest, ClearDestroysBottomFirstOrJustEmpties) {
  Recorder r;
  auto pool = r.Pool(3, 5);
  pool.Clear();
  EXPECT_THAT(r.log, ElementsAre("destroy1", "destroy2", "destroy3"));
  EXPECT_EQ(pool.CountInactive(), 0);

  Recorder quiet;
  // Without a destroy action, emptying the pool just drops its elements, so nothing is logged.
  auto plain = quiet.Pool(2, 5, false);
  plain.Dispose();
  EXPECT_EQ(plain.CountInactive(), 0);
  EXPECT_TRUE(quiet.log.empty());
}

class Marker : public Component {};
class Row : public Component {};

class TemplatePoolTest : public ScreenTest {};

TEST_F(TemplatePoolTest, CopiesAreInactiveUntilGetAndInactiveAgainAfterRelease) {
  Templates::Register("Marker", [](GameObject& root) { root.AddComponent<Marker>(); });
  const Marker* templ = Templates::Get<Marker>("Marker");
  GameObject* parent = GameObject::Create("Markers");
  auto pool = PoolFactory::TemplatePool(templ, parent->transform(), 4);
  EXPECT_EQ(pool.CountInactive(), 4);
  ASSERT_EQ(parent->transform()->childCount(), 4);
  for (Transform* child : parent->transform()->children()) EXPECT_FALSE(child->gameObject()->activeSelf());

  Ref<Marker> marker = pool.Get();
  ASSERT_TRUE(marker);
  EXPECT_TRUE(marker->gameObject()->activeSelf());
  pool.Release(marker);
  EXPECT_FALSE(marker->gameObject()->activeSelf());

  // An element destroyed elsewhere is skipped, not touched.
  Ref<Marker> gone = pool.Get();
  DestroyImmediate(gone->gameObject());
  // The emptied Ref is still pushed, since three are held against a maxSize of 4; the null checks
  // in the release and destroy callbacks keep both calls from touching the gone object.
  pool.Release(gone);
  pool.Clear();
  // Clear goes through Destroy rather than DestroyImmediate, so a frame runs before the children
  // are counted.
  Frames(1);
  EXPECT_EQ(parent->transform()->childCount(), 0);

  // Two ints after the template mean starting capacity, then maxSize; the copies get no parent.
  auto rootless = PoolFactory::TemplatePool(templ, 1, 3);
  EXPECT_EQ(rootless.CountInactive(), 1);
  EXPECT_EQ(rootless.maxSize(), 3);
}

TEST_F(TemplatePoolTest, UIObjectPoolShowsAPrefixAndKeepsItsItems) {
  Templates::Register("Row", [](GameObject& root) { root.AddComponent<Row>(); });
  GameObject* list = GameObject::Create("List");
  for (const char* name : {"A", "B", "C"}) GameObject::Create(name, list->transform())->AddComponent<Row>();
  // The pool's constructor collects only active descendants, so C stays out: the pool starts with
  // 2 items, and growing to 4 makes two new copies instead of reusing C.
  list->transform()->GetChild(2)->gameObject()->SetActive(false);

  int wired = 0;
  UIObjectPool<Row> pool(Templates::Get<Row>("Row"), list->transform(), [&](Row*) { ++wired; });
  EXPECT_EQ(pool.GetComponents().size(), 2u);
  EXPECT_EQ(wired, 2);
  pool.SetNumberOfActiveComponents(4);
  ASSERT_EQ(pool.GetComponents().size(), 4u);
  EXPECT_EQ(wired, 4);
  for (const auto& row : pool.GetComponents()) EXPECT_TRUE(row->gameObject()->activeSelf());
  Row* first = pool.GetComponents()[0].Get();
  // Shrinking only deactivates items 1 to 3; all four keep their index, and item 0 is the same
  // object as before.
  pool.SetNumberOfActiveComponents(1);
  EXPECT_EQ(pool.GetComponents().size(), 4u);
  EXPECT_EQ(pool.GetComponents()[0].Get(), first);
  EXPECT_TRUE(pool.GetComponents()[0]->gameObject()->activeSelf());
  for (std::size_t i = 1; i < 4; ++i) EXPECT_FALSE(pool.GetComponents()[i]->gameObject()->activeSelf());
}

}  // namespace
}  // namespace cv
