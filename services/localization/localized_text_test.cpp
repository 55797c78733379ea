// The text component bound to a key, and the right-to-left processing of
// Arabic text around line breaks, placeholders and markup.
#include "services/localization/localized_text.h"

#include <gtest/gtest.h>

#include "platform/scene/game_object.h"
#include "platform/text/arabic_shaping.h"
#include "platform/text/utf16.h"
#include "platform/ui/text.h"
#include "services/localization/localization_manager.h"
#include "services/localization/localization_support.h"
#include "services/localization/testing/localization_fixture.h"

namespace cv {
namespace {

// "word" and "other", in Arabic.
constexpr const char* kWord = "كلمة";
constexpr const char* kOther = "أخرى";

// The authored text goes in before the component is added, so a test can tell a label that was
// left alone from one that was written. The key is passed to the constructor and is there at the
// first refresh.
Text* Label(const std::string& authored, std::string key, std::vector<std::string> parameters = {}) {
  GameObject* object = GameObject::Create("Label");
  Text* label = object->AddComponent<Text>();
  label->SetText(authored);
  object->AddComponent<LocalizedText>(std::move(key), LocalizationPreprocess::None, std::move(parameters));
  return label;
}

TEST_F(LocalizationTest, ALabelShowsItsKeysTextAndKeepsWhatItWasAuthoredWithForABlankKey) {
  WriteMetadata({"en-US"});
  WritePackaged("en-US.json", R"({"score": "{0} points", "title": "Hangar"})");
  Load("en-US");
  Text* blank = Label("authored", "  ");
  Text* title = Label("authored", "title");
  runtime.Step(1.0 / 60);
  EXPECT_EQ(blank->text(), "authored");
  EXPECT_EQ(title->text(), "Hangar");

  Text* score = Label("", "score");
  auto* localized = score->gameObject()->GetComponent<LocalizedText>();
  localized->SetParameters({"12"});
  // A second call adds an argument and does not replace the first: the list is 12, 99, and {0}
  // still shows 12.
  localized->SetParameters({"99"});
  EXPECT_EQ(localized->parameters, (std::vector<std::string>{"12", "99"}));
  EXPECT_EQ(score->text(), "12 points");
  EXPECT_EQ(localized->_previewLanguage, "en-US");

  // Refreshed by the broadcast once the table changes.
  WritePackaged("en-US.json", R"({"title": "Home"})");
  Load("en-US");
  // The new table is in, but the label keeps its old text until the message reaches it.
  EXPECT_EQ(title->text(), "Hangar");
  LocalizationManager::BroadcastStringsLoadedMessage();
  EXPECT_EQ(title->text(), "Home");
}

// No manager is created here, so the lookup is skipped and the authored text is overwritten with
// an empty string.
TEST_F(LocalizationTest, WithoutAManagerALabelIsEmpty) {
  Text* title = Label("authored", "title");
  runtime.Step(1.0 / 60);
  EXPECT_EQ(title->text(), "");
}

TEST(LocalizationSupportTest, ArabicIsShapedAndReversedAroundPlaceholdersMarkupAndLineBreaks) {
  const std::string word = ShapeArabicForDisplay(kWord);
  const std::string other = ShapeArabicForDisplay(kOther);
  // Joined forms in display order: the final teh marbuta comes first.
  EXPECT_EQ(ToCodePoints(word).front(), U'\uFE94');
  // One form per letter: the four letters of the word stay four code points, with none merged.
  EXPECT_EQ(ToCodePoints(word).size(), 4u);
  EXPECT_TRUE(LocalizationSupport::NeedsSupport(Language::Arabic));
  EXPECT_FALSE(LocalizationSupport::NeedsSupport(Language::German));

  // On one line the two words swap places around the placeholder, which keeps its own characters
  // in order.
  const std::string line = std::string(kWord) + " {0} " + kOther;
  EXPECT_EQ(LocalizationSupport::ApplyLanguageSupport(line, Language::Arabic), other + " {0} " + word);
  // A line break separates the runs: each line is reversed within itself and the lines keep their
  // order.
  EXPECT_EQ(LocalizationSupport::ApplyLanguageSupport(std::string(kWord) + "\n" + kOther, Language::Arabic),
            word + "\n" + other);
  EXPECT_EQ(LocalizationSupport::ApplyLanguageSupport(std::string("<b>") + kWord + "</b>", Language::Arabic),
            "<b>" + word + "</b>");
  // Western digits stay as they are, in reading order.
  EXPECT_EQ(ToCodePoints(LocalizationSupport::ApplyLanguageSupport("12", Language::Arabic)), U"12");
  // The same Arabic text under a language without support comes back unchanged: the language
  // decides, not the characters.
  EXPECT_EQ(LocalizationSupport::ApplyLanguageSupport(line, Language::German), line);
}

TEST_F(LocalizationTest, WithSupportOnArabicTextOfALabelComesShapedAroundItsArgument) {
  WriteMetadata({"en-US", "ar"});
  WritePackaged("en-US.json", R"({"title": "Hangar"})");
  WritePackaged("ar.json", std::string(R"({"pair": ")") + kWord + " {0} " + kOther + R"("})");
  Load("ar");
  EXPECT_FALSE(Manager().IsLeftToRightLanguage());
  Text* pair = Label("", "pair", {"X"});
  runtime.Step(1.0 / 60);
  EXPECT_EQ(pair->text(), std::string(kWord) + " X " + kOther);  // switched off: as stored

  // Setting the switch does not rewrite the label; the broadcast makes it look its key up again,
  // and the processing then applies to the table already loaded.
  LocalizationManager::LocalizationSupportEnabled = true;
  LocalizationManager::BroadcastLanguageChangedMessage();
  EXPECT_EQ(pair->text(), ShapeArabicForDisplay(kOther) + " X " + ShapeArabicForDisplay(kWord));
}

}  // namespace
}  // namespace cv
