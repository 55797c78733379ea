/*
 * Drives the change name popup from typing to the sent request. Each input is cleaned, cut to
 * length and written back, then checked to set the message and the submit button. A submit takes
 * the free or the paid path by the changes left, asks for confirmation except for a free change in
 * the popup's first opening, then sends and fades out without waiting for the answer. A refusal
 * can therefore arrive after the popup is gone, so its handler relies on the factory alone and
 * shows the error on another screen.
 */
#include "menus/profile/change_name_view_controller.h"

#include <array>

#include "shell/audio/audio_manager.h"
#include "shell/config/remote_config.h"
#include "shell/core/thread_dispatcher.h"
#include "app/factory/view_controller_factory.h"
#include "shell/log/logger.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/text/input_utils.h"
#include "shell/text/localization.h"
#include "app/ui/popups/generic_popup.h"
#include "metagame/data/economy_data.h"
#include "platform/text/unicode_regex.h"
#include "platform/text/utf16.h"

namespace cv {

namespace {

std::string Upper(const char* key) { return LocalizationService::Localize(key, LocalizationPreprocess::AllUpperCase); }

// The topmost presented screen above the root that is not the closing name popup.
ViewController* ErrorPopupParent(ISceneWireframe& wireframe) {
  // With a root, a profile screen and this popup on top, the walk stops at the profile screen,
  // since the popup may be about to dismiss itself. The result is null if the current controller
  // is not a ViewController.
  auto* top = dynamic_cast<ViewController*>(wireframe.CurrentViewController().get());
  while (top && top->PresentedViewController() &&
         !dynamic_cast<ChangeNameViewController*>(top->PresentedViewController()))
    top = top->PresentedViewController();
  return top;
}

// The refused change was taken back by the requestor; what the player saw
// before it may have moved on, so the hub is built again.
void ShowRefusedChange(ViewControllerFactory* factory, const std::string& code) {
  Logger::Error("[ChangeNameViewController] The name change was refused: {0}", code);
  ISceneWireframe* wireframe = factory ? factory->wireframe() : nullptr;
  ViewController* parent = wireframe ? ErrorPopupParent(*wireframe) : nullptr;
  auto popup = factory ? factory->CreateGenericPopupViewController() : nullptr;
  if (!parent || !popup) return;
  // The factory is captured as a plain pointer and used after the click, so it must outlive the
  // error popup and the dispatched call.
  auto openHub = [factory] {
    // After the popup's own click has finished: the new root replaces it.
    MainThreadDispatcher::Dispatch([factory] {
      if (auto hub = std::dynamic_pointer_cast<ViewController>(factory->CreateHangarViewController()))
        factory->wireframe()->PresentViewController(hub);
    });
  };
  popup->SetupSingleButton({Upper("serverErrorTitle"), LocalizationService::Localize("unexpectedErrorMessage")},
                           {GenericPopupButtonColor::Yellow, Upper("ok"), openHub}, openHub);
  parent->AttachViewController(popup);
}

}  // namespace

ChangeNameViewController::ChangeNameViewController(const ChangeNameView* viewTemplate,
                                                   MetagameCacheCollection cacheCollection,
                                                   MetagameRequestorCollection requestorCollection,
                                                   const RemoteConfigCollection* configCollection,
                                                   IAppDelegate* appDelegate, ViewControllerFactory* factory)
    : ViewControllerImplementation(viewTemplate),
      caches_(std::move(cacheCollection)),
      requestors_(std::move(requestorCollection)),
      configs_(configCollection),
      appDelegate_(appDelegate),
      factory_(factory) {}

std::string ChangeNameViewController::FixNameInput(const std::string& inputString) {
  return InputUtils::RemoveInvalidCharacters(inputString);
}

// Without a player cache no change counts as used. The result can reach zero or less, so
// HandleSubmitName tests for both.
std::int32_t ChangeNameViewController::AvailableChanges() const {
  return MaxChanges - (caches_.Player ? caches_.Player->NameChanges() : 0);
}

const Product* ChangeNameViewController::NameChangeIap() const {
  const PurchasableData* products = configs_ ? configs_->Purchasables() : nullptr;
  return products ? products->GetProductById(NameChangeProductId) : nullptr;
}

// A missing product also gives 0, so this value alone does not mean that the change is free. The
// price depends on the player's tier, taken as 1 when there is no cache.
std::int64_t ChangeNameViewController::PriceToChange() const {
  const Product* product = NameChangeIap();
  return product ? product->Price.Value(caches_.Player ? caches_.Player->Tier() : 1) : 0;
}

// The product is tested first because its absence would look like a price of 0. A balance equal to
// the price is enough: 50 pays for 50, 49 does not.
bool ChangeNameViewController::CanPayNameChange() const {
  return NameChangeIap() && caches_.Player && caches_.Player->HardCurrency() >= PriceToChange();
}

std::string ChangeNameViewController::PlayerCurrentName() const {
  return caches_.Player ? caches_.Player->Name() : std::string();
}

std::string ChangeNameViewController::RequirementsText() const {
  const std::array<FormatArg, 2> args{FormatArg(MinNameInputLength), FormatArg(MaxNameInputLength)};
  return LocalizationService::Localize(MsgRequirementsInfo, LocalizationPreprocess::None, args);
}

void ChangeNameViewController::HandleInputChange(const std::string& newInput) {
  ChangeNameView* view = TView();
  if (!view) return;
  // Invalid characters go before the cut, so they do not use up room that valid ones could fill.
  const std::string cleaned = InputUtils::RemoveAfterMaxSize(FixNameInput(newInput), MaxNameInputLength);
  view->SetInputText(cleaned);
  view->SetCanSubmit(ValidateInput(cleaned));
}

bool ChangeNameViewController::ValidateInput(const std::string& input) {
  ChangeNameView* view = TView();
  // Counted in UTF-16 units and not in bytes: an accented letter is usually one unit, a character
  // beyond the basic plane, as many emoji are, is two.
  const std::size_t length = Utf16Length(input);
  if (length < static_cast<std::size_t>(MinNameInputLength) || length > static_cast<std::size_t>(MaxNameInputLength)) {
    if (view) view->SetErrorMessage(RequirementsText());
    return false;
  }
  if (input == PlayerCurrentName()) {
    if (view) view->SetInfoMessage(LocalizationService::Localize(MsgCurrentNick));
    return false;
  }
  // The message has the error colour, yet the result is true: the name is valid and may still be
  // paid for, which HandleSubmitName decides.
  if (!CanChangeForFree()) {
    if (view) view->SetErrorMessage(LocalizationService::Localize(MsgChangeLimitReached));
    return true;
  }
  if (view) view->SetInfoMessage(RequirementsText());
  return true;
}

RequestorFailure ChangeNameViewController::Failure() {
  // Captures the factory and not this, since the answer may come after the controller has been
  // destroyed.
  return [factory = factory_](const std::string& code, const MetagameMetadata& metadata) {
    (void)metadata;
    ShowRefusedChange(factory, code);
  };
}

void ChangeNameViewController::ChangeNameFailure(const std::string& errorCode, const MetagameMetadata&) {
  ShowRefusedChange(factory_, errorCode);
}

void ChangeNameViewController::SendFreeChange(const std::string& newName) {
  if (requestors_.Player) requestors_.Player->ChangeName(newName, nullptr, Failure());
  else Logger::Error("[ChangeNameViewController] No player requestor");
  CloseChangeNameView();
}

void ChangeNameViewController::SendPaidChange(const std::string& newName) {
  // Checked again: the balance may have moved while the confirmation was open.
  if (!CanPayNameChange()) {
    if (TView()) TView()->SetErrorMessage(LocalizationService::Localize(MsgNotEnoughCurrency));
    return;
  }
  if (requestors_.Purchase) requestors_.Purchase->PurchaseNameChange(newName, PriceToChange(), nullptr, Failure());
  else Logger::Error("[ChangeNameViewController] No purchase requestor");
  CloseChangeNameView();
}

// Expects a name that ValidateInput has accepted, as its result enables the submit button; the
// name is not checked again here.
void ChangeNameViewController::HandleSubmitName(const std::string& newName) {
  if (closing_) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Wraps either send method so that it runs after the confirmation only if this controller still
  // exists, with the name as it was at the submit.
  auto later = [weak, newName](void (ChangeNameViewController::*send)(const std::string&)) {
    return [weak, newName, send] {
      if (auto self = std::static_pointer_cast<ChangeNameViewController>(weak.lock())) ((*self).*send)(newName);
    };
  };
  if (AvailableChanges() <= 0) {
    if (CanPayNameChange())
      ShowConfirmationPopup(PlayerCurrentName(), newName, later(&ChangeNameViewController::SendPaidChange));
    else if (TView())
      TView()->SetErrorMessage(LocalizationService::Localize(MsgNotEnoughCurrency));
    return;
  }
  // In the first opening the flag is still false, and a free change goes out unconfirmed.
  if (!hasShownChangeName_) {
    SendFreeChange(newName);
    return;
  }
  ShowConfirmationPopup(PlayerCurrentName(), newName, later(&ChangeNameViewController::SendFreeChange));
}

void ChangeNameViewController::ShowConfirmationPopup(const std::string& playerCurrentName, const std::string& newName,
                                                     std::function<void()> onAccept) {
  // A submit is dropped while another controller, such as an earlier confirmation, is still
  // presented on this one.
  if (!factory_ || IsPresentingViewController()) return;
  auto popup = factory_->CreateGenericPopupViewController();
  if (!popup) return;
  const std::array<FormatArg, 2> args{FormatArg(playerCurrentName), FormatArg(newName)};
  popup->SetupTwoButtons(
      {Upper("nameChange"), LocalizationService::Localize("nameChangeConfirmation", LocalizationPreprocess::None, args)},
      {GenericPopupButtonColor::White, Upper("no"), [] {}},
      {GenericPopupButtonColor::Green, Upper("yes"), std::move(onAccept)}, [] {});
  PresentViewController(popup);
}

// Sending and closing both end here. The flag keeps a repeated call from starting a second fade,
// and the weak pointer covers a controller gone before the fade ends.
void ChangeNameViewController::CloseChangeNameView() {
  if (closing_ || !TView()) return;
  closing_ = true;
  std::weak_ptr<ViewController> weak = weak_from_this();
  TView()->Hide([weak] {
    if (auto self = std::static_pointer_cast<ChangeNameViewController>(weak.lock())) self->SelfDismiss();
  });
}

void ChangeNameViewController::Present() {
  ChangeNameView* view = TView();
  if (!view) return;
  closing_ = false;
  submitToken_ = view->OnSubmit.Add([this](const std::string& name) { HandleSubmitName(name); });
  inputToken_ = view->OnInputChanged.Add([this](const std::string& text) { HandleInputChange(text); });
  closeToken_ = view->OnClose.Add([this] { CloseChangeNameView(); });
  view->Show(PlayerCurrentName(), PriceToChange(), CanChangeForFree());
  view->SetInfoMessage(RequirementsText());
  // Must be read before it is set below; in the other order it would be true in the first opening
  // too, and both the voice line and the unconfirmed first change would be lost.
  hasShownChangeName_ = EnvPlayerPrefs::HasShownChangeName();
  if (!hasShownChangeName_) AudioManager::PlaySound(AudioManager::VoiceChangeName);
  EnvPlayerPrefs::SetHasShownChangeName(true);
}

void ChangeNameViewController::Dismiss() {
  // The handlers capture this, so they must leave the view's events before the controller goes
  // away.
  if (ChangeNameView* view = TView()) {
    view->OnSubmit.Remove(submitToken_);
    view->OnInputChanged.Remove(inputToken_);
    view->OnClose.Remove(closeToken_);
  }
  submitToken_ = inputToken_ = closeToken_ = 0;
}

}  // namespace cv
