/*
 * Builds a developer panel as a canvas of tabs and shows or hides it by key, by a touch held in a
 * screen corner, or by a direct call. AddOptions turns option sets into rows on the options tab;
 * RefreshRows copies current option values into the row widgets, while edits travel back through
 * the widgets' listeners to the set. The one registered console sits in a static Ref that Awake
 * fills and OnDestroy clears.
 */
#include "platform/devconsole/dev_console.h"

#include "platform/core/console.h"
#include "platform/devconsole/ui_nodes.h"
#include "platform/render/screen.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

namespace {

constexpr float kTabBarHeight = 56.0f, kTabWidth = 200.0f;
constexpr float kRowHeight = 44.0f, kNameWidth = 420.0f, kValueWidth = 320.0f;

Ref<DevConsole>& InstanceRef() {
  static Ref<DevConsole> instance;
  return instance;
}

}  // namespace

using namespace devconsole;

// A second call logs an error and returns the existing console, ignoring its `settings` argument.
// For a new one, the settings are in place only after AddComponent returns, so Build, which reads
// them, has to come last.
DevConsole* DevConsole::Create(DevConsoleSettings settings) {
  if (DevConsole* existing = Instance()) {
    Console::LogError("[DevConsole] Duplicated manager");
    return existing;
  }
  GameObject* root = GameObject::Create("DevConsole");
  DontDestroyOnLoad(root);
  auto* console = root->AddComponent<DevConsole>();
  console->settings = settings;
  console->Build();
  return console;
}

DevConsole* DevConsole::Instance() { return InstanceRef().Get(); }

// The event is a function-local static rather than a member, so listeners can subscribe before a
// console exists and stay subscribed after it is destroyed.
Event<bool>& DevConsole::VisibilityChanged() {
  static Event<bool> changed;
  return changed;
}

void DevConsole::Awake() {
  if (!InstanceRef()) InstanceRef() = this;
}

// Only the registered console clears the reference, so destroying a duplicate leaves the first one
// reachable.
void DevConsole::OnDestroy() {
  if (InstanceRef().Get() == this) InstanceRef() = Ref<DevConsole>();
}

void DevConsole::Build() {
  GameObject* root = gameObject();
  auto* rect = root->AddComponent<RectTransform>();
  rect->SetAnchors({0, 0}, {1, 1});
  rect->SetSizeDelta({0, 0});
  auto* canvas = root->AddComponent<Canvas>();
  canvas->SetOverrideSorting(true);
  canvas->SetSortingOrder(settings.sortingOrder);
  root->AddComponent<GraphicRaycaster>();

  RectTransform* panel = FillNode("Panel", root->transform(), 24.0f);
  auto* background = panel->gameObject()->AddComponent<Image>();
  background->SetColor(kPanelColour);  // also keeps touches from the screens below
  panel_ = panel->gameObject();
  tabBar_ = TopLeftNode("Tabs", panel->transform(), {8, 8}, {1400, kTabBarHeight - 8})->transform();
  RectTransform* pages = FillNode("Pages", panel->transform(), 8.0f);
  pages->SetOffsetMax({-8.0f, -kTabBarHeight - 8.0f});
  pages_ = pages->transform();
  // TabNamed parents its nodes to tabBar_ and pages_, so both must be set by now.
  TabNamed(OptionsTab);
  SelectTab(OptionsTab);
  // Hidden directly rather than through SetVisible, so building raises no VisibilityChanged.
  panel_->SetActive(false);
}

