/*
 * Builds the identifiers, timestamps and JSON bodies of sessions and captures. A capture fixes its
 * grid size on construction, AddPoint turns screen pixels into grid cells and counts them per
 * point type, and ToJson writes those counts out through PointsText. The counts are the source of
 * truth; the public points text is derived from them and is current only right after ToJson.
 */
#include "services/heatmaps/heatmaps_records.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "platform/files/json.h"

namespace cv {

std::string NewGuid() {
  // Both objects are seeded once and shared by later calls without a lock, so calls must not
  // overlap between threads.
  static std::random_device device;
  static std::mt19937_64 engine(((std::uint64_t)device() << 32) ^ device());
  std::uint64_t high = engine(), low = engine();
  high = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;  // version 4
  low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;    // RFC 4122 variant
  // 32 hex digits, four hyphens and the terminating zero. The bits set above make the third group
  // start with 4 and the fourth with 8, 9, a or b.
  char text[37];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(high >> 32),
                static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
  return text;
}

std::string HeatmapsTimestamp(DateTime utc) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", utc.Year(), utc.Month(), utc.Day(), utc.Hour(),
                utc.Minute(), utc.Second());
  std::string result = text;
  const long long fraction = utc.Ticks() % TimeSpan::TicksPerSecond;
  if (fraction != 0) {
    char digits[16];
    // Padding to seven digits keeps leading zeros: 5000 ticks become 0005000 and, once trimmed,
    // .0005. A whole second gets no decimal point at all.
    std::snprintf(digits, sizeof digits, "%07lld", fraction);
    std::string f = digits;
    while (!f.empty() && f.back() == '0') f.pop_back();
    result += "." + f;
  }
  return result + "Z";
}

// IsSynced keeps its default of false, so a new session starts as not yet sent.
GameSession GameSession::Create(DateTime createdAt, std::string gameId, std::string appVersion, bool isFirstSession,
                                std::string os, std::string device) {
  GameSession session;
  session.id = NewGuid();
  session.created_at = createdAt;
  session.game_id = std::move(gameId);
  session.app_version = std::move(appVersion);
  session.is_first_session = isFirstSession;
  session.os = std::move(os);
  session.device = std::move(device);
  return session;
}

std::string GameSession::ToJson() const {
  OrderedJson j;
  j["IsSynced"] = IsSynced;
  j["id"] = id;
  j["created_at"] = HeatmapsTimestamp(created_at);
  j["game_id"] = game_id;
  j["app_version"] = app_version;
  j["is_first_session"] = is_first_session;
  j["os"] = os;
  j["device"] = device;
  return j.dump();
}

Capture::Capture(std::string gameSessionId, std::string screenName, std::int32_t w, std::int32_t h,
                 float lowResPercent)
    : game_session_id(std::move(gameSessionId)), screen(std::move(screenName)), width(w), height(h) {
  // Truncates: 5 percent of 1280x720 is a 64x36 grid, while 5 percent of 19 pixels is 0, which
  // puts all points in cell 0 on that axis.
  low_res_width = static_cast<std::int32_t>(lowResPercent * static_cast<float>(width) / 100.0f);
  low_res_height = static_cast<std::int32_t>(lowResPercent * static_cast<float>(height) / 100.0f);
  points = "{}";
}

void Capture::AddPoint(HeatmapPoint point, PointType type) {
  // Without a positive size the divisions below have no meaning, so the point is dropped.
  if (width <= 0 || height <= 0) return;
  const HeatmapPoint cell{
      static_cast<std::int32_t>(static_cast<float>(point.x) / static_cast<float>(width) *
                                static_cast<float>(low_res_width)),
      static_cast<std::int32_t>(static_cast<float>(point.y) / static_cast<float>(height) *
                                static_cast<float>(low_res_height))};
  // Linear searches over vectors keep types and cells in order of first touch, which PointsText
  // writes out; a sorted map would lose it. On a 64x36 grid for 1280x720, pixel (70, 150) gives
  // 3.5 and 7.5, so cell (3, 7).
  auto typeEntry = std::find_if(counts_.begin(), counts_.end(), [&](const auto& e) { return e.first == type; });
  if (typeEntry == counts_.end()) typeEntry = counts_.insert(counts_.end(), {type, {}});
  // Bound only after the insert, which may move the elements of counts_.
  auto& cells = typeEntry->second;
  auto cellEntry = std::find_if(cells.begin(), cells.end(), [&](const auto& e) { return e.first == cell; });
  if (cellEntry == cells.end())
    cells.push_back({cell, 1});
  else
    ++cellEntry->second;
}

// Takes grid cells, not pixels, and reads the live counts, so no ToJson call is needed first.
std::int32_t Capture::Count(PointType type, HeatmapPoint cell) const {
  for (const auto& [t, cells] : counts_)
    if (t == type)
      for (const auto& [c, count] : cells)
        if (c == cell) return count;
  return 0;
}

// Written by hand because the format has a space after each type's colon, which a compact dump
// leaves out. If the first path was unresponsive, "1" comes before "0".
std::string Capture::PointsText() const {
  std::string text = "{";
  for (std::size_t i = 0; i < counts_.size(); ++i) {
    if (i) text += ",";
    text += "\"" + std::to_string(static_cast<int>(counts_[i].first)) + "\": [";
    const auto& cells = counts_[i].second;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      if (k) text += ",";
      text += "{\"x\":" + std::to_string(cells[k].first.x) + ",\"y\":" + std::to_string(cells[k].first.y) +
              ",\"count\":" + std::to_string(cells[k].second) + "}";
    }
    text += "]";
  }
  return text + "}";
}

std::string Capture::ToJson() {
  // Refreshed first, since the body embeds it as a string; the dump escapes its inner quotes.
  points = PointsText();
  OrderedJson j;
  j["game_session_id"] = game_session_id;
  j["screen"] = screen;
  j["width"] = width;
  j["height"] = height;
  j["low_res_width"] = low_res_width;
  j["low_res_height"] = low_res_height;
  j["points"] = points;
  return j.dump();
}

}  // namespace cv
