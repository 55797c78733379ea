/*
 * Builds the scoreboard's object tree in code and registers the builder under the name
 * "ScoreTableView". The builder makes the container, the overlay and the table with its two sides,
 * and stores in the view the references that its methods use later. Rows are appended to both
 * lists from the top down, and ScoreTableView::Setup hands them out in that order.
 */
#include "hud/screens/score_table_template.h"

#include <string>

#include "app/ui/templates/view_template.h"
#include "hud/screens/score_table_view.h"
#include "platform/text/format.h"

namespace cv {

namespace {

// Rows are 70 units apart and 64 high, which leaves a gap of 6: row 0 sits at y 170, row 1 at 100
// and row 3 at -40.
ScorePlayerInfo* AddRow(Transform* parent, std::int32_t k, float x) {
  RectTransform* node = ViewTemplate::Node(Format("Row{0}", k), parent, {x, 170.0f - 70.0f * static_cast<float>(k)},
                                           {560.0f, 64.0f});
  auto* row = node->gameObject()->AddComponent<ScorePlayerInfo>();
  Transform* t = node->transform();
  Image* local = ViewTemplate::AddImage("LocalPlayerHighlight", t, {0, 0}, {560, 64});
  local->SetColor(Color(1.0f, 1.0f, 1.0f, 0.2f));
  local->gameObject()->SetActive(false);
  row->_localPlayerHighlight = local->gameObject();
  Image* killer = ViewTemplate::AddImage("KillerHighlight", t, {0, 0}, {560, 64});
  killer->SetColor(Color(0.9f, 0.2f, 0.2f, 0.35f));
  killer->gameObject()->SetActive(false);
  row->_killerHighlight = killer->gameObject();
  // Each highlight covers the whole row, so as a raycast target it would catch presses meant for
  // the overlay.
  for (Image* image : {local, killer}) image->raycastTarget = false;
  row->_flag = ViewTemplate::AddImage("Flag", t, {-255, 0}, {40, 28});
  row->_rankIcon = ViewTemplate::AddImage("RankIcon", t, {-210, 0}, {40, 40});
  for (Image* icon : {row->_flag.Get(), row->_rankIcon.Get()}) {
    icon->raycastTarget = false;
    icon->gameObject()->SetActive(false);  // until a player's art fills the row
  }
  // The x positions and widths from here to the deaths label are repeated in AddHeader, so a moved
  // column needs its heading moved too.
  row->_playerName = ViewTemplate::AddText("PlayerName", t, "-", {-60, 0}, {240, 60});
  row->_livesText = ViewTemplate::AddText("Lives", t, "-", {95, 0}, {60, 60});
  row->_objectivesText = ViewTemplate::AddText("Objectives", t, "-", {150, 0}, {60, 60});
  row->_killsText = ViewTemplate::AddText("Kills", t, "-", {205, 0}, {60, 60});
  row->_deathsText = ViewTemplate::AddText("Deaths", t, "-", {255, 0}, {60, 60});
  return row;
}

// The names of the columns above a side's rows.
void AddHeader(Transform* parent) {
  // At y 240 the header is 70 above row 0, the same step as between rows.
  RectTransform* node = ViewTemplate::Node("Header", parent, {0.0f, 240.0f}, {560.0f, 40.0f});
  Transform* t = node->transform();
  const struct {
    const char* name;
    const char* label;
    float x, width;
  } columns[] = {{"PilotHeader", "PILOT", -60, 240},  {"LivesHeader", "LIVES", 95, 60},
                 {"ObjectivesHeader", "OBJ", 150, 60}, {"KillsHeader", "KILLS", 205, 60},
                 {"DeathsHeader", "DEATHS", 255, 60}};
  for (const auto& column : columns) {
    Text* text = ViewTemplate::AddText(column.name, t, column.label, {column.x, 0}, {column.width, 40});
    text->SetFontSize(13);
    text->SetColor(Color(0.75f, 0.8f, 0.88f, 1.0f));
  }
}

}  // namespace

void RegisterScoreTableViewTemplate(std::int32_t rowsPerSide) {
  // The row count is captured by value because the builder can run after this function has
  // returned.
  RegisterViewTemplate<ScoreTableView>("ScoreTableView", [rowsPerSide](GameObject& root, ScoreTableView& view) {
    RectTransform* container = ViewTemplate::Stretch("ScoreTableContainer", root.transform());
    view.scoreTableContainer = container->gameObject();

    Image* overlay = ViewTemplate::AddImage("Overlay", container->transform(), {0, 0}, {0, 0});
    // Anchors on opposite corners with zero offsets make the overlay as large as its parent,
    // whatever size it was created with.
    overlay->rectTransform()->SetAnchors({0, 0}, {1, 1});
    overlay->rectTransform()->SetOffsetMin({0, 0});
    overlay->rectTransform()->SetOffsetMax({0, 0});
    overlay->SetColor(Color(0.0f, 0.0f, 0.0f, 0.6f));
    view.overlay = overlay;
    auto* toggle = overlay->gameObject()->AddComponent<ToggleActiveButton>();
    // The target contains the overlay itself, so a press hides both, and the table has to be shown
    // again from code.
    toggle->target = container->gameObject();
    view.toggle = toggle;

    RectTransform* table = ViewTemplate::Node("Table", container->transform(), {0, 0}, {1200, 560});
    view.table = table;
    // A panel of its own: the HUD's words must not show between the rows.
    Image* panel = table->gameObject()->AddComponent<Image>();
    panel->SetColor(Color(0.05f, 0.08f, 0.14f, 0.94f));
    panel->raycastTarget = false;
    // The sides are 600 apart and 560 wide, which leaves 40 units between them.
    RectTransform* allies = ViewTemplate::Node("AllyRows", table->transform(), {-300, 0}, {560, 560});
    RectTransform* enemies = ViewTemplate::Node("EnemyRows", table->transform(), {300, 0}, {560, 560});
    AddHeader(allies->transform());
    AddHeader(enemies->transform());
    for (std::int32_t k = 0; k < rowsPerSide; ++k) {
      view._allyPlayersInfo.emplace_back(AddRow(allies->transform(), k, 0));
      view._enemyPlayersInfo.emplace_back(AddRow(enemies->transform(), k, 0));
    }
    // Only the container is hidden, so ScoreTableView::Show has just this one object to switch on.
    container->gameObject()->SetActive(false);
  });
}

}  // namespace cv
