/*
 * Fills the enhancement controls of the HUD from a JetEnhancementSystem and sends the player's
 * presses to the jet's input. Counts, states and timers are polled from the system every frame,
 * while the strip of active effects shows and hides its items on the system's applied and ended
 * events. Buttons and strip items are matched to enhancements by their position in
 * EnhancementIds(). EnhancementsView::Setup hands the system to the panel and the strip; until a
 * view has one, its Update returns at once.
 */
#include "hud/enhancements_view.h"

#include <algorithm>

#include "hud/hud_consumables.h"
#include "platform/scene/time.h"

namespace cv {

// --- Menu button ---

void EnhancementsMenuButton::Setup(std::function<void()> callback) {
  if (!buttonBg.Get() && button.Get()) buttonBg = button->GetComponent<Image>();
  if (Button* b = button.Get()) b->onClick.AddListener(std::move(callback));
}

void EnhancementsMenuButton::ToggleActiveState() {
  active = !active;
  SetButtonVisualState();
}

void EnhancementsMenuButton::SetInactiveState() {
  active = false;
  SetButtonVisualState();
}

void EnhancementsMenuButton::SetButtonVisualState() {
  if (Image* image = icon.Get()) image->SetSprite(active ? activeIcon : idleIcon);
  if (Image* bg = buttonBg.Get()) bg->SetSprite(active ? activeBg : idleBg);
  if (Text* label = amount.Get()) label->SetColor(active ? activeColor : idleColor);
}

void EnhancementsMenuButton::SetInteractable(bool interactable) {
  if (Button* b = button.Get()) b->SetInteractable(interactable);
}

void EnhancementsMenuButton::OnDestroy() {
  // Setup keeps no token for its listener, so the whole list is cleared.
  if (Button* b = button.Get()) b->onClick.RemoveAllListeners();
}

// --- One enhancement's button ---

void EnhancementButton::Setup(InputComponent* input, JetEnhancementSystem* system, const std::string& enhancementId,
                              const SpritePtr& sprite) {
  inputComponent = input;
  enhancementSystem = system;
  id = enhancementId;
  if (Image* image = icon.Get()) {
    image->SetSprite(sprite);
    image->gameObject()->SetActive(true);
  }
  // Subscribed once only: the handler reads inputComponent and id when clicked, so a later Setup
  // changes the target without a second listener that would use two enhancements per click.
  if (Button* b = button.Get(); b && clickToken_ == 0)
    clickToken_ = b->onClick.AddListener([this] {
      if (InputComponent* in = inputComponent.Get()) in->UseEnhancement(id);
    });
}

void EnhancementButton::Update() {
  JetEnhancementSystem* system = enhancementSystem.Get();
  if (!system) return;
  const EnhancementInfo info = system->GetCurrentState(id);
  // An unknown state leaves the button looking as it did in the last frame.
  if (info.State == EnhancementState::Unknown) return;
  const bool ready = info.State == EnhancementState::Ready;
  if (Button* b = button.Get()) b->SetInteractable(ready);
  if (Text* text = cooldownText.Get()) {
    const bool counting = EnhancementStateExtensions::IsAnActiveState(info.State);
    text->gameObject()->SetActive(counting);
    if (counting) text->SetText(std::to_string(info.CurrentBlockedTimer));
  }
  if (Text* text = amountText.Get()) text->SetText(std::to_string(info.RemainingUses));
  if (Image* image = icon.Get()) image->SetColor(Color(1.0f, 1.0f, 1.0f, ready ? ReadyIconAlpha : CooldownIconAlpha));
}

void EnhancementButton::OnDestroy() {
  if (Button* b = button.Get(); b && clickToken_) b->onClick.RemoveListener(clickToken_);
  clickToken_ = 0;
}

// --- The buttons panel ---

void EnhancementsPanelView::Setup(InputComponent* input, JetEnhancementSystem* system,
                                  const IHudConsumables* consumables) {
  // Button k takes enhancement k. With four buttons and two ids the last two are hidden; without a
  // system all are. An id missing from the consumables hides its button too and leaves a gap, as
  // later ids do not move up.
  const std::vector<std::string> ids = system ? system->EnhancementIds() : std::vector<std::string>{};
  for (std::size_t k = 0; k < buttons.size(); ++k) {
    EnhancementButton* b = buttons[k].Get();
    if (!b) continue;
    const auto consumable = k < ids.size() ? FindHudConsumable(consumables, ids[k]) : std::nullopt;
    if (consumable) {
      b->Setup(input, system, ids[k], consumable->icon);
    } else {
      b->SetVisibility(false);
    }
  }
}

// --- Active effects ---

void ActiveEnhancementView::Setup(JetEnhancementSystem* system, const std::string& enhancementId,
                                  const SpritePtr& sprite) {
  enhancementSystem = system;
  id = enhancementId;
  if (Image* image = icon.Get()) image->SetSprite(sprite);
}

void ActiveEnhancementView::OnEnable() {
  // Each showing starts from an empty clock, not from where the last effect left it.
  if (Image* clock = clockImage.Get()) clock->SetFillAmount(0.0f);
}

void ActiveEnhancementView::Update() {
  Image* clock = clockImage.Get();
  JetEnhancementSystem* system = enhancementSystem.Get();
  if (!clock || !system) return;
  const EnhancementInfo info = system->GetCurrentState(id);
  // The fill is added up frame by frame: a total of 5 s and a frame of 0.02 s add 0.004, so it is
  // full after 250 frames. The check on the total avoids a division by zero.
  if (info.State == EnhancementState::Ongoing && info.TotalEffectTime > 0)
    clock->SetFillAmount(clock->fillAmount() + Time::deltaTime() / static_cast<float>(info.TotalEffectTime));
  else
    clock->SetFillAmount(0.0f);
}

void ActiveEnhancementsPanelView::Setup(JetEnhancementSystem* system, const IHudConsumables* consumables) {
  enhancementIds = system ? system->EnhancementIds() : std::vector<std::string>{};
  for (std::size_t k = 0; k < items.size(); ++k) {
    ActiveEnhancementView* item = items[k].Get();
    if (!item) continue;
    item->SetVisibility(false);
    const auto consumable = k < enhancementIds.size() ? FindHudConsumable(consumables, enhancementIds[k]) : std::nullopt;
    if (consumable) item->Setup(system, enhancementIds[k], consumable->icon);
  }
  // The old handlers go before system_ is replaced, because the tokens belong to that system. Left
  // in place, they would still show items for a system this strip no longer follows.
  if (JetEnhancementSystem* old = system_.Get()) {
    old->OnEnhancementApplied.Remove(appliedToken_);
    old->OnEnhancementEffectEnds.Remove(endsToken_);
  }
  system_ = system;
  if (system) {
    appliedToken_ = system->OnEnhancementApplied.Add([this](const std::string& id) { ShowItem(id, true); });
    endsToken_ = system->OnEnhancementEffectEnds.Add([this](const std::string& id) { ShowItem(id, false); });
  }
}

void ActiveEnhancementsPanelView::ShowItem(const std::string& id, bool shown) {
  const auto found = std::find(enhancementIds.begin(), enhancementIds.end(), id);
  // Ids the strip does not know, and those past the last item, are ignored.
  if (found == enhancementIds.end()) return;
  const auto k = static_cast<std::size_t>(found - enhancementIds.begin());
  if (k < items.size())
    if (ActiveEnhancementView* item = items[k].Get()) item->SetVisibility(shown);
}

// The handlers capture this view, so they must not stay behind in a system that outlives it.
void ActiveEnhancementsPanelView::OnDestroy() {
  if (JetEnhancementSystem* system = system_.Get()) {
    system->OnEnhancementApplied.Remove(appliedToken_);
    system->OnEnhancementEffectEnds.Remove(endsToken_);
  }
}

// --- The whole panel ---

void EnhancementsView::Setup(InputComponent* input, JetEnhancementSystem* system,
                             const IHudConsumables* consumables) {
  enhancementSystem = system;
  if (EnhancementsMenuButton* menu = button.Get()) menu->Setup([this] { MenuPress(); });
  if (EnhancementsPanelView* panel = buttonsPanelView.Get()) panel->Setup(input, system, consumables);
  if (ActiveEnhancementsPanelView* strip = activeEnhancementsPanelView.Get()) strip->Setup(system, consumables);
}

void EnhancementsView::MenuPress() {
  // The panel flips its object's active state and the button its own flag, so the two stay in step
  // only if they start that way: panel hidden, active false.
  if (EnhancementsPanelView* panel = buttonsPanelView.Get()) panel->Toggle();
  if (EnhancementsMenuButton* menu = button.Get()) menu->ToggleActiveState();
}

// Sets both parts outright, which also brings them back in step if they had drifted apart.
void EnhancementsView::HideButtonsPanel() {
  if (EnhancementsPanelView* panel = buttonsPanelView.Get()) panel->Hide();
  if (EnhancementsMenuButton* menu = button.Get()) menu->SetInactiveState();
}

void EnhancementsView::Update() {
  JetEnhancementSystem* system = enhancementSystem.Get();
  if (!system) return;
  if (Text* text = amountText.Get()) text->SetText(std::to_string(system->TotalEnhancementsAmount()));
  if (ActiveEnhancementsPanelView* strip = activeEnhancementsPanelView.Get())
    strip->SetVisibility(system->HasActiveEnhancement());
  // A disabled system blocks the menu button; a panel already open stays open.
  if (EnhancementsMenuButton* menu = button.Get()) menu->SetInteractable(system->enabled());
}

}  // namespace cv