// Returns the tab with this title, or makes it when there is none, so asking twice never
// duplicates a tab. Buttons sit side by side by count: with two tabs present, the third starts at
// x = 400. A new page starts inactive until SelectTab picks it.
DevConsole::Tab& DevConsole::TabNamed(const std::string& title) {
  for (Tab& tab : tabs_)
    if (tab.title == title) return tab;
  const float x = kTabWidth * static_cast<float>(tabs_.size());
  Button* button = ButtonNode(title, tabBar_.Get(), title, {x, 0}, {kTabWidth - 8, kTabBarHeight - 8},
                              settings.richTextInConsole);
  button->onClick.AddListener([this, title] { SelectTab(title); });
  RectTransform* page = FillNode(title, pages_.Get());
  RectTransform* content = nullptr;
  if (title == OptionsTab) {
    // The option sets outgrow the screen: the page scrolls (drag or wheel)
    // over a content as tall as its rows.
    page->gameObject()->AddComponent<RectMask2D>();
    // Clear, but it takes the wheel and drags between the rows too.
    page->gameObject()->AddComponent<Image>()->SetColor(Color(0, 0, 0, 0));
    content = TopLeftNode("Content", page->transform(), {8, 8}, {0, 0});
    // Both anchors share one y, so the vertical size delta is the height itself, which AddOptions
    // grows, while the width follows the page.
    content->SetAnchors({0, 1}, {1, 1});
    content->SetOffsetMin({8, 0});
    content->SetOffsetMax({-8, -8});
    auto* scroll = page->gameObject()->AddComponent<ScrollRect>();
    scroll->content = content;
    scroll->horizontal = false;
    scroll->movementType = ScrollRect::MovementType::Clamped;
    scroll->scrollSensitivity = kRowHeight;
    optionsContent_ = content;
  } else {
    content = FillNode("Content", page->transform(), 8.0f);
  }
  page->gameObject()->SetActive(false);
  tabs_.push_back(Tab{title, page->gameObject(), content->transform()});
  return tabs_.back();
}

Transform* DevConsole::AddTab(const std::string& title) {
  Tab& tab = TabNamed(title);
  return tab.content.Get();
}

void DevConsole::SelectTab(const std::string& title) {
  bool found = false;
  for (const Tab& tab : tabs_) found = found || tab.title == title;
  // An unknown title is turned away before anything changes; otherwise the loop below would hide
  // every page.
  if (!found) {
    Console::LogError("[DevConsole] No tab " + title);
    return;
  }
  selected_ = title;
  for (const Tab& tab : tabs_)
    if (GameObject* page = tab.page.Get()) page->SetActive(tab.title == title);
}

void DevConsole::AddOptions(std::shared_ptr<DevOptionSet> set) {
  if (!set) return;
  sets_.push_back(set);
  Transform* content = TabNamed(OptionsTab).content.Get();
  // One row for the title plus one per option: three options give 4 * 44 = 176, and with the gap
  // of 12 the next group starts 188 lower.
  const float height = kRowHeight * static_cast<float>(set->options().size() + 1);
  RectTransform* group = TopLeftNode(set->title(), content, {0, optionsHeight_}, {kNameWidth + kValueWidth + 24, height});
  Label("Title", group->transform(), set->title(), {0, 0}, {kNameWidth + kValueWidth, kRowHeight},
        settings.richTextInConsole)
      ->SetFontSize(22);
  float y = kRowHeight;
  for (const DevOption& option : set->options()) {
    AddRow(group->transform(), set, option, y);
    y += kRowHeight;
  }
  optionsHeight_ += height + 12.0f;
  if (RectTransform* list = optionsContent_.Get()) list->SetSizeDelta({list->sizeDelta().x, optionsHeight_});
}

