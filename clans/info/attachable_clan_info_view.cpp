/*
 * Fills a clan panel and passes on what the player taps in it. SetupWithClan writes the texts,
 * badge and statistics, makes new rows for applicants and members, and starts a routine that
 * rebuilds the layouts over the next frames. SetupAsMember or SetupAsVisitor is a separate call
 * that picks the buttons to show. Taps on rows and buttons are raised again as the view's own
 * events, so the decisions stay with its listeners. The registration at the end builds the node
 * tree that these methods fill, and both sides share the spacing constants.
 */
#include "clans/info/attachable_clan_info_view.h"

#include "app/data/flag_collection.h"
#include "app/model/game_data.h"
#include "app/time/app_date_time.h"
#include "app/ui/templates/dark_buttons.h"
#include "app/ui/templates/view_template.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"
#include "platform/text/humanizer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout_group.h"
#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"

namespace cv {

namespace {

// Distance between neighbouring rows. AddRow places rows by it and SetupRightPanel reserves the
// pending block's height with it, so a separate value in either place would make the blocks
// overlap or drift apart.
constexpr float kRowStep = 58.0f;
// Strip for a block's title. The template starts the row group this far down, and SetupRightPanel
// counts it into the height of the pending block.
constexpr float kBlockTitle = 44.0f;
// Band at the top of the scroll content taken by the statistics; the first block begins right
// below it.
constexpr float kStatsHeight = 120.0f;

std::string ViewText(const std::string& key, std::span<const FormatArg> args = {}) {
  return LocalizationService::Localize(key, LocalizationPreprocess::None, args);
}

// A button whose label is looked up by key at each set-up.
Button* AddLabelledButton(AttachableClanInfoView& view, const std::string& name, Transform* parent, const char* key,
                          Vector2 position, Vector2 size) {
  // AddButton hands the label back through this pointer. The button is made without text, which
  // arrives when fixedLabels.Localize runs in SetupWithClan.
  Text* label = nullptr;
  Button* button = ViewTemplate::AddButton(name, parent, "", position, size, &label);
  view.fixedLabels.Add(label, key, LocalizationPreprocess::AllUpperCase);
  return button;
}

void ShowButton(const Ref<Button>& button, bool shown) {
  if (button) button->gameObject()->SetActive(shown);
}

// Gives null without a collection or for an unknown id, and the row's Setup receives that null as
// it is.
SpritePtr FlagSprite(FlagCollection* flags, const std::string& flagId) {
  const FlagData* flag = flags ? flags->GetByCountryCode(flagId) : nullptr;
  return flag ? flag->sprite : nullptr;
}

SpritePtr RankSprite(const RankData& ranks, std::int64_t xp) {
  const Rank* rank = ranks.GetByXp(xp);
  return rank ? rank->Sprite() : nullptr;
}

}  // namespace

// Can be called again on the same view: labels are looked up anew, old rows are cleared and texts
// overwritten. The button panels are left as they are.
void AttachableClanInfoView::SetupWithClan(const MetagameClan& clan, const Rank* joinMinRank, const ClanData& clanData,
                                           const RankData& rankData, const ClanBadgeCollection* clanBadgeCollection,
                                           FlagCollection* flagCollection, std::int32_t clanMaxMemberCount,
                                           bool canApproveNewMembers) {
  fixedLabels.Localize();
  SetupLeftPanel(clan, joinMinRank, clanBadgeCollection);
  SetupRightPanel(clan, clanData, rankData, flagCollection, clanMaxMemberCount, canApproveNewMembers);
  // A rebuild from an earlier set-up may still be waiting for its frames; it is stopped so that
  // two do not run side by side. A value of 0 means that none is running.
  if (rebuild_) StopRoutine(rebuild_);
  rebuild_ = StartRoutine(RebuildLayout());
}

void AttachableClanInfoView::SetupLeftPanel(const MetagameClan& clan, const Rank* joinMinRank,
                                            const ClanBadgeCollection* badges) {
  // The name, tag and description are the players' texts, shown as typed.
  if (clanNameText) clanNameText->SetText(clan.NameAndTag());
  if (clanDescriptionText) clanDescriptionText->SetText(TextUtils::Literal(clan.Description));
  if (clanVisitorJoinLockedText) {
    // Without a minimum rank both arguments are empty strings. The text is set even so, because
    // whether the locked button shows is decided later in SetupAsVisitor.
    const FormatArg args[] = {joinMinRank ? TextUtils::GetIconMesh(joinMinRank->Abbreviation, false) : std::string(),
                              joinMinRank ? joinMinRank->AbbreviationDisplayNoGrade() : std::string()};
    clanVisitorJoinLockedText->SetText(ViewText("unlocksAtRank", args));
  }
  if (clanBadge) clanBadge->Setup(clan.Id, clan.Badge, badges);
}

void AttachableClanInfoView::SetupRightPanel(const MetagameClan& clan, const ClanData& clanData,
                                             const RankData& rankData, FlagCollection* flags,
                                             std::int32_t clanMaxMemberCount, bool canApproveNewMembers) {
  // The names cross here: the clan score box shows MembersScore, while clan.Score goes to the
  // honor box below.
  if (statClanScoreText) statClanScoreText->SetText(FormatUtils::FormatInteger(clan.MembersScore));
  if (statActiveSinceText)
    statActiveSinceText->SetText(
        Humanizer::Relative(clan.CreatedAt, AppDateTime::UtcNow(), FormatUtils::LocalCultureInfo()));
  if (statClanTypeText) statClanTypeText->SetText(ViewText(clan.AutoJoin ? "clanTypeOpen" : "clanTypeByRequest"));
  if (statLanguageText) {
    // The clan stores a language value, while the display name hangs on the configured entry's
    // key. A value that is not configured leaves the box blank.
    std::string language;
    for (const LanguageConfig& entry : clanData.Languages())
      if (entry.Value == clan.Language) {
        language = ViewText(entry.Key);
        break;
      }
    statLanguageText->SetText(language);
  }
  if (statHonorText) statHonorText->SetText(FormatUtils::FormatInteger(clan.Score));
  // The key is put together from the data: a League of "gold" would look up "goldLeague". A new
  // league therefore needs a text under such a key.
  if (statLeagueText) statLeagueText->SetText(ViewText(clan.League + "League"));

  // Running vertical position of the next block. Positions go down as negative numbers, so it
  // starts at -120, just under the statistics.
  float top = -kStatsHeight;
  if (pendingRow) {
    pendingRow->SetActive(canApproveNewMembers);
    if (auto* rect = pendingRow->GetComponent<RectTransform>()) rect->SetAnchoredPosition({0.0f, top});
  }
  // Cleared even when the player may not approve members, or applicants from an earlier set-up
  // would stay behind in the hidden block.
  ClearRows(pendingRows_);
  if (canApproveNewMembers) {
    const FormatArg count[] = {static_cast<std::int64_t>(clan.MembersApplications.size())};
    if (pendingRowTitleText) pendingRowTitleText->SetText(ViewText("pendingCount", count));
    for (const MetagameClanMemberApplication& application : clan.MembersApplications) {
      ClanMemberItemView* row = AddRow(pendingGroupTransform.Get(), pendingRows_);
      // AddRow gives null when the group is missing or the row cannot be made; the remaining
      // applicants are then given up.
      if (!row) break;
      // Applicants pass kApplicantScore where members pass their XP, and true as the last argument
      // where members pass false.
      row->Setup(application.PlayerId, application.Name, "", FlagSprite(flags, application.FlagId),
                 RankSprite(rankData, application.XP), kApplicantScore, true);
      // No tokens are kept for the row's listeners: rows are made new at each set-up and destroyed
      // by ClearRows, so listeners do not pile up on a reused row.
      row->OnShowProfile.Add([this](const std::string& id) { OnShowPlayerProfile.Raise(id); });
      row->OnAcceptPlayer.Add([this](const ClanMemberItemView::AcceptPlayerInfo& info) { OnAcceptPlayerClicked.Raise(info); });
      row->OnRejectPlayer.Add([this](const std::string& id) { OnRejectPlayerClicked.Raise(id); });
    }
    // With two applicants the block takes 44 + 58 * 2 + 10 = 170, which moves the members block
    // from -120 to -290. With none it still takes 54 for the title and the gap. Without the right
    // to approve, this is skipped and the members block moves up to -120.
    top -= kBlockTitle + kRowStep * static_cast<float>(clan.MembersApplications.size()) + 10.0f;
  }

  if (membersRow) {
    membersRow->SetActive(true);
    if (auto* rect = membersRow->GetComponent<RectTransform>()) rect->SetAnchoredPosition({0.0f, top});
  }
  // The heading uses the clan's own membership count, not the number of entries in Members, so it
  // does not depend on how many rows are made.
  const FormatArg counts[] = {clan.MembershipCount, clanMaxMemberCount};
  if (membersRowTitleText) membersRowTitleText->SetText(ViewText("membersCount", counts));
  ClearRows(memberRows_);
  for (const MetagameClanMember& member : clan.Members) {
    ClanMemberItemView* row = AddRow(membersGroupTransform.Get(), memberRows_);
    if (!row) break;
    std::string role;
    // Role index 0 and below shows no role, and neither does an index without a configured role.
    if (member.RoleIndex > 0)
      if (const RoleConfig* config = clanData.GetRoleByIndex(member.RoleIndex)) role = ViewText(config->Key);
    row->Setup(member.PlayerId, member.Name, role, FlagSprite(flags, member.FlagId), RankSprite(rankData, member.XP),
               member.XP, false);
    row->OnShowProfile.Add([this](const std::string& id) { OnShowPlayerProfile.Raise(id); });
  }
}

ClanMemberItemView* AttachableClanInfoView::AddRow(RectTransform* group, std::vector<Ref<ClanMemberItemView>>& rows) {
  if (!group) return nullptr;
  auto* row = Templates::Instantiate<ClanMemberItemView>(clanMemberItemPrefab, group->transform());
  if (!row) return nullptr;
  // The offset relies on rows.size() before the new row is appended: the first row sits at 0 and
  // the third at -58 * 2 = -116. Appending earlier would shift the rows down by one step.
  if (auto* rect = row->gameObject()->GetComponent<RectTransform>())
    rect->SetAnchoredPosition({0.0f, -kRowStep * static_cast<float>(rows.size())});
  row->gameObject()->SetActive(true);
  rows.emplace_back(row);
  return row;
}

void AttachableClanInfoView::ClearRows(std::vector<Ref<ClanMemberItemView>>& rows) {
  // Destroyed at the end of the frame: hidden now, so nothing finds or hits them.
  for (const Ref<ClanMemberItemView>& row : rows)
    if (row) {
      row->gameObject()->SetActive(false);
      cv::Destroy(row->gameObject());
    }
  // Emptied at once although the objects live until the end of the frame, so that AddRow starts
  // counting from 0 again.
  rows.clear();
}

// Rebuilds the inner groups before the content that holds them, with a frame's end between the
// steps, and refreshes the canvases two frame ends later. The references are tested after each
// wait, as the objects may have gone in the meantime.
Routine AttachableClanInfoView::RebuildLayout() {
  co_await WaitForEndOfFrame();
  if (pendingGroupTransform) LayoutRebuilder::ForceRebuildLayoutImmediate(pendingGroupTransform.Get());
  co_await WaitForEndOfFrame();
  if (membersGroupTransform) LayoutRebuilder::ForceRebuildLayoutImmediate(membersGroupTransform.Get());
  co_await WaitForEndOfFrame();
  if (scrollContent) LayoutRebuilder::ForceRebuildLayoutImmediate(scrollContent.Get());
  co_await WaitForEndOfFrame();
  co_await WaitForEndOfFrame();
  Canvas::ForceUpdateCanvases();
  // Marks the routine as finished, so the next SetupWithClan does not try to stop it.
  rebuild_ = 0;
}

// Every member can leave, the owner included, but editing is for the owner. The visitor buttons
// are hidden through their panel and keep their own states.
void AttachableClanInfoView::SetupAsMember(bool isOwner) {
  if (clanMemberButtonPanel) clanMemberButtonPanel->SetActive(true);
  ShowButton(clanEditButton, isOwner);
  ShowButton(clanLeaveButton, true);
  if (clanVisitorButtonPanel) clanVisitorButtonPanel->SetActive(false);
}

// Join, locked and cancel lie on the same spot in the template, so their conditions exclude one
// another: a request that can be cancelled wins, otherwise canJoin chooses between the first two.
// Someone who already has a clan sees neither of those two. The full button sits lower and follows
// isFull alone, so it can appear beside cancel or locked. With canJoin and isFull both true and
// nothing to cancel, it is the one button shown.
void AttachableClanInfoView::SetupAsVisitor(bool hasClan, bool canJoin, bool canCancelJoin, bool isFull) {
  if (clanMemberButtonPanel) clanMemberButtonPanel->SetActive(false);
  if (clanVisitorButtonPanel) clanVisitorButtonPanel->SetActive(true);
  ShowButton(clanVisitorJoinButton, canJoin && !canCancelJoin && !hasClan && !isFull);
  ShowButton(clanVisitorJoinLockedButton, !canCancelJoin && !hasClan && !canJoin);
  ShowButton(clanVisitorCancelJoinButton, canCancelJoin);
  ShowButton(clanVisitorFullButton, isFull);
}

void AttachableClanInfoView::OnEnable() {
  AttachableView::OnEnable();
  const auto listen = [this](const Ref<Button>& button, Event<>& event) {
    // A missing button still adds a 0, because OnDisable matches tokens to buttons by position;
    // leaving it out would shift the ones after it.
    buttonTokens_.push_back(button ? button->onClick.AddListener([&event] { event.Raise(); }) : 0);
  };
  listen(clanEditButton, OnEditButtonClicked);
  listen(clanLeaveButton, OnLeaveButtonClicked);
  listen(clanVisitorJoinButton, OnJoinButtonClicked);
  listen(clanVisitorCancelJoinButton, OnCancelJoinButtonClicked);
}

void AttachableClanInfoView::OnDisable() {
  // Must list the buttons in the order in which OnEnable listens to them. A button added there
  // also needs an entry here and a higher bound in the loop below.
  const Ref<Button>* buttons[] = {&clanEditButton, &clanLeaveButton, &clanVisitorJoinButton,
                                  &clanVisitorCancelJoinButton};
  for (std::size_t i = 0; i < buttonTokens_.size() && i < 4; ++i)
    if (*buttons[i]) (*buttons[i])->onClick.RemoveListener(buttonTokens_[i]);
  // Without this the next OnEnable would append behind the old tokens, and the positions would no
  // longer match the buttons.
  buttonTokens_.clear();
  AttachableView::OnDisable();
}

// Registers the row's template together with the panel's, since the panel fills its groups with
// such rows. The function below builds the tree and points the view's references at its nodes; the
// values come later from SetupWithClan.
void RegisterAttachableClanInfoViewTemplates() {
  RegisterClanMemberItemTemplate();
  RegisterViewTemplate<AttachableClanInfoView>(
      AttachableClanInfoView::TemplateName, [](GameObject& root, AttachableClanInfoView& view) {
        RectTransform* base = ViewTemplate::Node("Base", root.transform(), {0.0f, 0.0f}, {1240.0f, 620.0f});
        view.baseObject = base->gameObject();
        Transform* b = base->transform();

        RectTransform* left = ViewTemplate::Node("Left", b, {-420.0f, 0.0f}, {380.0f, 600.0f});
        left->gameObject()->AddComponent<Image>()->SetColor(Color(0.07f, 0.11f, 0.19f, 0.85f));
        // The background is there to be seen; with raycastTarget off it takes no pointer hits.
        left->gameObject()->GetComponent<Image>()->raycastTarget = false;
        Transform* l = left->transform();
        view.clanBadge = AddClanBadgeView(ViewTemplate::Node("Badge", l, {0.0f, 200.0f}, {150.0f, 150.0f}));
        // Two lines: a long clan name with its tag wraps rather than losing a word.
        view.clanNameText = ViewTemplate::AddText("Name", l, "", {0.0f, 90.0f}, {360.0f, 70.0f});
        view.clanNameText->alignment = TextAnchor::MiddleCenter;
        view.clanNameText->SetFontSize(24);
        view.clanDescriptionText = ViewTemplate::AddText("Description", l, "", {0.0f, -10.0f}, {340.0f, 130.0f});
        view.clanDescriptionText->alignment = TextAnchor::UpperCenter;

        // The member and visitor panels share one position and size, so one of them has to be
        // hidden. SetupAsMember and SetupAsVisitor each switch both.
        GameObject* member = ViewTemplate::Node("MemberButtons", l, {0.0f, -220.0f}, {360.0f, 160.0f})->gameObject();
        view.clanMemberButtonPanel = member;
        view.clanEditButton = AddLabelledButton(view, "EditButton", member->transform(), "clanEdit", {-88.0f, 0.0f},
                                                {168.0f, 64.0f});
        view.clanLeaveButton = AddLabelledButton(view, "LeaveButton", member->transform(), "clanLeave", {88.0f, 0.0f},
                                                 {168.0f, 64.0f});
        DarkButtons::Tint(*view.clanLeaveButton, Color(0.85f, 0.25f, 0.25f, 1.0f));

        GameObject* visitor = ViewTemplate::Node("VisitorButtons", l, {0.0f, -220.0f}, {360.0f, 160.0f})->gameObject();
        view.clanVisitorButtonPanel = visitor;
        Transform* v = visitor->transform();
        view.clanVisitorJoinButton = AddLabelledButton(view, "JoinButton", v, "clanJoin", {0.0f, 30.0f}, {260.0f, 64.0f});
        DarkButtons::DressGreen(*view.clanVisitorJoinButton);
        // This label carries a rank, so SetupLeftPanel writes it and it is not among the fixed
        // labels. It is fetched through the button's child named "Text" without a null test, so
        // building the template depends on that name.
        view.clanVisitorJoinLockedButton = ViewTemplate::AddButton("JoinLockedButton", v, "", {0.0f, 30.0f}, {260.0f, 64.0f});
        view.clanVisitorJoinLockedText = view.clanVisitorJoinLockedButton->gameObject()
                                             ->transform()->Find("Text")->gameObject()->GetComponent<Text>();
        view.clanVisitorCancelJoinButton =
            AddLabelledButton(view, "CancelJoinButton", v, "clanCancelJoin", {0.0f, 30.0f}, {260.0f, 64.0f});
        view.clanVisitorFullButton = AddLabelledButton(view, "FullButton", v, "clanFull", {0.0f, -45.0f}, {260.0f, 56.0f});
        DarkButtons::Tint(*view.clanVisitorFullButton, Color(0.4f, 0.4f, 0.45f, 1.0f));

        RectTransform* right = ViewTemplate::Node("Right", b, {200.0f, 0.0f}, {800.0f, 600.0f});
        // Placed at 300, half the height of the right column, so the content starts at its top
        // edge and the blocks hang below at negative positions.
        RectTransform* content = ViewTemplate::Node("Content", right->transform(), {0.0f, 300.0f}, {800.0f, 0.0f});
        view.scrollContent = content;
        Transform* c = content->transform();
        RectTransform* stats = ViewTemplate::Node("Stats", c, {0.0f, -kStatsHeight / 2.0f}, {780.0f, kStatsHeight - 8.0f});
        stats->gameObject()->AddComponent<Image>()->SetColor(Color(0.07f, 0.11f, 0.19f, 0.85f));
        stats->gameObject()->GetComponent<Image>()->raycastTarget = false;
        view.statsRow = stats->gameObject();
        // Adds one title and value pair and returns the value's text for SetupRightPanel to fill.
        // Columns are 260 apart for cells 250 wide, and rows 54 apart for cells 52 high, so
        // neighbours do not touch.
        const auto stat = [&](const char* name, const char* titleKey, float x, float y) {
          Transform* s = ViewTemplate::Node(name, stats->transform(), {x, y}, {250.0f, 52.0f})->transform();
          Text* title = ViewTemplate::AddText("Title", s, "", {0.0f, 12.0f}, {250.0f, 26.0f});
          view.fixedLabels.Add(title, titleKey);
          title->SetFontSize(16);
          title->SetColor(Color(0.6f, 0.7f, 0.85f, 1.0f));
          return ViewTemplate::AddText("Value", s, "", {0.0f, -13.0f}, {250.0f, 28.0f});
        };
        view.statClanScoreText = stat("ClanScore", "clanScore", -260.0f, 27.0f);
        view.statActiveSinceText = stat("ActiveSince", "activeSince", 0.0f, 27.0f);
        view.statClanTypeText = stat("ClanType", "clanType", 260.0f, 27.0f);
        view.statLanguageText = stat("Language", "language", -260.0f, -27.0f);
        view.statHonorText = stat("Honor", "honor", 0.0f, -27.0f);
        view.statLeagueText = stat("League", "league", 260.0f, -27.0f);

        const auto block = [&](const char* name, Ref<GameObject>& row, Ref<Text>& title, Ref<RectTransform>& group) {
          RectTransform* node = ViewTemplate::Node(name, c, {0.0f, 0.0f}, {780.0f, 0.0f});
          // With the pivot on the top edge, the position set by SetupRightPanel is where the block
          // begins, and height it gains extends downwards.
          node->SetPivot({0.5f, 1.0f});
          row = node->gameObject();
          title = ViewTemplate::AddText("Title", node->transform(), "", {0.0f, -kBlockTitle / 2.0f}, {640.0f, 40.0f});
          group = ViewTemplate::Node("Group", node->transform(), {0.0f, -kBlockTitle}, {640.0f, 0.0f});
        };
        // Both blocks are made at the same place; SetupRightPanel moves them apart once the number
        // of applicants is known.
        block("Pending", view.pendingRow, view.pendingRowTitleText, view.pendingGroupTransform);
        block("Members", view.membersRow, view.membersRowTitleText, view.membersGroupTransform);
      });
}

}  // namespace cv
