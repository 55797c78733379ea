/*
 * Runs the clan search tab: it holds the current list of clans, replaces it from the cache, the
 * suggestions or a search, then sorts it and writes it into the view's rows. Present connects the
 * view's events and asks for suggestions; Dismiss disconnects them. Replies arrive through
 * callbacks that hold the controller weakly, and those that carry a list also check a request
 * number, so an older reply cannot replace a newer one. A clicked row's index points into the
 * sorted list, so the list and the rows have to be refreshed together.
 */
#include "clans/search/attachable_search_clan_view_controller.h"

#include <algorithm>

#include "app/factory/view_controller_factory.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/popups/option_popups.h"
#include "shell/config/remote_config.h"
#include "shell/log/logger.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"

namespace cv {

namespace {

std::string SearchText(const std::string& key, LocalizationPreprocess preprocess = LocalizationPreprocess::None) {
  return LocalizationService::Localize(key, preprocess);
}

// Returns null once the controller is gone, so callers test the result. The unchecked cast holds
// only because the weak pointers passed in come from this class's own weak_from_this.
std::shared_ptr<AttachableSearchClanViewController> LockSearchTab(const std::weak_ptr<ViewController>& weak) {
  return std::static_pointer_cast<AttachableSearchClanViewController>(weak.lock());
}

// White space off both ends.
std::string TrimmedSearchInput(const std::string& text) {
  constexpr const char* kBlank = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(kBlank);
  // Blank input must leave here: substr with npos as its start would throw.
  if (first == std::string::npos) return {};
  // Blanks inside the text stay. For two spaces, "red fox" and one space, first is 2 and the last
  // non-blank is 8, so 8 - 2 + 1 = 7 characters are kept.
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// One empty list that lasts for the whole program, so LanguageByValue has something to bind its
// reference to when there are no clan rules.
const std::vector<LanguageConfig>& NoLanguages() {
  static const std::vector<LanguageConfig> none;
  return none;
}

}  // namespace

AttachableSearchClanViewController::AttachableSearchClanViewController(
    const AttachableSearchClanView* viewTemplate, ViewControllerFactory& viewControllerFactory,
    const RemoteConfigCollection& remoteConfigCollection, MetagameCacheCollection metagameCacheCollection,
    MetagameRequestorCollection requestorCollection, const ClanBadgeCollection* clanBadgeCollection)
    : AttachableViewControllerImplementation(viewTemplate),
      factory_(viewControllerFactory),
      configs_(remoteConfigCollection),
      caches_(std::move(metagameCacheCollection)),
      requestors_(std::move(requestorCollection)),
      badges_(clanBadgeCollection) {}

// Null when the clan rules are not configured, which is why callers test it before use.
const class ClanData* AttachableSearchClanViewController::ClanData() const { return configs_.Clans(); }

// Gives the first language with this value, or null if none matches or there are no clan rules.
const LanguageConfig* AttachableSearchClanViewController::LanguageByValue(const std::string& value) const {
  const auto& languages = ClanData() ? ClanData()->Languages() : NoLanguages();
  auto it = std::find_if(languages.begin(), languages.end(), [&](const LanguageConfig& l) { return l.Value == value; });
  return it == languages.end() ? nullptr : &*it;
}

void AttachableSearchClanViewController::Present() {
  AttachableSearchClanView* view = TView();
  if (!view) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Dismiss removes these tokens by position, so their order here and there must match. The
  // callbacks hold the controller weakly and so do not keep it alive.
  viewTokens_ = {
      view->OnSearch.Add([weak](const AttachableSearchClanView::SearchInfo& info) {
        if (auto self = LockSearchTab(weak)) self->HandleSearch(info);
      }),
      view->OnSelectClanRow.Add([weak](const AttachableSearchClanView::SelectClanRowInfo& info) {
        if (auto self = LockSearchTab(weak)) self->HandleSelectClanRow(info);
      }),
      view->OnSelectLanguage.Add([weak] {
        if (auto self = LockSearchTab(weak)) self->HandleLanguageClick();
      }),
  };
  // Empties the list until results are set up, so rows from an earlier use do not show.
  view->SetNumberOfClanRows(0);

  // The word `class` is needed: inside this class the plain name finds the method of the same
  // name.
  const class ClanData* clans = ClanData();
  if (!clans) Logger::Error("[AttachableSearchClanViewController] The clan rules are not configured");
  if (OptionsWidget* types = view->ClanTypeOptionsWidget()) {
    OptionsWidgetData data;
    if (clans)
      for (const PrivacyConfig& filter : clans->PrivacyFilters()) data.OptionTitles.push_back(SearchText(filter.Key));
    data.IsCyclic = true;
    // The last filter is the starting choice: index 3 for four filters, and -1 without any, which
    // HandleSearch treats as no filter.
    const auto last = static_cast<std::int32_t>(data.OptionTitles.size()) - 1;
    data.SelectedOptionIndex = last;
    types->SetupWithData(std::move(data), last);
  }
  if (OptionsWidget* order = view->OrderOptionsWidget()) {
    OptionsWidgetData data;
    // SetupResults casts the selected index to OrderType, so these titles must stay in the order
    // of its values.
    data.OptionTitles = {SearchText("orderByScore"), SearchText("orderByName"), SearchText("orderByMembers")};
    data.IsCyclic = true;
    // A new order sorts and redraws the clans already held, with no request. The clan type has no
    // such callback and counts only at the next search.
    data.OnChooseOption = [weak](std::int32_t) {
      if (auto self = LockSearchTab(weak)) self->SetupResults();
    };
    order->SetupWithData(std::move(data), 0);
  }
  if (clans && !clans->Languages().empty()) view->SetLanguage(clans->Languages().front());

  // Seeds the list before the request goes out, so choosing an order while waiting shows the
  // cached clans.
  if (ClanCache()) searchClans_ = ClanCache()->ClanSuggestions();
  GetClanSuggestions();
}

void AttachableSearchClanViewController::Dismiss() {
  // The size check protects the fixed indexes when Present found no view or when Dismiss runs a
  // second time, after the tokens were cleared.
  if (AttachableSearchClanView* view = TView(); view && viewTokens_.size() == 3) {
    view->OnSearch.Remove(viewTokens_[0]);
    view->OnSelectClanRow.Remove(viewTokens_[1]);
    view->OnSelectLanguage.Remove(viewTokens_[2]);
  }
  viewTokens_.clear();
}

// Failure is quiet here: the list is emptied and no popup appears, unlike a failed search.
void AttachableSearchClanViewController::GetClanSuggestions() {
  IMetagameClanRequestor* requestor = ClanRequestor();
  if (!requestor) return;
  // The number is taken before the call, so a reply is compared with the newest request. If
  // suggestions hold 5 and a search then takes 6, the late reply to 5 is dropped.
  const std::uint64_t request = NextRequest();
  std::weak_ptr<ViewController> weak = weak_from_this();
  requestor->GetClanSuggestions(
      [weak, request](std::vector<MetagameClan> clans) {
        auto self = LockSearchTab(weak);
        if (!self || !self->IsLatest(request)) return;
        self->searchClans_ = std::move(clans);
        self->SetupResults();
      },
      [weak, request](const std::string&, const MetagameMetadata&) {
        auto self = LockSearchTab(weak);
        if (!self || !self->IsLatest(request)) return;
        self->searchClans_.clear();
        self->SetupResults();
      });
}

void AttachableSearchClanViewController::HandleSearch(const AttachableSearchClanView::SearchInfo& info) {
  const std::string input = TrimmedSearchInput(info.Input);
  if (input.empty()) {
    // Newer than any search still out.
    NextRequest();
    // An empty search brings back the cached suggestions without a request, or an empty list if
    // there is no cache.
    searchClans_ = ClanCache() ? ClanCache()->ClanSuggestions() : std::vector<MetagameClan>{};
    SetupResults();
    return;
  }
  AttachableSearchClanView* view = TView();
  IMetagameClanRequestor* requestor = ClanRequestor();
  const class ClanData* clans = ClanData();
  // If any of these is missing, no search is sent and the present list stays.
  if (!view || !requestor || !clans) return;
  std::string privacyFilter;
  const auto& filters = clans->PrivacyFilters();
  if (OptionsWidget* types = view->ClanTypeOptionsWidget()) {
    const std::int32_t index = types->SelectedIndex();
    // An index outside the filters, such as -1, leaves the filter string empty.
    if (index >= 0 && index < static_cast<std::int32_t>(filters.size()))
      privacyFilter = filters[static_cast<std::size_t>(index)].Name;
  }
  // The view's value is looked up again, so only a configured language is sent; any other becomes
  // an empty string.
  const LanguageConfig* language = LanguageByValue(view->GetLanguage());
  const std::string languageFilter = language ? language->Value : std::string();

  // Taken only after the checks above, so a search that is never sent does not make a pending one
  // stale.
  const std::uint64_t request = NextRequest();
  std::weak_ptr<ViewController> weak = weak_from_this();
  requestor->SearchClan(
      input, privacyFilter, languageFilter,
      [weak, request](std::vector<MetagameClan> results) {
        auto self = LockSearchTab(weak);
        if (!self || !self->IsLatest(request)) return;
        self->searchClans_ = std::move(results);
        self->SetupResults();
      },
      [weak, request](const std::string&, const MetagameMetadata&) {
        auto self = LockSearchTab(weak);
        // A stale failure stays silent too. For the newest search the popup appears while the
        // earlier list and its rows remain.
        if (!self || !self->IsLatest(request)) return;
        self->ShowMetagameErrorPopup(SearchText("unexpectedErrorMessage"));
      });
}

// Sorts the held list in place, so the rows must be refilled right after, as SetupResults does, or
// a clicked index would point to another clan.
void AttachableSearchClanViewController::OrderEntries(OrderType order) { SortClans(searchClans_, GetComparer(order)); }

void AttachableSearchClanViewController::SetupResults() {
  AttachableSearchClanView* view = TView();
  if (!view) return;
  const OptionsWidget* order = view->OrderOptionsWidget();
  // Without an order widget, index 0 is used, the same as the starting choice in Present.
  OrderEntries(static_cast<OrderType>(order ? order->SelectedIndex() : 0));
  // The count is set before the rows are fetched because the pool may have to make more of them.
  view->SetNumberOfClanRows(static_cast<int>(searchClans_.size()));
  const auto& rows = view->GetClanRows();
  const std::string playerId = PlayerCache() ? PlayerCache()->PlayerId() : std::string();
  const bool hasClan = ClanCache() && ClanCache()->HasClan();
  const std::int32_t maxMembers = ClanData() ? ClanData()->MaxMembers() : 0;
  // Bounded by both lengths, since the pool's list need not be as long as the clan list.
  for (std::size_t i = 0; i < searchClans_.size() && i < rows.size(); ++i) {
    ClanRow* row = rows[i].Get();
    if (!row) continue;
    const MetagameClan& clan = searchClans_[i];
    row->SetBadge(clan.Id, clan.Badge, badges_);
    // The second argument is true only for a player without a clan who has an application with
    // this one.
    row->SetName(clan.NameAndTag(), !hasClan && clan.GetApplicationByPlayerId(playerId) != nullptr);
    row->SetType(clan.AutoJoin);
    // Reads like "12 / 50"; without clan rules the maximum shows as 0.
    row->SetMembersCount(std::to_string(clan.MembershipCount) + " / " + std::to_string(maxMembers));
    row->SetScore(clan.MembersScore);
  }
}

void AttachableSearchClanViewController::HandleLanguageClick() {
  AttachableSearchClanView* view = TView();
  const class ClanData* clans = ClanData();
  if (!view || !clans) return;
  const auto& languages = clans->Languages();
  std::vector<std::string> titles;
  // Stays -1 when the view's language is not in the list; with duplicate values the first one
  // wins.
  int selected = -1;
  for (std::size_t i = 0; i < languages.size(); ++i) {
    titles.push_back(SearchText(languages[i].Key));
    if (languages[i].Value == view->GetLanguage() && selected < 0) selected = static_cast<int>(i);
  }
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Titles are in the order of the languages, so the chosen index can be used on that list
  // directly.
  auto popup = factory_.CreateButtonOptionPopupViewController(
      SearchText("languageSettings", LocalizationPreprocess::AllUpperCase), titles, {}, selected,
      [weak](const ButtonOptionPopup::ChooseOptionInfo& info) {
        auto self = LockSearchTab(weak);
        // The choice comes later, so the view and the rules are fetched again and the index is
        // checked against the list as it is then. Only the language changes here; the listed clans
        // stay until the next search.
        if (!self || !self->TView() || !self->ClanData()) return;
        const auto& all = self->ClanData()->Languages();
        if (info.OptionIndex < 0 || info.OptionIndex >= static_cast<int>(all.size())) return;
        self->TView()->SetLanguage(all[static_cast<std::size_t>(info.OptionIndex)]);
      });
  if (popup) PresentViewController(popup);
}

void AttachableSearchClanViewController::HandleSelectClanRow(const AttachableSearchClanView::SelectClanRowInfo& info) {
  if (info.ClanRowIndex < 0 || info.ClanRowIndex >= static_cast<int>(searchClans_.size())) return;
  const MetagameClan& clan = searchClans_[static_cast<std::size_t>(info.ClanRowIndex)];
  const std::string ownClanId = PlayerCache() ? PlayerCache()->ClanId() : std::string();
  // The player's own clan opens on its own screen without a fetch. An empty id means there is no
  // own clan, so it must not match anything.
  if (!ownClanId.empty() && clan.Id == ownClanId) {
    if (auto screen = factory_.CreatePlayerClanViewController()) PresentViewController(screen);
    return;
  }
  IMetagameClanRequestor* requestor = ClanRequestor();
  if (!requestor) return;
  // Raised only once a requestor is known, as it is the reply callbacks that lower it again; an
  // earlier return would leave the tab blocked.
  if (AttachableSearchClanView* view = TView()) view->SetInputBlockerVisible(true);
  std::weak_ptr<ViewController> weak = weak_from_this();
  requestor->GetClan(
      clan.Id,
      [weak](MetagameClan fetched) {
        auto self = LockSearchTab(weak);
        if (!self) return;
        // Lowered before the check below, so the view of a dismissed tab is not left blocked.
        if (AttachableSearchClanView* view = self->TView()) view->SetInputBlockerVisible(false);
        // A tab dismissed meanwhile opens nothing.
        if (!self->Presented()) return;
        if (auto screen = self->factory_.CreateClanViewController(&fetched)) self->PresentViewController(screen);
      },
      [weak](const std::string&, const MetagameMetadata&) {
        auto self = LockSearchTab(weak);
        if (!self) return;
        if (AttachableSearchClanView* view = self->TView()) view->SetInputBlockerVisible(false);
        if (self->Presented()) self->ShowMetagameErrorPopup(SearchText("unexpectedErrorMessage"));
      });
}

// Expects text that is already localized. Callers pass a general message, so the error string that
// comes with a failed request is not shown.
void AttachableSearchClanViewController::ShowMetagameErrorPopup(const std::string& text) {
  auto popup = factory_.CreateGenericPopupViewController();
  if (!popup) return;
  // A close action of its own (doing nothing) is what lets the popup close
  // itself on its button.
  popup->SetupSingleButton({SearchText("serverErrorTitle", LocalizationPreprocess::AllUpperCase), text},
                           {GenericPopupButtonColor::Yellow, SearchText("ok", LocalizationPreprocess::AllUpperCase), {}},
                           [] {});
  PresentViewController(popup);
}

}  // namespace cv
