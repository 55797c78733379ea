#pragma once
// What the match server hands to the match scene it loads: the room's
// network and backend, the roster and its documents, and the agreed start.
// The scene's builder gets it as an argument and the match controller keeps
// its own copy, so nothing of one match outlives it in a static.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "get_match_info.pb.h"
#include "match/net/peer.h"
#include "match/net/router.h"

namespace cv {

class IVelmoraServer;
class Scene;

struct MatchContext {
  Router* router = nullptr;
  IVelmoraServer* velmoraServer = nullptr;
  // The roster from the backend: entry i flies jet i.
  protos::MatchInfo matchInfo;
  // The human players' connections by roster slot, one element per roster
  // entry (at least one per admitted player). A slot whose Peer wraps no
  // connection (Id() -1) is flown by the computer: a computer entry, or a
  // human who has not arrived.
  std::vector<Peer> peers;
  // The roster's configuration documents (a JSON object), for the match
  // scene's own tuning.
  std::string matchConfig;
  // The agreed start, server Unix milliseconds.
  std::int64_t matchStartTimestamp = 0;
};

// Builds one match's scene from its context. The server program supplies the
// real one (combat's); the match server knows only this signature.
using MatchSceneBuilder = std::function<void(Scene& scene, const MatchContext& context)>;

}  // namespace cv
