#pragma once
// One place on the hangar's lootbox shelf: the box model and a visor that
// says whether the box is locked, unlocking (with a countdown) or ready. The
// slot's own click handler takes clicks in close-up; the countdown runs only
// while the slot component is enabled (in close-up).
#include <functional>
#include <optional>
#include <string>

#include "hangar/scene/clickable_object.h"
#include "platform/text/time_span.h"
#include "platform/ui/text.h"

namespace cv {

struct Lootbox;
class LootboxQuality;

class LootboxSlot final : public Component {
 public:
  enum class State { Empty = 0, Locked = 1, PendingDelivery = 2, Unlocked = 3 };

  // The slot's own click handler; the one on the same object when left empty.
  Ref<ClickableObject> clickHandler;
  Ref<GameObject> emptyLabel;
  Ref<GameObject> unlockLabel;
  Ref<GameObject> timeRemainingLabel;
  Ref<GameObject> openLabel;
  Ref<Text> timeRemainingText;
  Ref<Transform> boxPosition;
  // The remaining unlock time, while the box unlocks.
  std::function<TimeSpan()> DeliveryTimeRemaining;
  Ref<GameObject> currentBoxModel;
  const LootboxQuality* currentQuality = nullptr;

  Event<>& Clicked();

  void SetupVisor(State state);
  // Keeps the model while the quality stays the same.
  void SetupModel(const Lootbox& lootbox);
  void SetupNoModel();
  // A box the catalogue does not know: no model, one error until the
  // quality changes.
  void SetupUnknownModel(const std::string& qualityId);
  void UpdateDelivery();
  void UpdateTimeRemaining(TimeSpan timeRemaining);

 protected:
  void Awake() override;
  void FixedUpdate() override { UpdateDelivery(); }

 private:
  Event<> noClicks_;
  std::optional<std::string> unknownQuality_;
};

}  // namespace cv
