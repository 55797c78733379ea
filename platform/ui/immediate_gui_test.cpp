/*
 * Drives a small component through the runtime to check that OnGUI follows LateUpdate and that
 * queued presses and edits come back from the widget calls. The order log and the recorder outlive
 * a single step, so the test clears both before it creates the component.
 */
#include "platform/ui/immediate_gui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/engine.h"

namespace cv {
namespace {

std::vector<std::string> gGuiOrder;

class GuiUser : public Component {
 public:
  int presses = 0;
  std::string name = "Ada";

 protected:
  void LateUpdate() override { gGuiOrder.push_back("LateUpdate"); }
  void OnGUI() override {
    gGuiOrder.push_back("OnGUI");
    ImmediateGui& gui = ImmediateGui::Current();
    GuiStyle style;
    style.fontSize = 32;
    gui.SetStyle(style);
    gui.TextField({10, 10, 100, 20}, name);
    if (gui.Button({10, 40, 100, 20}, "Go")) ++presses;
  }
};

TEST(ImmediateGuiTest, OnGUIRunsAfterLateUpdateAndTheRecorderAnswersPresses) {
  Runtime runtime;
  RecordingGui& gui = RecordingGui::Instance();
  gui.Clear();
  gGuiOrder.clear();
  auto* user = GameObject::Create("User")->AddComponent<GuiUser>();
  runtime.Step(0.02);
  EXPECT_EQ(gGuiOrder, (std::vector<std::string>{"LateUpdate", "OnGUI"}));
  ASSERT_NE(gui.Find("Go"), nullptr);
  EXPECT_EQ(gui.Find("Go")->kind, RecordingGui::Kind::Button);
  EXPECT_EQ(gui.Find("Go")->style.fontSize, 32);
  EXPECT_EQ(user->presses, 0);

  // Both are queued between steps, so the next OnGUI consumes them. The step after it finds
  // nothing queued, and the count stays at 1.
  gui.Press("Go");
  gui.Type("Ada", "Grace");
  runtime.Step(0.02);
  EXPECT_EQ(user->presses, 1);
  EXPECT_EQ(user->name, "Grace");
  runtime.Step(0.02);
  EXPECT_EQ(user->presses, 1);  // one press, one frame

  // A disabled component draws nothing.
  user->SetEnabled(false);
  runtime.Step(0.02);
  EXPECT_TRUE(gui.LastFrame().empty());
  // The recorder is shared by the whole process, so nothing is left for another test.
  gui.Clear();
}

}  // namespace
}  // namespace cv
