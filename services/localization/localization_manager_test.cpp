// The localisation manager over temporary string folders: lookups and their
// fallbacks, post-processing, the metadata file, downloaded overrides and
// the language switch, with the background reads pumped frame by frame.
#include "services/localization/localization_manager.h"

#include <fstream>

#include <gtest/gtest.h>

#include "shell/text/localization.h"
#include "shell/text/localization_utils.h"
#include "platform/text/utf16.h"
#include "services/localization/testing/localization_fixture.h"

namespace cv {
namespace {

// The word "onlyEnglish" maps to is chosen for casing: ß grows to SS in upper case and the letter
// i has a different capital in Turkish. The German and Turkish tables in the casing test leave
// this key out, so the lookup has to fall back here.
constexpr const char* kEnglish = R"({"title": "Hangar", "greeting": "Hello {0}", "onlyEnglish": "straße istanbul"})";

// Walks the manager through its three states. Before Initialize there is no English table, after
// it the table exists but is empty, and in both states a lookup answers with the key itself.
TEST_F(LocalizationTest, KeysComeBackUntilATableHoldsThemAndTheAppServiceAnswersThroughTheManager) {
  WriteMetadata({"en-US", "de-DE"});
  WritePackaged("en-US.json", kEnglish);
  EXPECT_EQ(Manager().GetLocalizedString("title"), "title");
  EXPECT_FALSE(Manager().Initialized());

  Manager().Initialize("en-US");
  EXPECT_TRUE(Manager().Initialized());
  EXPECT_EQ(Manager().GetLocalizedString("title"), "title");  // no table read yet

  Load("en-US");
  // The argument fills {0}, so "Hello {0}" becomes "Hello Ace".
  const FormatArg pilot[] = {FormatArg("Ace")};
  EXPECT_EQ(Manager().GetLocalizedString("greeting", pilot), "Hello Ace");
  EXPECT_EQ(Manager().GetLocalizedString("nowhere"), "nowhere");
  // The screens ask the app's service, which the manager installed.
  EXPECT_EQ(LocalizationService::Localize("title", LocalizationPreprocess::AllUpperCase), "HANGAR");
  // Titles follow the order of the ids in the metadata and show each language's own name, so de-DE
  // reads "Deutsch" although English is selected.
  EXPECT_EQ(LocalizationUtils::GetSupportedLanguagesTitles(), (std::vector<std::string>{"English", "Deutsch"}));
  EXPECT_EQ(LocalizationUtils::GetCurrentLanguageTitle(), "English");
}

// One row: the selected language, the case transform asked for, and the text that "straße
// istanbul" must turn into.
struct CasingCase {
  const char* language;
  LocalizationPreprocess preprocess;
  const char* expected;
};

class LocalizationCasingTest : public LocalizationTest, public ::testing::WithParamInterface<CasingCase> {};

// A key the selected language lacks falls back to English, cased by the
// selected language's culture.
TEST_P(LocalizationCasingTest, EnglishFallbackTakesTheSelectedLanguagesCasing) {
  WriteMetadata({"en-US", "de-DE", "tr-TR"});
  WritePackaged("en-US.json", kEnglish);
  WritePackaged("de-DE.json", R"({"title": "Flugzeughalle"})");
  WritePackaged("tr-TR.json", R"({"title": "Hangar"})");
  Load(GetParam().language);
  EXPECT_EQ(Manager().GetLocalizedStringWithPreprocessing("onlyEnglish", GetParam().preprocess), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cultures, LocalizationCasingTest,
    ::testing::Values(CasingCase{"de-DE", LocalizationPreprocess::AllUpperCase, "STRASSE ISTANBUL"},
                      CasingCase{"tr-TR", LocalizationPreprocess::AllUpperCase, "STRASSE İSTANBUL"},
                      CasingCase{"tr-TR", LocalizationPreprocess::FirstUpperCase, "Straße istanbul"},
                      CasingCase{"tr-TR", LocalizationPreprocess::CamelCase, "Straße İstanbul"},
                      CasingCase{"de-DE", LocalizationPreprocess::CamelCase, "Straße Istanbul"},
                      CasingCase{"de-DE", LocalizationPreprocess::None, "straße istanbul"}));

// Both tables hold "wins" with a {0} and the lookup passes no arguments. Formatting fails on the
// German text, then on the English one, which gives two log lines, and the key comes back instead
// of a half-formatted text.
TEST_F(LocalizationTest, SelectedTextWinsAndAMissingArgumentLogsOncePerTableHoldingTheKey) {
  WriteMetadata({"en-US", "de-DE"});
  WritePackaged("en-US.json", R"({"title": "Hangar", "wins": "{0} wins"})");
  WritePackaged("de-DE.json", R"({"title": "Flugzeughalle", "wins": "{0} gewinnt"})");
  Load("de-DE");
  EXPECT_EQ(Manager().GetLocalizedString("title"), "Flugzeughalle");
  EXPECT_EQ(Manager().GetLocalizedString("wins"), "wins");
  EXPECT_EQ(LinesContaining("[Zelmo.LocalizationManager] Format exception: "), 2);
}

// An empty text that a table holds is a real answer: the result is "" and not the key "empty", and
// the first-letter transform has to cope with having no letter. Under invariant casing both ı and
// i become I, where Turkish rules would give "Iİ".
TEST_F(LocalizationTest, EmptyTextsAndALanguageOutsideTheBuildKeepTheirShape) {
  WriteMetadata({"en-US"});
  WritePackaged("en-US.json", R"({"empty": "", "title": "hangar"})");
  WritePackaged("xx-YY.json", R"({"title": "ıi"})");
  Load("xx-YY");  // no build-time entry: invariant casing
  EXPECT_EQ(Manager().GetLocalizedStringWithPreprocessing("empty", LocalizationPreprocess::FirstUpperCase), "");
  EXPECT_EQ(Manager().GetLocalizedStringWithPreprocessing("title", LocalizationPreprocess::AllUpperCase), "II");
}

// The rows cover one tag, two tags in one text, a tag already without quotes next to quoted
// speech, and a different tag whose quotes must stay.
TEST(LocalizationQuotesTest, AColourTagLosesTheQuotesAroundItsValueAndNothingElseChanges) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {R"q(<color="#FF0000">Red</color> says "hi")q", R"q(<color=#FF0000>Red</color> says "hi")q"},
      {R"q(a <color="#0F0">b</color> c <color="#00F">d</color>)q", "a <color=#0F0>b</color> c <color=#00F>d</color>"},
      {R"q(say "hi" <color=#FF0000>x</color>)q", R"q(say "hi" <color=#FF0000>x</color>)q"},
      {R"q(<sprite name="icon">)q", R"q(<sprite name="icon">)q"},
  };
  for (const auto& c : cases) EXPECT_EQ(LocalizationManager::RemoveUnnecessaryHtmlQuotes(c.in), c.out) << c.in;
  // Quote removal does not depend on a case transform or a language: it happens with None and a
  // null language too.
  EXPECT_EQ(LocalizationManager::PreprocessString(R"(<color="#ff0000">go</color>)", LocalizationPreprocess::None,
                                                  nullptr),
            "<color=#ff0000>go</color>");
}

// The strings version the build declares and the title expected when the downloaded file is at
// version 1.3.
struct DownloadCase {
  const char* buildVersion;
  const char* expected;
};

class LocalizationDownloadTest : public LocalizationTest, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(LocalizationDownloadTest, ADownloadedFileOverridesOnlyWhenNewerThanTheBuild) {
  WriteMetadata({"en-US", "de-DE"}, GetParam().buildVersion);
  WritePackaged("en-US.json", kEnglish);
  WritePackaged("de-DE.json", R"({"title": "Flugzeughalle", "back": "Zurück"})");
  // The download replaces "title", adds "extra" and lacks "back". That tells merging from
  // replacing: "back" must still come from the packaged file even when the download wins.
  WriteDownloaded("de-DE", R"j({"zelmo_i18n_version": "1.3", "title": "Hangar (neu)", "extra": "Neu"})j");
  Load("de-DE");
  EXPECT_EQ(Manager().GetLocalizedString("title"), GetParam().expected);
  EXPECT_EQ(Manager().GetLocalizedString("back"), "Zurück");
  const bool overridden = std::string(GetParam().expected) == "Hangar (neu)";
  EXPECT_EQ(Manager().GetLocalizedString("extra"), overridden ? "Neu" : "extra");
  // A download that loses on version leaves one log line. Equal versions count as not newer, so
  // 1.3 against 1.3 keeps the packaged text just as 1.4 does.
  EXPECT_EQ(LinesContaining("No need to load remote strings (remote = 1.3, local = "), overridden ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Versions, LocalizationDownloadTest,
                         ::testing::Values(DownloadCase{"1.2", "Hangar (neu)"}, DownloadCase{"1.3", "Flugzeughalle"},
                                           DownloadCase{"1.4", "Flugzeughalle"}));

// The English file is cut off in the middle of its JSON and the German download carries no
// version. Neither failure may stop the packaged German table from loading.
TEST_F(LocalizationTest, BrokenDownloadsAndPackagedFilesAreLoggedAndLeaveWhatWasRead) {
  WriteMetadata({"en-US", "de-DE"});
  WritePackaged("en-US.json", R"({"title": )");
  WritePackaged("de-DE.json", R"({"title": "Flugzeughalle"})");
  WriteDownloaded("de-DE", R"({"title": "ohne Version"})");
  Load("de-DE");
  EXPECT_EQ(LinesContaining("Failed to load local localization at "), 1);
  EXPECT_EQ(LinesContaining("Downloaded strings do not contain zelmo_i18n_version, ignoring"), 1);
  EXPECT_EQ(Manager().GetLocalizedString("title"), "Flugzeughalle");

  WriteDownloaded("de-DE", R"({"zelmo_i18n_version": "new", "title": "kaputt"})");
  // Going through English first is needed, because switching to the language already selected
  // calls back at once without reading, and the rewritten download would go unnoticed. Its version
  // "new" is not a number, so the packaged title stays.
  Switch("en-US");
  Switch("de-DE");
  EXPECT_EQ(LinesContaining("Failed to load downloaded language: "), 1);
  EXPECT_EQ(Manager().GetLocalizedString("title"), "Flugzeughalle");

  // A language without a packaged file reads as empty, quietly.
  const std::size_t lines = console->Lines().size();
  Switch("fr-FR");
  EXPECT_EQ(Manager().GetLocalizedString("title"), "title");
  for (std::size_t i = lines; i < console->Lines().size(); ++i)
    EXPECT_NE(console->Lines()[i].channel, ConsoleChannel::Error) << console->Lines()[i].text;
}

TEST_F(LocalizationTest, MetadataListsKnownAndUnknownLanguagesAndFailsWhole) {
  // A script id such as zh-Hans or zh-Hant-TW maps to a known Chinese language. zh-CN does not: it
  // stays in the list as Unknown, displays its own id and uses the culture "zh".
  WriteMetadata({"en-US", "zh-Hans", "zh-Hant-TW", "zh-CN", "ru-RU"}, "2.5");
  Manager().Initialize("en-US");
  const auto& languages = Manager().BuildTimeLanguages();
  ASSERT_EQ(languages.size(), 5u);
  EXPECT_EQ(Manager().I18nVersion(), "2.5");
  EXPECT_EQ(languages[1].language(), Language::ChineseSimplified);
  EXPECT_EQ(languages[1].DisplayName(), "简体中文");
  EXPECT_EQ(languages[1].Id(), "zh-Hans");
  EXPECT_EQ(languages[2].language(), Language::ChineseTraditional);
  EXPECT_EQ(languages[3].language(), Language::Unknown);
  EXPECT_EQ(languages[3].DisplayName(), "zh-CN");
  EXPECT_EQ(languages[3].CultureInfo(), "zh");
  // The Russian name keeps its Latin first letter.
  const std::u32string russian = ToCodePoints(languages[4].DisplayName());
  EXPECT_EQ(russian[0], U'P');
  EXPECT_EQ(russian[1], U'\u0443');

  // Without using_keep_file the whole file is refused. The five languages and version 2.5 from the
  // first Initialize must not survive: the list empties and the version returns to "0.0".
  WritePackaged("localization_metadata.json", R"({"build_time_languages": ["en-US"], "zelmo_i18n_version": "1.0"})");
  Manager().Initialize("en-US");
  EXPECT_TRUE(Manager().BuildTimeLanguages().empty());
  EXPECT_EQ(Manager().I18nVersion(), "0.0");
  EXPECT_EQ(LinesContaining("Failed to load localization_metadata.json: localization_metadata.json is incomplete "
                            "(missing using_keep_file)"),
            1);

  // A third id of no known language whose culture does not exist: the first two stay.
  WriteMetadata({"en-US", "de-DE", "qq-QQ"}, "3.1");
  // Languages are added one by one until an id fails, so two remain, while the version 3.1 of the
  // same file is not taken.
  Manager().Initialize("en-US");
  EXPECT_EQ(Manager().BuildTimeLanguages().size(), 2u);
  EXPECT_EQ(Manager().I18nVersion(), "0.0");
}

TEST_F(LocalizationTest, SwitchingToTheSelectedOrToEnglishCallsBackAtOnce) {
  WriteMetadata({"en-US", "de-DE"});
  WritePackaged("en-US.json", kEnglish);
  WritePackaged("de-DE.json", R"({"title": "Flugzeughalle"})");

  // A refused switch still runs its callback, so a caller waiting for it is not left hanging.
  bool early = false;
  Manager().StartSetPreferredLanguage("de-DE", [&early] { early = true; });
  EXPECT_TRUE(early);
  EXPECT_EQ(LinesContaining("Cannot set language before initializing the lib."), 1);

  Load("de-DE");
  EXPECT_EQ(Manager().GetLocalizedString("title"), "Flugzeughalle");
  bool same = false;
  Manager().StartSetPreferredLanguage("de-DE", [&same] { same = true; });
  EXPECT_TRUE(same);
  EXPECT_EQ(LinesContaining("Selecting language"), 0);

  bool english = false;
  // The English table is already in memory, so the callback runs before the call returns and no
  // pumping is needed.
  Manager().StartSetPreferredLanguage("en-US", [&english] { english = true; });
  EXPECT_TRUE(english);
  EXPECT_EQ(Manager().GetLocalizedString("title"), "Hangar");
  EXPECT_EQ(prefs->GetString(LocalizationManager::KeyLocalizationSelectedLanguage, ""), "en-US");
  EXPECT_EQ(prefs->Saves(), 0);  // the manager never flushes

  Switch("de-DE");
  EXPECT_EQ(Manager().GetLocalizedString("title"), "Flugzeughalle");
}

TEST_F(LocalizationTest, ATableArrivingAfterItsLanguageWasLeftIsDropped) {
  WriteMetadata({"en-US", "de-DE", "fr-FR"});
  WritePackaged("en-US.json", kEnglish);
  WritePackaged("de-DE.json", R"({"title": "Flugzeughalle"})");
  WritePackaged("fr-FR.json", R"({"title": "Le hangar"})");
  Load("en-US");
  // The French read is still under way when English is selected again. The French callback must
  // run all the same, which is what the pump waits for, but "Le hangar" must not appear. The
  // second switch also shows that an empty callback is accepted.
  bool french = false;
  Manager().StartSetPreferredLanguage("fr-FR", [&french] { french = true; });
  Manager().StartSetPreferredLanguage("en-US", nullptr);
  ASSERT_TRUE(Pump([&french] { return french; }));
  EXPECT_EQ(Manager().GetLocalizedString("title"), "Hangar");

}

TEST_F(LocalizationTest, AnIdThatIsNotAPlainLanguageIdReadsNoFile) {
  WriteMetadata({"en-US"});
  WritePackaged("en-US.json", kEnglish);
  // Where "../x.json" would lead from the packaged folder.
  std::ofstream(folder / "assets" / "x.json") << R"({"title": "outside"})";
  Load("en-US");
  // The step back to English makes the second "../x" a real switch instead of a repeat of the
  // selected language. The refusal is still logged once, since it is remembered per id, and the
  // title falls back to English.
  Switch("../x");
  Switch("en-US");
  Switch("../x");
  EXPECT_EQ(Manager().GetLocalizedString("title"), "Hangar");
  EXPECT_EQ(LinesContaining("\"../x\" is not a plain language id"), 1);
}

}  // namespace
}  // namespace cv
