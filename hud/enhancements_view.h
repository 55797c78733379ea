/*
 * Splits the panel into small views with EnhancementsView at the top: its Setup passes the input,
 * the enhancement system and the consumables down, and the two container views pass on what their
 * buttons and strip items need. Scene objects are held as Ref and tested before use, so a part
 * left unassigned is skipped. The views that add listeners themselves drop them in OnDestroy.
 */
#pragma once
// The enhancement panel: a menu button with the number of enhancements
// left, a panel of one button per carried enhancement that the menu button
// opens and closes, and a strip of active effects whose clocks fill while
// they last.
#include <string>
#include <vector>

#include "combat/health/enhancement_info.h"
#include "combat/health/jet_enhancement_system.h"
#include "hud/player_hud_sub_view.h"
#include "match/net/input_component.h"
#include "platform/math/color.h"
#include "platform/render/sprite.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class IHudConsumables;

class EnhancementsMenuButton : public PlayerHudSubView {
 public:
  Color activeColor{1.0f, 0.85f, 0.3f, 1.0f};
  Color idleColor = Color::white();
  SpritePtr activeBg, idleBg, activeIcon, idleIcon;
  Ref<Button> button;
  Ref<Image> icon;
  Ref<Text> amount;
  Ref<Image> buttonBg;  // the button's own image when left empty
  // Kept apart from the panel's visibility; EnhancementsView changes the two together.
  bool active = false;

  void Setup(std::function<void()> callback);
  void ToggleActiveState();
  void SetInactiveState();
  void SetButtonVisualState();
  void SetInteractable(bool interactable);

 protected:
  void OnDestroy() override;
};

class EnhancementButton : public PlayerHudSubView {
 public:
  static constexpr float CooldownIconAlpha = 0.5f;
  static constexpr float ReadyIconAlpha = 1.0f;

  Ref<Text> cooldownText;
  Ref<Text> amountText;
  Ref<Button> button;
  Ref<Image> icon;
  Ref<InputComponent> inputComponent;
  Ref<JetEnhancementSystem> enhancementSystem;
  std::string id;

  void Setup(InputComponent* input, JetEnhancementSystem* system, const std::string& enhancementId,
             const SpritePtr& sprite);

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  // 0 means not subscribed, which Setup tests before adding its click handler.
  EventToken clickToken_ = 0;
};

class EnhancementsPanelView : public PlayerHudSubView {
 public:
  // Slot k shows the system's k-th enhancement; slots beyond the last one are hidden.
  std::vector<Ref<EnhancementButton>> buttons;

  void Setup(InputComponent* input, JetEnhancementSystem* system, const IHudConsumables* consumables);
  // Reads the object's own state instead of a separate flag, so it is right after a Hide() too.
  void Toggle() { SetVisibility(!gameObject()->activeSelf()); }
  void Hide() { SetVisibility(false); }
};

class ActiveEnhancementView : public PlayerHudSubView {
 public:
  Ref<Image> clockImage;
  Ref<Image> icon;
  Ref<JetEnhancementSystem> enhancementSystem;
  std::string id;

  void Setup(JetEnhancementSystem* system, const std::string& enhancementId, const SpritePtr& sprite);

 protected:
  void OnEnable() override;
  void Update() override;
};

class ActiveEnhancementsPanelView : public PlayerHudSubView {
 public:
  std::vector<Ref<ActiveEnhancementView>> items;
  // The ids in the order of `items`: ShowItem finds an id here and uses its index there.
  std::vector<std::string> enhancementIds;

  void Setup(JetEnhancementSystem* system, const IHudConsumables* consumables);

 protected:
  void OnDestroy() override;

 private:
  void ShowItem(const std::string& id, bool shown);
  // The system the two tokens below came from; they mean nothing to another one.
  Ref<JetEnhancementSystem> system_;
  EventToken appliedToken_ = 0;
  EventToken endsToken_ = 0;
};

class EnhancementsView : public PlayerHudSubView {
 public:
  Ref<Text> amountText;
  Ref<EnhancementsMenuButton> button;
  Ref<EnhancementsPanelView> buttonsPanelView;
  Ref<ActiveEnhancementsPanelView> activeEnhancementsPanelView;
  Ref<JetEnhancementSystem> enhancementSystem;

  void Setup(InputComponent* input, JetEnhancementSystem* system, const IHudConsumables* consumables);
  // Closes the panel and resets the menu button whatever their state, where MenuPress flips both.
  void HideButtonsPanel();
  void MenuPress();

 protected:
  void Update() override;
};

}  // namespace cv
