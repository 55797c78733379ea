#pragma once
// The badge editor: composes a clan badge on a copy of the one it was given.
// The shapes page picks the shape, the symbols page the symbol, the palette
// the shape's colour; confirming hands the copy back through
// OnClanBadgeConfirmed, closing (button, backdrop, back) discards it.
#include <cstdint>
#include <vector>

#include "app/ui/view_controller_implementation.h"
#include "clans/form/clan_badge_creation_view.h"
#include "platform/core/event.h"
#include "shell/text/clan_badge_collection.h"

namespace cv {

class ClanBadgeViewController final : public ViewControllerImplementation<ClanBadgeCreationView> {
 public:
  ClanBadgeViewController(const ClanBadgeCreationView* viewTemplate, const ClanBadgeCollection* clanBadgeCollection,
                          const ClanBadgeInfo& initialBadge);

  Event<const ClanBadgeInfo&> OnClanBadgeConfirmed;

  const ClanBadgeInfo& Badge() const { return clanBadgeData_; }
  int CurrentPage() const { return currentParameter_; }
  const std::vector<ClanBadgeSpriteItem*>& SpriteItems() const { return badgeSpriteItems_; }
  const std::vector<ClanBadgeColorItem*>& ColorItems() const { return badgeColorItems_; }

  void SelectSprite(int index);
  void SelectColor(int index);
  void ChangePage(int index);
  void Confirm();
  void Close();
  void Back() override { Close(); }

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  void BuildView();
  const std::vector<SpritePtr>& PageSprites() const;

  const ClanBadgeCollection* clanBadgeCollection_;
  ClanBadgeInfo clanBadgeData_;
  int currentParameter_ = 0;
  std::vector<ClanBadgeSpriteItem*> badgeSpriteItems_;
  std::vector<ClanBadgeColorItem*> badgeColorItems_;
  EventToken closeToken_ = 0, confirmToken_ = 0;
  bool closing_ = false;
};

}  // namespace cv
