#pragma once
// The flag picker's view: a page of six world regions and a page listing the
// flags of the region chosen, built again on every choice.
#include <functional>
#include <string>
#include <vector>

#include "app/data/flag_collection.h"
#include "app/ui/view.h"
#include "platform/core/event.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class FlagButton : public Component {
 public:
  Ref<Button> button;
  Ref<Image> flagImage;
  Ref<Text> name;
  Event<const FlagData&> OnClick;

  void Setup(const FlagData& flag);

 protected:
  void OnDestroy() override;

 private:
  FlagData flag_;
  EventToken token_ = 0;
};

class ChangeFlagView : public RegularView {
 public:
  static constexpr const char* ChooseContinent = "chooseRegion";
  static constexpr const char* ChooseCountry = "chooseCountry";
  static constexpr float FadeSeconds = 0.5f;

  Ref<CanvasGroup> canvasGroup;
  Ref<Text> popupTitle;
  Ref<Button> closeButton, backdrop;
  Ref<GameObject> continentsList;
  Ref<Button> africaMiddleEastIndia, asiaPacific, europe, latinAmericaCaribbean, unitedStatesCanadaPuertoRico, other;
  Ref<GameObject> flagsList;
  Ref<Text> continentName;
  Ref<ScrollRect> scrollRect;
  Ref<RectTransform> flagsItemsContainer;
  Ref<Button> backButton;
  // The template of a row: the name of a registered template with a FlagButton.
  std::string flagItemTemplate = "ChangeFlagRow";
  int flagItemHeight = 100;
  int flagItemSpacing = 15;
  FlagCollection* flagCollection = nullptr;

  Event<const FlagData&> FlagSelected;
  Event<> CloseClicked;

  // The name key of a region (any other value is "regionOther").
  static const char* ContinentNameKey(Continent continent);

  void Show(FlagCollection& flags);
  void Hide(std::function<void()> onCompletion);
  void HandleContinentClick(Continent continent);
  void HandleEuropeClick() { HandleContinentClick(Continent::Europe); }
  void HandleAfricaMiddleEastIndiaClick() { HandleContinentClick(Continent::AfricaMiddleEastAndIndia); }
  void HandleLatinAmericaCaribbeanClick() { HandleContinentClick(Continent::LatinAmericaAndTheCaribbean); }
  void HandleAsiaPacificClick() { HandleContinentClick(Continent::AsiaPacific); }
  void HandleUnitedStatesCanadaPuertoRicoClick() { HandleContinentClick(Continent::UnitedStatesCanadaAndPuertoRico); }
  void HandleOtherClick() { HandleContinentClick(Continent::Other); }
  void BackToContinents();
  void FlagButtonClicked(const FlagData& flag) { FlagSelected.Raise(flag); }
  void HandleCloseClicked() { CloseClicked.Raise(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<std::pair<Button*, EventToken>> tokens_;
};

void RegisterChangeFlagViewTemplate();

}  // namespace cv
