#pragma once
// The real match scene the server program gives the match server
// (ServerSceneOptions::matchScene): one jet per roster entry of the context,
// its tuning and catalogues overridden by the match's configuration documents
// (e.g. "Convoys": {"StartingEta": seconds}). When the match ends the server
// prints the final scoreboard on the console (see score_line.h).
//
// Kept free of combat headers: the server program includes it beside the
// match server's own.
namespace cv {

class Scene;
struct MatchContext;

void BuildServerMatch(Scene& scene, const MatchContext& context);

}  // namespace cv
