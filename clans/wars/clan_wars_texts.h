#pragma once
// What the war screen, the wars tab and the rewards popup share: the chest
// rule, the countdown, the opponent's name with its tag, the eligibility
// test and its text.
#include <cstdint>
#include <string>

#include "app/model/game_data.h"
#include "app/model/metagame_caches.h"
#include "platform/math/color.h"
#include "platform/text/date_time.h"
#include "platform/text/time_span.h"

namespace cv {

struct ClanWarsTexts {
  // The chests a war score earns: more than twice the opponent's 3; at least
  // the opponent's 2; at least half of it 1; else 0.
  static std::int32_t ChestCount(std::int64_t score, std::int64_t opponentScore);
  // The localised "chest" for fewer than two, "chests" otherwise.
  static std::string ChestWord(std::int32_t count);

  // The clock sprite in `clockColor`, " ", the span in the short form; a
  // span that has passed reads as zero.
  static std::string Countdown(TimeSpan span, const Color& clockColor);
  // `date` less the trusted clock's now.
  static TimeSpan Until(DateTime date);

  // The opponent's name as typed, then its tag in brackets in `tagColor`.
  static std::string OpponentName(const std::string& name, const std::string& tag, const Color& tagColor);

  // The clan's eligibility ends before the next war starts.
  static bool Ineligible(const MetagameClan& clan, const ClanWarState& war);
  // "clanWarsIneligible" with the configured minimum active members, login
  // days and penalty.
  static std::string IneligibleText(const ClanWarsData* config);

  static std::string Hex(const Color& color);
};

}  // namespace cv
