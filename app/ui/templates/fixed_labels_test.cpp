/*
 * Checks that a list of fixed labels takes its words from the installed table at each call, and
 * that neither a null label nor a destroyed one disturbs the others.
 */
#include "app/ui/templates/fixed_labels.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "app/testing/screen_test_fixture.h"
#include "platform/scene/game_object.h"

namespace cv {
namespace {

class FixedLabelsTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    LocalizationService::Install(table);
  }
  void TearDown() override {
    LocalizationService::Install(nullptr);
    ScreenTest::TearDown();
  }
  Text* MakeText(const char* name) { return GameObject::Create(name)->AddComponent<Text>(); }

  // Shared with the service, so a later Set on this pointer changes what Localize finds without a
  // second Install.
  std::shared_ptr<TableLocalization> table = std::make_shared<TableLocalization>(
      std::map<std::string, std::string, std::less<>>{{"tabMain", "Pilot"}, {"edit", "Edit"}});
};

TEST_F(FixedLabelsTest, WritesEachLabelInTheLanguageOfTheMomentAndPassesOverWhatIsGone) {
  Text* tab = MakeText("Tab");
  Text* edit = MakeText("Edit");
  Text* gone = MakeText("Gone");
  FixedLabels labels;
  labels.Add(tab, "tabMain", LocalizationPreprocess::AllUpperCase);
  labels.Add(nullptr, "edit");  // a template without that label
  labels.Add(edit, "edit");
  labels.Add(gone, "edit");
  // Destroyed at once, so the list already holds a dead reference when Localize runs.
  DestroyImmediate(gone->gameObject());

  labels.Localize();
  // The upper case comes from the preprocess given to Add; "Edit" was added without one and keeps
  // its case.
  EXPECT_EQ(tab->text(), "PILOT");
  EXPECT_EQ(edit->text(), "Edit");

  // The player picked another language: the next set-up writes it.
  table->Set("tabMain", "Pilote");
  table->Set("edit", "Modifier");
  labels.Localize();
  EXPECT_EQ(tab->text(), "PILOTE");
  EXPECT_EQ(edit->text(), "Modifier");
}

}  // namespace
}  // namespace cv
