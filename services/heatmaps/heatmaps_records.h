#pragma once
// What the heatmaps service receives: a game session (one run of the
// application) and a capture (the touch counts of one screen).
//
// Capture body, members in this order, no white space:
//   {"game_session_id":"…","screen":"HangarScene","width":1280,"height":720,
//    "low_res_width":64,"low_res_height":36,"points":"…"}
// where "points" is itself JSON text, written exactly as
//   {"0": [{"x":3,"y":7,"count":2},{"x":4,"y":7,"count":1}],"1": [{"x":0,"y":0,"count":1}]}
// (point type, one space after its colon, cells in the order they first
// occurred) and "{}" for a capture without touches.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/date_time.h"

namespace cv {

enum class PointType : std::int32_t { Responsive = 0, Unresponsive = 1 };

struct HeatmapPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend auto operator<=>(const HeatmapPoint&, const HeatmapPoint&) = default;
};

struct GameSession {
  bool IsSynced = false;
  std::string id;
  DateTime created_at;
  std::string game_id;
  std::string app_version;
  bool is_first_session = false;
  std::string os;
  std::string device;

  // A new session now, with a fresh random id.
  static GameSession Create(DateTime createdAt, std::string gameId, std::string appVersion, bool isFirstSession,
                            std::string os, std::string device);
  std::string ToJson() const;
};

// A version 4 GUID in its 36-character hyphenated form.
std::string NewGuid();
// ISO 8601 UTC with up to seven fractional digits, trailing zeros dropped.
std::string HeatmapsTimestamp(DateTime utc);

class Capture {
 public:
  Capture(std::string gameSessionId, std::string screen, std::int32_t width, std::int32_t height,
          float lowResPercent);

  void AddPoint(HeatmapPoint point, PointType type);
  // The count of a cell (0 when never touched).
  std::int32_t Count(PointType type, HeatmapPoint cell) const;
  // Rebuilds "points" from the counts and writes the body.
  std::string ToJson();

  std::string game_session_id;
  std::string screen;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t low_res_width = 0;
  std::int32_t low_res_height = 0;
  std::string points;

 private:
  std::string PointsText() const;
  std::vector<std::pair<PointType, std::vector<std::pair<HeatmapPoint, std::int32_t>>>> counts_;
};

}  // namespace cv
