#pragma once
// The session's parts over the game backend: the player-model caches, the
// framework client with the backend client and the request handler over it,
// and the account and configuration clients of the account flow, whose
// credentials file and configuration copies live in the app's data folder.
// What is not built yet (the other requestors, chat, analytics) keeps its
// stand-in.
#include <string>

#include "app/session/session_parts.h"

namespace cv {

struct OnlineSessionOptions {
  // The CA the backend's certificate must chain to; empty: the system store.
  std::string caFile;
  // Holds the credentials file and the configuration copies.
  std::string dataFolder;
};

SessionParts OnlineSessionParts(OnlineSessionOptions options);

}  // namespace cv
