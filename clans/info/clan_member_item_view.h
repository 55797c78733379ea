#pragma once
// One row of the clan tab's member or applicant list: the name line (flag,
// rank emblem), the role, and either the score or the accept and reject
// buttons. The whole row is the profile button.
#include <cstdint>
#include <string>

#include "app/widgets/player_name_view.h"
#include "platform/core/event.h"
#include "platform/render/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class ClanMemberItemView final : public Component {
 public:
  static constexpr const char* TemplateName = "ClanMemberItem";

  struct AcceptPlayerInfo {
    std::string PlayerId;
    // So that the handler can disable this row's buttons.
    ClanMemberItemView* View = nullptr;
  };

  Ref<Button> profileButton;
  Ref<PlayerNameView> playerView;
  Ref<Text> roleText;
  Ref<Text> scoreText;
  Ref<GameObject> buttonsPanel;
  Ref<Button> acceptButton;
  Ref<Button> rejectButton;

  Event<const std::string&> OnShowProfile;
  Event<const AcceptPlayerInfo&> OnAcceptPlayer;
  Event<const std::string&> OnRejectPlayer;

  // `playerName` is shown as typed, markup included.
  void Setup(const std::string& id, const std::string& playerName, const std::string& playerRole,
             const SpritePtr& flagSprite, const SpritePtr& rankSprite, std::int64_t playerScore, bool showButtons);
  void SetButtonsEnabled(bool enabled);
  const std::string& PlayerId() const { return playerId_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::string playerId_;
  EventToken profileToken_ = 0, acceptToken_ = 0, rejectToken_ = 0;
};

void RegisterClanMemberItemTemplate();

}  // namespace cv
