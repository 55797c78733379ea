// The clan search tab on a client connected to the test backend, with the
// real clan cache and requestor, attached to a bare host screen and driven
// through the event system: suggestions and searches, the newest answer
// winning, the orders, the filters sent, and what a row opens.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clans/search/attachable_search_clan_view_controller.h"
#include "clans/search/clan_comparers.h"
#include "clans/search/clan_search_filters.h"
#include "clans/search/clan_search_screens.h"
#include "clans/search/testing/clan_screens_fixture.h"
#include "get_clan.pb.h"
#include "platform/scene/game_object.h"
#include "platform/text/culture.h"
#include "shell/text/localization_utils.h"

namespace cv {
namespace {

using testing::BackendReply;
using testing::kGetClanRoute;
using testing::kSearchRoute;
using testing::kSuggestionsRoute;

// An omitted name falls back to the id, so tests that don't look at names need not give one.
MetagameClan Scored(const std::string& id, std::int64_t score, std::int32_t members = 1, std::string name = "") {
  MetagameClan clan;
  clan.Id = id;
  clan.Name = name.empty() ? id : std::move(name);
  clan.MembersScore = score;
  clan.MembershipCount = members;
  return clan;
}

std::vector<std::string> Ids(const std::vector<MetagameClan>& clans) {
  std::vector<std::string> ids;
  for (const auto& clan : clans) ids.push_back(clan.Id);
  return ids;
}

TEST(ClanComparersTest, OnlyTheSignOfAScoreOrSizeDifferenceCounts) {
  // Values compared, never subtracted: every gap orders alike, and extreme
  // scores do not wrap.
  for (std::int64_t gap : {std::int64_t{1}, std::int64_t{100}, std::int64_t{1000}, std::int64_t{1} << 40}) {
    SCOPED_TRACE(gap);
    // The gap runs from 1 to 2 to the power of 40, beyond 32 bits, so a difference narrowed to int
    // would be caught: its low 32 bits are all zero.
    const MetagameClan low = Scored("low", 5), high = Scored("high", 5 + gap);
    EXPECT_LT(ClanScoreComparer(high, low), 0);
    EXPECT_GT(ClanScoreComparer(low, high), 0);
    EXPECT_EQ(ClanScoreComparer(low, low), 0);
  }
  // INT64_MAX minus INT64_MIN does not fit in 64 bits, so a comparer that subtracts would overflow
  // here.
  const MetagameClan min = Scored("min", INT64_MIN), max = Scored("max", INT64_MAX);
  EXPECT_LT(ClanScoreComparer(max, min), 0);
  EXPECT_LT(ClanMembersComparer(Scored("big", 0, 30), Scored("small", 0, 2)), 0);
  // Three members each but scores 0 and 9: the size order has to ignore the score and report a
  // tie.
  EXPECT_EQ(ClanMembersComparer(Scored("a", 0, 3), Scored("b", 9, 3)), 0);
}

TEST(ClanComparersTest, NamesSortAlphabeticallyIgnoringCaseInTheCulture) {
  std::vector<MetagameClan> clans{Scored("z", 0, 1, "zulu"), Scored("o", 0, 1, "Öl"), Scored("b", 0, 1, "bravo"),
                                  Scored("A", 0, 1, "Alpha"), Scored("c", 0, 1, "Charlie")};
  // German sorts Ö with O, so it lands between Charlie and zulu. Plain byte order would instead
  // put the capitals first and Ö last.
  SortClans(clans, ClanNameComparer("de-DE"));
  EXPECT_EQ(Ids(clans), (std::vector<std::string>{"A", "b", "c", "o", "z"}));
  // Swedish puts Ö after Z.
  SortClans(clans, ClanNameComparer("sv-SE"));
  EXPECT_EQ(Ids(clans), (std::vector<std::string>{"A", "b", "c", "z", "o"}));
  EXPECT_EQ(ClanNameComparer("en-US")(Scored("x", 0, 1, "ACE"), Scored("y", 0, 1, "ace")), 0);
}

TEST(ClanComparersTest, ManyEqualClansSortWithoutFault) {
  // A strict weak ordering: std::sort over many ties stays in bounds.
  std::vector<MetagameClan> clans;
  // Scores cycle through 0, 1 and 2 and sizes through 0 and 1, so about 67 clans tie on each score
  // and 100 on each size.
  for (int i = 0; i < 200; ++i) clans.push_back(Scored("c" + std::to_string(i), i % 3, i % 2));
  SortClans(clans, GetComparer(OrderType::OrderByScore));
  // Only neighbouring scores are compared, not ids, because the sort leaves tied clans in no fixed
  // order.
  for (std::size_t i = 1; i < clans.size(); ++i) EXPECT_GE(clans[i - 1].MembersScore, clans[i].MembersScore);
  SortClans(clans, GetComparer(OrderType::OrderByMembers));
  for (std::size_t i = 1; i < clans.size(); ++i) EXPECT_GE(clans[i - 1].MembershipCount, clans[i].MembershipCount);
}

class ClanSearchTabTest : public testing::ClanScreensFixture {
 protected:
  void RegisterMakers(ScreenMakers& makers) override { RegisterClanSearchTab(makers); }
  void TearDown() override {
    // The fixture's reference to the controller goes first, before the base class takes down what
    // the controller was built on.
    tab.reset();
    ClanScreensFixture::TearDown();
  }

