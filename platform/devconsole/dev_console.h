#pragma once
// The in-game development console: a panel over every canvas with a row of
// tabs. Its first tab, "Options", lists the option sets handed to it, each
// property as an editable value (a toggle, or a field that takes the new
// value when the edit ends) and each command as a button; other tabs are
// pages their owners fill. Shown and hidden by a key on desktops and by a
// touch held in the screen's top-left corner on touch screens; every change
// is reported through VisibilityChanged(). The options tab scrolls when its
// sets outgrow the panel.
//
// Built only with the development tools (CORVANTIS_DEV_TOOLS); a release
// build has none of it. One console per process, kept across scene loads.
//
//   DevConsole/Panel/Tabs/<title>            the tab buttons
//   DevConsole/Panel/Pages/<title>/Content   a page's rows
//   .../Options/Content/<set>/<option>/Value the value's toggle, field or button
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/devconsole/dev_options.h"
#include "platform/input/input.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"

namespace cv {

class InputField;
class RectTransform;
class Text;
class Toggle;
class Transform;

struct DevConsoleSettings {
  KeyCode toggleKey = KeyCode::BackQuote;
  float cornerSize = 100.0f;        // pixels of the top-left corner that take the touch
  float cornerHoldSeconds = 1.0f;   // how long the touch stays there
  bool richTextInConsole = false;   // labels read rich-text tags
  int sortingOrder = 32000;         // above every screen's canvas
};

class DevConsole final : public Component {
 public:
  static constexpr const char* OptionsTab = "Options";

  // Makes the console's object; a second call logs "Duplicated manager" and
  // returns the first console.
  static DevConsole* Create(DevConsoleSettings settings = {});
  // The console, or none before Create and after its object is destroyed.
  static DevConsole* Instance();
  // Raised with the new state whenever the panel is shown or hidden.
  static Event<bool>& VisibilityChanged();

  DevConsoleSettings settings;

  // Lists the set on the options tab, under its title, after the earlier ones.
  void AddOptions(std::shared_ptr<DevOptionSet> set);
  // A page of its own behind a tab of that title (the existing one when the
  // title is taken); its owner fills the returned node.
  Transform* AddTab(const std::string& title);
  void SelectTab(const std::string& title);
  const std::string& SelectedTab() const { return selected_; }

  void Show();
  void Hide();
  void Toggle();
  bool IsVisible() const;
  GameObject* Panel() const { return panel_.Get(); }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  struct Row {
    std::shared_ptr<DevOptionSet> set;
    const DevOption* option = nullptr;
    Ref<Text> valueText;
    Ref<InputField> field;
    Ref<cv::Toggle> toggle;
  };
  struct Tab {
    std::string title;
    Ref<GameObject> page;
    Ref<Transform> content;
  };
  void Build();
  Tab& TabNamed(const std::string& title);
  void AddRow(Transform* parent, const std::shared_ptr<DevOptionSet>& set, const DevOption& option, float y);
  void RefreshRows();
  void SetVisible(bool visible);
  void ReadCornerGesture();

  Ref<GameObject> panel_;
  Ref<Transform> tabBar_, pages_;
  Ref<RectTransform> optionsContent_;
  std::vector<Tab> tabs_;
  std::vector<std::shared_ptr<DevOptionSet>> sets_;
  std::vector<Row> rows_;
  float optionsHeight_ = 0.0f;
  std::string selected_;
  float cornerHeld_ = 0.0f;
  bool cornerFired_ = false;
};

}  // namespace cv
