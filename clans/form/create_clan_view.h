#pragma once
// The create and edit clan form's view: badge with its random and edit
// buttons, name, tag and description fields, the clan type, the language,
// the inline error line and the create (with its price) or edit button.
#include <string>
#include <utility>
#include <vector>

#include "app/model/game_data.h"
#include "app/model/metagame_caches.h"
#include "app/ui/templates/fixed_labels.h"
#include "app/ui/topbar/top_bar.h"
#include "app/widgets/options_widget.h"
#include "clans/badge/clan_badge_view.h"
#include "platform/core/event.h"
#include "platform/render/sprite.h"
#include "platform/scene/object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class CreateClanView final : public TopBarView {
 public:
  static constexpr const char* TemplateName = "CreateClanView";

  Ref<ClanBadgeView> badgeView;
  Ref<Button> randomizeBadgeButton, editClanBadgeButton;
  Ref<InputField> nameInput, tagInput, descriptionInput;
  Ref<OptionsWidget> autoJoinWidget;
  Ref<Text> languageTitle;
  Ref<Button> languageButton;
  Ref<Text> errorMsg;
  Ref<Text> createButtonText;
  Ref<Button> createButton, editButton;
  // The input backgrounds of a valid and of an invalid field.
  Color normalInputFieldBg{0.16f, 0.22f, 0.32f, 1.0f};
  Color invalidInputFieldBg{0.45f, 0.1f, 0.1f, 1.0f};

  ClanBadgeInfo ClanBadge;
  // The template's own labels by key, looked up each time the form shows.
  FixedLabels fixedLabels;

  Event<const std::string&> OnNameInputChange, OnTagInputChange;
  Event<> OnRandomizeBadge, OnEditBadge, OnSelectLanguage, OnSubmit, OnClose;

  InputField* ClanNameInput() const { return nameInput.Get(); }
  InputField* ClanTagInput() const { return tagInput.Get(); }
  InputField* ClanDescriptionInput() const { return descriptionInput.Get(); }
  OptionsWidget* ClanTypeWidget() const { return autoJoinWidget.Get(); }

  void SetupForCreate(const std::string& costValue, const std::string& costIconMesh, const ClanBadgeInfo& badge,
                      const ClanBadgeCollection* badgeCollection);
  void SetupForEdit(const MetagameClan& playerClan, const ClanBadgeCollection* badgeCollection);
  void Reset();
  void SetClanInfo(const MetagameClan& clan);
  void SetCost(const std::string& costValue, const std::string& costIconMesh);
  void SetClanBadge(const ClanBadgeInfo& badge, const ClanBadgeCollection* badgeCollection);

  std::string GetName() const { return nameInput ? nameInput->text() : std::string(); }
  void SetName(const std::string& name);
  std::string GetTag() const { return tagInput ? tagInput->text() : std::string(); }
  void SetTag(const std::string& tag);
  std::string GetDescription() const { return descriptionInput ? descriptionInput->text() : std::string(); }
  void SetLanguage(const LanguageConfig& language);
  const std::string& GetLanguage() const { return languageValue_; }
  // Option 1 of the clan type is "open to join".
  bool AutoJoin() const { return autoJoinWidget && autoJoinWidget->SelectedIndex() == 1; }
  bool AllowApplication() const { return true; }
  void LockButtons();
  void UnlockButtons();
  void SetInputFieldBg(InputField* field, bool valid);
  void ShowErrorMessage(const std::string& msg);
  void ClearErrorState();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::string languageValue_;
  std::vector<std::pair<Selectable*, EventToken>> buttonTokens_;
  EventToken nameToken_ = 0, tagToken_ = 0;
};

void RegisterCreateClanViewTemplate();

}  // namespace cv
