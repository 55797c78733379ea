#pragma once
// The room-manager client library: a match server process is one room of the
// room manager and reports its status through these entry points. Handles
// are opaque; strings are UTF-8. Each entry point but the two setters
// returns whether it succeeded (queued, for the reports).
//
// Wire: HTTP + JSON under the API URL given at creation ("host:port/path" is
// read as http://).
//
//   POST {api}/rooms                 {"scheduler": S, "id": I}
//                                    -> 2xx {"id": ROOM}  (S and I empty when not
//                                       given: the manager picks the room id)
//   PUT  {api}/rooms/{ROOM}/status   {"status": "ready" | "occupied" |
//                                               "terminating" | "terminated"}
//   PUT  {api}/rooms/{ROOM}/ping     the metadata text (a JSON object)
//   GET  {api}/rooms/{ROOM}/termination  -> 2xx {"terminate": true | false}
//
// ROOM is percent-encoded in paths. Any answer whose JSON object carries
// "terminate": true asks the room to end, as does SIGTERM once a terminating
// callback is registered; the callback then runs once per process, on the
// client's own thread.
//
// Threads: reports are queued and sent in order by the client's thread, which
// also asks for termination every watch interval (1 s unless set) and, with
// a ping interval above 0, pings every that many seconds. Initialisation
// blocks the caller until the manager answers (bounded); "terminated" blocks
// until it and every report before it have been sent (bounded), because the
// process ends right after it.
#include <cstdint>

namespace cv::rooms {

using RoomClientHandle = void*;
using DebugLogCallback = void (*)(const char* line);
using TerminatingCallback = void (*)();

void set_debug(DebugLogCallback callback);
void set_on_terminating(TerminatingCallback callback);

// Null when the URL is empty. pingInterval in whole seconds; 0: no pings of
// the library's own.
RoomClientHandle internal_create_client_with_ping_interval(const char* apiUrl, int pingInterval);
bool internal_initialize(RoomClientHandle handle);
bool internal_initialize_with_scheduler_and_id(RoomClientHandle handle, const char* scheduler, const char* id);
bool internal_ping_with_metadata(RoomClientHandle handle, const char* metadata);
bool internal_room_ready(RoomClientHandle handle);
bool internal_room_occupied(RoomClientHandle handle);
bool internal_room_terminating(RoomClientHandle handle);
bool internal_room_terminated(RoomClientHandle handle);

// This library's own: how often the client asks whether to end (tests use
// short intervals). At least 10 ms.
void internal_set_watch_interval_ms(RoomClientHandle handle, int milliseconds);

}  // namespace cv::rooms
