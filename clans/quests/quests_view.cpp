/*
 * Builds the daily quests screen and fills it from the data it is given, without reading a cache
 * itself. Setup throws the old rows away, makes one per quest from the row template, stacks them
 * and then updates the chest panel. A tap on a row travels from its button through the row's event
 * to the view's event, where the controller listens. The templates at the end build the node trees
 * and fill the references that the methods use, so they must be registered before a screen or row
 * is created.
 */
#include "clans/quests/quests_view.h"

#include <algorithm>

#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"
#include "app/time/app_date_time.h"
#include "app/ui/templates/dark_buttons.h"
#include "app/ui/templates/view_template.h"
#include "metagame/data/item_data.h"
#include "platform/render/sprite.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"
#include "platform/text/format.h"

namespace cv {

namespace {
// Score over target, clamped; a target of 0 (nothing to do) reads full.
float QuestFill(std::int32_t score, std::int32_t target) {
  // Also keeps the division below away from 0.
  if (target <= 0) return 1.0f;
  // 1 of 4 gives 0.25, and 7 of 5 is held at 1 so that the bar cannot outgrow its track.
  return std::clamp(static_cast<float>(score) / static_cast<float>(target), 0.0f, 1.0f);
}

// Only x is scaled. The bar's pivot is at its left end, so it grows to the right from there.
void ScaleQuestBar(Image* bar, float fill) {
  if (bar) bar->transform()->SetLocalScale(Vector3(fill, 1.0f, 1.0f));
}

void ShowQuestNode(GameObject* node, bool show) {
  if (node) node->SetActive(show);
}
}  // namespace

// Can be called again on the same row, because every part is set both ways. A quest is in one of
// three states: incomplete shows the lock, complete shows the check and the button, and complete
// and claimed shows the check on a dimmed row. Parts that are not assigned are skipped.
void QuestItem::SetupItem(const cv::MetagameQuest& quest, const std::string& questName,
                          std::int32_t questChestPoints) {
  // The row keeps the quest, since a later tap sends it on after the caller's list may be gone.
  quest_ = quest;
  if (questNameText) questNameText->SetText(questName);
  if (questProgressText) questProgressText->SetText(Format("({0}/{1})", quest.Score, quest.TargetScore));
  if (questRewardsText) questRewardsText->SetText(ParseRewardsString(quest.Rewards, questChestPoints));
  ScaleQuestBar(questProgressBar.Get(), QuestFill(quest.Score, quest.TargetScore));
  const bool complete = quest.IsComplete();
  if (questClaimButton) {
    questClaimButton->gameObject()->SetActive(complete && !quest.IsClaimed);
    // The label is set even while the button is hidden, so the text is in place whenever the
    // button is shown.
    if (Text* label = questClaimButton->gameObject()->GetComponentInChildren<Text>(true))
      label->SetText(LocalizationService::Localize("claim", LocalizationPreprocess::AllUpperCase));
  }
  ShowQuestNode(questStateLockIcon.Get(), !complete);
  ShowQuestNode(questStateCheckIcon.Get(), complete);
  // A claimed flag on an incomplete quest does not dim the row.
  if (canvasGroup) canvasGroup->SetAlpha(complete && quest.IsClaimed ? kClaimedAlpha : 1.0f);
}

// Amounts below 1 are left out. The spaces that separate the parts belong to the currency parts,
// so 5 hard and 1 point read as icon, 5, three spaces, icon, 1, and a line without points ends in
// spaces.
std::string QuestItem::ParseRewardsString(const Reward& reward, std::int32_t questPoints) {
  std::string text;
  // A reward without currency is treated as 0 hard and 0 soft.
  const RewardCurrency currency = reward.Currency.value_or(RewardCurrency{});
  if (currency.Hard > 0) text += Format("{0} {1}   ", TextUtils::GetIconMesh("icon-hard", false), currency.Hard);
  if (currency.Soft > 0) text += Format("{0} {1}   ", TextUtils::GetIconMesh("icon-soft", false), currency.Soft);
  if (questPoints >= 1) text += Format("{0} {1}", TextUtils::GetIconMesh("icon-score", false), questPoints);
  return text;
}

// The listener lives only while the row is enabled. OnDisable removes it by its token, so enabling
// the row again does not make one tap count twice.
void QuestItem::OnEnable() {
  if (questClaimButton) claimToken_ = questClaimButton->onClick.AddListener([this] { OnClick(); });
}

void QuestItem::OnDisable() {
  if (questClaimButton) questClaimButton->onClick.RemoveListener(claimToken_);
}

// Runs on every cache change while the screen is open, so it has to leave no trace of the previous
// call: old rows and their handlers go first, then the new ones are made and placed. A null
// questBox means that there is no chest at this place of the cycle.
void QuestsView::Setup(const std::vector<MetagameQuest>& questList, DateTime refreshTime, std::int32_t questPoints,
                       std::int32_t questPointsToOpen, const Lootbox* questBox, const QuestTemplateData* templateData,
                       const QuestChestData* questChestData) {
  refreshAt_ = refreshTime;
  if (questBoxTitleText)
    questBoxTitleText->SetText(TextUtils::GetIconMesh("icon-score", false) + " " +
                               LocalizationService::Localize("questPoints"));
  // The rows of the last set-up are forgotten: the list no longer shows them.
  for (std::size_t i = 0; i < quests_.size(); ++i) {
    if (QuestItem* row = quests_[i].Get()) {
      // The row's handler captures this view, so it is removed before the row is given up. The
      // token at index i belongs to the row at index i.
      row->OnClaimQuestClick.Remove(rowTokens_[i]);
      cv::Destroy(row->gameObject());
    }
  }
  quests_.clear();
  rowTokens_.clear();
  for (const MetagameQuest& quest : questList) {
    QuestItem* row = Templates::Instantiate<QuestItem>(QuestItem::TemplateName, itemsContainer.Get());
    // Without a row template the loop stops before either list grows, so rows and tokens keep the
    // same length.
    if (!row) break;
    // Without template data the quest's name is looked up with an empty key.
    const std::string key = templateData ? templateData->GetTemplateById(quest.TemplateId).LocalizationKey() : "";
    // Without chest data the points are 0, and the rewards line then leaves them out.
    const std::int32_t points = questChestData ? questChestData->GetQuestChestPointsByDifficulty(quest.Difficulty) : 0;
    row->SetupItem(quest, quest.GetLocalizedName(key), points);
    // Passes the row's event on through the view's own, so the controller subscribes once and is
    // not affected when rows are replaced.
    rowTokens_.push_back(row->OnClaimQuestClick.Add([this](const MetagameQuest& q) { OnClaimQuestClicked.Raise(q); }));
    quests_.push_back(row);
  }
  ReloadList();
  // A cycle position without a chest shows no chest and nothing to claim.
  const bool hasChest = questBox != nullptr;
  if (questBoxProgressionText) {
    questBoxProgressionText->SetText(Format("({0}/{1})", questPoints, questPointsToOpen));
    questBoxProgressionText->gameObject()->SetActive(hasChest);
  }
  ScaleQuestBar(questBoxProgressionBar.Get(), QuestFill(questPoints, questPointsToOpen));
  if (questBoxImage) {
    // The sprite is cleared along with the chest, so an earlier box's icon is not kept.
    questBoxImage->SetSprite(hasChest ? questBox->icon : nullptr);
    questBoxImage->gameObject()->SetActive(hasChest);
  }
  if (questBoxClaimButton) {
    // Reaching the number exactly is enough: 30 of 30 shows the button, 12 of 30 does not. The
    // chest has to be tested too, because a missing one comes with 0 points to open, which any
    // total from 0 up would satisfy.
    questBoxClaimButton->gameObject()->SetActive(hasChest && questPoints >= questPointsToOpen);
    if (Text* label = questBoxClaimButton->gameObject()->GetComponentInChildren<Text>(true))
      label->SetText(LocalizationService::Localize("claim", LocalizationPreprocess::AllUpperCase));
  }
}

// Stacks the rows downwards from the container's top by adding up their heights. With the
// template's height of 100 four rows land at 0, -100, -200 and -300. A missing row takes no space.
void QuestsView::ReloadList() {
  float y = 0.0f;
  for (int i = 0; i < RowCount(); ++i) {
    QuestItem* row = RowView(i);
    if (!row) continue;
    auto* rect = row->gameObject()->GetComponent<RectTransform>();
    if (rect) rect->SetAnchoredPosition({0.0f, -y});
    y += RowHeight(i);
  }
}

// The row's own height counts; the constant is used only when there is no row or no rect to
// measure.
float QuestsView::RowHeight(int index) const {
  QuestItem* row = RowView(index);
  auto* rect = row ? row->gameObject()->GetComponent<RectTransform>() : nullptr;
  return rect ? rect->sizeDelta().y : kRowHeight;
}

QuestItem* QuestsView::RowView(int index) const {
  return index >= 0 && index < RowCount() ? quests_[index].Get() : nullptr;
}

// Locking changes only whether the button can be pressed. Setup changes only whether it is
// visible, so a cache change during a claim does not lift the lock.
void QuestsView::LockQuestChestButton() {
  if (questBoxClaimButton) questBoxClaimButton->SetInteractable(false);
}

void QuestsView::UnlockQuestChestButton() {
  if (questBoxClaimButton) questBoxClaimButton->SetInteractable(true);
}

// The base is enabled first and, in OnDisable, disabled last, so this view's listener exists only
// while the top bar part is active.
void QuestsView::OnEnable() {
  TopBarView::OnEnable();
  if (questBoxClaimButton)
    boxToken_ = questBoxClaimButton->onClick.AddListener([this] { OnClaimQuestBoxClicked.Raise(); });
}

void QuestsView::OnDisable() {
  if (questBoxClaimButton) questBoxClaimButton->onClick.RemoveListener(boxToken_);
  TopBarView::OnDisable();
}

void QuestsView::FixedUpdate() {
  // A default time means that Setup has not supplied one yet, and the label is then left as it is.
  if (refreshAt_ == DateTime() || !refreshesInText) return;
  TimeSpan left = refreshAt_ - AppDateTime::UtcNow();
  // Once the refresh time has passed the countdown stays at zero instead of turning negative.
  if (left < TimeSpan::Zero()) left = TimeSpan::Zero();
  const FormatArg args[] = {FormatUtils::TimeSpanShort(left)};
  refreshesInText->SetText(LocalizationService::Localize("refreshesIn", LocalizationPreprocess::None, args));
}

namespace {

// A dark track with a warm bar that grows from its left end as its x scale.
Image* AddQuestBar(Transform* parent, Vector2 position, Vector2 size) {
  Image* track = ViewTemplate::AddImage("ProgressTrack", parent, position, size);
  track->SetColor(Color(0.04f, 0.06f, 0.1f, 1.0f));
  track->raycastTarget = false;
  // The bar is a child of its track and has the same size, so a scale of 1 covers the track
  // exactly.
  Image* bar = ViewTemplate::AddImage("Bar", track->transform(), {0.0f, 0.0f}, size);
  auto* rect = bar->GetComponent<RectTransform>();
  // Anchor and pivot both move to the middle of the left edge, and the position is then set to 0
  // relative to it. Scaling x to 0.4 on a bar 240 wide therefore shows 96 from the left; with a
  // centred pivot the bar would shrink from both ends.
  rect->SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
  rect->SetPivot({0.0f, 0.5f});
  rect->SetAnchoredPosition({0.0f, 0.0f});
  bar->SetColor(Color(1.0f, 0.8f, 0.32f, 1.0f));
  bar->raycastTarget = false;
  return bar;
}

// A claim on the green of the other rewards.
Button* AddClaimButton(Transform* parent, Vector2 position, Vector2 size) {
  // The label starts empty and gets its text in each set-up.
  Button* button = ViewTemplate::AddButton("ClaimButton", parent, "", position, size);
  DarkButtons::DressGreen(*button);
  return button;
}

GameObject* AddStateIcon(const std::string& name, Transform* parent, const char* art) {
  // Both state icons sit at this same spot, which works because SetupItem shows exactly one of
  // them.
  Image* icon = ViewTemplate::AddImage(name, parent, {-415.0f, 0.0f}, {40.0f, 40.0f});
  icon->SetSprite(Sprite::Create(art));
  icon->raycastTarget = false;
  return icon->gameObject();
}

}  // namespace

void RegisterQuestsViewTemplates() {
  Templates::Register(QuestItem::TemplateName, [](GameObject& root) {
    auto* rect = root.AddComponent<RectTransform>();
    rect->SetSizeDelta({900.0f, 100.0f});
    // Anchors and pivot are at the top centre, so the negative offsets given by ReloadList move a
    // row down from the container's top edge.
    rect->SetAnchorMin({0.5f, 1.0f});
    rect->SetAnchorMax({0.5f, 1.0f});
    rect->SetPivot({0.5f, 1.0f});
    root.AddComponent<Image>()->SetColor(Color(0.1f, 0.16f, 0.26f, 0.9f));
    auto* item = root.AddComponent<QuestItem>();
    item->canvasGroup = root.AddComponent<CanvasGroup>();
    Transform* t = root.transform();
    item->questNameText = ViewTemplate::AddText("Name", t, "", {-120.0f, 25.0f}, {520.0f, 40.0f});
    item->questProgressText = ViewTemplate::AddText("Progress", t, "", {250.0f, 25.0f}, {160.0f, 40.0f});
    item->questRewardsText = ViewTemplate::AddText("Rewards", t, "", {-120.0f, -25.0f}, {520.0f, 40.0f});
    item->questProgressBar = AddQuestBar(t, {250.0f, -25.0f}, {160.0f, 16.0f});
    item->questClaimButton = AddClaimButton(t, {390.0f, 0.0f}, {100.0f, 70.0f});
    item->questStateLockIcon = AddStateIcon("LockIcon", t, "icon-lock");
    item->questStateCheckIcon = AddStateIcon("CheckIcon", t, "checkbox_mark");
    RectTransform* highlight = ViewTemplate::Node("TutorialButtonHighlight", t, {390.0f, 50.0f}, {140.0f, 40.0f});
    item->TutorialButtonHighlight = highlight->gameObject()->AddComponent<ButtonHighlight>();
    item->TutorialButtonHighlight->text = ViewTemplate::AddText("Text", highlight->transform(), "", {0, 0}, {140, 40});
    // The highlight starts hidden and nothing in the row's set-up shows it.
    highlight->gameObject()->SetActive(false);
  });
  RegisterViewTemplate<QuestsView>(QuestsView::TemplateName, [](GameObject& root, QuestsView& view) {
    Transform* t = root.transform();
    ViewTemplate::AddPageBackdrop(t);
    view.topBar = AddTopBar("TopBar", t);
    view.refreshesInText = ViewTemplate::AddText("RefreshesIn", t, "", {-180.0f, 220.0f}, {600.0f, 40.0f});
    RectTransform* scroller = ViewTemplate::Node("QuestScroller", t, {-180.0f, -60.0f}, {900.0f, 480.0f});
    view.questScroller = scroller;
    // The container has no height of its own. Its offset of 240 is half the scroller's 480, which
    // puts it at the upper edge, where the first row begins.
    RectTransform* items = ViewTemplate::Node("Items", scroller->transform(), {0.0f, 240.0f}, {900.0f, 0.0f});
    view.itemsContainer = items->transform();
    RectTransform* box = ViewTemplate::Node("QuestBox", t, {470.0f, -20.0f}, {300.0f, 420.0f});
    box->gameObject()->AddComponent<Image>()->SetColor(Color(0.1f, 0.16f, 0.26f, 0.9f));
    Transform* b = box->transform();
    // The panel's texts are created empty and the icon without a sprite; Setup fills them in.
    view.questBoxTitleText = ViewTemplate::AddText("Title", b, "", {0.0f, 170.0f}, {280.0f, 50.0f});
    view.questBoxImage = ViewTemplate::AddImage("Icon", b, {0.0f, 40.0f}, {160.0f, 160.0f});
    view.questBoxProgressionText = ViewTemplate::AddText("Progression", b, "", {0.0f, -70.0f}, {280.0f, 40.0f});
    view.questBoxProgressionBar = AddQuestBar(b, {0.0f, -110.0f}, {240.0f, 20.0f});
    view.questBoxClaimButton = AddClaimButton(b, {0.0f, -170.0f}, {220.0f, 70.0f});
  });
}

}  // namespace cv
