/*
 * Fills and builds one row of the clan list. The template function creates the row's labels, badge
 * and button and stores them in the row; the setters then write clan values into them, skipping a
 * part that is unset. While the row is enabled, a click on its button is passed on as OnClick with
 * the row itself.
 */
#include "clans/search/clan_row.h"

#include "app/ui/templates/view_template.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"
#include "platform/ui/rect_transform.h"
#include "shell/text/format_utils.h"
#include "shell/text/localization.h"

namespace cv {

void ClanRow::SetBadge(const std::string& clanId, const ClanBadgeInfo& badge, const ClanBadgeCollection* badges) {
  if (clanBadge) clanBadge->Setup(clanId, badge, badges);
}

void ClanRow::SetName(const std::string& name, bool requestSent) {
  if (!nameText) return;
  if (!requestSent) {
    nameText->SetText(name);
    return;
  }
  // The second line is white at hex alpha 66, which is 102 of 255 or 40% opaque.
  nameText->SetText(name + "\n<color=#ffffff66><size=32>" + LocalizationService::Localize("clanRequestSent") +
                    "</size></color>");
}

void ClanRow::SetType(bool autoJoin) {
  if (clanTypeText) clanTypeText->SetText(LocalizationService::Localize(autoJoin ? "clanTypeOpen" : "clanTypeByRequest"));
}

void ClanRow::SetMembersCount(const std::string& text) {
  if (membersCountText) membersCountText->SetText(text);
}

void ClanRow::SetScore(std::int64_t score) {
  if (scoreText) scoreText->SetText(FormatUtils::FormatIntegerShort(score, true));
}

void ClanRow::OnEnable() {
  // The listener captures this row, so OnDisable has to remove it; otherwise enabling the row
  // again would raise OnClick twice for one click.
  if (button) clickToken_ = button->onClick.AddListener([this] { OnClick.Raise(this); });
}

void ClanRow::OnDisable() {
  if (button) button->onClick.RemoveListener(clickToken_);
  clickToken_ = 0;
}

void RegisterClanRowTemplate() {
  Templates::Register(ClanRow::TemplateName, [](GameObject& root) {
    auto* rect = root.AddComponent<RectTransform>();
    rect->SetSizeDelta({900.0f, 96.0f});
    // Anchors and pivot sit at the top centre, so a row is placed by the distance of its top edge
    // from its parent's top.
    rect->SetAnchorMin({0.5f, 1.0f});
    rect->SetAnchorMax({0.5f, 1.0f});
    rect->SetPivot({0.5f, 1.0f});
    auto* row = root.AddComponent<ClanRow>();
    Transform* t = root.transform();
    // The row's background is its button; the rest lies on top and lets touches through.
    row->button = ViewTemplate::AddButton("Button", t, "", {0.0f, 0.0f}, {900.0f, 96.0f});
    row->button->gameObject()->GetComponent<Image>()->SetColor(Color(0.1f, 0.16f, 0.26f, 0.9f));
    RectTransform* badge = ViewTemplate::Node("Badge", t, {-400.0f, 0.0f}, {76.0f, 76.0f});
    row->clanBadge = AddClanBadgeView(badge);
    row->nameText = ViewTemplate::AddText("Name", t, "", {-160.0f, 0.0f}, {380.0f, 92.0f});
    row->nameText->alignment = TextAnchor::MiddleLeft;
    // Large enough that the request line's size 32 reads as the smaller one.
    row->nameText->SetFontSize(32);
    // Read as centre and width, the columns meet without overlapping: name -350 to 30, type 30 to
    // 210, members 210 to 330, score 335 to 445.
    row->clanTypeText = ViewTemplate::AddText("Type", t, "", {120.0f, 0.0f}, {180.0f, 60.0f});
    row->membersCountText = ViewTemplate::AddText("Members", t, "", {270.0f, 0.0f}, {120.0f, 60.0f});
    row->scoreText = ViewTemplate::AddText("Score", t, "", {390.0f, 0.0f}, {110.0f, 60.0f});
    for (Text* label : {row->clanTypeText.Get(), row->membersCountText.Get(), row->scoreText.Get()})
      label->SetFontSize(24);
  });
}

}  // namespace cv
