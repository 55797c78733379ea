#pragma once
// The clan search tab: the backend's suggestions first, then the results of
// a text search filtered by clan type and language, ordered by score, name
// or members. A row opens the player's own clan or fetches the other clan
// and opens it, each as a child of the tab. Only the answer of the newest
// request fills the list: an older search (or the opening suggestions)
// answering late is dropped.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/model/metagame_caches.h"
#include "app/model/metagame_requestors.h"
#include "app/ui/view_controller_implementation.h"
#include "clans/search/attachable_search_clan_view.h"
#include "clans/search/clan_comparers.h"

namespace cv {

class ClanBadgeCollection;
class ClanData;
class RemoteConfigCollection;
class ViewControllerFactory;

class AttachableSearchClanViewController final
    : public AttachableViewControllerImplementation<AttachableSearchClanView> {
 public:
  AttachableSearchClanViewController(const AttachableSearchClanView* viewTemplate,
                                     ViewControllerFactory& viewControllerFactory,
                                     const RemoteConfigCollection& remoteConfigCollection,
                                     MetagameCacheCollection metagameCacheCollection,
                                     MetagameRequestorCollection requestorCollection,
                                     const ClanBadgeCollection* clanBadgeCollection);

  const class ClanData* ClanData() const;
  IMetagameClanCache* ClanCache() const { return caches_.Clan.get(); }
  IMetagamePlayerCache* PlayerCache() const { return caches_.Player.get(); }
  IMetagameClanRequestor* ClanRequestor() const { return requestors_.Clan.get(); }

  // The clans listed, in row order.
  const std::vector<MetagameClan>& SearchClans() const { return searchClans_; }

  void GetClanSuggestions();
  void HandleSearch(const AttachableSearchClanView::SearchInfo& info);
  void SetupResults();
  void OrderEntries(OrderType order);
  void HandleLanguageClick();
  void HandleSelectClanRow(const AttachableSearchClanView::SelectClanRowInfo& info);
  void ShowMetagameErrorPopup(const std::string& text);

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  const LanguageConfig* LanguageByValue(const std::string& value) const;
  // A new request: answers to the ones before it are dropped.
  std::uint64_t NextRequest() { return ++latestRequest_; }
  bool IsLatest(std::uint64_t request) const { return request == latestRequest_ && Presented(); }

  ViewControllerFactory& factory_;
  const RemoteConfigCollection& configs_;
  MetagameCacheCollection caches_;
  MetagameRequestorCollection requestors_;
  const ClanBadgeCollection* badges_;

  std::vector<MetagameClan> searchClans_;
  std::uint64_t latestRequest_ = 0;
  std::vector<EventToken> viewTokens_;
};

}  // namespace cv
