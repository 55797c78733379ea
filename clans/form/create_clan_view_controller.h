#pragma once
// The create and edit clan form. The mode follows the clan cache: with a
// clan it edits it (name and tag locked, closes at once on submit), without
// one it creates one at the price of "clan.create" for the player's tier
// (shown, checked by the requestor and charged alike), waiting for the
// answer. The name and tag are cleaned while typed and checked before
// sending; failure codes become messages.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/model/metagame_requestors.h"
#include "app/ui/topbar/top_bar_view_controller.h"
#include "clans/form/create_clan_view.h"

namespace cv {

class ClanBadgeCollection;

class CreateClanViewController final : public TopBarViewControllerImplementation<CreateClanView> {
 public:
  static constexpr std::int32_t MaxNameLength = 15;
  static constexpr std::int32_t MaxTagLength = 3;

  CreateClanViewController(const CreateClanView* viewTemplate, ISceneWireframe& wireframe,
                           ViewControllerFactory& vcFactory, MetagameCacheCollection cacheCollection,
                           MetagameConfigCollection& configCollection, FlagCollection& flags,
                           LeagueCollection& leagues, MetagameRequestorCollection requestorCollection,
                           const ClanBadgeCollection* clanBadgeCollection);

  bool IsEditing() const { return cacheCollection.Clan && cacheCollection.Clan->HasClan(); }

  void SetupClanTypeWidget();
  void HandleNameInputChange(const std::string& text);
  void HandleTagInputChange(const std::string& text);
  // Emoji and invalid characters removed, then the first maxInputLength
  // characters kept, then trimmed when asked.
  static std::string FixInput(const std::string& inputString, std::int32_t maxInputLength, bool trim);
  void HandleSubmit();
  bool ValidateInput();
  void RequestCreateClan();
  void RequestEditClan();
  void HandleEditBadge();
  void HandleRandomizeBadge();
  void HandleSelectLanguage();
  void HandleClose();
  void ShowErrorPopup(const std::string& text);
  // The popup text of a failure code.
  static std::string ErrorMessage(const std::string& code, const MetagameMetadata& metadata);

 protected:
  void Present() override;
  void Dismiss() override;
  void HandleBackClick() override { HandleClose(); }

 private:
  const LanguageConfig* LanguageByValue(const std::string& value) const;
  const std::vector<LanguageConfig>& Languages() const;

  MetagameRequestorCollection requestorCollection_;
  const ClanBadgeCollection* clanBadgeCollection_;
  std::vector<std::pair<Event<>*, EventToken>> viewTokens_;
  EventToken nameToken_ = 0, tagToken_ = 0;
};

}  // namespace cv
