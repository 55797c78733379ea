#pragma once
// The clan search tab's view: the search field with its clan type, order and
// language choices above the pooled rows of the listed clans.
#include <memory>
#include <string>
#include <vector>

#include "app/model/game_data.h"
#include "app/ui/pools/ui_object_pool.h"
#include "app/ui/view.h"
#include "app/widgets/options_widget.h"
#include "clans/search/clan_row.h"
#include "platform/core/event.h"
#include "platform/scene/object.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class AttachableSearchClanView final : public AttachableView {
 public:
  static constexpr const char* TemplateName = "AttachableSearchClanView";
  static constexpr float kRowStep = 102.0f;

  struct SearchInfo {
    std::string Input;
  };
  struct SelectClanRowInfo {
    ClanRow* Row = nullptr;
    int ClanRowIndex = -1;
  };

  Ref<InputField> inputText;
  Ref<OptionsWidget> clanTypeWidget, orderWidget;
  Ref<Text> languageTitle;
  Ref<Button> languageButton, searchButton;
  Ref<RectTransform> clanRowParent;
  const ClanRow* clanRowPrefab = nullptr;
  Ref<GameObject> inputBlocker;
  Ref<Text> searchLabel;

  Event<const SearchInfo&> OnSearch;
  Event<const SelectClanRowInfo&> OnSelectClanRow;
  Event<> OnSelectLanguage;

  OptionsWidget* ClanTypeOptionsWidget() const { return clanTypeWidget.Get(); }
  OptionsWidget* OrderOptionsWidget() const { return orderWidget.Get(); }

  // Shows the first `count` pooled rows, making rows as needed.
  void SetNumberOfClanRows(int count);
  // The pool's rows, index-aligned with the listed clans.
  const std::vector<Ref<ClanRow>>& GetClanRows();
  void SetLanguage(const LanguageConfig& language);
  const std::string& GetLanguage() const { return languageValue_; }
  void SetInputBlockerVisible(bool visible);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  UIObjectPool<ClanRow>& ClanRowPool();
  void HandleRowClick(ClanRow* row);

  std::string languageValue_;
  std::shared_ptr<UIObjectPool<ClanRow>> clanRowPool_;
  EventToken languageToken_ = 0, searchToken_ = 0;
};

void RegisterAttachableSearchClanViewTemplates();

}  // namespace cv
