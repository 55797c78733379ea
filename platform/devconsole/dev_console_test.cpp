// The development console through the event system: its options as values
// and buttons, its key and corner gesture, its tabs and the inspector.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/console.h"
#include "platform/devconsole/dev_console.h"
#include "platform/devconsole/object_inspector.h"
#include "platform/input/clipboard.h"
#include "platform/input/input.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {
namespace {

// Drives the development console through simulated keys, touches, clicks, typing and scrolling,
// and checks what the owner of its options sees. The option set's accessors read and write the
// fixture's own fields, so an edit in the panel shows up as a changed flag, scale or chance. Tests
// set input or change a field, step a frame and then look at the panel, while visibility reports
// gather in shownLog. TearDown has to remove the listener and the console before the fixture dies,
// because both hold lambdas that capture it.
class DevConsoleTest : public ::testing::Test {
 protected:
  // The runtime is a member, so it already exists when the console is created. The touch and
  // scroll tests count on the 1280 by 720 screen, where y = 700 lies 20 pixels below the top edge
  // and {640, 360} is the middle.
  void SetUp() override {
    Screen::SetResolution(1280, 720);
    Input::Reset();
    UiDriver::Events();
    console = DevConsole::Create();
    token = DevConsole::VisibilityChanged().Add([this](bool shown) { shownLog.push_back(shown); });
    set = std::make_shared<DevOptionSet>("Gameplay");
    set->AddBool("Flag", [this] { return flag; }, [this](bool v) { flag = v; })
        .AddFloat("Scale", [this] { return scale; }, [this](float v) { scale = v; })
        .AddInt("Chance", [this] { return chance; }, [this](std::int32_t v) { chance = v; })
        .AddString("Language", [this] { return language; })
        .AddCommand("Win", [this] { ++wins; });
    console->AddOptions(set);
  }
  // Destroys the console at once rather than at the end of a frame, since the next test's Create
  // would return a console that is still alive.
  void TearDown() override {
    DevConsole::VisibilityChanged().Remove(token);
    if (GameObject* root = console ? console->gameObject() : nullptr) DestroyImmediate(root);
    Input::Reset();
  }
  // One sixteenth of a second is exact in binary, so 16 steps add up to 1.0 s without rounding.
  // BeginFrame comes after the step, so the step reads the input set just before it.
  void Frame(double dt = 1.0 / 16) {
    runtime.Step(dt);
    Input::BeginFrame();
  }
  // Takes two frames, one with the key down and one with it up, so the next call counts as a new
  // press.
  void PressKey(KeyCode key) {
    Input::SetKey(key, true);
    Frame();
    Input::SetKey(key, false);
    Frame();
  }
  // Clears the field, types the text and submits it.
  static bool TypeInto(const std::string& path, const std::string& text) {
    GameObject* node = UiDriver::Find(path);
    if (!node || !node->GetComponent<InputField>()) return false;
    // Emptied without notifying, so that clearing raises no change of its own.
    node->GetComponent<InputField>()->SetTextWithoutNotify("");
    return UiDriver::Type(node, text, true);
  }
  static std::string Row(const std::string& option) { return "DevConsole/Panel/Pages/Options/Content/Gameplay/" + option; }

