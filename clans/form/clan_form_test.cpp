// The create and edit clan form and its badge editor, presented over a bare
// screen on a client connected to the test backend with the real clan cache
// and requestor, driven through the event system: cleaning while typing,
// the inline checks, the failure popups, the one price shown and charged,
// edit mode, and what the editor hands back.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clans/form/clan_badge_view_controller.h"
#include "clans/form/clan_form_screens.h"
#include "clans/form/create_clan_view_controller.h"
#include "clans/search/testing/clan_screens_fixture.h"
#include "create_clan.pb.h"
#include "platform/tween/tween.h"
#include "shell/text/text_utils.h"
#include "update_clan.pb.h"

namespace cv {
namespace {

using testing::BackendReply;
using testing::kCreateClanRoute;
using testing::kUpdateClanRoute;

// Opens the form on a bare host, with the texts, price and balance that most tests share. What a
// test wants different, such as tier, balance, clan or backend answer, it sets before OpenForm,
// because the form is built from the state it finds then.
class ClanFormTest : public testing::ClanScreensFixture {
 protected:
  void RegisterMakers(ScreenMakers& makers) override { RegisterClanFormScreens(makers); }
  void SetUp() override {
    ClanScreensFixture::SetUp();
    // The expectations compare against these texts. Popup and view titles come out in capitals, so
    // "Purchase failed" is expected as "PURCHASE FAILED", and the two placeholders of
    // "minMaxCharacters" are expected filled as "Between 3 and 15 characters."
    for (const auto& [key, text] : std::vector<std::pair<std::string, std::string>>{
             {"create", "Create"},
             {"createClan", "Create clan"},
             {"editClan", "Edit clan"},
             {"clanTypeApplicationRequired", "Application required"},
             {"clanTypeOpenToJoin", "Open to join"},
             {"createClanErrorBlankName", "Name your clan"},
             {"createClanErrorBlankTag", "Give it a tag"},
             {"createClanErrorNotEnoughRank", "Rank too low"},
             {"clanName", "Clan name"},
             {"minMaxCharacters", "Between {0} and {1} characters."},
             {"notEnoughDiamonds", "Not enough diamonds"},
             {"purchaseFailedTitle", "Purchase failed"},
             {"badgeShapes", "Shapes"},
             {"badgeSymbols", "Symbols"},
             {"languageSettings", "Language"},
         })
      localization->Set(key, text);
    AddProduct("clan.create", Price{.Hard = 500, .Soft = 0, .IncreasePerTier = 100});
    // Far above the price, so a test that wants a refusal for lack of money has to set a lower
    // balance itself.
    SetBalance(10000, 0);
  }
  void TearDown() override {
    // The form was made with the base fixture's factory and wireframe, so it is let go before that
    // fixture is torn down.
    form.reset();
    ClanScreensFixture::TearDown();
  }

  // Each call presents a new host with a new form, so a test can run several cases in a loop; form
  // then holds the latest one. Null means the maker refused to build the controller.
  CreateClanView* OpenForm() {
    host = std::make_shared<EmptyViewController<testing::ClanTabHostView>>(
        Templates::Get<testing::ClanTabHostView>("ClanTabHostView"));
    wireframe->PresentViewController(host);
    form = std::dynamic_pointer_cast<CreateClanViewController>(factory->CreateCreateClanViewController());
    if (!form) return nullptr;
    host->PresentViewController(form);
    Frames(2);
    return form->TView();
  }
  // Both halves count: the host must still hold this very form, and the form must be presented.
  bool FormOpen() const { return host->PresentedViewController() == form.get() && form->Presented(); }
  bool Type(const Ref<InputField>& field, const std::string& text) {
    // Emptied first, so that the result depends on the new text alone and not on the case before.
    field->SetText("");
    return UiDriver::Type(field->gameObject(), text);
  }
  bool Submit(CreateClanView* view) {
    // Clicks whichever submit button is shown, so the same helper serves create and edit mode.
    return UiDriver::Click((Shown(view->createButton) ? view->createButton : view->editButton)->gameObject());
  }
  GenericPopupView* Popup() const { return PopupOf(form.get()); }
  // Null if the click fails or if the form presents something other than the badge editor. The
  // pointer is not owned and must not be used once the editor has been dismissed.
  ClanBadgeViewController* OpenEditor(CreateClanView* view) {
    if (!UiDriver::Click(view->editClanBadgeButton->gameObject())) return nullptr;
    Frames(10);
    return dynamic_cast<ClanBadgeViewController*>(form->PresentedViewController());
  }
  // Closes the editor and lets its fade run out.
  void Settled() { Step(12, 0.1); }
  // The view marks a field by colouring the Image on the field's own object, so that is the colour
  // to read.
  static Color FieldColor(const Ref<InputField>& field) { return field->gameObject()->GetComponent<Image>()->color(); }

