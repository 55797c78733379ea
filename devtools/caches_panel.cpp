/*
 * Builds the panel's nodes and runs them: a chosen asset is turned into JSON for the inspector,
 * and edits to a game cache return as JSON to the same object. BuildCachesPanel fills the
 * controller's references, which Start then reads to clone the tabs, so they must be set before
 * Start runs. The selected asset is the state that tabs and copy button share. A second controller
 * ties the canvas to the console's visibility through a subscription that lasts until it is
 * destroyed. The entry types at the end stand apart and show shortened paths.
 */
#include "devtools/caches_panel.h"

#include "shell/log/logger.h"
#include "platform/devconsole/dev_console.h"
#include "platform/devconsole/object_inspector.h"
#include "platform/devconsole/ui_nodes.h"
#include "platform/input/clipboard.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

namespace {
// kTabWidth is the distance from one tab to the next. The button itself is 8 narrower, 312 of 320,
// which leaves the gap.
constexpr float kTabWidth = 320.0f, kTabHeight = 48.0f, kCopyWidth = 200.0f;
}

// --- CachesPanelTabController -----------------------------------------------

void CachesPanelTabController::Start() {
  if (!cachesPanelCanvas) cachesPanelCanvas = GetComponent<Canvas>();
  // The handler keeps its own Ref rather than this, and tests it at each call in case the canvas
  // is gone.
  Ref<Canvas> canvas = cachesPanelCanvas;
  token_ = DevConsole::VisibilityChanged().Add([canvas](bool visible) {
    if (Canvas* c = canvas.Get()) c->SetEnabled(visible);
  });
  // Applies the present state at once instead of waiting for the next event; with no console the
  // canvas starts disabled.
  if (Canvas* c = cachesPanelCanvas.Get()) {
    const DevConsole* console = DevConsole::Instance();
    c->SetEnabled(console && console->IsVisible());
  }
}

void CachesPanelTabController::OnDestroy() {
  // Zero stands for no subscription, as when the object is destroyed before Start.
  if (token_) DevConsole::VisibilityChanged().Remove(token_);
  token_ = 0;
}

// --- PanelController --------------------------------------------------------

void PanelController::Start() {
  // Leaves before the copy button is wired, so with nothing configured that button has no
  // listener.
  if (!_panelConfig || _panelConfig->Data().GameCaches.empty()) return;
  PanelTabButton* tabTemplate = tabButtonTemplate.Get();
  float x = 0.0f;
  for (DataAsset* asset : _panelConfig->Data().GameCaches) {
    // A null asset is skipped before x advances, so it leaves no gap: the tabs shown sit at 0,
    // 320, 640.
    if (!asset || !tabTemplate) continue;
    PanelTabButton* tab = Instantiate(tabTemplate, _tabsContainer.Get());
    GameObject* node = tab->gameObject();
    node->SetName(asset->name());
    // The template is inactive, so its clone has to be switched on.
    node->SetActive(true);
    if (auto* rect = node->GetComponent<RectTransform>()) rect->SetAnchoredPosition({x, 0});
    x += kTabWidth;
    if (cv::Text* label = tab->Text.Get()) label->SetText(asset->name());
    // The asset is captured by value; a reference to the loop variable would dangle by the time of
    // a click.
    if (auto* button = node->GetComponent<Button>()) button->onClick.AddListener([this, asset] { SelectAsset(asset); });
  }
  // The first entry may be null although the loop skips such entries; then nothing is inspected
  // and copying reports "No asset".
  SelectAsset(_panelConfig->Data().GameCaches.front());
  if (Button* copy = _saveToClipboardButton.Get()) copy->onClick.AddListener([this] { CopyToClipboard(); });
}

void PanelController::SelectAsset(DataAsset* asset) {
  // Stored before the checks, so copying works even when there is no inspector.
  selected_ = asset;
  ObjectInspector* shown = inspector.Get();
  if (!shown || !asset) return;
  if (auto* cache = dynamic_cast<IGameCache*>(asset)) {
    // The write-back lambda holds a bare pointer, so the asset must outlive its inspection.
    shown->Inspect(asset->name(), OrderedJson::parse(cache->Serialize()),
                   [cache](const OrderedJson& object) { cache->Deserialize(object.dump()); });
  } else {
    shown->Inspect(asset->name(), OrderedJson::parse(asset->ToJson().dump()));
  }
}