  // Returns null when the factory made no tab, so callers assert on the view before they use it.
  AttachableSearchClanView* Open() {
    tab = Host<AttachableSearchClanViewController>(factory->CreateAttachableSearchClanViewController());
    return tab ? tab->TView() : nullptr;
  }
  // Suggestions answered with `suggested`, then the tab opened on them.
  AttachableSearchClanView* OpenWith(const std::vector<protos::Clan>& suggested) {
    // The answer has to be in place before Open, because opening the tab is what sends the
    // suggestions request.
    server->On(kSuggestionsRoute, BackendReply::Answer(Clans(suggested)));
    AttachableSearchClanView* view = Open();
    // Waits for the controller's list and the visible rows alike, since a test may read either.
    // For an empty list both counts are 0 from the start, so this can return before the answer has
    // come.
    if (!view || !Until([&] { return tab->SearchClans().size() == suggested.size() && ShownRows() == suggested.size(); }))
      return nullptr;
    return view;
  }
  // Rows that exist but are hidden don't count, so this can be smaller than the number of row
  // objects.
  std::size_t ShownRows() const {
    std::size_t n = 0;
    for (const auto& row : tab->TView()->GetClanRows()) n += Shown(row) ? 1 : 0;
    return n;
  }
  std::vector<std::string> RowNames() const {
    std::vector<std::string> names;
    // Markup is stripped, so tests compare the text a player reads, such as the tag in brackets
    // and the name.
    for (const auto& row : tab->TView()->GetClanRows())
      if (Shown(row)) names.push_back(RichText::Strip(row->nameText->text()));
    return names;
  }
  // Types the text and taps the button as a player would. The result tells whether the tap was
  // taken, not whether a request was sent.
  bool Search(const std::string& text) {
    tab->TView()->inputText->SetText(text);
    return UiDriver::Click(tab->TView()->searchButton->gameObject());
  }
  std::vector<std::string> Listed() const { return Ids(tab->SearchClans()); }

