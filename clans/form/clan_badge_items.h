#pragma once
// The two kinds of cell of the badge editor's grids: an image of the
// catalogue (shape or symbol) and a palette colour. Each shows a mark when
// selected and reports its index when clicked.
#include <string>

#include "platform/core/event.h"
#include "platform/math/color.h"
#include "platform/render/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace cv {

class ISelectableItem {
 public:
  virtual ~ISelectableItem() = default;
  virtual void SetSelected(bool isSelected) = 0;
};

class ClanBadgeSpriteItem final : public Component, public ISelectableItem {
 public:
  static constexpr const char* TemplateName = "ClanBadgeSpriteItem";

  Ref<Button> button;
  Ref<Image> background, icon;
  Ref<GameObject> selected;
  SpritePtr bgNormal, bgHighlight;
  int index = 0;

  Event<int> OnClick;

  void Setup(int idx, SpritePtr iconSprite, bool isSelected);
  void SetSelected(bool isSelected) override;
  bool IsSelected() const { return selected && selected->activeSelf(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  EventToken clickToken_ = 0;
};

class ClanBadgeColorItem final : public Component, public ISelectableItem {
 public:
  static constexpr const char* TemplateName = "ClanBadgeColorItem";

  Ref<Button> button;
  Ref<Image> colorImage;
  Ref<GameObject> selected;
  int index = 0;

  Event<int> OnClick;

  void Setup(int idx, const Color& color, bool isSelected);
  void SetSelected(bool isSelected) override;
  bool IsSelected() const { return selected && selected->activeSelf(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  EventToken clickToken_ = 0;
};

void RegisterClanBadgeItemTemplates();

}  // namespace cv