  Runtime runtime;
  DevConsole* console = nullptr;
  std::shared_ptr<DevOptionSet> set;
  EventToken token = 0;
  std::vector<bool> shownLog;
  bool flag = false;
  float scale = 1.0f;
  std::int32_t chance = 10;
  std::string language = "en-US";
  int wins = 0;
};

TEST_F(DevConsoleTest, TheKeyShowsAndHidesThePanelAndEachChangeIsReported) {
  EXPECT_FALSE(console->IsVisible());
  PressKey(KeyCode::BackQuote);
  EXPECT_TRUE(console->IsVisible());
  // A key other than toggleKey has to leave the panel as it is.
  PressKey(KeyCode::A);
  EXPECT_TRUE(console->IsVisible());
  PressKey(KeyCode::BackQuote);
  EXPECT_FALSE(console->IsVisible());
  console->Hide();  // no change, no report
  EXPECT_EQ(shownLog, (std::vector<bool>{true, false}));
}

TEST_F(DevConsoleTest, ATouchHeldInTheTopLeftCornerTogglesOnceAndElsewhereNothing) {
  Input::TouchDown(1, {40, 700});
  for (int i = 0; i < 15; ++i) Frame();  // 0.94 s
  EXPECT_FALSE(console->IsVisible());
  // The 16th frame brings the touch to 16 / 16 = 1.0 s, the default cornerHoldSeconds; 15 frames
  // gave only 0.9375 s.
  Frame();
  EXPECT_TRUE(console->IsVisible());
  for (int i = 0; i < 40; ++i) Frame();  // still held: once only
  EXPECT_TRUE(console->IsVisible());
  Input::TouchUp(1, {40, 700});
  Frame();
  // Held as long, but in the lower-left corner.
  Input::TouchDown(2, {40, 20});
  for (int i = 0; i < 40; ++i) Frame();
  Input::TouchUp(2, {40, 20});
  Frame();
  EXPECT_TRUE(console->IsVisible());
  // Leaving the corner before the second is up starts the count anew.
  Input::TouchDown(3, {40, 700});
  for (int i = 0; i < 10; ++i) Frame();
  Input::TouchMove(3, {400, 400});
  Frame();
  Input::TouchMove(3, {40, 700});
  // Ten frames are 0.625 s. Added to the ten before the move they would make 1.25 s and toggle the
  // panel, so it stays up only if leaving the corner cleared the count.
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_TRUE(console->IsVisible());
}

TEST_F(DevConsoleTest, PropertiesAreEditedInPlaceAndCommandsArePressed) {
  console->Show();
  Frame();
  ASSERT_TRUE(UiDriver::Click(Row("Flag") + "/Value"));
  EXPECT_TRUE(flag);
  ASSERT_TRUE(UiDriver::Click(Row("Flag") + "/Value"));
  EXPECT_FALSE(flag);

  ASSERT_TRUE(TypeInto(Row("Scale") + "/Value", "0.25"));
  EXPECT_FLOAT_EQ(scale, 0.25f);
  // Text its kind cannot read is refused, and the field shows the value again.
  auto* chanceField = UiDriver::Find(Row("Chance") + "/Value")->GetComponent<InputField>();
  ASSERT_TRUE(TypeInto(Row("Chance") + "/Value", "12x"));
  EXPECT_EQ(chance, 10);
  EXPECT_EQ(chanceField->text(), "10");
  ASSERT_TRUE(TypeInto(Row("Chance") + "/Value", "-3"));
  EXPECT_EQ(chance, -3);

  ASSERT_TRUE(UiDriver::Click(Row("Win") + "/Value"));
  ASSERT_TRUE(UiDriver::Click(Row("Win") + "/Value"));
  EXPECT_EQ(wins, 2);

  // Read-only values follow their owner while the panel is up.
  auto* languageText = UiDriver::Find(Row("Language") + "/Value")->GetComponent<Text>();
  EXPECT_EQ(languageText->text(), "en-US");
  // Both values change without the console being told; one frame is enough for the text and the
  // field to catch up.
  language = "pt-BR";
  scale = 3.5f;
  Frame();
  EXPECT_EQ(languageText->text(), "pt-BR");
  EXPECT_EQ(UiDriver::Find(Row("Scale") + "/Value")->GetComponent<InputField>()->text(), "3.5");
  // Language has no setter, so its value is a plain Text with no field to type into.
  EXPECT_EQ(UiDriver::Find(Row("Language") + "/Value")->GetComponent<InputField>(), nullptr);
}

TEST_F(DevConsoleTest, OptionsBeyondThePanelAreReachedByScrolling) {
  int last = 0;
  for (int n = 0; n < 4; ++n) {
    auto more = std::make_shared<DevOptionSet>("More" + std::to_string(n));
    // Each command writes a number of its own, so C7 of More3 leaves 3 * 10 + 7 = 37. The variable
    // is captured by reference and dies with the test body, so these commands may run only within
    // it.
    for (int i = 0; i < 8; ++i) more->AddCommand("C" + std::to_string(i), [&last, n, i] { last = n * 10 + i; });
    console->AddOptions(more);
  }
  console->Show();
  Frame();
  const std::string bottom = "DevConsole/Panel/Pages/Options/Content/More3/C7/Value";
  ASSERT_NE(UiDriver::Find(bottom), nullptr);
  EXPECT_FALSE(UiDriver::IsHittable(UiDriver::Find(bottom)));
  const Vector2 middle{640, 360};
  // Stops as soon as the row can be clicked; the limit of 200 turns a panel that does not scroll
  // into a failure instead of an endless loop.
  for (int i = 0; i < 200 && !UiDriver::IsHittable(UiDriver::Find(bottom)); ++i) {
    UiDriver::Events().Scroll(middle, {0, -1});
    Frame();
  }
  ASSERT_TRUE(UiDriver::Click(bottom));
  EXPECT_EQ(last, 37);
  // Scrolled back up, the first set's rows are there again.
  for (int i = 0; i < 200 && !UiDriver::IsHittable(UiDriver::Find(Row("Win") + "/Value")); ++i) {
    UiDriver::Events().Scroll(middle, {0, 1});
    Frame();
  }
  EXPECT_TRUE(UiDriver::Click(Row("Win") + "/Value"));
  EXPECT_EQ(wins, 1);
}

TEST_F(DevConsoleTest, OptionSetsReadAndRefuseTextByTheirKinds) {
  struct Case {
    const char* option;
    const char* text;
    bool taken;
  };
  // The cases run in order on one fixture, so a refused text must leave what the last accepted one
  // stored: Scale stays at 1000 after "nan" and "", and Chance at 7 after 99999999999, which is
  // past the int32 limit of 2147483647.
  for (const Case& c : {Case{"Flag", "true", true}, Case{"Flag", "yes", false}, Case{"Scale", "1e3", true},
                        Case{"Scale", "nan", false}, Case{"Scale", "", false}, Case{"Chance", "+7", true},
                        Case{"Chance", "99999999999", false}, Case{"Chance", "1.5", false},
                        Case{"Language", "de-DE", false}, Case{"Win", "1", false}, Case{"Nope", "1", false}})
    EXPECT_EQ(set->Set(c.option, c.text), c.taken) << c.option << " " << c.text;
  EXPECT_TRUE(flag);
  EXPECT_FLOAT_EQ(scale, 1000.0f);
  EXPECT_EQ(chance, 7);
  EXPECT_EQ(language, "en-US");
  EXPECT_TRUE(set->Run("Win"));
  EXPECT_FALSE(set->Run("Flag"));
  // One run only: Set on the command Win was refused and did not run it.
  EXPECT_EQ(wins, 1);
}

TEST_F(DevConsoleTest, TabsShowOnePageAtATimeAndASecondConsoleIsRefused) {
  ScopedConsoleCapture capture;
  Transform* page = console->AddTab("Caches");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(console->AddTab("Caches"), page);
  console->Show();
  ASSERT_TRUE(UiDriver::Click("DevConsole/Panel/Tabs/Caches"));
  EXPECT_EQ(console->SelectedTab(), "Caches");
  EXPECT_TRUE(page->gameObject()->activeInHierarchy());
  EXPECT_FALSE(UiDriver::Find(Row("Win"))->activeInHierarchy());
  ASSERT_TRUE(UiDriver::Click("DevConsole/Panel/Tabs/Options"));
  EXPECT_FALSE(page->gameObject()->activeInHierarchy());

  EXPECT_EQ(DevConsole::Create(), console);
  EXPECT_TRUE(capture.Contains("[DevConsole] Duplicated manager"));
}

TEST_F(DevConsoleTest, TheInspectorEditsAFieldAsJsonAndHandsBackTheWholeObjectInOrder) {
  Transform* page = console->AddTab("Inspect");
  console->Show();
  console->SelectTab("Inspect");
  ObjectInspector* inspector = ObjectInspector::Create(page);
  std::vector<std::string> changes;
  inspector->Inspect("Jet", OrderedJson::parse(R"({"Override":false,"Speed":300.5,"Name":"f16"})"),
                     [&](const OrderedJson& o) { changes.push_back(o.dump()); });
  const std::string fields = "DevConsole/Panel/Pages/Inspect/Content/Inspector/Fields/";
  EXPECT_EQ(UiDriver::Find(fields + "Speed/Value")->GetComponent<InputField>()->text(), "300.5");
  ASSERT_TRUE(TypeInto(fields + "Speed/Value", "250"));
  auto* name = UiDriver::Find(fields + "Name/Value")->GetComponent<InputField>();
  ASSERT_TRUE(TypeInto(fields + "Name/Value", "not json"));
  EXPECT_EQ(name->text(), "\"f16\"");
  // One report only, as the refused name raised none. Speed keeps its place in the object, and 250
  // has no decimal point because the typed text is read as an integer.
  EXPECT_EQ(changes, (std::vector<std::string>{R"({"Override":false,"Speed":250,"Name":"f16"})"}));

  // The clipboard without a window keeps the text in the process.
  Clipboard::SetText(inspector->Object().dump());
  EXPECT_EQ(Clipboard::GetText(), R"({"Override":false,"Speed":250,"Name":"f16"})");
}

}  // namespace
}  // namespace cv