  std::shared_ptr<AttachableSearchClanViewController> tab;
};

TEST_F(ClanSearchTabTest, ALanguageFilterReplacesItsOptionsAndReadsTheSelectedOne) {
  GameObject* node = GameObject::Create("LanguageFilter");
  auto* filter = node->AddComponent<LanguageFilter>();
  filter->dropdown = node->AddComponent<Dropdown>();
  filter->SetLanguages({"English", "Deutsch", "Svenska"});
  filter->SetSelectedLanguageIndex(2);
  EXPECT_EQ(filter->SelectedLanguage(), "Svenska");
  // A second list replaces the first rather than adding to it.
  filter->SetLanguages({"Fran\xC3\xA7" "ais", "Polski"});
  ASSERT_EQ(filter->dropdown->options.size(), 2u);
  // The literal is in two parts because a hex escape swallows following hex digits: joined up, the
  // a of "ais" would become part of the escape.
  EXPECT_EQ(filter->dropdown->options[0].text, "Fran\xC3\xA7" "ais");
  EXPECT_EQ(filter->dropdown->options[1].text, "Polski");
  // SetLanguages picks no index itself, so this relies on the dropdown returning to its first
  // option. A kept index of 2 would lie outside the two new options and read as empty.
  EXPECT_EQ(filter->SelectedLanguage(), "Fran\xC3\xA7" "ais");
  filter->SetSelectedLanguageIndex(1);
  EXPECT_EQ(filter->SelectedLanguage(), "Polski");
  // The node was made by this test outside the tab, so the test destroys it itself.
  DestroyImmediate(node);
}

TEST_F(ClanSearchTabTest, OpensOnTheSuggestionsWithTheLastClanTypeAndScoreOrder) {
  AttachableSearchClanView* view =
      OpenWith({ClanMessage("c1", "Low", 10, 3), ClanMessage("c2", "High", 900, 12), ClanMessage("c3", "Mid", 400, 30)});
  ASSERT_NE(view, nullptr);
  // The answer came as 10, 900, 400, so the expected order also shows that the tab sorts what the
  // backend sends.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"c2", "c3", "c1"})) << "higher score first";
  EXPECT_EQ(view->ClanTypeOptionsWidget()->SelectedIndex(), 2) << "three filters: the third";
  EXPECT_EQ(view->ClanTypeOptionsWidget()->titleText->text(), "All");
  EXPECT_EQ(view->OrderOptionsWidget()->titleText->text(), "Score");
  EXPECT_EQ(view->languageTitle->text(), "English");
  // Index 1 is the second row in score order, which is c3 with 400 points and 30 members.
  ClanRow* row = view->GetClanRows()[1].Get();
  EXPECT_EQ(RichText::Strip(row->nameText->text()), "[ACE] Mid");
  EXPECT_EQ(row->membersCountText->text(), "30 / 30");
  EXPECT_EQ(row->clanTypeText->text(), "By request");
  EXPECT_EQ(row->scoreText->text(), "400");
}

TEST_F(ClanSearchTabTest, ASearchSendsTheTrimmedTextAndTheChosenFilters) {
  AttachableSearchClanView* view = OpenWith({});
  ASSERT_NE(view, nullptr);
  // The first clan type, German: taken at the next search, not before.
  ASSERT_TRUE(UiDriver::Click(view->ClanTypeOptionsWidget()->nextButton->gameObject()));
  ASSERT_TRUE(UiDriver::Click(view->languageButton->gameObject()));
  // The language popup needs some frames to be presented before its options can be tapped.
  Frames(10);
  auto* languages = dynamic_cast<ButtonOptionPopupViewController*>(tab->PresentedViewController());
  ASSERT_NE(languages, nullptr);
  // Options count from 0, so index 1 is the second language, German.
  ASSERT_TRUE(UiDriver::Click(languages->TView()->OptionItems()[1]->button->gameObject()));
  Frames(12);
  EXPECT_EQ(view->languageTitle->text(), "German");
  // Choosing filters alone must not reach the backend; they go out with the next search.
  EXPECT_TRUE(ArrivedOn(kSearchRoute).empty());

  server->On(kSearchRoute, BackendReply::Answer(Clans({ClanMessage("c9", "Found", 5)})));
  ASSERT_TRUE(Search("  wolf pack "));
  ASSERT_TRUE(Until([&] { return Listed() == std::vector<std::string>{"c9"}; }));
  const auto sent = LastRequest<protos::SearchClanArgs>(kSearchRoute);
  // Spaces at both ends are gone, while the one between the words stays.
  EXPECT_EQ(sent.input(), "wolf pack");
  // The tab opened on the third of three clan types, so one step forward wraps round to the first,
  // which is sent as "open".
  EXPECT_EQ(sent.privacyfilter(), "open");
  EXPECT_EQ(sent.languagefilter(), "de");
  EXPECT_EQ(RowNames(), std::vector<std::string>{"[ACE] Found"});
}

TEST_F(ClanSearchTabTest, SpacesOnlyShowTheCachedSuggestionsWithoutARequest) {
  AttachableSearchClanView* view = OpenWith({ClanMessage("s1", "Suggested", 1)});
  ASSERT_NE(view, nullptr);
  // Two results against one suggestion, so the size of the list alone tells which of them is
  // shown.
  server->On(kSearchRoute, BackendReply::Answer(Clans({ClanMessage("r1", "Result", 1), ClanMessage("r2", "Other", 2)})));
  ASSERT_TRUE(Search("ace"));
  ASSERT_TRUE(Until([&] { return Listed().size() == 2; }));
  ASSERT_TRUE(Search("    "));
  Frames(2);
  EXPECT_EQ(Listed(), std::vector<std::string>{"s1"});
  EXPECT_EQ(RowNames(), std::vector<std::string>{"[ACE] Suggested"});
  // Gives a stray request time to arrive, so that the count below would include it. The one search
  // counted is "ace".
  Settle();
  EXPECT_EQ(ArrivedOn(kSearchRoute).size(), 1u);
}

TEST_F(ClanSearchTabTest, OnlyTheNewestRequestsAnswerFillsTheList) {
  // The opening suggestions and a first search are held; a second search
  // answers first; the older answers arriving later change nothing.
  server->On(kSuggestionsRoute, BackendReply::Hold());
  AttachableSearchClanView* view = Open();
  ASSERT_NE(view, nullptr);
  // Each request is awaited before the next is made, which fixes the order of the held ones: index
  // 0 the suggestions, 1 the first search, 2 the second.
  ASSERT_TRUE(WaitForRequest(kSuggestionsRoute));
  server->On(kSearchRoute, BackendReply::Hold());
  ASSERT_TRUE(Search("first"));
  ASSERT_TRUE(WaitForRequest(kSearchRoute));
  ASSERT_TRUE(Search("second"));
  ASSERT_TRUE(WaitForRequest(kSearchRoute, 2));
  const auto held = server->Held();
  ASSERT_EQ(held.size(), 3u);
  // The newest request is answered first, so the two older answers released later arrive at a list
  // that is already filled.
  ASSERT_TRUE(server->Release(held[2], BackendReply::Answer(Clans({ClanMessage("new", "Newest", 1)}))));
  ASSERT_TRUE(Until([&] { return Listed() == std::vector<std::string>{"new"}; }));
  ASSERT_TRUE(server->Release(held[1], BackendReply::Answer(Clans({ClanMessage("old", "Older", 1)}))));
  ASSERT_TRUE(server->Release(held[0], BackendReply::Answer(Clans({ClanMessage("sug", "Suggested", 1)}))));
  // Lets both late answers reach the client before the list is checked; without it the test could
  // pass before they came.
  Settle();
  Frames(2);
  EXPECT_EQ(Listed(), std::vector<std::string>{"new"});
  EXPECT_EQ(RowNames(), std::vector<std::string>{"[ACE] Newest"});
  // Dropped answers are silent as well: no error popup appears for them.
  EXPECT_EQ(tab->PresentedViewController(), nullptr);
}

TEST_F(ClanSearchTabTest, AFailedSearchKeepsTheListAndShowsTheError) {
  AttachableSearchClanView* view = OpenWith({ClanMessage("s1", "Suggested", 1)});
  ASSERT_NE(view, nullptr);
  server->On(kSearchRoute, BackendReply::Error("CV-500", "down"));
  ASSERT_TRUE(Search("ace"));
  // The popup marks the moment the failure was handled, so the list checked below is the one left
  // after it.
  ASSERT_TRUE(Until([&] { return PopupOf(tab.get()) != nullptr; }));
  EXPECT_EQ(PopupOf(tab.get())->titleText->text(), "SERVER ERROR");
  EXPECT_EQ(PopupOf(tab.get())->messageText->text(), "Something went wrong");
  // The suggestion from before the search is still listed, so an error does not cost the player
  // the old list.
  EXPECT_EQ(Listed(), std::vector<std::string>{"s1"});
}

// Unlike a failed search, which the player asked for, failed opening suggestions are not reported
// on screen.
TEST_F(ClanSearchTabTest, FailedSuggestionsShowAnEmptyListAndNoPopup) {
  server->On(kSuggestionsRoute, BackendReply::Error("CV-500", "down"));
  ASSERT_NE(Open(), nullptr);
  // The list is empty before any answer too, so the request and then its error are awaited before
  // checking.
  ASSERT_TRUE(WaitForRequest(kSuggestionsRoute));
  Settle();
  Frames(2);
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(ShownRows(), 0u);
  EXPECT_EQ(tab->PresentedViewController(), nullptr);
}

TEST_F(ClanSearchTabTest, AnotherOrderReSortsTheListWithoutARequest) {
  AttachableSearchClanView* view = OpenWith(
      {ClanMessage("c1", "charlie", 300, 2), ClanMessage("c2", "Alpha", 100, 20), ClanMessage("c3", "bravo", 200, 9)});
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"c1", "c3", "c2"}));
  // The widget steps from score to name to members, one tap each. No wait follows, because sorting
  // happens within the tap.
  ASSERT_TRUE(UiDriver::Click(view->OrderOptionsWidget()->nextButton->gameObject()));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"c2", "c3", "c1"})) << "by name, case ignored";
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"[ACE] Alpha", "[ACE] bravo", "[ACE] charlie"}));
  ASSERT_TRUE(UiDriver::Click(view->OrderOptionsWidget()->nextButton->gameObject()));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"c2", "c3", "c1"})) << "by members";
  Settle();
  // Checked before the second OpenWith below, which sends a suggestions request of its own. Here
  // the single one is from the first opening.
  EXPECT_EQ(ArrivedOn(kSuggestionsRoute).size(), 1u);
  EXPECT_TRUE(ArrivedOn(kSearchRoute).empty());

  // The name order is the selected language's, not the process default.
  struct Swedish final : ILanguageSource {
    std::string SelectedLanguageCode() const override { return "sv-SE"; }
    std::vector<LanguageInfo> BuildTimeLanguages() const override { return {{"sv-SE", "Svenska"}}; }
  };
  LocalizationUtils::SetLanguageSource(std::make_shared<Swedish>());
  // A failed ASSERT returns from the test early, so a destructor puts the language source back on
  // that path too and later tests don't run in Swedish.
  struct Restore {
    ~Restore() { LocalizationUtils::SetLanguageSource(nullptr); }
  } restore;
  view = OpenWith({ClanMessage("c1", "Zulu", 300, 2), ClanMessage("c2", "\xC3\x96rn", 200, 20),
                   ClanMessage("c3", "Alpha", 100, 9)});
  ASSERT_NE(view, nullptr);
  // The newly opened tab starts in score order again, so one tap reaches the name order.
  ASSERT_TRUE(UiDriver::Click(view->OrderOptionsWidget()->nextButton->gameObject()));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"c3", "c1", "c2"})) << "Swedish puts \xC3\x96 after Z";
}