  std::shared_ptr<CreateClanViewController> form;
};

TEST_F(ClanFormTest, TypingKeepsFifteenNameAndThreeTagCharactersAndDropsWhatIsNotAllowed) {
  CreateClanView* view = OpenForm();
  ASSERT_NE(view, nullptr);
  struct Case {
    const char* name;
    bool tag;
    std::string typed;
    std::string shown;
  };
  // The texts are UTF-8. The sixteen letters A to P lose the P, and "WXYZ" loses the Z. The
  // four-byte emoji goes as a whole, together with "!" and "%", while the space stays, which
  // leaves "Wolf 100". Letters outside ASCII are kept.
  const Case cases[] = {
      {"a sixteenth name character", false, "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNO"},
      {"a fourth tag character", true, "WXYZ", "WXY"},
      {"emoji and punctuation", false, "Wolf\xF0\x9F\x90\xBA! 100%", "Wolf 100"},
      {"allowed marks", false, "Ace_#1.-x", "Ace_#1.-x"},
      {"tag punctuation", true, "A!%B", "AB"},
      {"letters of other scripts", false, "\xC3\x84rger \xD0\x9F\xD0\xB8", "\xC3\x84rger \xD0\x9F\xD0\xB8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ref<InputField>& field = c.tag ? view->tagInput : view->nameInput;
    ASSERT_TRUE(Type(field, c.typed));
    EXPECT_EQ(field->text(), c.shown);
  }
  // The function is also called directly with its last argument both ways: the spaces at the two
  // ends go in either case.
  EXPECT_EQ(CreateClanViewController::FixInput("  padded  ", 15, true), "padded");
  EXPECT_EQ(CreateClanViewController::FixInput("  padded  ", 15, false), "padded") << "cleaning trims too";
}

TEST_F(ClanFormTest, ABlankNameOrTagIsMarkedInlineAndNothingIsSent) {
  CreateClanView* view = OpenForm();
  ASSERT_NE(view, nullptr);
  // Taken from the untouched field, so the checks below need no fixed shade, only equal or not
  // equal.
  const Color normal = FieldColor(view->nameInput);
  // Set without notifying, so no change event is raised and the four spaces reach the submit check
  // as they are. They must count as blank, just like an empty text.
  view->nameInput->SetTextWithoutNotify("    ");
  view->tagInput->SetTextWithoutNotify("ACE");
  ASSERT_TRUE(Submit(view));
  EXPECT_TRUE(Shown(view->errorMsg));
  EXPECT_EQ(view->errorMsg->text(), "Name your clan");
  EXPECT_NE(FieldColor(view->nameInput), normal);
  EXPECT_EQ(FieldColor(view->tagInput), normal);

  // Now the name is good and the tag is empty, so the mark has to move from one field to the
  // other. The view clears all marks on a submit click before it raises OnSubmit.
  ASSERT_TRUE(Type(view->nameInput, "Wolves"));
  view->tagInput->SetTextWithoutNotify("");
  ASSERT_TRUE(Submit(view));
  EXPECT_EQ(view->errorMsg->text(), "Give it a tag");
  EXPECT_EQ(FieldColor(view->nameInput), normal) << "the earlier mark is cleared";
  EXPECT_NE(FieldColor(view->tagInput), normal);
  // Gives a request sent by mistake time to arrive; without the wait an empty list would prove
  // little.
  Settle();
  EXPECT_TRUE(ArrivedOn(kCreateClanRoute).empty());
  EXPECT_TRUE(FormOpen());
}

// Each case breaks one condition and meets the others, so the popup's message shows which check
// refused. The list of arrived requests is read once after all cases and covers them together.
TEST_F(ClanFormTest, TheRequestorsRefusalsShowTheirPopupAndLeaveTheFormUsable) {
  struct Case {
    const char* name;
    std::string clanName;
    std::int64_t hard, soft;
    Price price;
    std::int64_t xp;
    std::string message;
  };
  // A balance of 499 against a price of 500 is one short, the closest that must still be refused.
  // The last case differs from a creation that succeeds by its 150 xp, where 300 is enough.
  const Case cases[] = {
      {"a two-letter name", "Wo", 10000, 0, Price{.Hard = 500}, 300, "Clan name: Between 3 and 15 characters."},
      {"too few diamonds", "Wolves", 499, 0, Price{.Hard = 500}, 300, "Not enough diamonds"},
      {"too few coins, same message", "Wolves", 0, 10, Price{.Soft = 500}, 300, "Not enough diamonds"},
      {"below the create rank", "Wolves", 10000, 0, Price{.Hard = 500}, 150, "Rank too low"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied first, so that the price added by SetUp or by the previous case does not stay beside
    // the new one.
    products.MutableConfig().DirectPurchases = {};
    AddProduct("clan.create", c.price);
    Login(c.xp, "");
    SetBalance(c.hard, c.soft);
    CreateClanView* view = OpenForm();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Type(view->nameInput, c.clanName));
    ASSERT_TRUE(Type(view->tagInput, "WLF"));
    ASSERT_TRUE(Submit(view));
    // The popup need not be there right after the click, so the test polls for it.
    ASSERT_TRUE(Until([&] { return Popup() != nullptr; }));
    EXPECT_EQ(Popup()->titleText->text(), "PURCHASE FAILED");
    EXPECT_EQ(Popup()->messageText->text(), c.message);
    EXPECT_TRUE(view->createButton->IsInteractable()) << "unlocked again";
    // The typed name has to survive the refusal, so that the player can correct it and try again.
    EXPECT_EQ(view->nameInput->text(), c.clanName);
    EXPECT_TRUE(FormOpen());
  }
  Settle();
  EXPECT_TRUE(ArrivedOn(kCreateClanRoute).empty()) << "refused before sending";
}

// Here the client's own checks pass and the backend says no. CV-TAG-000 leads to the same text as
// the inline check for a blank tag, CV-409 to a general message.
TEST_F(ClanFormTest, BackendRefusalsMapTheirCodes) {
  struct Case {
    std::string code;
    std::string message;
  };
  for (const Case& c : {Case{"CV-TAG-000", "Give it a tag"}, Case{"CV-409", "Something went wrong"}}) {
    SCOPED_TRACE(c.code);
    server->On(kCreateClanRoute, BackendReply::Error(c.code, "no"));
    CreateClanView* view = OpenForm();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Type(view->nameInput, "Wolves"));
    ASSERT_TRUE(Type(view->tagInput, "WLF"));
    ASSERT_TRUE(Submit(view));
    // Read straight after the click and before any waiting, because the button is open again by
    // the time the popup is up.
    EXPECT_FALSE(view->createButton->IsInteractable()) << "locked until the answer";
    ASSERT_TRUE(Until([&] { return Popup() != nullptr; }));
    EXPECT_EQ(Popup()->messageText->text(), c.message);
    EXPECT_TRUE(view->createButton->IsInteractable());
    // SetUp gave 10000, so an unchanged balance shows that a refused creation costs nothing.
    EXPECT_EQ(player->HardCurrency(), 10000) << "nothing charged";
  }
}

// Follows one creation from the open form to the closed one. The answer is held back, so the state
// while waiting can be checked apart from the state after success.
TEST_F(ClanFormTest, CreatingShowsSendsAndChargesTheTiersPriceThenCloses) {
  Login(300, "", /*tier=*/3);
  SetBalance(10000, 0);
  CreateClanView* view = OpenForm();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(form->ViewTitle(), "CREATE CLAN");
  EXPECT_TRUE(Shown(view->createButton));
  EXPECT_FALSE(Shown(view->editButton));
  // 500 + 100 for each tier above the first.
  EXPECT_EQ(view->createButtonText->text(), "CREATE     " + TextUtils::GetCurrencyIcon("hard") + "700");
  EXPECT_EQ(view->ClanTypeWidget()->titleText->text(), "Open to join");
  EXPECT_EQ(view->languageTitle->text(), "English");
  // The starting badge is random, so the test copies what the form holds and later compares the
  // request with that copy.
  const ClanBadgeInfo badge = view->ClanBadge;
  EXPECT_FALSE(badge.Shape.empty()) << "a random badge to start with";

  protos::CreateClanResponse answer;
  *answer.mutable_clan() = ClanMessage("clan-7", "Wolves");
  // The request stays unanswered until Release below, which is what makes the check that the form
  // waits meaningful.
  server->On(kCreateClanRoute, BackendReply::Hold());
  // The spaces around the name must be gone in the request, while the lower-case tag is sent as
  // typed.
  ASSERT_TRUE(Type(view->nameInput, " Wolves "));
  ASSERT_TRUE(Type(view->tagInput, "wlf"));
  view->descriptionInput->SetText("We fly at dawn");
  // One step on from "Open to join" is "Application required", which travels as autojoin false and
  // allowapplication true.
  ASSERT_TRUE(UiDriver::Click(view->ClanTypeWidget()->nextButton->gameObject()));
  ASSERT_TRUE(Submit(view));
  ASSERT_TRUE(WaitForRequest(kCreateClanRoute));
  const auto sent = LastRequest<protos::CreateClanArgs>(kCreateClanRoute);
  EXPECT_EQ(sent.name(), "Wolves");
  EXPECT_EQ(sent.tag(), "wlf");
  EXPECT_EQ(sent.description(), "We fly at dawn");
  EXPECT_EQ(sent.language(), "en");
  EXPECT_FALSE(sent.autojoin()) << "application required";
  EXPECT_TRUE(sent.allowapplication());
  EXPECT_EQ(sent.badge().shape(), badge.Shape);
  EXPECT_EQ(sent.badge().symbol(), badge.Symbol);
  EXPECT_EQ(sent.badge().shapecolor(), badge.ShapeColor);
  EXPECT_TRUE(FormOpen()) << "waits for the answer";

  ASSERT_TRUE(server->Release(server->Held().at(0), BackendReply::Answer(answer.SerializeAsString())));
  ASSERT_TRUE(Until([&] { return !FormOpen(); }));
  // The amount taken is the 700 shown on the button: one price is both displayed and charged.
  EXPECT_EQ(player->HardCurrency(), 10000 - 700);
  EXPECT_TRUE(clans->HasClan());
}

// The player already has a clan when the form opens, and that puts it in edit mode. Unlike a
// creation, an edit does not wait: the answer is held for the whole test, yet the form closes and
// the cached clan changes.
TEST_F(ClanFormTest, EditingLocksNameAndTagShowsTheClanAndClosesAtOnce) {
  protos::Clan mine = ClanMessage("clan-1", "Wolves");
  mine.set_autojoin(true);
  // Not a language the form offers. It falls back to the first one, and saving then sends "en"
  // although the player never touched the language.
  mine.set_language("xx");
  mine.set_description("Old words");
  mine.mutable_badge()->set_shape("shape2");
  mine.mutable_badge()->set_symbol("symbol1");
  mine.mutable_badge()->set_shapecolor("FFFFFF");
  JoinOwn(mine);
  server->On(kUpdateClanRoute, BackendReply::Hold());
  CreateClanView* view = OpenForm();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(form->ViewTitle(), "EDIT CLAN");
  EXPECT_FALSE(view->nameInput->IsInteractable());
  EXPECT_FALSE(view->tagInput->IsInteractable());
  EXPECT_EQ(view->nameInput->text(), "Wolves");
  EXPECT_EQ(view->descriptionInput->text(), "Old words");
  EXPECT_EQ(view->ClanTypeWidget()->titleText->text(), "Open to join");
  EXPECT_EQ(view->languageTitle->text(), "English") << "an unknown language shows the first";
  EXPECT_TRUE(Shown(view->editButton));
  EXPECT_FALSE(Shown(view->createButton));
  EXPECT_EQ(view->ClanBadge.Shape, "shape2");

  // Typing into a locked field may report success or failure; the check fails only if it reports
  // success and the name has really changed.
  EXPECT_FALSE(UiDriver::Type(view->nameInput->gameObject(), "X") && view->nameInput->text() != "Wolves");
  view->descriptionInput->SetText("New words");
  ASSERT_TRUE(Submit(view));
  EXPECT_FALSE(FormOpen()) << "closed without waiting";
  ASSERT_TRUE(WaitForRequest(kUpdateClanRoute));
  const auto sent = LastRequest<protos::UpdateClanArgs>(kUpdateClanRoute);
  EXPECT_EQ(sent.name(), "Wolves");
  EXPECT_EQ(sent.description(), "New words");
  EXPECT_EQ(sent.language(), "en");
  EXPECT_TRUE(sent.autojoin());
  // No answer has been released, so the new text can only come from the change made on the client.
  EXPECT_EQ(clans->PlayerClan()->Description, "New words") << "the cache first";
}

TEST_F(ClanFormTest, TheLanguagePopupSetsTheLanguageSent) {
  CreateClanView* view = OpenForm();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(UiDriver::Click(view->languageButton->gameObject()));
  Frames(10);
  auto* popup = dynamic_cast<ButtonOptionPopupViewController*>(form->PresentedViewController());
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->TView()->titleText->text(), "LANGUAGE");
  // The second entry, shown as "German". Both the title and the value must follow, because the
  // title is translated text while the value is the code "de".
  ASSERT_TRUE(UiDriver::Click(popup->TView()->OptionItems()[1]->button->gameObject()));
  Frames(12);
  EXPECT_EQ(view->languageTitle->text(), "German");
  EXPECT_EQ(view->GetLanguage(), "de");
}

// Adds nothing to the form's fixture; the name groups the editor's tests, which all open the
// editor through the form.
class ClanBadgeEditorTest : public ClanFormTest {};

TEST_F(ClanBadgeEditorTest, ClosingWithoutConfirmingLeavesTheFormsBadge) {
  CreateClanView* view = OpenForm();
  ASSERT_NE(view, nullptr);
  // The fields come in the order shape, colour, symbol.
  view->SetClanBadge({"shape0", "727272", "symbol0"}, &badges);
  // Both rounds use the same form, so the second also shows that the editor starts again from the
  // form's badge and not from the picks discarded in the first.
  for (const char* how : {"close button", "backdrop"}) {
    SCOPED_TRACE(how);
    ClanBadgeViewController* editor = OpenEditor(view);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(UiDriver::Click(editor->SpriteItems()[2]->button->gameObject()));
    ASSERT_TRUE(UiDriver::Click(editor->ColorItems()[3]->button->gameObject()));
    // The picks do reach the editor's copy: the third shape is "shape2" and the fourth palette
    // entry "40FFDD". Without this check an editor that ignored clicks would pass too.
    EXPECT_EQ(editor->Badge(), (ClanBadgeInfo{"shape2", "40FFDD", "symbol0"}));
    if (std::string(how) == "backdrop") {
      // A point near the corner of the screen, on the backdrop and away from the editor's
      // controls.
      UiDriver::Events().PointerDown({10.0f, 10.0f});
      UiDriver::Events().PointerUp({10.0f, 10.0f});
    } else {
      ASSERT_TRUE(UiDriver::Click(editor->TView()->closeButton->gameObject()));
    }
    Settled();
    EXPECT_EQ(form->PresentedViewController(), nullptr);
    EXPECT_EQ(view->ClanBadge, (ClanBadgeInfo{"shape0", "727272", "symbol0"}));
  }
}

TEST_F(ClanBadgeEditorTest, ConfirmingHandsTheEditedBadgeToTheForm) {
  CreateClanView* view = OpenForm();
  ASSERT_NE(view, nullptr);
  view->SetClanBadge({"shape0", "727272", "symbol0"}, &badges);
  ClanBadgeViewController* editor = OpenEditor(view);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(UiDriver::Click(editor->TView()->spriteTypeWidget->nextButton->gameObject()));
  // The step to the symbols page rebuilt the cells, so entry 1 is now "symbol1" and the shape
  // stays "shape0".
  ASSERT_TRUE(UiDriver::Click(editor->SpriteItems()[1]->button->gameObject()));
  ASSERT_TRUE(UiDriver::Click(editor->ColorItems()[7]->button->gameObject()));
  // Read before confirming: the preview has to change with each pick, not with the result.
  EXPECT_EQ(editor->TView()->badgeView->Symbol, "symbol1") << "the preview follows";
  EXPECT_EQ(editor->TView()->badgeView->ShapeColor, "FF6555");
  ASSERT_TRUE(UiDriver::Click(editor->TView()->confirmButton->gameObject()));
  Settled();
  EXPECT_EQ(form->PresentedViewController(), nullptr);
  EXPECT_EQ(view->ClanBadge, (ClanBadgeInfo{"shape0", "FF6555", "symbol1"}));
  // The form must redraw its own preview as well as store the new value.
  EXPECT_EQ(view->badgeView->Symbol, "symbol1");
}

TEST_F(ClanBadgeEditorTest, ASymbolChosenThenTheShapesPageMarksTheShapeAndKeepsTheSymbol) {
  CreateClanView* view = OpenForm();
  ASSERT_NE(view, nullptr);
  view->SetClanBadge({"shape1", "FFFFFF", "symbol0"}, &badges);
  ClanBadgeViewController* editor = OpenEditor(view);
  ASSERT_NE(editor, nullptr);
  OptionsWidget* pages = editor->TView()->spriteTypeWidget.Get();
  EXPECT_EQ(pages->titleText->text(), "Shapes");
  ASSERT_TRUE(UiDriver::Click(pages->nextButton->gameObject()));
  EXPECT_EQ(pages->titleText->text(), "Symbols");
  ASSERT_EQ(editor->SpriteItems().size(), 3u);
  // The mark comes from the badge the editor was opened with, whose symbol is "symbol0".
  EXPECT_TRUE(editor->SpriteItems()[0]->IsSelected());
  ASSERT_TRUE(UiDriver::Click(editor->SpriteItems()[2]->button->gameObject()));
  EXPECT_FALSE(editor->SpriteItems()[0]->IsSelected());
  EXPECT_TRUE(editor->SpriteItems()[2]->IsSelected());
  ASSERT_TRUE(UiDriver::Click(pages->previousButton->gameObject()));
  // The cells are replaced on each page change, so they are fetched anew here; pointers from
  // before the click would be stale.
  ASSERT_EQ(editor->SpriteItems().size(), 3u);
  std::vector<bool> marks;
  for (auto* item : editor->SpriteItems()) marks.push_back(item->IsSelected());
  // Back on the shapes page the mark is on index 1 for "shape1", though index 2 was the last one
  // clicked on the symbols page.
  EXPECT_EQ(marks, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(editor->Badge(), (ClanBadgeInfo{"shape1", "FFFFFF", "symbol2"}));
  // Counts the active children of the grid itself. The item list would hold three entries even if
  // the old page's cells were still on screen beside them.
  std::size_t shownCells = 0;
  for (int i = 0; i < editor->TView()->spriteGridTransform->transform()->childCount(); ++i)
    shownCells += editor->TView()->spriteGridTransform->transform()->GetChild(i)->gameObject()->activeSelf() ? 1 : 0;
  EXPECT_EQ(shownCells, 3u) << "the old page's cells are gone";
}

TEST_F(ClanBadgeEditorTest, UnknownNamesAndColoursMarkNothing) {
  struct Case {
    const char* name;
    ClanBadgeInfo badge;
    int shapeMarked, colorMarked;
  };
  // An index of -1 means that no cell is marked. Shape and colour are matched separately, so an
  // unknown shape still leaves colour 8 marked, and a colour in the wrong case still leaves shape
  // 2 marked.
  const Case cases[] = {
      {"known", {"shape2", "FF6A99", "symbol0"}, 2, 8},
      {"colour differing in case", {"shape2", "ff6a99", "symbol0"}, 2, -1},
      {"unknown shape", {"hexagon", "FF6A99", "symbol0"}, -1, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreateClanView* view = OpenForm();
    ASSERT_NE(view, nullptr);
    view->SetClanBadge(c.badge, &badges);
    ClanBadgeViewController* editor = OpenEditor(view);
    ASSERT_NE(editor, nullptr);
    int shape = -1, color = -1;
    for (std::size_t i = 0; i < editor->SpriteItems().size(); ++i)
      if (editor->SpriteItems()[i]->IsSelected()) shape = static_cast<int>(i);
    // The index alone would hide a second mark, since the later one overwrites it; the count
    // brings it out.
    int marked = 0;
    for (std::size_t i = 0; i < editor->ColorItems().size(); ++i)
      if (editor->ColorItems()[i]->IsSelected()) {
        color = static_cast<int>(i);
        ++marked;
      }
    EXPECT_EQ(shape, c.shapeMarked);
    EXPECT_EQ(color, c.colorMarked);
    EXPECT_LE(marked, 1);
    // For an unknown shape the preview draws the first shape of the catalogue, although no cell is
    // marked.
    EXPECT_EQ(editor->TView()->badgeView->shapeImage->sprite(), c.shapeMarked < 0 ? badges.shapeSprites[0]
                                                                                  : badges.shapeSprites[2]);
    // Choosing a colour has to work from every start, including a badge whose colour matched no
    // cell. Entry 4 is "6EFF8B".
    ASSERT_TRUE(UiDriver::Click(editor->ColorItems()[4]->button->gameObject()));
    marked = 0;
    for (auto* item : editor->ColorItems()) marked += item->IsSelected() ? 1 : 0;
    EXPECT_EQ(marked, 1) << "a chosen colour marks exactly one";
    EXPECT_EQ(editor->TView()->badgeView->shapeImage->color(), ColorUtils::ToColor("6EFF8B"));
  }
}

}  // namespace
}  // namespace cv