void DevConsole::AddRow(Transform* parent, const std::shared_ptr<DevOptionSet>& set, const DevOption& option, float y) {
  RectTransform* row = TopLeftNode(option.name, parent, {0, y}, {kNameWidth + kValueWidth + 24, kRowHeight - 4});
  row->gameObject()->AddComponent<Image>()->SetColor(kRowColour);
  Row entry;
  entry.set = set;
  // A raw pointer that RefreshRows reads on later frames, so the option must stay at this address
  // for as long as the row exists; the entry holds the set as well.
  entry.option = &option;
  const Vector2 at{kNameWidth + 16, 2}, size{kValueWidth, kRowHeight - 8};
  const bool rich = settings.richTextInConsole;
  if (option.kind == DevOptionKind::Command) {
    // The listener copies the command, so a click does not go through the option pointer. Command
    // rows get no value widget, and RefreshRows has nothing to update in them.
    ButtonNode("Value", row->transform(), option.name, at, size, rich)->onClick.AddListener([run = option.run] {
      if (run) run();
    });
    rows_.push_back(std::move(entry));
    return;
  }
  Label("Name", row->transform(), option.name, {8, 0}, {kNameWidth, kRowHeight - 4}, rich);
  const std::string name = option.name;
  if (option.ReadOnly()) {
    entry.valueText = Label("Value", row->transform(), "", at, size, rich);
  } else if (option.kind == DevOptionKind::Bool) {
    cv::Toggle* toggle = ToggleNode("Value", row->transform(), at, {size.y, size.y});
    toggle->onValueChanged.AddListener([set, name](bool on) { set->Set(name, on ? "true" : "false"); });
    entry.toggle = toggle;
  } else {
    InputField* field = FieldNode("Value", row->transform(), at, size);
    const DevOption* o = &option;
    // Looked up again after Set has run, so a field destroyed in the meantime is skipped. Rejected
    // text is replaced by the option's current value, or by nothing when it has no getter.
    Ref<InputField> weak(field);
    field->onEndEdit.AddListener([set, name, o, weak](const std::string& text) {
      if (set->Set(name, text)) return;
      Console::LogWarning("[DevConsole] " + name + " does not take \"" + text + "\"");
      if (InputField* f = weak.Get()) f->SetTextWithoutNotify(o->get ? o->get() : std::string());
    });
    entry.field = field;
  }
  rows_.push_back(std::move(entry));
  RefreshRows();
}

// A row has at most one of the three widgets, so at most one branch applies. The quiet setters
// keep a refresh from being written back to the option as if it were an edit, and a focused field
// is left alone so that typing is not overwritten.
void DevConsole::RefreshRows() {
  for (Row& row : rows_) {
    if (!row.option || !row.option->get) continue;
    const std::string value = row.option->get();
    if (Text* text = row.valueText.Get()) text->SetText(value);
    if (cv::Toggle* toggle = row.toggle.Get()) toggle->SetIsOnWithoutNotify(value == "true");
    if (InputField* field = row.field.Get(); field && !field->isFocused() && field->text() != value)
      field->SetTextWithoutNotify(value);
  }
}

bool DevConsole::IsVisible() const { return panel_ && panel_->activeSelf(); }
void DevConsole::Show() { SetVisible(true); }
void DevConsole::Hide() { SetVisible(false); }
void DevConsole::Toggle() { SetVisible(!IsVisible()); }

void DevConsole::SetVisible(bool visible) {
  GameObject* panel = panel_.Get();
  // Asking for the current state does nothing, so listeners hear only real changes. Values are
  // refreshed before the event is raised.
  if (!panel || panel->activeSelf() == visible) return;
  panel->SetActive(visible);
  if (visible) RefreshRows();
  VisibilityChanged().Raise(visible);
}

// Hiding deactivates only the panel, not the root that carries this component, so the key and the
// gesture can still open the console.
void DevConsole::Update() {
  if (settings.toggleKey != KeyCode::None && Input::GetKeyDown(settings.toggleKey)) Toggle();
  ReadCornerGesture();
  if (IsVisible()) RefreshRows();
}

// Toggles once per hold of the first touch. Leaving the corner or lifting the finger resets both
// the timer and the fired flag, and only then can the gesture fire again. With a hold time of 1 s
// and frames of 0.4 s it fires on the third frame, at 1.2 s, and stays quiet while the touch
// remains.
void DevConsole::ReadCornerGesture() {
  bool inCorner = false;
  if (Input::touchCount() > 0) {
    const Touch touch = Input::GetTouch(0);
    inCorner = touch.phase != TouchPhase::Ended && touch.phase != TouchPhase::Canceled &&
               touch.position.x <= settings.cornerSize &&
               touch.position.y >= static_cast<float>(Screen::height()) - settings.cornerSize;
  }
  if (!inCorner) {
    cornerHeld_ = 0.0f;
    cornerFired_ = false;
    return;
  }
  // Unscaled time lets the hold be measured even when game time is slowed or stopped.
  cornerHeld_ += Time::unscaledDeltaTime();
  if (cornerHeld_ >= settings.cornerHoldSeconds && !cornerFired_) {
    cornerFired_ = true;
    Toggle();
  }
}

}  // namespace cv