TEST_F(ClanSearchTabTest, TheRequestSentLineShowsOnlyWhileThePlayerHasNoClan) {
  // Scores 1 and 0 put the player's application in the first row and someone else's in the second,
  // whatever order the answer has.
  protos::Clan applied = ClanMessage("c1", "Applied", 1);
  protos::ClanMemberApplication* mine = applied.add_membersapplications();
  mine->set_playerid("me");
  protos::Clan other = ClanMessage("c2", "Other", 0);
  other.add_membersapplications()->set_playerid("someone");
  server->On(kSearchRoute, BackendReply::Answer(Clans({applied, other})));
  struct Case {
    const char* name;
    bool hasClan;
  };
  // The case without a clan has to come first: both share one fixture, and nothing here leaves the
  // clan that JoinOwn sets up.
  for (const Case& c : {Case{"without a clan", false}, Case{"in a clan", true}}) {
    SCOPED_TRACE(c.name);
    if (c.hasClan) JoinOwn(ClanMessage("own", "Own", 0));
    ASSERT_NE(OpenWith({}), nullptr);
    ASSERT_TRUE(Search("a"));
    ASSERT_TRUE(Until([&] { return ShownRows() == 2; }));
    // Spelled out as ClanRow::SetName builds it, so a change to that markup has to be made here as
    // well.
    const std::string line = "\n<color=#ffffff66><size=32>Request sent</size></color>";
    const std::string first = tab->TView()->GetClanRows()[0]->nameText->text();
    EXPECT_EQ(first, MetagameClanCache::FromMessage(applied).NameAndTag() + (c.hasClan ? "" : line));
    // An application by another player never adds the line, with or without an own clan.
    EXPECT_EQ(tab->TView()->GetClanRows()[1]->nameText->text(), MetagameClanCache::FromMessage(other).NameAndTag());
  }
}

