#pragma once
// Whole-file reads and crash-safe writes. A write goes to a temporary file in
// the same folder, is flushed to the disk, and then renamed over the target,
// so a reader (or the next run after a crash) sees the old or the new
// content, never a mix.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cv {

// Creates the parent folder when missing. On failure returns false, leaves
// the old file as it was and, when given, fills `error`. The new file gets
// `mode` (less the process umask); 0600 keeps a secret to its owner.
bool WriteFileAtomic(const std::filesystem::path& file, std::string_view content, std::string* error = nullptr,
                     unsigned mode = 0644);

// Removes temporaries that writers of `file` left when they died mid-write
// (those of live processes are kept). Returns how many went.
int RemoveStaleTemporaries(const std::filesystem::path& file);

// The whole file, or nothing (absent or unreadable; `error` says which).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string* error = nullptr);

}  // namespace cv
