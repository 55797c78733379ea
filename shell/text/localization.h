#pragma once
// Localised strings as the app shell asks for them. The localisation manager
// (with its remote string files) lives with the services above this layer and
// installs itself here; until it does, callers fall back to the key itself.
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/format.h"

namespace cv {

enum class LocalizationPreprocess { None = 0, AllUpperCase = 1, AllLowerCase = 2, FirstUpperCase = 3, CamelCase = 4 };

class ILocalization {
 public:
  virtual ~ILocalization() = default;
  // The key's text formatted with `args`, prepared by `preprocess`; the key
  // itself when no text is known for it.
  virtual std::string GetLocalizedStringWithPreprocessing(std::string_view key, LocalizationPreprocess preprocess,
                                                          std::span<const FormatArg> args) = 0;

  std::string GetLocalizedString(std::string_view key, std::span<const FormatArg> args = {}) {
    return GetLocalizedStringWithPreprocessing(key, LocalizationPreprocess::None, args);
  }
};

class LocalizationService {
 public:
  // The installed service, or none.
  static ILocalization* Instance();
  static void Install(std::shared_ptr<ILocalization> localization);
  // The installed service's text, or the key when none is installed.
  static std::string Localize(std::string_view key,
                              LocalizationPreprocess preprocess = LocalizationPreprocess::None,
                              std::span<const FormatArg> args = {});
};

// A fixed table of texts: stands in for the localisation manager until it is
// built, and lets tests name the texts. Records every key asked for.
class TableLocalization final : public ILocalization {
 public:
  TableLocalization() = default;
  explicit TableLocalization(std::map<std::string, std::string, std::less<>> texts) : texts_(std::move(texts)) {}

  void Set(std::string key, std::string text) { texts_[std::move(key)] = std::move(text); }
  std::string GetLocalizedStringWithPreprocessing(std::string_view key, LocalizationPreprocess preprocess,
                                                  std::span<const FormatArg> args) override;
  const std::vector<std::string>& RequestedKeys() const { return requested_; }

 private:
  std::map<std::string, std::string, std::less<>> texts_;
  std::vector<std::string> requested_;
};

// The preprocessing step on its own, by the process's culture.
std::string ApplyLocalizationPreprocess(std::string_view text, LocalizationPreprocess preprocess);

}  // namespace cv
