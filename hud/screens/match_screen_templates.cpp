/*
 * Builds the node trees of four match screens in code and registers each builder under the name
 * its view is fetched by. A builder receives a bare root and its view component, hangs texts,
 * images and buttons under the root, and stores pointers to them in the view's fields, so the view
 * can later fill and switch them. Words that never vary are entered as string keys in a
 * FixedLabels set; numbers and names start as empty texts. Parts that only some situations need
 * are left inactive. Parts sharing one position are alternatives, of which the view may show one
 * at a time.
 */
#include "hud/screens/match_screen_templates.h"

#include "app/ui/templates/fixed_labels.h"
#include "app/ui/templates/view_template.h"
#include "platform/render/sprite.h"
#include "platform/ui/layout_element.h"
#include "platform/ui/layout_group.h"
#include "hud/screens/death_log_view.h"
#include "hud/screens/match_end_view.h"
#include "hud/screens/respawn_view.h"
#include "hud/screens/timer_view.h"

namespace cv {

namespace {

// Tinted picture that takes no part in hit testing, so a tap on it reaches whatever lies beneath.
// The respawn button's currency icon depends on this: as a raycast target it would catch taps
// meant for the button.
Image* Decor(const std::string& name, Transform* parent, Vector2 position, Vector2 size, const Color& color) {
  Image* image = ViewTemplate::AddImage(name, parent, position, size);
  image->SetColor(color);
  image->raycastTarget = false;
  return image;
}

// One player's line, 320 by 44. With positions read as centres, the flag spans -155 to -115 and
// the name -105 to 155, so both stay inside the background's -160 to 160.
PlayerTag* AddTag(const std::string& name, Transform* parent, const Color& colour) {
  RectTransform* node = ViewTemplate::Node(name, parent, {0, 0}, {320, 44});
  auto* tag = node->gameObject()->AddComponent<PlayerTag>();
  Decor("Background", node->transform(), {0, 0}, {320, 44}, colour);
  tag->flag = Decor("Flag", node->transform(), {-135, 0}, {40, 28}, Color(1, 1, 1, 1));
  tag->nameText = ViewTemplate::AddText("Name", node->transform(), "", {25, 0}, {260, 44});
  // The tag serves as a template, so it goes out inactive and does not show up as a player of its
  // own.
  node->gameObject()->SetActive(false);
  return tag;
}

void StackChildren(Transform* list) {
  // Tags are placed in order as they arrive: the list's layout does it.
  auto* layout = list->gameObject()->AddComponent<VerticalLayoutGroup>();
  // Only position and the gap of 8 come from the layout. With width and height control off, each
  // tag keeps the 320 by 44 it was built with.
  layout->spacing = 8.0f;
  layout->childControlWidth = false;
  layout->childControlHeight = false;
}

void BuildTimer(GameObject& root, TimerView& view) {
  Transform* t = root.transform();
  view.text = ViewTemplate::AddText("Countdown", t, "", {0, 40}, {600, 200});
  view.text->SetFontSize(120);
  // Hidden from the start, so no empty countdown is up before the view has a number to show.
  view.text->gameObject()->SetActive(false);
  // Both labels occupy the same spot and are both filled with words, so only the one for the
  // player's side may be active; together they would print over each other.
  view.attackLabel = ViewTemplate::AddText("AttackLabel", t, "", {0, 250}, {800, 70});
  view.defendLabel = ViewTemplate::AddText("DefendLabel", t, "", {0, 250}, {800, 70});
  // The side's task in the words of the HUD's objective.
  FixedLabels& labels = root.AddComponent<FixedLabelsOnEnable>()->labels;
  // Registering the key instead of writing the words lets the text be looked up again at each
  // showing, which is how a changed language arrives. Upper-casing happens at that point: "Coulez
  // le convoi" in the table reads "COULEZ LE CONVOI" on screen.
  labels.Add(view.attackLabel.Get(), "objectiveAttack", LocalizationPreprocess::AllUpperCase);
  labels.Add(view.defendLabel.Get(), "objectiveDefend", LocalizationPreprocess::AllUpperCase);
  RectTransform* lists = ViewTemplate::Stretch("PlayersList", t);
  // One group above both lists, so a single alpha fades allies and enemies together.
  view.playersListCanvas = lists->gameObject()->AddComponent<CanvasGroup>();
  RectTransform* allies = ViewTemplate::Node("AllyList", lists->transform(), {-420, -40}, {320, 300});
  RectTransform* enemies = ViewTemplate::Node("EnemyList", lists->transform(), {420, -40}, {320, 300});
  StackChildren(allies->transform());
  StackChildren(enemies->transform());
  view.allyList = allies->transform();
  view.enemyList = enemies->transform();
  // The templates hang from the root, not from the lists: inside a list the stacking layout would
  // have one more child to deal with.
  view.allyTagTemplate = AddTag("AllyTag", t, Color(0.2f, 0.45f, 0.85f, 0.6f));
  view.enemyTagTemplate = AddTag("EnemyTag", t, Color(0.85f, 0.25f, 0.2f, 0.6f));
}

// Makes two separate things: an empty column that receives the lines, and one inactive line kept
// as the template for them.
void BuildDeathLog(GameObject& root, DeathLogView& view) {
  RectTransform* column = ViewTemplate::Node("DeathLogElements", root.transform(), {0, 0}, {360, 130});
  // Top left, under the lives label and right of the enhancements: at the
  // top right it covered the radar.
  column->SetAnchors({0, 1}, {0, 1});
  // Measured from the top left corner because both anchors are there: 330 to the right and 200
  // down, whatever the screen's size.
  column->SetAnchoredPosition({330, -200});
  auto* layout = column->gameObject()->AddComponent<VerticalLayoutGroup>();
  layout->spacing = 4.0f;
  // Lines keep their own size, since their width depends on the names. Three lines of 36 with two
  // gaps of 4 need 116 of the column's 130; a fourth would need 156.
  layout->childControlWidth = false;
  layout->childControlHeight = false;
  view.deathLogElementsContainer = column->transform();

  // Killer, weapon, victim side by side, the line as wide as they are.
  RectTransform* node = ViewTemplate::Node("DeathLogElement", root.transform(), {0, 0}, {360, 36});
  auto* row = node->gameObject()->AddComponent<HorizontalLayoutGroup>();
  row->spacing = 10.0f;
  row->padding = RectOffset{12, 12, 0, 0};
  row->childAlignment = TextAnchor::MiddleCenter;
  // The row neither resizes nor spreads its children, it only sets them side by side. A name's
  // width therefore has to be set on the text itself, and the row closes up around it.
  row->childControlWidth = false;
  row->childControlHeight = false;
  row->childForceExpandWidth = false;
  row->childForceExpandHeight = false;
  auto* line = node->gameObject()->AddComponent<DeathLogElement>();
  // Covers text, icon and backing alike, so a line can fade as one piece.
  line->group = node->gameObject()->AddComponent<CanvasGroup>();
  Image* back = Decor("Back", node->transform(), {0, 0}, {0, 0}, Color(0.0f, 0.0f, 0.0f, 0.55f));
  // Anchored to opposite corners with a size of zero, the backing takes exactly the line's size
  // and follows it when the line is fitted to its names.
  back->rectTransform()->SetAnchors({0, 0}, {1, 1});
  // Without this the row would treat the backing as its first item, placing it beside the killer's
  // name and giving it a gap of its own.
  back->gameObject()->AddComponent<LayoutElement>()->SetIgnoreLayout(true);
  line->agentText = ViewTemplate::AddText("Agent", node->transform(), "", {-100, 0}, {150, 36});
  line->image = Decor("Icon", node->transform(), {0, 0}, {32, 32}, Color(1, 1, 1, 1));
  line->targetText = ViewTemplate::AddText("Target", node->transform(), "", {100, 0}, {150, 36});
  line->agentText->SetFontSize(20);
  line->targetText->SetFontSize(20);
  // A name stays on one line: the width it is fitted to is the layout's
  // estimate, and a drawn name a little wider wrapped out of sight after its
  // first word ("Bot 2" showed "Bot").
  line->agentText->horizontalOverflow = HorizontalWrapMode::Overflow;
  line->targetText->horizontalOverflow = HorizontalWrapMode::Overflow;
  node->gameObject()->SetActive(false);
  view.lineTemplate = line;
  view.missileImage = "hud_missile_icon";
  view.rifleImage = "hud_charge";
  view.suicideImage = "hud_round_glow";
}

// Everything sits under one stretched container whose object the view holds, so one switch shows
// or hides the whole screen.
void BuildRespawn(GameObject& root, RespawnView& view) {
  RectTransform* container = ViewTemplate::Stretch("RespawnViewContainer", root.transform());
  Transform* t = container->transform();
  Decor("Shade", t, {0, 0}, {0, 0}, Color(0, 0, 0, 0.35f))->rectTransform()->SetAnchors({0, 0}, {1, 1});
  view.respawnViewContainer = container->gameObject();
  // The scoreboard shows with this screen, its rows moved down; these parts
  // take the band below its last row, on its dark panel, clear of the HUD's
  // stick, flare and missile buttons (a key or a tap meant for them must not
  // buy a respawn).
  view.deathCause = ViewTemplate::AddText("DeathCause", t, "", {0, -150}, {800, 44});
  view.deathCause->SetFontSize(28);
  // Spans -350 to -150 across while the button spans -100 to 180, so the large digits stay off the
  // button.
  view.timerText = ViewTemplate::AddText("Timer", t, "", {-250, -250}, {200, 140});
  view.timerText->SetFontSize(110);
  Text* online = ViewTemplate::AddText("OnlineText", t, "", {40, -192}, {420, 44});
  view.onlineText = online->gameObject();
  view.instantRespawn = ViewTemplate::AddButton("InstantRespawn", t, "", {40, -262}, {280, 90});
  Transform* button = view.instantRespawn->transform();
  // In practice the button has no price to show: it carries the words.
  Text* free = ViewTemplate::AddText("OfflineText", button, "", {0, 0}, {260, 80});
  free->SetFontSize(24);
  free->SetColor(Color(0.2f, 0.2f, 0.2f, 1.0f));
  view.offlineText = free->gameObject();
  // The button starts in its online form, icon and price showing. Practice swaps these for the
  // words, which fill the same face and would otherwise cover the price.
  view.offlineText->SetActive(false);
  view.instantRespawnCurrency = Decor("Currency", button, {-60, 0}, {48, 48}, Color(1, 1, 1, 1));
  view.instantRespawnPrice = ViewTemplate::AddText("Price", button, "", {40, 0}, {160, 80});
  FixedLabels& labels = root.AddComponent<FixedLabelsOnEnable>()->labels;
  labels.Add(online, "respawnNow", LocalizationPreprocess::AllUpperCase);
  labels.Add(free, "respawnNowFree", LocalizationPreprocess::AllUpperCase);
}

// Two pages under one root: the scoreboard page first, then the rewards. The continue button
// belongs to the root, not to a page, so it outlasts the switch from one to the other.
void BuildMatchEnd(GameObject& root, MatchEndView& view) {
  Transform* t = root.transform();
  // The scoreboard page lies over the final scoreboard (a screen of its own).
  RectTransform* scoreboard = ViewTemplate::Stretch("ScoreboardContainer", t);
  view.scoreboardContainer = scoreboard->gameObject();
  Text* victory = ViewTemplate::AddText("VictoryHeader", scoreboard->transform(), "", {0, 290}, {800, 110});
  Text* defeat = ViewTemplate::AddText("DefeatHeader", scoreboard->transform(), "", {0, 290}, {800, 110});
  // These labels go into the view's own set, with no FixedLabelsOnEnable on the root as the timer
  // and respawn screens have, so writing them is up to the view.
  view.fixedLabels.Add(victory, "victory", LocalizationPreprocess::AllUpperCase);
  view.fixedLabels.Add(defeat, "defeat", LocalizationPreprocess::AllUpperCase);
  for (Text* header : {victory, defeat}) header->SetFontSize(72);
  victory->SetColor(Color(1.0f, 0.85f, 0.25f, 1.0f));
  defeat->SetColor(Color(0.9f, 0.3f, 0.25f, 1.0f));
  view.victoryHeader = victory->gameObject();
  view.defeatHeader = defeat->gameObject();

  RectTransform* rewards = ViewTemplate::Stretch("RewardsContainer", t);
  view.rewardsContainer = rewards->gameObject();
  Transform* r = rewards->transform();
  Decor("Shade", r, {0, 0}, {0, 0}, Color(0.02f, 0.05f, 0.1f, 0.85f))->rectTransform()->SetAnchors({0, 0}, {1, 1});
  RectTransform* area = ViewTemplate::Stretch("RewardsArea", r);
  // Held apart from its page so the rewards can be hidden alone, as after a practice match. The
  // lootbox parts hang from the page itself and are not affected.
  view.rewardsArea = area->gameObject();
  Transform* a = area->transform();
  view.fixedLabels.Add(ViewTemplate::AddText("RewardsTitle", a, "", {0, 280}, {800, 80}), "matchRewards",
                       LocalizationPreprocess::AllUpperCase);
  // Three panels: the diamonds, the coins line by line, the experience and
  // league; each number under or beside the words that say what it is.
  const Color panel(0.08f, 0.12f, 0.2f, 0.92f);
  Decor("DiamondsPanel", a, {-380, 110}, {240, 200}, panel);
  Decor("CoinsPanel", a, {0, 80}, {420, 260}, panel);
  Decor("ExperiencePanel", a, {380, 110}, {240, 200}, panel);
  // Small grey caption with a fixed label. No preprocessing is passed, so its words keep the case
  // they have in the strings.
  const auto caption = [&view, a](const char* name, const char* key, Vector2 at, Vector2 size,
                                  TextAnchor alignment = TextAnchor::MiddleCenter) {
    Text* text = ViewTemplate::AddText(name, a, "", at, size);
    text->SetFontSize(20);
    text->SetColor(Color(0.62f, 0.70f, 0.82f, 1.0f));
    text->alignment = alignment;
    view.fixedLabels.Add(text, key);
  };
  caption("DiamondsCaption", "diamonds", {-380, 180}, {220, 40});
  Image* diamond = ViewTemplate::AddImage("DiamondIcon", a, {-430, 110}, {56, 56});
  diamond->SetSprite(Sprite::Create("icon-hard"));
  diamond->raycastTarget = false;
  view.hardRewardText = ViewTemplate::AddText("HardReward", a, "", {-350, 110}, {140, 60});
  view.hardRewardText->SetFontSize(34);
  // Caption and number of a row share their height, with rows 60 apart. Captions end at 10 and
  // numbers begin at 20, so the columns do not touch.
  caption("MatchBonusCaption", "matchRewardMatch", {-95, 170}, {210, 50}, TextAnchor::MiddleLeft);
  caption("LeagueBonusCaption", "matchRewardLeague", {-95, 110}, {210, 50}, TextAnchor::MiddleLeft);
  caption("ClanBonusCaption", "matchRewardClan", {-95, 50}, {210, 50}, TextAnchor::MiddleLeft);
  caption("TotalCaption", "matchRewardTotal", {-95, -10}, {210, 50}, TextAnchor::MiddleLeft);
  view.softMatchBonusText = ViewTemplate::AddText("SoftMatchBonus", a, "", {100, 170}, {160, 60});
  view.softLeagueBonusText = ViewTemplate::AddText("SoftLeagueBonus", a, "", {100, 110}, {160, 60});
  RectTransform* clan = ViewTemplate::Node("ClanReward", a, {100, 50}, {160, 60});
  // Dims the clan number and its lock together, for a player without a clan.
  view.clanRewardGroup = clan->gameObject()->AddComponent<CanvasGroup>();
  view.softClanBonusText = ViewTemplate::AddText("SoftClanBonus", clan->transform(), "", {0, 0}, {160, 60});
  Image* lock = Decor("Locked", clan->transform(), {85, 0}, {32, 32}, Color(1, 1, 1, 1));
  lock->SetSprite(Sprite::Create("icon-lock"));
  view.clanRewardLocked = lock->gameObject();
  view.softTotalRewardText = ViewTemplate::AddText("SoftTotal", a, "", {100, -10}, {160, 60});
  caption("ExperienceCaption", "matchRewardExperience", {380, 180}, {220, 40});
  view.xpRewardText = ViewTemplate::AddText("XpReward", a, "", {380, 130}, {220, 60});
  view.xpRewardText->SetFontSize(34);
  view.leagueBadge = Decor("LeagueBadge", a, {350, 60}, {70, 70}, Color(1, 1, 1, 1));
  view.divisionIcon = Decor("DivisionIcon", a, {420, 60}, {40, 40}, Color(1, 1, 1, 1));
  RectTransform* track = ViewTemplate::Node("XpTrack", a, {0, -110}, {700, 28});
  Decor("Track", track->transform(), {0, 0}, {700, 28}, Color(0.04f, 0.06f, 0.1f, 1));
  Image* fill = Decor("XpFill", track->transform(), {0, 0}, {0, 0}, Color(0.35f, 0.8f, 1.0f, 1));
  // Both horizontal anchors at 0 and a size of zero make an empty bar on the track's left edge, at
  // full height. Moving the right anchor to 0.5 would cover 350 of the 700.
  fill->rectTransform()->SetAnchors({0, 0}, {0, 1});
  view.xpProgressBar = fill->rectTransform();
  view.rankText = ViewTemplate::AddText("Rank", a, "", {-300, -160}, {200, 50});
  view.rankIcon = Decor("RankIcon", a, {-420, -110}, {56, 56}, Color(1, 1, 1, 1));
  view.lootboxReceived = ViewTemplate::Node("LootboxReceived", r, {0, -230}, {500, 80})->gameObject();
  view.lootboxRewardImage = Decor("LootboxImage", view.lootboxReceived->transform(), {-180, 0}, {70, 70}, Color(1, 1, 1, 1));
  view.lootboxRewardText = ViewTemplate::AddText("LootboxText", view.lootboxReceived->transform(), "", {40, 0}, {380, 60});
  view.lootboxReceived->SetActive(false);
  // Stands exactly where the lootbox line does: the player is told of a box received or of full
  // slots, not both.
  Text* slotsFull = ViewTemplate::AddText("LootboxSlotsFull", r, "", {0, -230}, {700, 60});
  view.fixedLabels.Add(slotsFull, "leagueLootboxSlotsFull");
  view.lootboxSlotsFull = slotsFull->gameObject();
  view.lootboxSlotsFull->SetActive(false);
  rewards->gameObject()->SetActive(false);

  Text* continueLabel = nullptr;
  view.continueButton = ViewTemplate::AddButton("ContinueButton", t, "", {0, -300}, {320, 90}, &continueLabel);
  view.fixedLabels.Add(continueLabel, "continue", LocalizationPreprocess::AllUpperCase);
  if (auto* image = view.continueButton->GetComponent<Image>()) image->SetSpriteByName("popup_button_yellow");
}

}  // namespace

// Has to run before the first lookup of these names. The view type given here must be the one
// asked for, as in Templates::Get<TimerView>("TimerView").
void RegisterMatchScreenTemplates() {
  RegisterViewTemplate<TimerView>("TimerView", BuildTimer);
  RegisterViewTemplate<DeathLogView>("DeathLogView", BuildDeathLog);
  RegisterViewTemplate<RespawnView>("RespawnView", BuildRespawn);
  RegisterViewTemplate<MatchEndView>("MatchEndView", BuildMatchEnd);
}

}  // namespace cv
