/*
 * Declares the surface that a controller fills with one clan and listens to for clicks.
 * SetupWithClan takes the data for both panels and must come first; SetupAsMember or
 * SetupAsVisitor then states which buttons fit the viewer. Button and row clicks leave through the
 * public events, so no clan rule or request is declared here. Applicant and member rows are kept
 * in two separate lists, each with its own parent transform.
 */
#pragma once
// The clan information tab's view: the badge, name with tag, description
// and the member or visitor buttons on the left; the statistics, the pending
// applications and the members on the right.
#include <cstdint>
#include <string>
#include <vector>

#include "app/model/metagame_caches.h"
#include "app/ui/templates/fixed_labels.h"
#include "app/ui/view.h"
#include "clans/badge/clan_badge_view.h"
#include "clans/info/clan_member_item_view.h"
#include "platform/core/event.h"
#include "platform/core/routine.h"
#include "platform/scene/object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

// Used here just through pointers and references, so declarations are enough and the header stays
// light to include.
class ClanData;
class ClanBadgeCollection;
class FlagCollection;
class RankData;
struct Rank;

class AttachableClanInfoView final : public AttachableView {
 public:
  static constexpr const char* TemplateName = "AttachableClanInfoView";
  // An applicant row's score is never shown: its buttons hide it.
  static constexpr std::int64_t kApplicantScore = 2147483647;

  Ref<ClanBadgeView> clanBadge;
  Ref<Text> clanNameText, clanDescriptionText;
  Ref<GameObject> clanMemberButtonPanel;
  Ref<Button> clanEditButton, clanLeaveButton;
  Ref<GameObject> clanVisitorButtonPanel;
  Ref<Button> clanVisitorJoinButton, clanVisitorFullButton, clanVisitorJoinLockedButton, clanVisitorCancelJoinButton;
  Ref<Text> clanVisitorJoinLockedText;
  std::string clanMemberItemPrefab = ClanMemberItemView::TemplateName;
  Ref<RectTransform> scrollContent;
  Ref<GameObject> statsRow;
  Ref<Text> statClanScoreText, statActiveSinceText, statClanTypeText, statLanguageText, statHonorText, statLeagueText;
  Ref<GameObject> pendingRow;
  Ref<Text> pendingRowTitleText;
  Ref<RectTransform> pendingGroupTransform;
  Ref<GameObject> membersRow;
  Ref<Text> membersRowTitleText;
  Ref<RectTransform> membersGroupTransform;

  // The template's own texts, looked up at each set-up.
  FixedLabels fixedLabels;

  Event<const std::string&> OnShowPlayerProfile;
  // Carries the row's view as well as the player id, because the controller disables that row's
  // buttons while the approval is pending. Rejecting needs the id alone.
  Event<const ClanMemberItemView::AcceptPlayerInfo&> OnAcceptPlayerClicked;
  Event<const std::string&> OnRejectPlayerClicked;
  Event<> OnEditButtonClicked, OnLeaveButtonClicked, OnJoinButtonClicked, OnCancelJoinButtonClicked;

  // joinMinRank may be null, which the controller treats as no rank requirement. The controller
  // passes canApproveNewMembers as false for another player's clan.
  void SetupWithClan(const MetagameClan& clan, const Rank* joinMinRank, const ClanData& clanData,
                     const RankData& rankData, const ClanBadgeCollection* clanBadgeCollection,
                     FlagCollection* flagCollection, std::int32_t clanMaxMemberCount, bool canApproveNewMembers);
  void SetupAsMember(bool isOwner);
  // The flags are independent and can be true together: a clan with 50 of 50 members and a player
  // with enough XP gives both canJoin and isFull.
  void SetupAsVisitor(bool hasClan, bool canJoin, bool canCancelJoin, bool isFull);

  // The rows of the last set-up, in list order.
  const std::vector<Ref<ClanMemberItemView>>& PendingRows() const { return pendingRows_; }
  // This refers to the live list, so its contents change with the next set-up; copy the Refs to
  // keep a row longer.
  const std::vector<Ref<ClanMemberItemView>>& MemberRows() const { return memberRows_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SetupLeftPanel(const MetagameClan& clan, const Rank* joinMinRank, const ClanBadgeCollection* badges);
  void SetupRightPanel(const MetagameClan& clan, const ClanData& clanData, const RankData& rankData,
                       FlagCollection* flags, std::int32_t clanMaxMemberCount, bool canApproveNewMembers);
  ClanMemberItemView* AddRow(RectTransform* group, std::vector<Ref<ClanMemberItemView>>& rows);
  void ClearRows(std::vector<Ref<ClanMemberItemView>>& rows);
  Routine RebuildLayout();

  std::vector<Ref<ClanMemberItemView>> pendingRows_;
  std::vector<Ref<ClanMemberItemView>> memberRows_;
  std::vector<EventToken> buttonTokens_;
  RoutineId rebuild_ = 0;
};

void RegisterAttachableClanInfoViewTemplates();

}  // namespace cv
