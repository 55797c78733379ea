#pragma once
// The by-id lookup of an authored catalogue, built once at boot. Two entries
// of one id are an authoring fault: the build fails (logged) and the first
// entry keeps the id, so lookups stay deterministic.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shell/log/logger.h"

namespace cv {

template <typename Entry>
class AuthoredLookup {
 public:
  // False, with each duplicate logged under `owner`, when an id repeats.
  template <typename IdOf>
  bool Build(const std::vector<Entry>& entries, IdOf idOf, std::string_view owner) {
    byId_.clear();
    bool unique = true;
    for (const Entry& entry : entries) {
      const std::string& id = idOf(entry);
      if (!byId_.emplace(id, &entry).second) {
        Logger::Error("[{0}] Two entries have the id {1}", std::string(owner), id);
        unique = false;
      }
    }
    return unique;
  }
  const Entry* Find(std::string_view id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
  }
  std::size_t size() const { return byId_.size(); }

 private:
  std::map<std::string, const Entry*, std::less<>> byId_;
};

}  // namespace cv
