#pragma once
// The change name popup: the typed name is cleaned as it is typed (emoji
// gone, blanks trimmed, only letters, digits, marks, blanks, "_", "#", "."
// and "-" kept, cut to 12), names of 3 to 12 characters may be sent, the
// first two changes are free and later ones cost the hard price of
// "name.change" at the player's tier, the one price shown, checked and
// charged (checked again when the confirmation is accepted). The very first
// presentation sends without asking.
//
// A refused change, free or paid, is taken back by the requestor (name,
// diamonds and the count of changes); the popup then shows the error popup
// over the current root screen and, when it closes, opens a new hub.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/factory/app_delegate.h"
#include "app/model/metagame_caches.h"
#include "app/model/metagame_requestors.h"
#include "app/ui/view_controller_implementation.h"
#include "menus/profile/change_name_view.h"

namespace cv {

class RemoteConfigCollection;
class ViewControllerFactory;
struct Product;

class ChangeNameViewController : public ViewControllerImplementation<ChangeNameView> {
 public:
  static constexpr std::int32_t MinNameInputLength = 3;
  static constexpr std::int32_t MaxNameInputLength = 12;
  static constexpr std::int32_t MaxChanges = 2;
  static constexpr const char* NameChangeProductId = "name.change";

  ChangeNameViewController(const ChangeNameView* viewTemplate, MetagameCacheCollection cacheCollection,
                           MetagameRequestorCollection requestorCollection, const RemoteConfigCollection* configCollection,
                           IAppDelegate* appDelegate, ViewControllerFactory* factory);

  // The cleaning of typed names, without the length cut.
  static std::string FixNameInput(const std::string& inputString);

  std::int32_t AvailableChanges() const;
  bool CanChangeForFree() const { return AvailableChanges() > 0; }
  const Product* NameChangeIap() const;
  // Value at the player's tier; 0 without the product.
  std::int64_t PriceToChange() const;
  bool CanPayNameChange() const;
  std::string PlayerCurrentName() const;

  void HandleInputChange(const std::string& newInput);
  bool ValidateInput(const std::string& input);
  void HandleSubmitName(const std::string& newName);
  void ShowConfirmationPopup(const std::string& playerCurrentName, const std::string& newName,
                             std::function<void()> onAccept);
  void CloseChangeNameView();
  void ChangeNameFailure(const std::string& errorCode, const MetagameMetadata& errorMetadata);

  const std::string MsgNotEnoughCurrency = "nameChangeNotEnoughCurrency";
  const std::string MsgRequirementsInfo = "minMaxCharacters";
  const std::string MsgCurrentNick = "nameChangeToDifferentOne";
  const std::string MsgChangeLimitReached = "nameChangeLimitReached";

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  std::string RequirementsText() const;
  void SendFreeChange(const std::string& newName);
  void SendPaidChange(const std::string& newName);
  RequestorFailure Failure();

  MetagameCacheCollection caches_;
  MetagameRequestorCollection requestors_;
  const RemoteConfigCollection* configs_;
  IAppDelegate* appDelegate_;
  ViewControllerFactory* factory_;
  bool hasShownChangeName_ = false;
  bool closing_ = false;
  EventToken submitToken_ = 0, inputToken_ = 0, closeToken_ = 0;
};

}  // namespace cv
