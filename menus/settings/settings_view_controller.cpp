/*
 * Connects the settings view to the Settings store, to sound and graphics quality, and to the
 * account requestors. Presenting fills the view from the store and then subscribes six handlers;
 * dismissing removes them. A changed toggle travels from the view's event to a save that copies
 * the whole view back into the store, so while a view exists it holds the current values. Login
 * runs as a coroutine guarded by syncRunning_ and ends in a linked button, an error popup or a
 * confirmation. Accepting that confirmation replaces the credentials before anything else is
 * stored.
 */
#include "menus/settings/settings_view_controller.h"

#include <array>

#include "shell/audio/audio_manager.h"
#include "shell/device/build_info.h"
#include "shell/log/logger.h"
#include "app/rendering/quality_system.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/text/localization.h"
#include "shell/text/localization_utils.h"
#include "app/ui/popups/generic_popup.h"

namespace cv {

namespace {

// A missing message fills the placeholder with an empty text, so a caller without details can pass
// std::nullopt and still get the translated sentence.
std::string WithMessage(const char* key, const std::optional<std::string>& message) {
  const std::array<FormatArg, 1> args{FormatArg(message.value_or(""))};
  return LocalizationService::Localize(key, LocalizationPreprocess::None, args);
}

std::string Upper(const char* key) { return LocalizationService::Localize(key, LocalizationPreprocess::AllUpperCase); }

}  // namespace

// The delegate is a plain pointer that this class does not own. It may be null, so its uses check
// it first, and it must outlive the language callback, which keeps its own copy.
SettingsViewController::SettingsViewController(const SettingsView* viewTemplate, ISceneWireframe& wireframe,
                                               ViewControllerFactory& factory,
                                               MetagameRequestorCollection requestorCollection,
                                               MetagameCacheCollection cacheCollection,
                                               MetagameConfigCollection& configCollection, FlagCollection& flags,
                                               LeagueCollection& leagueCollection, IAppDelegate* appDelegate)
    : TopBarViewControllerImplementation(viewTemplate, TitleKey, wireframe, factory, std::move(cacheCollection),
                                         configCollection, flags, leagueCollection),
      requestors_(std::move(requestorCollection)),
      appDelegate_(appDelegate) {}

// Works only once a shared_ptr owns this object, so it must not be called from the constructor.
std::shared_ptr<SettingsViewController> SettingsViewController::Self() {
  return std::static_pointer_cast<SettingsViewController>(shared_from_this());
}

void SettingsViewController::Present() {
  TopBarViewControllerImplementation::Present();
  SettingsView* view = TView();
  // Without a view nothing is subscribed and tokens_ stays as it was.
  if (!view) return;
  // Loaded before the subscriptions, so loading saves nothing.
  LoadSettingsValues();
  // Without a player cache the id is passed as an empty string.
  view->SetupGameInfos(cacheCollection.Player ? cacheCollection.Player->PlayerId() : std::string(),
                       BuildInfo::AppVersion());
  view->SetupLanguages(LocalizationUtils::GetSupportedLanguagesTitles(), LocalizationUtils::GetCurrentLanguageTitle());
  // The handlers hold a weak pointer, so a subscription does not keep the screen alive. Once the
  // screen is gone, lock() gives null and the handler does nothing.
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto self = [weak] { return std::static_pointer_cast<SettingsViewController>(weak.lock()); };
  // The order matters: Dismiss removes each token by its position here. A new subscription needs
  // the same index there and a new count in its size check.
  tokens_ = {
      view->OnLoginSettingClick.Add([self](ProviderType p) {
        if (auto s = self()) s->HandleAccountLogin(p);
      }),
      view->OnLogoutSettingClick.Add([self](ProviderType p) {
        if (auto s = self()) s->HandleAccountLogout(p);
      }),
      view->OnLanguageChange.Add([self](const std::string& name) {
        if (auto s = self()) s->HandleLanguageChange(name);
      }),
      view->OnMusicSettingChange.Add([self](bool on) {
        if (auto s = self()) s->HandleMusicSetting(on);
      }),
      view->OnQualityLevelChange.Add([self](QualityLevel level) {
        if (auto s = self()) s->HandleQualityLevelChange(level);
      }),
      view->OnSettingChange.Add([self] {
        if (auto s = self()) s->HandleSettingChange();
      }),
  };
}

void SettingsViewController::Dismiss() {
  TopBarViewControllerImplementation::Dismiss();
  // Tokens are removed only as a full set of six, which makes the fixed indexes valid. When
  // Present found no view the list is empty and this is skipped.
  if (SettingsView* view = TView(); view && tokens_.size() == 6) {
    view->OnLoginSettingClick.Remove(tokens_[0]);
    view->OnLogoutSettingClick.Remove(tokens_[1]);
    view->OnLanguageChange.Remove(tokens_[2]);
    view->OnMusicSettingChange.Remove(tokens_[3]);
    view->OnQualityLevelChange.Remove(tokens_[4]);
    view->OnSettingChange.Remove(tokens_[5]);
  }
  // Emptied so that a second Dismiss finds no tokens and removes nothing twice.
  tokens_.clear();
}

// Reads the store afresh and pushes each value into the view. Enums cross to the view as 32-bit
// integers, and SaveSettingsValues casts them back, so both methods must cover the same fields.
void SettingsViewController::LoadSettingsValues() {
  SettingsView* view = TView();
  if (!view) return;
  Settings::Load();
  view->SetAutoCalibrateGyro(Settings::AutoCalibrateGyro);
  view->SetInvertYAxis(Settings::InvertYAxis);
  view->SetSpringThrustLever(Settings::SpringThrustLever);
  view->SetRadarType(static_cast<std::int32_t>(Settings::RadarType));
  view->SetServerRegion(static_cast<std::int32_t>(Settings::GameplayRegion));
  view->SetSoundsActivated(Settings::SoundsOn);
  view->SetMusicActivated(Settings::MusicOn);
  // The view knows the control scheme only as a flag: Hybrid shows as on, any other scheme as off.
  view->SetIsAdvancedControlsActivated(Settings::DefaultControlScheme == ControlScheme::Hybrid);
  view->SetGraphicsLevel(static_cast<std::int32_t>(Settings::GraphicsLevel));
  view->SetTargetFramerate(Settings::TargetFramerate);
  view->SetAppleConnected(Settings::AppleIsConnected);
  view->SetGoogleConnected(Settings::GoogleIsConnected);
  view->SetFacebookConnected(Settings::FacebookIsConnected);
}

// Copies every field, whichever one changed, and then writes the store. Without a view the copy is
// skipped and the values already in Settings are written as they stand, which keeps a flag set
// there by UpdateAccountButton.
void SettingsViewController::SaveSettingsValues() {
  if (SettingsView* view = TView()) {
    Settings::AutoCalibrateGyro = view->AutoCalibrateGyro();
    Settings::InvertYAxis = view->InvertYAxis();
    Settings::SpringThrustLever = view->SpringThrustLever();
    Settings::RadarType = static_cast<RadarType>(view->RadarType());
    Settings::GameplayRegion = static_cast<GameplayRegion>(view->ServerRegion());
    Settings::SoundsOn = view->SoundsActivated();
    Settings::MusicOn = view->MusicActivated();
    Settings::DefaultControlScheme = view->IsAdvancedControlsActivated() ? ControlScheme::Hybrid : ControlScheme::Basic;
    Settings::GraphicsLevel = static_cast<QualityLevel>(view->GraphicsLevel());
    Settings::TargetFramerate = view->TargetFramerate();
    Settings::AppleIsConnected = view->AppleConnected();
    Settings::GoogleIsConnected = view->GoogleConnected();
    Settings::FacebookIsConnected = view->FacebookConnected();
  }
  Settings::Save();
}

// Switching off is a sound event too, so both cases go through PlaySound. The choice itself is
// stored by SaveSettingsValues, not here.
void SettingsViewController::HandleMusicSetting(bool isOn) {
  AudioManager::PlaySound(isOn ? AudioManager::MusicHangar : AudioManager::StopMusicHangar);
}

void SettingsViewController::HandleQualityLevelChange(QualityLevel level) { QualitySystem::SetLevel(level); }

// The view reports the title the player sees, so the language is found by an exact match on its
// display name and then set by its id. An unknown name is logged and changes nothing.
void SettingsViewController::HandleLanguageChange(const std::string& languageName) {
  for (const LanguageInfo& language : LocalizationUtils::LanguageSource().BuildTimeLanguages()) {
    if (language.displayName != languageName) continue;
    // The callback captures this copy instead of the screen, so it can still restart the game if
    // the screen is gone by then.
    IAppDelegate* delegate = appDelegate_;
    // The restart is wanted: every screen is built again in the new language.
    LocalizationUtils::SetSelectedLanguage(language.id, [delegate] {
      if (delegate) delegate->RestartGame();
    });
    return;
  }
  Logger::Error("[SettingsViewController] No language is named {0}", languageName);
}

void SettingsViewController::HandleAccountLogin(ProviderType provider) {
  // One flow at a time: a second would race the first to the same popups.
  if (syncRunning_) return;
  // Checked before the flag is set, so this early exit leaves later taps working. Login relies on
  // it, as it uses the pointer unchecked.
  if (!requestors_.AccountSync) {
    Logger::Error("[SettingsViewController] No account sync in this session");
    ShowAccountSyncError(WithMessage("errorAccountSyncLoginMessage", std::nullopt));
    return;
  }
  // Set before the call, because the coroutine may run to its end inside it and clear the flag.
  // Set afterwards, the flag would stay true and block later logins.
  syncRunning_ = true;
  LoginWithProvider(provider);
}

// Turns the two callbacks into one awaitable result: success fills the first half of the pair, an
// error the second. The callbacks hold copies of the completion source, as the local one can be
// gone when they run.
Task<SettingsViewController::LoginResult> SettingsViewController::Login(ProviderType provider) {
  TaskCompletionSource<LoginResult> done;
  requestors_.AccountSync->Login(
      provider, [done](const PlayerInfoFromProvider& info) mutable { done.TrySetResult(LoginResult{info, std::nullopt}); },
      [done](const MetagameError& error) mutable { done.TrySetResult(LoginResult{std::nullopt, error}); });
  return done.GetTask();
}

Task<void> SettingsViewController::LoginWithProvider(ProviderType provider) {
  // The flow keeps the screen alive until it ends, also when it is dismissed meanwhile.
  std::shared_ptr<SettingsViewController> self = Self();
  // A separate owner for the login controller, so it stays alive across the awaits below.
  std::shared_ptr<ILoginController> accountSync = requestors_.AccountSync;
  // Failures are collected here and shown at the single exit, so a run shows at most one error
  // popup.
  std::optional<std::string> failure;
  try {
    LoginResult login = co_await self->Login(provider);
    if (login.second) {
      failure = WithMessage("errorAccountSyncLoginMessage", login.second->Msg);
    } else {
      RecoverAccountResult recovered = co_await accountSync->RecoverAccount(provider);
      if (recovered.second) {
        // An answer without a player id counts as no player found and goes on to the association.
        failure = WithMessage("errorAccountSyncRecoveryMessage", recovered.second->Msg);
      } else if (recovered.first && !recovered.first->playerid().empty()) {
        // The answer is not awaited: the flow ends and frees the flag while the popup is still
        // open.
        self->ShowDataSyncConfirmation(*recovered.first, provider);
      } else {
        std::optional<MetagameError> error = co_await accountSync->AssociateAccountToPlayer(provider);
        // Runs for both outcomes, so a failed association also sets the button to not connected.
        self->UpdateAccountButton(provider, !error.has_value());
        if (error) failure = WithMessage("errorAccountSyncAssociationMessage", error->Msg);
      }
    }
  } catch (const std::exception& e) {
    Logger::Error("[SettingsViewController] The account sync ended with an error: {0}", e.what());
    failure = LocalizationService::Localize("unexpectedErrorMessage");
  } catch (...) {
    Logger::Error("[SettingsViewController] The account sync ended with an unknown error");
    failure = LocalizationService::Localize("unexpectedErrorMessage");
  }
  // Placed after the try block so that success, reported errors and exceptions all reach it. If a
  // path skipped it, later login taps would be ignored.
  self->syncRunning_ = false;
  if (failure) self->ShowAccountSyncError(*failure);
}

void SettingsViewController::LogoutWithProvider(ProviderType provider) {
  if (requestors_.AccountSync) requestors_.AccountSync->Logout(provider);
}

// With a view the flag goes there, because the next save copies the view over Settings and would
// undo a value written only to the store. Without one Settings is changed directly. Other
// providers have no button and are ignored.
void SettingsViewController::UpdateAccountButton(ProviderType provider, bool isConnected) {
  SettingsView* view = TView();
  switch (provider) {
    case ProviderType::GooglePlay:
      if (view) view->SetGoogleConnected(isConnected);
      else Settings::GoogleIsConnected = isConnected;
      break;
    case ProviderType::Facebook:
      if (view) view->SetFacebookConnected(isConnected);
      else Settings::FacebookIsConnected = isConnected;
      break;
    case ProviderType::SignInWithApple:
      if (view) view->SetAppleConnected(isConnected);
      else Settings::AppleIsConnected = isConnected;
      break;
    default: break;
  }
}

// Gives null when there is no wireframe, or when its current screen is not a ViewController; the
// callers then show no popup.
ViewController* SettingsViewController::PopupParent() {
  if (Presented()) return this;
  return wireframe ? dynamic_cast<ViewController*>(wireframe->CurrentViewController().get()) : nullptr;
}

void SettingsViewController::ShowDataSyncConfirmation(const protos::PlayerInfoResponse& response,
                                                      ProviderType provider) {
  ViewController* parent = PopupParent();
  auto popup = vcFactory->CreateGenericPopupViewController();
  if (!parent || !popup) return;
  // The popup can outlive both this screen and the coroutine, so its button holds a weak pointer
  // and its own copy of the response.
  std::weak_ptr<ViewController> weak = weak_from_this();
  popup->SetupTwoButtons(
      {Upper("accountSyncTitle"), LocalizationService::Localize("accountSyncConfirmation")},
      {GenericPopupButtonColor::White, Upper("no"), [] {}},
      {GenericPopupButtonColor::Green, Upper("yes"),
       [weak, response, provider] {
         if (auto self = std::static_pointer_cast<SettingsViewController>(weak.lock()))
           self->AuthenticateWithLoadedAccount(response, provider);
       }},
      [] {});
  parent->AttachViewController(popup);
}

void SettingsViewController::AuthenticateWithLoadedAccount(const protos::PlayerInfoResponse& response,
                                                           ProviderType provider) {
  // The credentials first: a player id without them would log in as nobody.
  const std::string error =
      requestors_.ReplaceCredentials
          ? requestors_.ReplaceCredentials(Player{response.playerid(), response.playeraccesstoken()})
          : std::string("no credentials store in this session");
  // An empty text means success. A session without a credentials store produces an error text
  // instead, so it stops here as a failed write does, before the player id changes.
  if (!error.empty()) {
    Logger::Error("[SettingsViewController] The recovered account could not be stored: {0}", error);
    ShowAccountSyncError(WithMessage("errorAccountSyncRecoveryMessage", error));
    return;
  }
  EnvPlayerPrefs::SetPlayerId(response.playerid());
  // Must come before the save, which copies the connected flag from the view.
  UpdateAccountButton(provider, true);
  SaveSettingsValues();
  // The restart is wanted: the next login is the recovered player's.
  if (appDelegate_) appDelegate_->RestartGame();
}

// Expects a message that is already translated; only the title and the button are looked up here.
void SettingsViewController::ShowAccountSyncError(const std::string& message) {
  ViewController* parent = PopupParent();
  auto popup = vcFactory->CreateGenericPopupViewController();
  if (!parent || !popup) return;
  popup->SetupSingleButton({Upper("accountSyncError"), message},
                           {GenericPopupButtonColor::Yellow, Upper("ok")}, [] {});
  parent->AttachViewController(popup);
}

}  // namespace cv
