#pragma once
// The object-sync demo scene of corvantis-sync: the start-up panel, a marker
// object any peer can spawn, the server's mover (a transform syncer going
// round the origin) and body (a rigid-body syncer whose drawn model glides),
// and a console on standard input:
//   spawn          spawns a marker owned by this peer
//   move X Y Z     puts the body there (on the peer that owns it)
//   push X Y Z     gives the body that velocity (likewise)
//   where          prints BODY x y z MODEL x y z and MOVER x y z
//   call TEXT      the debug call with TEXT, to every peer
//   disconnect     the role's Disconnect (the server lets every client go)
//   quit           ends the program
// Each event is one line on standard output:
//   SERVING PORT | PEER ID | ENTER ID | LEAVE ID | ONLINE OWNER SERIAL |
//   GONE OWNER SERIAL | DEBUG TEXT | NOT OWNER | STATE x y z MODEL x y z (a
//   body state arrived; where its model was drawn then)
#include <string>
#include <vector>

#include "match/objectsync/sync_startup_hud.h"

namespace cv::syncdemo {

inline constexpr const char* SceneName = "SyncDemo";
inline constexpr const char* MarkerTemplate = "SyncDemo/Marker";
inline constexpr const char* MoverTemplate = "SyncDemo/Mover";
inline constexpr const char* BodyTemplate = "SyncDemo/Body";

struct DemoOptions {
  int port = 7777;
  std::string key;
  // Empty: serve (headless) or show the panel.
  std::string host;
  std::string nickname = "Pilot";
};

// Registers the marker template and the scene for these options.
void Register(const DemoOptions& options);
// The hooks that print the events.
void InstallPrinting();
// Runs one console command; false for "quit".
bool RunCommand(const std::string& line);

}  // namespace cv::syncdemo
