/*
 * Finds a sprite's picture on disk by joining its name to the current assets folder. The folder
 * override is shared by the whole process behind a mutex; while it is empty, each lookup asks
 * Files again and so follows later changes there.
 */
#include "platform/draw/art_assets.h"

#include <mutex>

#include "platform/files/file_names.h"
#include "platform/files/files.h"

namespace cv::draw {
namespace {

struct ArtFolder {
  std::mutex mutex;
  std::filesystem::path path;
};

ArtFolder& TheArtFolder() {
  static ArtFolder folder;
  return folder;
}

}  // namespace

void SetArtAssetsPath(std::filesystem::path folder) {
  ArtFolder& art = TheArtFolder();
  std::lock_guard lock(art.mutex);
  art.path = std::move(folder);
}

std::filesystem::path ArtAssetsPath() {
  {
    ArtFolder& art = TheArtFolder();
    std::lock_guard lock(art.mutex);
    // The copy is made while the lock is held, so a concurrent set cannot tear it.
    if (!art.path.empty()) return art.path;
  }
  return Files::AssetsPath();
}

bool ReadArt(const std::string& name, Picture& picture) {
  // Checked before any path is built; sprites then wins over art when both hold the name.
  if (!IsSafeRelativePath(name)) return false;
  const std::filesystem::path assets = ArtAssetsPath();
  return ReadPng((assets / "sprites" / (name + ".png")).string(), picture) ||
         ReadPng((assets / "art" / (name + ".png")).string(), picture);
}

}  // namespace cv::draw
