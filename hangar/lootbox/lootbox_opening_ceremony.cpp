/*
 * Plays a chest's opening as four timelines, moved on from outside by StartCeremony and OpenBox.
 * Those two start the enter and open timelines and listen for their stop; the handler then raises
 * the matching After event and starts the idle that follows. The listener tokens are the shared
 * state, through which a restart, ResetCeremony and OnDestroy detach the handlers. If the enter or
 * open timeline is missing, its After event is raised at once, so whoever waits for the phase
 * still moves on.
 */
#include "hangar/lootbox/lootbox_opening_ceremony.h"

#include "shell/log/logger.h"
#include "platform/physics/physics_layers.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace cv {
namespace {

void SetLayerRecursively(GameObject* go, int layer) {
  go->SetLayer(layer);
  Transform* t = go->transform();
  for (int i = 0; i < t->childCount(); ++i) SetLayerRecursively(t->GetChild(i)->gameObject(), layer);
}

void PlaceOn(GameObject* part, Transform* anchor) {
  if (!part || !anchor) return;
  // Reparenting without keeping the world pose and then setting the local values outright puts the
  // part exactly on its anchor, whatever its pose inside the model.
  part->transform()->SetParent(anchor, false);
  part->transform()->SetLocalPosition(Vector3::zero());
  part->transform()->SetLocalRotation(Quaternion::identity());
  part->transform()->SetLocalScale(Vector3::one() * LootboxOpeningCeremony::ModelScale);
  SetLayerRecursively(part, PhysicsLayer::Lootbox);
}

}  // namespace

void LootboxOpeningCeremony::StartCeremony(const LootboxModel* lootboxModel) {
  InstantiateLootbox(lootboxModel);
  CeremonyStarted = true;
  if (!timelineBoxEnter) {
    Logger::Error("[LootboxOpeningCeremony] No enter timeline");
    AfterBoxEnter.Raise();
    return;
  }
  // Drops the listener of an earlier start, so that one stop is not reported twice.
  timelineBoxEnter->stopped.Remove(enterToken_);
  enterToken_ = timelineBoxEnter->stopped.Add([this](PlayableDirector& t) { MoveToIdleClosed(t); });
  timelineBoxEnter->Play();
}

void LootboxOpeningCeremony::InstantiateLootbox(const LootboxModel* model) {
  if (!model) {
    Logger::Error("[LootboxOpeningCeremony] No chest model: the ceremony runs without one");
    return;
  }
  LootboxModel* copy = Instantiate(model, lootboxHolder.Get());
  if (!copy) return;
  copy->gameObject()->SetActive(true);
  lootboxObject = copy;
  // Lid and base leave the copy's hierarchy for the two anchors; where an anchor is unset, the
  // part stays where it was in the copy.
  PlaceOn(copy->Lid(), lootboxLidTransform.Get());
  PlaceOn(copy->Base(), lootboxBaseTransform.Get());
}

void LootboxOpeningCeremony::MoveToIdleClosed(PlayableDirector& timeline) {
  Logger::Get()->Warning("[LootboxOpeningCeremony] Timeline {0} stopped", timeline.gameObject()->name());
  AfterBoxEnter.Raise();
  // This handler works once: after it detaches, a later stop of the enter timeline reports
  // nothing.
  if (timelineBoxEnter) timelineBoxEnter->stopped.Remove(enterToken_);
  enterToken_ = 0;
  if (timelineBoxIdleClosed) timelineBoxIdleClosed->Play();
}

void LootboxOpeningCeremony::OpenBox() {
  // The closed idle ends first, so that it does not play on beside the opening.
  if (timelineBoxIdleClosed) timelineBoxIdleClosed->Stop();
  if (!timelineBoxOpen) {
    Logger::Error("[LootboxOpeningCeremony] No open timeline");
    AfterBoxOpen.Raise();
    return;
  }
  timelineBoxOpen->stopped.Remove(openToken_);
  openToken_ = timelineBoxOpen->stopped.Add([this](PlayableDirector& t) { MoveToIdleOpened(t); });
  timelineBoxOpen->Play();
}

void LootboxOpeningCeremony::MoveToIdleOpened(PlayableDirector& timeline) {
  Logger::Get()->Warning("[LootboxOpeningCeremony] Timeline {0} stopped", timeline.gameObject()->name());
  AfterBoxOpen.Raise();
  if (timelineBoxOpen) timelineBoxOpen->stopped.Remove(openToken_);
  openToken_ = 0;
  if (timelineBoxIdleOpened) timelineBoxIdleOpened->Play();
}

void LootboxOpeningCeremony::ResetCeremony() {
  CeremonyStarted = false;
  // Both listeners are detached before the timelines stop; otherwise a stop made here would count
  // as the end of a phase, raise its After event and start an idle.
  if (timelineBoxEnter) timelineBoxEnter->stopped.Remove(enterToken_);
  if (timelineBoxOpen) timelineBoxOpen->stopped.Remove(openToken_);
  enterToken_ = openToken_ = 0;
  for (const Ref<PlayableDirector>* t : {&timelineBoxEnter, &timelineBoxIdleClosed, &timelineBoxOpen, &timelineBoxIdleOpened})
    if (*t) (*t)->Stop();
}

void LootboxOpeningCeremony::OnDestroy() {
  // The listeners capture this, so they must not stay on a timeline that outlives the component.
  if (timelineBoxEnter) timelineBoxEnter->stopped.Remove(enterToken_);
  if (timelineBoxOpen) timelineBoxOpen->stopped.Remove(openToken_);
}

}  // namespace cv