TEST_F(ClanSearchTabTest, TheOwnClanAmongResultsOpensThePlayerClanScreenWithoutARequest) {
  JoinOwn(ClanMessage("own", "Own", 0));
  AttachableSearchClanView* view = OpenWith({});
  ASSERT_NE(view, nullptr);
  // With 50 points against 1 the own clan sorts first, so the row tapped below is index 0.
  server->On(kSearchRoute, BackendReply::Answer(Clans({ClanMessage("own", "Own", 50), ClanMessage("c2", "Other", 1)})));
  ASSERT_TRUE(Search("o"));
  ASSERT_TRUE(Until([&] { return ShownRows() == 2; }));
  ASSERT_TRUE(UiDriver::Click(view->GetClanRows()[0]->button->gameObject()));
  const StandInViewController* opened = StandIn(tab->PresentedViewController());
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->operation(), "CreatePlayerClanViewController");
  EXPECT_FALSE(Shown(view->inputBlocker));
  Settle();
  // The own clan opens without a fetch; settling first gives a wrongly sent request time to show
  // up.
  EXPECT_TRUE(ArrivedOn(kGetClanRoute).empty());
}

TEST_F(ClanSearchTabTest, AnotherClansRowFetchesItBehindTheBlockerThenOpensItsScreen) {
  AttachableSearchClanView* view = OpenWith({ClanMessage("c2", "Other", 1)});
  ASSERT_NE(view, nullptr);
  // Holding the answer keeps the tab in its waiting state long enough to look at the blocker.
  server->On(kGetClanRoute, BackendReply::Hold());
  ASSERT_TRUE(UiDriver::Click(view->GetClanRows()[0]->button->gameObject()));
  ASSERT_TRUE(WaitForRequest(kGetClanRoute));
  EXPECT_EQ(LastRequest<protos::GetClanArgs>(kGetClanRoute).clanid(), "c2");
  EXPECT_TRUE(Shown(view->inputBlocker));
  EXPECT_FALSE(UiDriver::Click(view->GetClanRows()[0]->button->gameObject())) << "the blocker swallows taps";

  protos::GetClanResponse answer;
  *answer.mutable_clan() = ClanMessage("c2", "Other fetched", 7, 4);
  ASSERT_TRUE(server->Release(server->Held().at(0), BackendReply::Answer(answer.SerializeAsString())));
  ASSERT_TRUE(Until([&] { return tab->PresentedViewController() != nullptr; }));
  // The blocker must be gone once the screen opens, or the tab would stay locked after the player
  // returns.
  EXPECT_FALSE(Shown(view->inputBlocker));
  const StandInViewController* opened = StandIn(tab->PresentedViewController());
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->operation(), "CreateClanViewController");
  // Still one request, so the second tap, made while the blocker was up, sent nothing.
  EXPECT_EQ(ArrivedOn(kGetClanRoute).size(), 1u);
}

