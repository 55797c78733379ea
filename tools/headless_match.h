#pragma once
// How a device with nobody at the controls finds its match: logged in, it
// queues with "findMatch" and waits for the match-found push, which names
// the match, the match server and the roster; the match is tuned by the
// configuration document loaded at login.
#include <functional>
#include <string>

#include "match/flow/match_data.h"
#include "tools/headless_login.h"

namespace cv {

struct HeadlessMatch {
  MatchData matchData;   // online, from the push
  std::string playerId;  // the logged-in player: its seat in the roster
  std::string config;    // the "corvantis" document as loaded at login
};

// Prints "LOGIN <login line>", then "MATCHMAKING queued" and "MATCHMAKING
// found <id> at <host>:<port>, <n> players"; fills `found` when it succeeds.
HeadlessLoginOutcome FindMatchOnline(HeadlessSession& session, HeadlessMatch& found,
                                     const std::function<void(const std::string&)>& print);

}  // namespace cv