void PanelController::CopyToClipboard() {
  // A dynamic_cast of null gives null, so no selection and an asset of another kind share one
  // error path.
  auto* cache = dynamic_cast<IGameCache*>(selected_);
  if (!cache) {
    Logger::Error("[PanelController] {0} is not a game cache: nothing copied",
                  selected_ ? selected_->name() : std::string("No asset"));
    return;
  }
  Clipboard::SetText(cache->Serialize());
}

// --- CachesPanelEntry -------------------------------------------------------

std::string CachesPanelEntry::PathPreview() const {
  // chars counts characters and end counts bytes: for 190 two-byte letters the loop stops at chars
  // 180, end 360, so no letter is split.
  std::size_t chars = 0, end = 0;
  while (end < HierarchyPath.size() && chars < PreviewLength) {
    ++end;
    // Continuation bytes belong to the character before them.
    while (end < HierarchyPath.size() && (static_cast<unsigned char>(HierarchyPath[end]) & 0xC0) == 0x80) ++end;
    ++chars;
  }
  return HierarchyPath.substr(0, end);
}

void CachesPanelEntryView::Awake() {
  rectTransform = GetComponent<RectTransform>();
  if (const DevConsole* console = DevConsole::Instance(); console && console->settings.richTextInConsole)
    if (cv::Text* label = hierarchyPathPreview.Get()) label->supportRichText = true;
}

void CachesPanelEntryView::SetDataContext(const std::any& data) {
  const CachesPanelEntry* value = nullptr;
  // any_cast matches the exact type, so const and non-const pointers are tried apart. Given a
  // pointer to the any, it returns null on a mismatch instead of throwing.
  if (const auto* shared = std::any_cast<const CachesPanelEntry*>(&data)) value = *shared;
  else if (const auto* owned = std::any_cast<CachesPanelEntry*>(&data)) value = *owned;
  if (!value) {
    Logger::Error("[CachesPanelEntryView] Data should be a HierarchyEntry");
    return;
  }
  // Compares addresses, not contents: an entry edited in place keeps its old preview.
  if (value == prevData) return;
  prevData = value;
  if (cv::Text* label = hierarchyPathPreview.Get()) label->SetText(value->PathPreview());
}

// --- The panel's nodes ------------------------------------------------------

PanelController* BuildCachesPanel(Transform* parent, PanelCache* config) {
  using namespace devconsole;
  RectTransform* root = FillNode("CachesPanel", parent);
  GameObject* go = root->gameObject();
  auto* canvas = go->AddComponent<Canvas>();
  go->AddComponent<GraphicRaycaster>();
  go->AddComponent<CachesPanelTabController>()->cachesPanelCanvas = canvas;

  RectTransform* tabs = TopLeftNode("Tabs", root->transform(), {0, 0}, {0, kTabHeight});
  // The tab row spans the width left of the copy button.
  tabs->SetAnchors({0, 1}, {1, 1});
  // The right edge stops 216 short of the parent's: 200 for the copy button and 16 of gap.
  tabs->SetOffsetMax({-kCopyWidth - 16, 0});
  Button* templateButton = ButtonNode("TabButtonTemplate", root->transform(), "", {0, 0},
                                      {kTabWidth - 8, kTabHeight - 4}, false);
  auto* tabTemplate = templateButton->gameObject()->AddComponent<PanelTabButton>();
  tabTemplate->Text = templateButton->gameObject()->GetComponentInChildren<cv::Text>(true);
  templateButton->gameObject()->SetActive(false);
  Button* copy = ButtonNode("CopyToClipboard", root->transform(), "Copy JSON", {0, 0}, {kCopyWidth, kTabHeight - 4}, false);
  if (auto* rect = copy->GetComponent<RectTransform>()) {
    // With anchors and pivot all at the top right, position 0,0 puts the button's corner on the
    // parent's.
    rect->SetAnchors({1, 1}, {1, 1});
    rect->SetPivot({1, 1});
    rect->SetAnchoredPosition({0, 0});
  }
  RectTransform* area = FillNode("InspectorArea", root->transform());
  // Keeps 60 free at the top: the 48-high tab row and 12 of gap.
  area->SetOffsetMax({0, -kTabHeight - 12});

  auto* panel = go->AddComponent<PanelController>();
  panel->_panelConfig = config;
  panel->inspector = ObjectInspector::Create(area->transform());
  panel->tabButtonTemplate = tabTemplate;
  panel->_tabsContainer = tabs->transform();
  panel->_saveToClipboardButton = copy;
  return panel;
}

}  // namespace cv
