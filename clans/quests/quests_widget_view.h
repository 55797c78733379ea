#pragma once
// The hub's daily quests widget: a panel that slides open and closed, whose
// title counts down to the next quest refresh and whose second line rolls
// through the quests with their progress, or announces a claimable chest.
// A tap on the panel asks the hub to open the quests screen.
//
// Whether the panel is open is decided once, by the first Setup (open when
// the chest can be claimed then), and afterwards only by the player's
// slides; it changes at the end of a slide, so the lines stop updating once a
// closing slide has ended and start again once an opening one has.
#include <limits>
#include <vector>

#include "app/model/metagame_caches.h"
#include "hangar/menu/menu_stand_ins.h"
#include "platform/math/vector2.h"
#include "platform/render/sprite.h"
#include "platform/scene/object.h"
#include "platform/text/date_time.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class QuestTemplateData;

class QuestsWidgetView final : public QuestsWidget {
 public:
  static constexpr float kSlideSeconds = 0.25f;

  Ref<RectTransform> widgetContainer;
  float sizeOpen = 885.0f;
  float sizeClosed = 150.0f;
  float rollInterval = 5.0f;
  Ref<Image> arrowImage;
  Ref<Image> questsImage;
  SpritePtr questsIconNormal, questsIconHighlighted;
  Ref<Image> backgroundImage;
  SpritePtr backgroundNormal, backgroundHighlighted;
  Ref<Button> mainButton, toggleButton;
  Ref<Text> textTitle, textMission;

  void Setup(bool setOpen, bool chestAvailable, DateTime refreshTime) override;
  void SetQuests(const std::vector<MetagameQuest>& questList, const QuestTemplateData* templatesData) override;

  bool Expanded() const { return expanded_; }
  bool Transitioning() const { return transitioning_; }
  int Index() const { return index_; }

  void Toggle();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;

 private:
  bool isSetup_ = false;
  bool expanded_ = false;
  bool transitioning_ = false;
  DateTime refreshAt_;
  float lastRollTime_ = std::numeric_limits<float>::lowest();
  int index_ = -1;
  const QuestTemplateData* questTemplateData_ = nullptr;
  std::vector<MetagameQuest> quests_;
  bool questChestAvailable_ = false;
  EventToken mainToken_ = 0, toggleToken_ = 0;
};

// The widget under `parent` (node "QuestsWidget": "Background" holding the
// "MainButton" with "Title" and "Mission", the "QuestsIcon", and the
// "ToggleButton" with its "Arrow"), closed.
QuestsWidgetView* AddQuestsWidget(Transform* parent, Vector2 position);
// Hands the widget's builder to the hub.
void RegisterQuestsWidget();

}  // namespace cv
