/*
 * Checks the find, create and manager rules of the singleton bases on three small components in a
 * loaded scene. The stored instance and the quitting flag are static per type and outlive a test,
 * so TearDown puts both back for the types that are created on demand.
 */
#include "shell/core/singleton.h"

#include <gtest/gtest.h>

#include "platform/core/console.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

struct Clockwork : AutoCreateManager<Clockwork> {};
struct Compass : AutoCreateSingleton<Compass> {};
// Only found, never created by Instance; its test destroys the object itself.
struct Placed : Singleton<Placed> {};

class SingletonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SceneManager::RegisterScene("Boot", [](Scene&) {});
    SceneManager::RegisterScene("Other", [](Scene&) {});
    SceneManager::LoadScene("Boot");
  }
  void TearDown() override {
    Clockwork::Reset();
    Compass::Reset();
    // A flag left set would stop the next test from creating its instance.
    Clockwork::ResetQuitting();
    Compass::ResetQuitting();
    SceneManager::UnregisterAll();
  }
  Runtime runtime;
};

TEST_F(SingletonTest, AutoCreateMakesExactlyOneObjectNamedAfterTheType) {
  EXPECT_FALSE(Compass::IsValid());
  Compass* first = Compass::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->gameObject()->name(), "cv::(anonymous namespace)::Compass");
  EXPECT_EQ(Compass::Instance(), first);
  EXPECT_EQ(FindObjectsOfType<Compass>().size(), 1u);
  EXPECT_TRUE(Compass::IsValid());
}

TEST_F(SingletonTest, PlacedComponentIsFoundNotCreated) {
  auto* go = GameObject::Create("Authored");
  Placed* placed = go->AddComponent<Placed>();
  EXPECT_FALSE(Placed::IsValid());  // IsValid does not search
  EXPECT_EQ(Placed::Instance(), placed);
  EXPECT_TRUE(Placed::IsValid());
  DestroyImmediate(go);
  EXPECT_FALSE(Placed::IsValid());
  EXPECT_EQ(Placed::Instance(), nullptr);
}

TEST_F(SingletonTest, SecondManagerIsRefusedAndTheFirstStays) {
  ScopedConsoleCapture console;
  Clockwork* first = Clockwork::Instance();
  // Awake throws before it reaches DontDestroyOnLoad, so the component still exists but belongs to
  // the scene. The error reaches the console, not this call.
  auto* second = GameObject::Create("Second")->AddComponent<Clockwork>();
  EXPECT_TRUE(console.Contains("Duplicated manager"));
  EXPECT_EQ(Clockwork::Instance(), first);
  // The first survives a scene load; the refused one goes with its scene.
  Ref<Clockwork> secondRef = second;
  SceneManager::LoadScene("Other");
  runtime.Step(0.016);
  EXPECT_EQ(Clockwork::Instance(), first);
  EXPECT_FALSE(secondRef.IsAlive());
}

TEST_F(SingletonTest, PlainSingletonIsCreatedAgainAfterASceneLoad) {
  Ref<Compass> first = Compass::Instance();
  SceneManager::LoadScene("Other");
  runtime.Step(0.016);
  EXPECT_FALSE(first.IsAlive());
  // The old reference is dead, so Instance searches, finds none and creates a new object.
  EXPECT_NE(Compass::Instance(), nullptr);
}

TEST_F(SingletonTest, NothingIsCreatedAfterQuit) {
  // A live component is needed here, since it is its OnApplicationQuit that sets the flag.
  Compass::Instance();
  runtime.Quit();
  runtime.Step(0.016);  // OnApplicationQuit at the end of the frame
  EXPECT_TRUE(Compass::IsQuitting());
  Compass::Reset();
  // The search finds nothing and Create returns early on the flag, so the result is null.
  EXPECT_EQ(Compass::Instance(), nullptr);
  EXPECT_TRUE(FindObjectsOfType<Compass>().empty());
}

TEST_F(SingletonTest, ResetDestroysTheObject) {
  Ref<Clockwork> c = Clockwork::Instance();
  Clockwork::Reset();
  EXPECT_FALSE(c.IsAlive());
  EXPECT_FALSE(Clockwork::IsValid());
}

}  // namespace
}  // namespace cv
