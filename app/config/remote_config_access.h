#pragma once
// The maker's modules read their records from the remote configuration
// document by member name. The host says where the document comes from (on
// the client, the "corvantis" document of the current login). A record read
// once is kept for its key; while no document has arrived, the default is
// returned and nothing is kept.
#include <any>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/core/console.h"
#include "platform/files/json.h"

namespace cv {

class RemoteConfig {
 public:
  // The document's text; none (or empty) before it arrives.
  using DocumentSource = std::function<std::optional<std::string>()>;
  static void SetDocumentSource(DocumentSource source) {
    Source() = std::move(source);
    Cache().clear();
  }

  template <typename T>
  static T Get(const std::string& key, std::optional<T> defaultValue = std::nullopt) {
    if (auto found = Cache().find(key); found != Cache().end())
      if (const T* kept = std::any_cast<T>(&found->second)) return *kept;
    std::optional<std::string> text = Source() ? Source()() : std::nullopt;
    T fallback = defaultValue.value_or(T{});
    if (!text || text->empty()) return fallback;
    T result = fallback;
    const Json document = Json::parse(*text, nullptr, false);
    if (document.is_object() && document.contains(key)) {
      try {
        result = document.at(key).template get<T>();
      } catch (const Json::exception& e) {
        Console::LogWarning("[RemoteConfig] Unreadable member " + key + ": " + e.what());
        result = fallback;
      }
    }
    Cache()[key] = result;
    return result;
  }

 private:
  static DocumentSource& Source() {
    static DocumentSource source;
    return source;
  }
  static std::map<std::string, std::any>& Cache() {
    static std::map<std::string, std::any> cache;
    return cache;
  }
};

}  // namespace cv
