#pragma once
// What the match server hands to the server's match scene, written when the
// match scene starts to load and read by the scene's match controller.
#include <cstdint>
#include <string>
#include <vector>

#include "get_match_info.pb.h"
#include "match/net/peer.h"
#include "match/net/router.h"

namespace cv {

class IVelmoraServer;

struct ServerData {
  static inline Router* router = nullptr;
  static inline IVelmoraServer* velmoraServer = nullptr;
  // The roster from the backend: entry i flies jet i.
  static inline protos::MatchInfo matchInfo;
  // The human players' connections by roster slot, one element per roster
  // entry (at least one per admitted player). A slot whose Peer wraps no
  // connection (Id() -1) is flown by the computer: a computer entry, or a
  // human who has not arrived.
  static inline std::vector<Peer> peers;
  // The roster's configuration documents (a JSON object), for the match
  // scene's own tuning.
  static inline std::string matchConfig;
  // The agreed start, server Unix milliseconds.
  static inline std::int64_t matchStartTimestamp = 0;

  static void Clear() {
    router = nullptr;
    velmoraServer = nullptr;
    matchInfo.Clear();
    peers.clear();
    matchStartTimestamp = 0;
    matchConfig.clear();
  }
};

}  // namespace cv
