#pragma once
// The badge editor's popup view: a preview, the shapes/symbols page
// selector, the grid of the page's images and the palette grid, a confirm
// and a close button over a backdrop.
#include <functional>

#include "app/ui/view.h"
#include "app/widgets/options_widget.h"
#include "clans/badge/clan_badge_view.h"
#include "clans/form/clan_badge_items.h"
#include "platform/core/event.h"
#include "platform/scene/object.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class ClanBadgeCreationView final : public RegularView {
 public:
  static constexpr const char* TemplateName = "ClanBadgeCreationView";
  static constexpr int kSpriteColumns = 6;
  static constexpr int kColorColumns = 6;

  Ref<CanvasGroup> canvasGroup;
  Ref<Button> closeButton, backdrop, confirmButton;
  Ref<Text> confirmLabel;
  const ClanBadgeSpriteItem* spriteItemTemplate = nullptr;
  const ClanBadgeColorItem* colorItemTemplate = nullptr;
  Ref<ClanBadgeView> badgeView;
  Ref<OptionsWidget> spriteTypeWidget;
  Ref<RectTransform> spriteGridTransform, colorsGridTransform;

  Event<> OnClose, OnConfirm;

  // Fades in from transparent.
  void Show();
  // The preview goes at once, then the popup fades out and hides.
  void Hide(std::function<void()> onCompletion);

  // A new cell at grid position `position`; the grids are laid out here.
  ClanBadgeSpriteItem* AddSpriteItem(int position);
  ClanBadgeColorItem* AddColorItem(int position);
  void ClearSpriteGrid();
  void ClearColorGrid();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  EventToken closeToken_ = 0, backdropToken_ = 0, confirmToken_ = 0;
  Tween fade_;
};

void RegisterClanBadgeCreationViewTemplate();

}  // namespace cv
