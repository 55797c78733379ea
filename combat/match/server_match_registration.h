#pragma once
// Puts the real match scene behind the match server's scene name: one jet
// per roster entry, its tuning and catalogues overridden by the match's
// configuration documents (e.g. "Convoys": {"StartingEta": seconds}). When
// the match ends the server prints the final scoreboard on the console (see
// score_line.h).
//
// Kept free of combat headers: the server program includes it beside the
// match server's own.
#include <string>

namespace cv {

// Call before the server scene loads, with MatchServer::kMatchScene.
void RegisterServerMatchScene(const std::string& sceneName);

}  // namespace cv
