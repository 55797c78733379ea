/*
 * Runs the chest-opening screen and builds its node tree in code. The view turns the full-screen
 * button into a tap event for its controller, and turns a single reward into strings, a picture
 * and a presentation style that it passes to the prize ceremony. The build functions create nodes
 * and timelines and store them in the fields of the two ceremony components; the registered
 * template calls them when a view is made. Timelines, tracks and start states depend on each
 * other: a fade or growth begins from the hidden or shrunken state set up here or in OnEnable.
 */
#include "hangar/lootbox/lootbox_opening_view.h"

#include <string>

#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "app/ui/templates/view_template.h"
#include "metagame/data/item_data.h"
#include "platform/scene/transform.h"
#include "platform/ui/layout_group.h"

namespace cv {

void LootboxOpeningView::OnEnable() {
  RegularView::OnEnable();
  // The loop takes the addresses of the Ref fields, so no Ref is copied, and a field left empty is
  // skipped.
  for (const Ref<GameObject>* panel : {&currencyCanvas, &consumableCanvas, &resumeCanvas, &itemsRemainingPanel,
                                       &tapToContinueText, &hardCurrencyResumePanel, &softCurrencyResumePanel})
    if (*panel) (*panel)->SetActive(false);
  // The BoxEnter timeline fades this same group from 0 to 1 in its first 0.3 s. Starting at zero
  // keeps the content from showing at full strength before that fade begins.
  if (containerCanvas) containerCanvas->SetAlpha(0.0f);
  // The token is kept so that OnDisable can take off exactly this listener. If it stayed on,
  // enabling the view again would add a second one and a single tap would raise OnScreenTap twice.
  if (screenButton) tapToken_ = screenButton->onClick.AddListener([this] { HandleTap(); });
}

void LootboxOpeningView::OnDisable() {
  RegularView::OnDisable();
  if (screenButton) screenButton->onClick.RemoveListener(tapToken_);
  tapToken_ = 0;
}

// Without a reward ceremony nothing is shown and the call simply returns; the caller is not told.
void LootboxOpeningView::ShowConsumable(const Consumable& consumable, std::int32_t amount) {
  LootboxRewardCeremony* ceremony = RewardCeremony();
  if (!ceremony) return;
  const std::string title = consumable.GetNameLocalized();
  const std::string text = consumable.GetDescriptionLocalized();
  // An amount of 3 reads "+3". Unlike currency amounts, this one does not go through FormatUtils.
  const std::string amountText = "+" + std::to_string(amount);
  // The type alone picks the style; the amount has no influence on it.
  if (consumable.type == ConsumableType::Missile || consumable.type == ConsumableType::Countermeasure) {
    ceremony->DisplayEpicReward(consumable.icon, title, text, amountText);
  } else {
    ceremony->DisplayRareReward(consumable.icon, title, text, amountText);
  }
}

// The comparison is exact, so "Soft" or an empty string takes the diamonds branch just as "hard"
// does.
void LootboxOpeningView::ShowCurrency(const std::string& type, std::int64_t amount) {
  LootboxRewardCeremony* ceremony = RewardCeremony();
  if (!ceremony) return;
  const std::string amountText = "+" + FormatUtils::FormatInteger(amount);
  if (type == "soft") {
    // The amount is passed twice: it also stands in the place where a consumable passes its
    // description.
    ceremony->DisplaySoftCurrencyReward(softCurrencySprite, LocalizationService::Localize("coins"), amountText,
                                        amountText);
  } else {
    ceremony->DisplayHardCurrencyReward(hardCurrencySprite, LocalizationService::Localize("diamonds"), amountText,
                                        amountText);
  }
}

void LootboxOpeningView::ShowSummary() {
  if (LootboxRewardCeremony* ceremony = RewardCeremony()) ceremony->DisplaySummary();
}

namespace {

using Property = PlayableDirector::TransformProperty;

// Puts the director on a child object of its own, so one ceremony can hold several timelines. The
// length is set separately from the tracks: BoxEnter lasts 1.0 s although its last track ends at
// 0.8 s. When adding a longer track, raise the length too.
PlayableDirector* AddTimeline(const std::string& name, Transform* parent, double seconds,
                              PlayableDirector::WrapMode wrap = PlayableDirector::WrapMode::None) {
  GameObject* go = GameObject::Create(name, parent);
  auto* timeline = go->AddComponent<PlayableDirector>();
  timeline->SetDuration(seconds);
  timeline->wrapMode = wrap;
  return timeline;
}

// Times count from the start of the timeline. The two factors apply to all three axes alike, so
// 0.6 becomes the scale (0.6, 0.6, 0.6).
void Scale(PlayableDirector* timeline, Transform* target, float start, float end, float from, float to) {
  timeline->transformTracks.push_back(
      {target, Property::LocalScale, start, end, Vector3::one() * from, Vector3::one() * to, {}});
}

// Positions are local to the target's parent. The lid therefore moves relative to its anchors node
// and follows that node's scale.
void Move(PlayableDirector* timeline, Transform* target, float start, float end, Vector3 from, Vector3 to) {
  timeline->transformTracks.push_back({target, Property::LocalPosition, start, end, from, to, {}});
}

// The chest: it grows in, bobs, throws its lid up and keeps it floating.
LootboxOpeningCeremony* BuildBoxCeremony(Transform* parent, CanvasGroup* container) {
  RectTransform* node = ViewTemplate::Node("BoxCeremony", parent, {0.0f, 40.0f}, {400.0f, 400.0f});
  auto* ceremony = node->gameObject()->AddComponent<LootboxOpeningCeremony>();
  // The holder, the base and the lid share this parent, so the entry scales one node and the whole
  // chest grows together, while the lid can still move by itself.
  Transform* anchors = GameObject::Create("Anchors", node->transform())->transform();
  ceremony->lootboxHolder = GameObject::Create("LootboxHolder", anchors)->transform();
  ceremony->lootboxBaseTransform = GameObject::Create("BaseAnchor", anchors)->transform();
  Transform* lid = GameObject::Create("LidAnchor", anchors)->transform();
  ceremony->lootboxLidTransform = lid;
  // These lid positions are shared so that the timelines join up: the closed idle runs 0, 4, 0,
  // the opening goes from 0 to 24, and the opened idle runs 24, 28, 24. Changing a number in one
  // track alone would make the lid jump at the hand-over.
  const Vector3 shut{0.0f, 0.0f, 0.0f}, raised{0.0f, 4.0f, 0.0f}, open{0.0f, 24.0f, 0.0f}, floating{0.0f, 28.0f, 0.0f};

  Transform* t = node->transform();
  PlayableDirector* enter = AddTimeline("BoxEnter", t, 1.0);
  Scale(enter, anchors, 0.0f, 0.8f, 0.0f, 1.0f);
  // The group belongs to the container that also holds the prize ceremony, so this one fade brings
  // up the content of the whole screen, not just the chest.
  enter->alphaTracks.push_back({container, 0.0f, 0.3f, 0.0f, 1.0f});
  ceremony->timelineBoxEnter = enter;

  // The second move ends where the first began, so the loop restarts without a jump. Both halves
  // take 0.8 s and together fill the 1.6 s length.
  PlayableDirector* idleClosed = AddTimeline("BoxIdleClosed", t, 1.6, PlayableDirector::WrapMode::Loop);
  Move(idleClosed, lid, 0.0f, 0.8f, shut, raised);
  Move(idleClosed, lid, 0.8f, 1.6f, raised, shut);
  ceremony->timelineBoxIdleClosed = idleClosed;

  PlayableDirector* opening = AddTimeline("BoxOpen", t, 0.8);
  Move(opening, lid, 0.0f, 0.8f, shut, open);
  // The tilt runs alongside the lift over the same 0.8 s. The opened idle has no rotation track,
  // so it does not turn the lid back.
  opening->transformTracks.push_back(
      {lid, Property::LocalEulerAngles, 0.0f, 0.8f, Vector3::zero(), {-30.0f, 0.0f, 0.0f}, {}});
  ceremony->timelineBoxOpen = opening;

  PlayableDirector* idleOpened = AddTimeline("BoxIdleOpened", t, 1.6, PlayableDirector::WrapMode::Loop);
  Move(idleOpened, lid, 0.0f, 0.8f, open, floating);
  Move(idleOpened, lid, 0.8f, 1.6f, floating, open);
  ceremony->timelineBoxIdleOpened = idleOpened;
  return ceremony;
}

// Carries the nodes of one prize style from BuildStyle to the ceremony's fields. The pointers own
// nothing; the objects belong to the scene tree.
struct StyleNodes {
  GameObject* group;
  PlayableDirector* timeline;
  Text *title, *text, *amount;
  Image* image;
};

// One prize presentation: the card grows in, its picture fades up.
StyleNodes BuildStyle(const std::string& name, Transform* parent) {
  RectTransform* group = ViewTemplate::Node(name, parent, {0.0f, 0.0f}, {700.0f, 360.0f});
  Transform* g = group->transform();
  StyleNodes nodes{};
  nodes.group = group->gameObject();
  nodes.image = ViewTemplate::AddImage("Image", g, {0.0f, 40.0f}, {200.0f, 200.0f});
  // The picture gets its own group so that the fade touches it alone; title, text and amount just
  // grow with the card.
  auto* imageGroup = nodes.image->gameObject()->AddComponent<CanvasGroup>();
  nodes.title = ViewTemplate::AddText("Title", g, "", {0.0f, 160.0f}, {700.0f, 60.0f});
  nodes.text = ViewTemplate::AddText("Text", g, "", {0.0f, -100.0f}, {700.0f, 60.0f});
  nodes.amount = ViewTemplate::AddText("Amount", g, "", {0.0f, -150.0f}, {700.0f, 50.0f});
  nodes.timeline = AddTimeline("Timeline", g, 1.2);
  // The card starts at 0.6 of its size and is full at 0.4 s, and the picture is fully visible at
  // 0.6 s. The remaining 0.6 s of the 1.2 s timeline hold the finished card still.
  Scale(nodes.timeline, g, 0.0f, 0.4f, 0.6f, 1.0f);
  nodes.timeline->alphaTracks.push_back({imageGroup, 0.0f, 0.6f, 0.0f, 1.0f});
  // The four styles lie at the same place under one parent, so they start hidden; otherwise their
  // cards would be drawn over one another.
  group->gameObject()->SetActive(false);
  return nodes;
}

// A summary tile; the epic one has every light effect, the others a glow only.
RewardSummaryAnimation* BuildTile(const std::string& name, Transform* parent, bool effects) {
  RectTransform* node = ViewTemplate::Node(name, parent, {0.0f, 0.0f}, {150.0f, 150.0f});
  auto* tile = node->gameObject()->AddComponent<RewardSummaryAnimation>();
  Transform* n = node->transform();
  // The visible parts hang under this inner node, not under the tile's root, so animating the body
  // leaves the place a layout gives the root untouched. The parts are added from back to front:
  // the lights first, then the icon, then the amount on its panel.
  RectTransform* body = ViewTemplate::Node("Body", n, {0.0f, 0.0f}, {150.0f, 150.0f});
  tile->AnimatedRewardBase = body->transform();
  Transform* b = body->transform();
  // The lights are tinted washes behind the icon, never white squares: the
  // glow's and the shine's strength is the animation's, the flare's is its own.
  const Color light(1.0f, 0.85f, 0.45f, 1.0f);
  tile->RewardGlow = ViewTemplate::AddImage("Glow", b, {0.0f, 0.0f}, {170.0f, 170.0f});
  tile->RewardGlow->SetColor(light);
  // Tiles built without effects leave GlowPattern, RewardShine and Flare unset, so code that works
  // on a tile must allow for that.
  if (effects) {
    tile->GlowPattern = ViewTemplate::AddImage("GlowPattern", b, {0.0f, 0.0f}, {150.0f, 150.0f});
    // Zero alpha keeps the tint in place but shows nothing until the alpha is raised.
    tile->GlowPattern->SetColor(Color(light.r, light.g, light.b, 0.0f));
    tile->RewardShine = ViewTemplate::AddImage("Shine", b, {0.0f, 0.0f}, {150.0f, 150.0f});
    tile->RewardShine->SetColor(Color(light.r, light.g, light.b, 0.0f));
    Image* flare = ViewTemplate::AddImage("Flare", b, {0.0f, 0.0f}, {220.0f, 220.0f});
    flare->SetColor(Color(light.r, light.g, light.b, 0.18f));
    // The flare is 220 wide on a 150 tile and sticks out 35 on each side, so it must not catch
    // pointer hits meant for what lies beside it.
    flare->raycastTarget = false;
    tile->Flare = flare->transform();
  }
  tile->RewardIcon = ViewTemplate::AddImage("Icon", b, {0.0f, 10.0f}, {110.0f, 110.0f});
  tile->RewardAmountBackground = ViewTemplate::AddImage("AmountBackground", b, {0.0f, -55.0f}, {140.0f, 36.0f});
  // A dark panel under the white amount (the flash tints it white, its own colours).
  tile->RewardAmountBackground->SetSprite(Sprite::Create("hub_panel"));
  tile->RewardAmount = ViewTemplate::AddText("Amount", b, "", {0.0f, -55.0f}, {140.0f, 36.0f});
  // An overshooting pop.
  tile->RewardBaseCurve = AnimationCurve({{0.0f, 0.0f, 0.0f, 2.5f}, {0.7f, 1.1f}, {1.0f, 1.0f}});
  tile->FlareCurve = AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
  // The tile serves as a template and stays hidden itself.
  node->gameObject()->SetActive(false);
  return tile;
}

// Builds the base panel, the four prize styles, the summary grid and the tile templates, and wires
// them into one component. The order of creation sets the order of the siblings, so moving a block
// can change what is drawn on top.
LootboxRewardCeremony* BuildRewardCeremony(Transform* parent) {
  RectTransform* node = ViewTemplate::Stretch("RewardCeremony", parent);
  auto* c = node->gameObject()->AddComponent<LootboxRewardCeremony>();
  Transform* t = node->transform();
  // The panel takes its height from the component's own minimum, which is why the component is
  // added before the panel is built.
  RectTransform* panel = ViewTemplate::Node("RewardBase", t, {0.0f, -120.0f}, {900.0f, c->heightMin});
  panel->gameObject()->AddComponent<Image>()->SetColor(Color(0.1f, 0.14f, 0.22f, 0.85f));
  c->rewardBaseTransform = panel;
  PlayableDirector* base = AddTimeline("BaseTimeline", t, 0.5);
  Scale(base, panel->transform(), 0.0f, 0.5f, 0.0f, 1.0f);
  c->timelineBase = base;

  // The four blocks follow one pattern: six nodes go into the six fields of the same style. A
  // field missed here still compiles and just stays unset, so a new style needs all six lines.
  StyleNodes soft = BuildStyle("SoftCurrencyReward", t);
  c->softCurrencyRewardGroup = soft.group;
  c->softCurrencyRewardTimeline = soft.timeline;
  c->softCurrencyRewardTitle = soft.title;
  c->softCurrencyRewardText = soft.text;
  c->softCurrencyRewardAmount = soft.amount;
  c->softCurrencyRewardImage = soft.image;
  StyleNodes hard = BuildStyle("HardCurrencyReward", t);
  c->hardCurrencyRewardGroup = hard.group;
  c->hardCurrencyRewardTimeline = hard.timeline;
  c->hardCurrencyRewardTitle = hard.title;
  c->hardCurrencyRewardText = hard.text;
  c->hardCurrencyRewardAmount = hard.amount;
  c->hardCurrencyRewardImage = hard.image;
  StyleNodes rare = BuildStyle("RareReward", t);
  c->rareRewardGroup = rare.group;
  c->rareRewardTimeline = rare.timeline;
  c->rareRewardTitle = rare.title;
  c->rareRewardText = rare.text;
  c->rareRewardAmount = rare.amount;
  c->rareRewardImage = rare.image;
  StyleNodes epic = BuildStyle("EpicReward", t);
  c->epicRewardGroup = epic.group;
  c->epicRewardTimeline = epic.timeline;
  c->epicRewardTitle = epic.title;
  c->epicRewardText = epic.text;
  c->epicRewardAmount = epic.amount;
  c->epicRewardImage = epic.image;

  RectTransform* summary = ViewTemplate::Node("Summary", t, {0.0f, -120.0f}, {900.0f, 560.0f});
  c->summaryGroup = summary->gameObject();
  RectTransform* grid = ViewTemplate::Node("Grid", summary->transform(), {0.0f, 0.0f}, {700.0f, 340.0f});
  auto* layout = grid->gameObject()->AddComponent<GridLayoutGroup>();
  layout->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  // With four columns, a fifth tile starts the second row.
  layout->constraintCount = 4;
  c->summaryGrid = layout;
  summary->gameObject()->SetActive(false);

  // The templates sit outside the grid, so the layout does not count them as cells.
  Transform* tiles = ViewTemplate::Node("TileTemplates", t, {0.0f, 0.0f}, {150.0f, 150.0f})->transform();
  c->softCurrencySummaryItem = BuildTile("SoftCurrencyTile", tiles, false);
  c->hardCurrencySummaryItem = BuildTile("HardCurrencyTile", tiles, false);
  c->rareSummaryItem = BuildTile("RareTile", tiles, false);
  c->epicSummaryItem = BuildTile("EpicTile", tiles, true);
  node->gameObject()->SetActive(false);
  return c;
}

}  // namespace

// The build function captures nothing, so it can be kept and called after this function has
// returned.
void RegisterLootboxOpeningViewTemplate() {
  RegisterViewTemplate<LootboxOpeningView>(
      LootboxOpeningView::TemplateName,
      [](GameObject& root, LootboxOpeningView& view) {
        Transform* t = root.transform();
        // The button is created before the container and so lies beneath it. Taps reach it because
        // the container's group lets raycasts through.
        view.screenButton = ViewTemplate::AddBackdrop("ScreenButton", t);
        RectTransform* container = ViewTemplate::Stretch("Container", t);
        auto* group = container->gameObject()->AddComponent<CanvasGroup>();
        // The whole screen is the tap target; the ceremonies only show.
        group->blocksRaycasts = false;
        view.containerCanvas = group;
        Transform* c = container->transform();
        // The group is passed along because the chest's entry timeline fades it, and so it must
        // exist first.
        view.openingCeremony = BuildBoxCeremony(c, group);
        view.rewardCeremony = BuildRewardCeremony(c);
        // These are bare nodes without content, made so that the view's fields are filled;
        // OnEnable hides them.
        auto panel = [c](const char* name) {
          return ViewTemplate::Node(name, c, {0.0f, 0.0f}, {10.0f, 10.0f})->gameObject();
        };
        view.currencyCanvas = panel("CurrencyCanvas");
        view.consumableCanvas = panel("ConsumableCanvas");
        view.resumeCanvas = panel("ResumeCanvas");
        view.itemsRemainingPanel = panel("ItemsRemainingPanel");
        view.tapToContinueText = panel("TapToContinueText");
        view.hardCurrencyResumePanel = panel("HardCurrencyResumePanel");
        view.softCurrencyResumePanel = panel("SoftCurrencyResumePanel");
        view.hardCurrencySprite = Sprite::Create("icon-hard");
        view.softCurrencySprite = Sprite::Create("icon-soft");
      },
      {.fades = false});
}

}  // namespace cv
