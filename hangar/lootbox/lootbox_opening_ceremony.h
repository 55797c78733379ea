#pragma once
// The chest half of the lootbox opening screen: the chest model enters,
// idles closed, opens and idles open, each phase an authored timeline.
//
//   entering --enter stops (AfterBoxEnter)--> idle closed --OpenBox--> opening
//   opening --open stops (AfterBoxOpen)--> idle opened
#include "hangar/scene/lootbox_model.h"
#include "platform/core/event.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/tween/playable_director.h"

namespace cv {

class LootboxOpeningCeremony final : public Component {
 public:
  // The lid and the base sit on their anchors at this scale.
  static constexpr float ModelScale = 16.0f;

  Ref<PlayableDirector> timelineBoxEnter;
  Ref<PlayableDirector> timelineBoxIdleClosed;
  Ref<PlayableDirector> timelineBoxOpen;
  Ref<PlayableDirector> timelineBoxIdleOpened;
  Ref<Transform> lootboxHolder;
  Ref<Transform> lootboxLidTransform;
  Ref<Transform> lootboxBaseTransform;

  bool CeremonyStarted = false;
  Event<> AfterBoxEnter;
  Event<> AfterBoxOpen;
  Ref<LootboxModel> lootboxObject;

  // A missing model is logged; the phases run all the same.
  void StartCeremony(const LootboxModel* lootboxModel);
  void InstantiateLootbox(const LootboxModel* model);
  void OpenBox();
  void MoveToIdleClosed(PlayableDirector& timeline);
  void MoveToIdleOpened(PlayableDirector& timeline);
  void ResetCeremony();

 protected:
  void OnDestroy() override;

 private:
  EventToken enterToken_ = 0;
  EventToken openToken_ = 0;
};

}  // namespace cv
