#pragma once
// The session's parts over the game backend: the player-model caches, the
// framework client with the backend client and the request handler over it,
// and the account and configuration clients of the account flow, whose
// credentials file and configuration copies live in the app's data folder.
// The tap heatmaps start with the game and post no capture on plain screen
// changes; with `chat`, the chat client over the environment's broker. What
// is not built yet (the other requestors) keeps its stand-in.
#include <functional>
#include <optional>
#include <string>

#include "app/session/session_parts.h"

namespace cv {

struct OnlineSessionOptions {
  // The CA the backend's certificate must chain to; empty: the system store.
  std::string caFile;
  // Holds the credentials file and the configuration copies.
  std::string dataFolder;
  // The chat over the environment's broker and history service; off: the
  // stand-in, which connects nowhere.
  bool chat = false;
};

// A configuration document as the current session's account loaded it
// (absent before a login, or when it is not cached).
using SessionDocumentReader = std::function<std::optional<std::string>(const std::string& name)>;

// `readDocument`, when given, is set to the reader of the sessions these parts build.
SessionParts OnlineSessionParts(OnlineSessionOptions options, SessionDocumentReader* readDocument = nullptr);

}  // namespace cv
