/*
 * Gives each jet a scoreboard row and keeps the rows in step with the events of the jets' score
 * and health components. Setup picks the rows, adds the handlers, keeps their tokens in bindings_
 * and fills scoresById, which the respawn and quit calls search by jet index. It also stores the
 * table offsets that ShowRespawn, HideRespawn and SetupForMatchEnd write back, so it has to run
 * before them. The match end drops the score handlers, while those for lives stay until the next
 * Setup or OnDestroy.
 */
#include "hud/screens/score_table_view.h"

#include "shell/log/logger.h"
#include "combat/health/health_component.h"
#include "combat/match/score_component.h"
#include "platform/render/sprite.h"

namespace cv {

void ScoreTableView::Setup(std::int32_t localId, const TeamComponent* teamComponent,
                           std::span<ScoreComponent* const> components) {
  // A repeated set-up replaces the earlier bindings instead of doubling them.
  RemoveEvents();
  RemoveLivesEvents();
  // The tokens exist only in this list, so it may be cleared only after both removals have used
  // them.
  bindings_.clear();
  scoresById.clear();

  scoreComponents.assign(components.begin(), components.end());
  localPlayerId = localId;
  // Without a team component the local side is None, and then only jets that have no team either
  // count as allies.
  playerTeam = teamComponent ? teamComponent->team : Team::None;

  std::size_t nextAlly = 0;
  std::size_t nextEnemy = 0;
  for (ScoreComponent* score : components) {
    if (!score) continue;
    const auto* id = score->GetComponent<IdComponent>();
    if (!id) {
      Logger::Error("[ScoreTableView] A score component without a jet index gets no row");
      continue;
    }
    const std::int32_t jetIndex = id->jetIndex;
    const auto* teamOf = score->GetComponent<TeamComponent>();
    const Team team = teamOf ? teamOf->team : Team::None;
    const bool ally = team == playerTeam;
    auto& rows = ally ? _allyPlayersInfo : _enemyPlayersInfo;
    std::size_t& next = ally ? nextAlly : nextEnemy;
    // With four ally rows, the fifth ally finds next at 4 and gets no row. An empty reference in
    // the list has the same result and uses up its place.
    ScorePlayerInfo* row = next < rows.size() ? rows[next].Get() : nullptr;
    ++next;
    if (!row) {
      Logger::Error("[ScoreTableView] No {0} row left for jet {1}", ally ? "ally" : "enemy", jetIndex);
      continue;
    }

    Binding binding;
    binding.score = score;
    // The handlers hold a Ref and test it on each event, because a jet can outlive the row.
    Ref<ScorePlayerInfo> rowRef(row);
    binding.kills = score->OnIncrementedKills.Add([rowRef] {
      if (rowRef) rowRef->IncrementKills();
    });
    binding.deaths = score->OnIncrementedDeaths.Add([rowRef] {
      if (rowRef) rowRef->IncrementDeaths();
    });
    // The objectives column counts destroyed ship parts.
    binding.targets = score->OnIncrementedTargets.Add([rowRef] {
      if (rowRef) rowRef->IncrementObjectives();
    });
    auto* health = score->GetComponent<HealthComponent>();
    if (health) {
      binding.health = health;
      Ref<HealthComponent> healthRef(health);
      // Lives are read when the event fires, not stored here, so the label shows whatever the
      // health component holds at that moment.
      binding.destroyed = health->OnDestroyed.Add([rowRef, healthRef](const DamageSource&) {
        if (rowRef && healthRef) rowRef->SetLives(healthRef->lives);
      });
    }
    bindings_.push_back(std::move(binding));

    const auto* name = score->GetComponent<NameComponent>();
    row->SetPlayerInfo(jetIndex == localId, name ? name->playerName : std::string(),
                       name ? name->clanTag : std::string(), name ? SpriteRegistry::Find(name->flag) : nullptr,
                       name ? SpriteRegistry::Find(name->rankIcon) : nullptr);
    if (health) row->SetLives(health->lives);
    row->SetObjectivesColumnVisibility(team == Team::Attacker);
    // If two jets shared an index, the later one would take this entry, while both rows kept their
    // handlers.
    scoresById[jetIndex] = rowRef;
  }

  if (table) {
    // The offsets are read from the table as it stands, so Setup expects it at rest. A resting y
    // of -280, for example, gives a displaced one of -380.
    offsetMinDefault = table->offsetMin();
    offsetMaxDefault = table->offsetMax();
    offsetMinDisplaced = offsetMinDefault + Vector2(0.0f, kDisplacement);
    offsetMaxDisplaced = offsetMaxDefault + Vector2(0.0f, kDisplacement);
  }
}

void ScoreTableView::RemoveEvents() {
  for (Binding& binding : bindings_) {
    if (ScoreComponent* score = binding.score.Get()) {
      score->OnIncrementedKills.Remove(binding.kills);
      score->OnIncrementedDeaths.Remove(binding.deaths);
      score->OnIncrementedTargets.Remove(binding.targets);
    }
    // The bindings stay listed after the match end, so OnDestroy comes through here again. Zeroing
    // keeps it from reusing a spent token.
    binding.kills = binding.deaths = binding.targets = 0;
  }
}

// This is separate from RemoveEvents because the match end calls that one alone.
void ScoreTableView::RemoveLivesEvents() {
  for (Binding& binding : bindings_) {
    if (HealthComponent* health = binding.health.Get()) health->OnDestroyed.Remove(binding.destroyed);
    binding.destroyed = 0;
  }
}

void ScoreTableView::OnDestroy() {
  // The jets may outlive the view: nothing of theirs may still call into it.
  RemoveEvents();
  RemoveLivesEvents();
}

void ScoreTableView::Show() {
  if (scoreTableContainer) scoreTableContainer->SetActive(true);
}

void ScoreTableView::ShowRespawn(const DamageSource& deathCause) {
  if (toggle) toggle->SetEnabled(false);
  if (scoreTableContainer) scoreTableContainer->SetActive(true);
  if (table) table->SetOffsetMin(offsetMinDisplaced);
  // The return comes after the table is shown and moved, so one's own crash skips just the
  // highlight.
  if (deathCause.jetIndex == localPlayerId) return;
  auto it = scoresById.find(deathCause.jetIndex);
  if (it != scoresById.end() && it->second) it->second->SetKillerHighlight(true);
}

void ScoreTableView::HideRespawn() {
  if (toggle) toggle->SetEnabled(true);
  if (scoreTableContainer) scoreTableContainer->SetActive(false);
  if (table) table->SetOffsetMin(offsetMinDefault);
  // The lit row is not remembered, so the highlight is cleared on all of them.
  HideKillerHighlights();
}

void ScoreTableView::SetupForMatchEnd() {
  RemoveEvents();
  if (scoreTableContainer) scoreTableContainer->SetActive(true);
  if (toggle) toggle->SetEnabled(false);
  if (overlay) overlay->SetEnabled(false);
  if (table) {
    table->SetOffsetMin(offsetMinDisplaced);
    table->SetOffsetMax(offsetMaxDisplaced);
  }
  HideKillerHighlights();
}

void ScoreTableView::SetPlayerQuitMatch(std::int32_t playerId) {
  auto it = scoresById.find(playerId);
  // A row that was destroyed but is still in the map is treated like a missing one.
  if (it == scoresById.end() || !it->second) {
    Logger::Error("[ScoreTableView] No row for the jet {0} that quit", playerId);
    return;
  }
  it->second->SetPlayerQuitStyle(true);
}

void ScoreTableView::SetPlayersPerTeam(std::int32_t n) {
  for (auto* rows : {&_allyPlayersInfo, &_enemyPlayersInfo}) {
    // The index is compared as a signed number, so a negative n hides all rows. An unsigned
    // comparison would turn -1 into a huge limit and show them all.
    for (std::size_t k = 0; k < rows->size(); ++k)
      if (ScorePlayerInfo* row = (*rows)[k].Get()) row->gameObject()->SetActive(static_cast<std::int64_t>(k) < n);
  }
}

// Empty references are skipped, so callers can use each pointer without a test.
std::vector<ScorePlayerInfo*> ScoreTableView::AllPlayersInfo() const {
  std::vector<ScorePlayerInfo*> all;
  for (const auto* rows : {&_allyPlayersInfo, &_enemyPlayersInfo})
    for (const auto& row : *rows)
      if (row) all.push_back(row.Get());
  return all;
}

void ScoreTableView::HideKillerHighlights() {
  for (ScorePlayerInfo* row : AllPlayersInfo()) row->SetKillerHighlight(false);
}

}  // namespace cv