TEST_F(ClanSearchTabTest, AFailedFetchHidesTheBlockerAndShowsTheError) {
  AttachableSearchClanView* view = OpenWith({ClanMessage("c2", "Other", 1)});
  ASSERT_NE(view, nullptr);
  server->On(kGetClanRoute, BackendReply::Error("CV-404", "gone"));
  ASSERT_TRUE(UiDriver::Click(view->GetClanRows()[0]->button->gameObject()));
  ASSERT_TRUE(Until([&] { return PopupOf(tab.get()) != nullptr; }));
  // Hidden on failure too; otherwise the player could not tap another row after closing the popup.
  EXPECT_FALSE(Shown(view->inputBlocker));
  EXPECT_EQ(PopupOf(tab.get())->messageText->text(), "Something went wrong");
}

TEST_F(ClanSearchTabTest, AFetchAnsweredAfterTheTabWentOpensNothing) {
  AttachableSearchClanView* view = OpenWith({ClanMessage("c2", "Other", 1)});
  ASSERT_NE(view, nullptr);
  server->On(kGetClanRoute, BackendReply::Hold());
  ASSERT_TRUE(UiDriver::Click(view->GetClanRows()[0]->button->gameObject()));
  ASSERT_TRUE(WaitForRequest(kGetClanRoute));
  std::weak_ptr<AttachableSearchClanViewController> weak = tab;
  // Detaching ends the tab's presentation while the fetch is still open, as when a player leaves
  // the screen during the wait.
  host->DettachViewController(tab.get());
  protos::GetClanResponse answer;
  *answer.mutable_clan() = ClanMessage("c2", "Other", 7, 4);
  ASSERT_TRUE(server->Release(server->Held().at(0), BackendReply::Answer(answer.SerializeAsString())));
  Settle();
  Frames(2);
  // The fixture's own reference keeps the controller alive, so the late answer meets a living tab
  // that is no longer shown, not a destroyed one.
  ASSERT_FALSE(weak.expired());
  EXPECT_EQ(tab->PresentedViewController(), nullptr);
  EXPECT_FALSE(console->Contains("refused"));
}

}  // namespace
}  // namespace cv
