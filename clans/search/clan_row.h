#pragma once
// One row of the clan search list: badge, name with tag, type, members and
// score; the whole row is its button.
#include <cstdint>
#include <string>

#include "clans/badge/clan_badge_view.h"
#include "platform/core/event.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class ClanBadgeCollection;

class ClanRow final : public Component {
 public:
  static constexpr const char* TemplateName = "ClanRow";

  Ref<ClanBadgeView> clanBadge;
  Ref<Text> nameText, clanTypeText, membersCountText, scoreText;
  Ref<Button> button;

  Event<ClanRow*> OnClick;

  void SetBadge(const std::string& clanId, const ClanBadgeInfo& badge, const ClanBadgeCollection* badges);
  // `name` is rich text already made safe (the clan's NameAndTag).
  void SetName(const std::string& name, bool requestSent);
  void SetType(bool autoJoin);
  void SetMembersCount(const std::string& text);
  void SetScore(std::int64_t score);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  EventToken clickToken_ = 0;
};

void RegisterClanRowTemplate();

}  // namespace cv
