#pragma once
// The two folders the game reads and writes: the app-data folder (settings,
// caches; settable, a temporary folder in tests) and the packaged assets
// folder (read-only data shipped with the build). Names from outside are
// checked before they touch the disk; bad ones are logged and refused.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace cv {

class Files {
 public:
  // Default: $XDG_DATA_HOME/corvantis, else ~/.local/share/corvantis.
  static void SetAppDataPath(std::filesystem::path path);
  static std::filesystem::path AppDataPath();
  // Default: $CORVANTIS_ASSETS, else "assets" next to the executable.
  static void SetAssetsPath(std::filesystem::path path);
  static std::filesystem::path AssetsPath();

  // The path of a file in the app-data folder; nothing when the name is unsafe.
  static std::optional<std::filesystem::path> AppDataFile(std::string_view name);
  static std::optional<std::string> ReadAppData(std::string_view name);
  static bool WriteAppData(std::string_view name, std::string_view content);  // atomic
  static bool DeleteAppData(std::string_view name);
  static bool AppDataExists(std::string_view name);

  // Assets by relative path ("Localization/en-US.json").
  static std::optional<std::filesystem::path> AssetFile(std::string_view relativePath);
  static std::optional<std::string> ReadAsset(std::string_view relativePath);
  // Reads on a background thread; `done` runs on the main thread (MainThreadQueue).
  static void ReadAssetAsync(std::string_view relativePath, std::function<void(std::optional<std::string>)> done);
  // Any file by its path, read on the same background thread; `done` runs on
  // the main thread with the content, or nothing and the system's reason.
  static void ReadFileAsync(const std::filesystem::path& file,
                            std::function<void(std::optional<std::string> content, std::string error)> done);

  // UTF-8 JSON. A file that does not parse is logged and gives nothing.
  static std::optional<nlohmann::json> ReadJson(const std::filesystem::path& file);
  static bool WriteJson(const std::filesystem::path& file, const nlohmann::json& value, int indent = 2);  // atomic
  static std::optional<nlohmann::json> ParseJson(std::string_view text, std::string_view source);
};

}  // namespace cv
