#pragma once
// What a match starts from, shared by the hangar and the device's match
// scene, and the conventions of its roster.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "get_match_info.pb.h"

namespace cv {

enum class MatchType : std::int32_t { Offline = 0, Online = 1 };

// Both match controllers'.
enum class MatchStatus : std::int32_t { Preparing = 0, Ongoing = 1, Done = 2 };

// An authored player of the legacy host-based match.
struct MatchDataPlayer {
  std::string Name;
  std::string CountryCode;
  std::int64_t Xp = 0;
};

struct MatchData {
  MatchType matchType = MatchType::Offline;
  protos::MatchInfo matchInfo;  // entry i flies jet i
  std::string matchId;
  std::string host;
  std::int32_t port = 0;
  std::int32_t teamSize = 3;  // authored; the countdown shows teamSize * 2 slots
  std::int32_t playerIndex = 0;
  std::vector<MatchDataPlayer> players;
};

// The id computer-controlled roster entries may carry instead of none.
inline constexpr std::string_view kEmptyPlayerId = "00000000-0000-0000-0000-000000000000";

// A roster entry is a human player when its id is neither empty nor the
// all-zero GUID; everything else is a computer-controlled jet.
inline bool IsHumanPlayerId(std::string_view id) { return !id.empty() && id != kEmptyPlayerId; }
inline bool IsHumanPlayer(const protos::MatchPlayer& player) { return IsHumanPlayerId(player.id()); }

}  // namespace cv
