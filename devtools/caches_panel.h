#pragma once
// The caches panel, a tab of the development console: one tab button per
// persistent debug record of the panel's configuration, the selected one in
// the runtime object inspector, and a button that copies its JSON to the
// clipboard.
#include <any>
#include <cstddef>
#include <string>

#include "devtools/game_cache.h"
#include "platform/core/event.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace cv {

class Button;
class Canvas;
class ObjectInspector;
class RectTransform;
class Text;
class Transform;

// Enables its own object's canvas exactly while the console panel is visible.
class CachesPanelTabController final : public Component {
 public:
  Ref<Canvas> cachesPanelCanvas;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  EventToken token_ = 0;
};

class PanelTabButton final : public Component {
 public:
  Ref<cv::Text> Text;
};

class PanelController final : public Component {
 public:
  PanelCache* _panelConfig = nullptr;
  Ref<ObjectInspector> inspector;
  Ref<PanelTabButton> tabButtonTemplate;
  Ref<Transform> _tabsContainer;
  Ref<Button> _saveToClipboardButton;

  DataAsset* SelectedAsset() const { return selected_; }
  void SelectAsset(DataAsset* asset);
  // The selected asset's JSON to the clipboard; an asset that is not a
  // persistent debug record is an error and nothing is copied.
  void CopyToClipboard();

 protected:
  void Start() override;

 private:
  DataAsset* selected_ = nullptr;
};

struct CachesPanelEntry {
  static constexpr std::size_t PreviewLength = 180;
  std::string HierarchyPath;
  // The first PreviewLength characters of the path (whole characters of its
  // UTF-8 text), all of it when shorter.
  std::string PathPreview() const;
};

class CachesPanelEntryView final : public Component {
 public:
  const CachesPanelEntry* prevData = nullptr;
  Ref<RectTransform> rectTransform;
  Ref<Text> hierarchyPathPreview;

  // `data` holds a CachesPanelEntry*; anything else is an error.
  void SetDataContext(const std::any& data);

 protected:
  void Awake() override;
};

// The panel's nodes under `parent`, a console tab's page.
PanelController* BuildCachesPanel(Transform* parent, PanelCache* config);

}  // namespace cv
