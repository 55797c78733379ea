/*
 * Drives the clan form from opening to request. Present looks up the price, subscribes to the
 * view's events and fills the view for editing or creating; Dismiss takes the subscriptions back.
 * Typed text passes through FixInput on its way back into the field, and a submit cleans it again,
 * validates it and hands the view's values to the clan requestor. Creating keeps the buttons
 * locked until an answer arrives, while editing closes right away. Callbacks hold a weak pointer
 * and go through LockForm, so a late event or answer does not keep the controller alive.
 */
#include "clans/form/create_clan_view_controller.h"

#include <algorithm>

#include "app/model/game_data.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/popups/option_popups.h"
#include "clans/form/clan_badge_view_controller.h"
#include "metagame/data/economy_data.h"
#include "shell/config/remote_config.h"
#include "shell/text/clan_utils.h"
#include "shell/text/format_utils.h"
#include "shell/text/input_utils.h"
#include "shell/text/text_utils.h"

namespace cv {

namespace {

constexpr const char* kCreateClanProduct = "clan.create";

std::string FormText(const std::string& key, LocalizationPreprocess preprocess = LocalizationPreprocess::None,
                     std::span<const FormatArg> args = {}) {
  return LocalizationService::Localize(key, preprocess, args);
}

// Gives null once the controller is gone or if it is of another type. The shared pointer it
// returns keeps the form alive until the callback that asked for it ends, even if the form is
// dismissed inside that callback.
std::shared_ptr<CreateClanViewController> LockForm(const std::weak_ptr<ViewController>& weak) {
  return std::dynamic_pointer_cast<CreateClanViewController>(weak.lock());
}

// Reads a number that may arrive as an integer, a double or a string. A double loses its fraction
// (15.9 gives 15) and a string is read up to its first non-digit ("15 max" gives 15). A missing
// key, another type or an unreadable string gives 0, so callers cannot tell these from a real 0.
std::int64_t MetadataInteger(const MetagameMetadata& metadata, const std::string& key) {
  auto it = metadata.find(key);
  if (it == metadata.end()) return 0;
  if (const auto* value = std::get_if<std::int64_t>(&it->second)) return *value;
  if (const auto* value = std::get_if<double>(&it->second)) return static_cast<std::int64_t>(*value);
  if (const auto* value = std::get_if<std::string>(&it->second)) {
    try {
      return std::stoll(*value);
    } catch (const std::exception&) {
      return 0;
    }
  }
  return 0;
}

// White space off both ends.
std::string TrimmedFormText(const std::string& text) {
  constexpr const char* kBlank = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(kBlank);
  if (first == std::string::npos) return {};
  // For "  ab " first is 2 and the last non-blank is 3, so the length is 3 - 2 + 1 = 2 and "ab"
  // remains.
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// Languages returns a reference, so the empty case needs a vector that outlives the call; a local
// one would leave the caller with a dangling reference.
const std::vector<LanguageConfig>& NoFormLanguages() {
  static const std::vector<LanguageConfig> none;
  return none;
}

}  // namespace

// The badge collection is held as a plain pointer and is not owned, so it must outlive the form.
// It may be null: Present then starts from a default badge and the random button does nothing.
CreateClanViewController::CreateClanViewController(const CreateClanView* viewTemplate, ISceneWireframe& wireframe,
                                                   ViewControllerFactory& vcFactory,
                                                   MetagameCacheCollection cacheCollection,
                                                   MetagameConfigCollection& configCollection, FlagCollection& flags,
                                                   LeagueCollection& leagues,
                                                   MetagameRequestorCollection requestorCollection,
                                                   const ClanBadgeCollection* clanBadgeCollection)
    : TopBarViewControllerImplementation(viewTemplate, "", wireframe, vcFactory, std::move(cacheCollection),
                                         configCollection, flags, leagues),
      requestorCollection_(std::move(requestorCollection)),
      clanBadgeCollection_(clanBadgeCollection) {}

const std::vector<LanguageConfig>& CreateClanViewController::Languages() const {
  const ClanData* clans = configCollection->Clans();
  return clans ? clans->Languages() : NoFormLanguages();
}

// The result points into the configuration's own list, so it holds for as long as that list is
// unchanged. The first match wins, and an unknown value gives null, which callers have to handle.
const LanguageConfig* CreateClanViewController::LanguageByValue(const std::string& value) const {
  const auto& languages = Languages();
  auto it = std::find_if(languages.begin(), languages.end(), [&](const LanguageConfig& l) { return l.Value == value; });
  return it == languages.end() ? nullptr : &*it;
}

void CreateClanViewController::Present() {
  TopBarViewControllerImplementation::Present();
  CreateClanView* view = TView();
  if (!view) return;

  // One price everywhere: the product's value at the player's tier.
  std::string costValue, costIcon;
  // Without the product both cost strings stay empty and the form still opens, with an error in
  // the log. Without a player cache the price of tier 1 is shown.
  const PurchasableData* products = configCollection->Purchasables();
  const Product* product = products ? products->GetProductById(kCreateClanProduct) : nullptr;
  if (product) {
    const std::int32_t tier = cacheCollection.Player ? cacheCollection.Player->Tier() : 1;
    costValue = FormatUtils::FormatInteger(product->Price.Value(tier));
    costIcon = TextUtils::GetCurrencyIcon(product->Price.Currency().Type);
  } else {
    Logger::Error("[CreateClanViewController] The catalogue has no product {0}", kCreateClanProduct);
  }

  std::weak_ptr<ViewController> weak = weak_from_this();
  // Keeps the event together with its token so that Dismiss can unsubscribe in one loop. The name
  // and tag events carry a string and are therefore of another type than this list holds, which is
  // why they have their own tokens.
  auto on = [&](Event<>& event, void (CreateClanViewController::*handler)()) {
    viewTokens_.push_back({&event, event.Add([weak, handler] {
                             if (auto self = LockForm(weak)) ((*self).*handler)();
                           })});
  };
  on(view->OnClose, &CreateClanViewController::HandleClose);
  on(view->OnSubmit, &CreateClanViewController::HandleSubmit);
  on(view->OnEditBadge, &CreateClanViewController::HandleEditBadge);
  on(view->OnRandomizeBadge, &CreateClanViewController::HandleRandomizeBadge);
  on(view->OnSelectLanguage, &CreateClanViewController::HandleSelectLanguage);
  tagToken_ = view->OnTagInputChange.Add([weak](const std::string& text) {
    if (auto self = LockForm(weak)) self->HandleTagInputChange(text);
  });
  nameToken_ = view->OnNameInputChange.Add([weak](const std::string& text) {
    if (auto self = LockForm(weak)) self->HandleNameInputChange(text);
  });

  SetupClanTypeWidget();
  const auto& languages = Languages();
  // IsEditing comes first because it also proves that the clan cache exists; PlayerClan is tested
  // separately since it is dereferenced below.
  if (IsEditing() && cacheCollection.Clan->PlayerClan()) {
    const MetagameClan& clan = *cacheCollection.Clan->PlayerClan();
    const LanguageConfig* language = LanguageByValue(clan.Language);
    // A clan whose language is no longer configured is shown with the first configured one. With
    // an empty list no language is set.
    if (!language && !languages.empty()) language = &languages.front();
    ChangeViewTitle("editClan");
    view->SetupForEdit(clan, clanBadgeCollection_);
    if (language) view->SetLanguage(*language);
  } else {
    const ClanBadgeInfo badge =
        clanBadgeCollection_ ? ClanUtils::RandomizeBadge(*clanBadgeCollection_) : ClanBadgeInfo{};
    ChangeViewTitle("createClan");
    view->SetupForCreate(costValue, costIcon, badge, clanBadgeCollection_);
    if (!languages.empty()) view->SetLanguage(languages.front());
  }
}

// The stored event pointers lead into the view, so the view must still exist when this loop runs.
// Clearing the list and tokens lets a later Present start afresh.
void CreateClanViewController::Dismiss() {
  TopBarViewControllerImplementation::Dismiss();
  for (auto& [event, token] : viewTokens_) event->Remove(token);
  viewTokens_.clear();
  if (CreateClanView* view = TView()) {
    view->OnTagInputChange.Remove(tagToken_);
    view->OnNameInputChange.Remove(nameToken_);
  }
  tagToken_ = nameToken_ = 0;
}

// The order of the titles is a contract with CreateClanView::AutoJoin, which tests for index 1.
// Swapping them would send the opposite of what the player picked. A new form starts on "open to
// join".
void CreateClanViewController::SetupClanTypeWidget() {
  CreateClanView* view = TView();
  OptionsWidget* widget = view ? view->ClanTypeWidget() : nullptr;
  if (!widget) return;
  OptionsWidgetData data;
  data.OptionTitles = {FormText("clanTypeApplicationRequired"), FormText("clanTypeOpenToJoin")};
  data.IsCyclic = true;
  data.SelectedOptionIndex = 1;
  widget->SetupWithData(std::move(data), 1);
}

std::string CreateClanViewController::FixInput(const std::string& inputString, std::int32_t maxInputLength, bool trim) {
  std::string fixed = InputUtils::RemoveInvalidCharacters(inputString);
  // The limit is raised to at least 0 before the cast, as a negative value would turn into a huge
  // size and switch the cut off. Cutting after the removal means that removed characters do not
  // use up the limit. Trimming comes last, so with a limit of 3 the text " ABC" is cut to " AB"
  // and ends as "AB".
  fixed = InputUtils::RemoveAfterMaxSize(fixed, static_cast<std::size_t>(std::max(maxInputLength, 0)));
  return trim ? TrimmedFormText(fixed) : fixed;
}

// Not trimmed while typing: a space typed after the first word would vanish before the second word
// could follow. HandleSubmit does the trimming.
void CreateClanViewController::HandleNameInputChange(const std::string& text) {
  if (CreateClanView* view = TView()) view->SetName(FixInput(text, MaxNameLength, false));
}

void CreateClanViewController::HandleTagInputChange(const std::string& text) {
  if (CreateClanView* view = TView()) view->SetTag(FixInput(text, MaxTagLength, false));
}

// The cleaned texts are written back to the view because the requests read their values from
// there. The mode is taken from the clan cache at this moment, not remembered from Present.
void CreateClanViewController::HandleSubmit() {
  CreateClanView* view = TView();
  if (!view) return;
  view->SetName(FixInput(view->GetName(), MaxNameLength, true));
  view->SetTag(FixInput(view->GetTag(), MaxTagLength, true));
  if (!ValidateInput()) return;
  if (IsEditing()) RequestEditClan();
  else RequestCreateClan();
}

// Stops at the first blank field, name before tag, so one message shows at a time. Lengths are not
// checked here: FixInput has already cut to the maximum, and a size refused by the requestor comes
// back as a failure code.
bool CreateClanViewController::ValidateInput() {
  CreateClanView* view = TView();
  if (!view) return false;
  if (TrimmedFormText(view->GetName()).empty()) {
    view->SetInputFieldBg(view->ClanNameInput(), false);
    view->ShowErrorMessage(FormText("createClanErrorBlankName"));
    return false;
  }
  if (TrimmedFormText(view->GetTag()).empty()) {
    view->SetInputFieldBg(view->ClanTagInput(), false);
    view->ShowErrorMessage(FormText("createClanErrorBlankTag"));
    return false;
  }
  return true;
}

std::string CreateClanViewController::ErrorMessage(const std::string& code, const MetagameMetadata& metadata) {
  if (code == "CV-CURR-000") return FormText("notEnoughDiamonds");
  if (code == "CV-RANK-000") return FormText("createClanErrorNotEnoughRank");
  if (code == "CV-NAME-000") return FormText("createClanErrorBlankName");
  if (code == "CV-NAME-001") {
    // The limits come with the failure rather than from this class's constants. A minSize of 3 and
    // a maxSize of 15 fill the text's two arguments with 3 and 15; a missing one shows as 0.
    const FormatArg args[] = {MetadataInteger(metadata, "minSize"), MetadataInteger(metadata, "maxSize")};
    return FormText("clanName") + ": " + FormText("minMaxCharacters", LocalizationPreprocess::None, args);
  }
  if (code == "CV-TAG-000") return FormText("createClanErrorBlankTag");
  return FormText("unexpectedErrorMessage");
}

void CreateClanViewController::RequestCreateClan() {
  CreateClanView* view = TView();
  IMetagameClanRequestor* requestor = requestorCollection_.Clan.get();
  if (!view || !requestor) return;
  const LanguageConfig* language = LanguageByValue(view->GetLanguage());
  // Locked before the call, so that a failure answered from within CreateClan still ends with
  // unlocked buttons.
  view->LockButtons();
  std::weak_ptr<ViewController> weak = weak_from_this();
  requestor->CreateClan(
      view->GetName(), view->GetDescription(), language ? language->Value : std::string(), view->AutoJoin(),
      view->AllowApplication(), view->GetTag(), view->ClanBadge,
      [weak] {
        auto self = LockForm(weak);
        // The player may have closed the form while the request was under way, and dismissing it a
        // second time must not happen. The buttons stay locked here because the form is closing.
        if (self && self->Presented()) self->SelfDismiss();
      },
      [weak](const std::string& code, const MetagameMetadata& metadata) {
        auto self = LockForm(weak);
        if (!self || !self->Presented()) return;
        if (CreateClanView* form = self->TView()) form->UnlockButtons();
        self->ShowErrorPopup(ErrorMessage(code, metadata));
      });
}

void CreateClanViewController::RequestEditClan() {
  CreateClanView* view = TView();
  IMetagameClanRequestor* requestor = requestorCollection_.Clan.get();
  if (!view || !requestor) return;
  const LanguageConfig* language = LanguageByValue(view->GetLanguage());
  view->LockButtons();
  // The tag is not part of an edit. Both callbacks are empty and the form closes without waiting,
  // so it reports no outcome.
  requestor->EditClan(view->GetName(), view->GetDescription(), language ? language->Value : std::string(),
                      view->AutoJoin(), view->AllowApplication(), view->ClanBadge, {}, {});
  SelfDismiss();
}

void CreateClanViewController::HandleEditBadge() {
  CreateClanView* view = TView();
  if (!view) return;
  ClanBadgeInfo current = view->ClanBadge;
  auto made = vcFactory->CreateClanBadgeCreationViewController(&current);
  // The factory's result is presented even if it is not the expected editor type, but then no
  // confirmed badge reaches the form. A confirmed badge changes just the view; it is sent with the
  // next submit.
  if (auto editor = std::dynamic_pointer_cast<ClanBadgeViewController>(made)) {
    std::weak_ptr<ViewController> weak = weak_from_this();
    editor->OnClanBadgeConfirmed.Add([weak](const ClanBadgeInfo& badge) {
      auto self = LockForm(weak);
      if (self && self->TView()) self->TView()->SetClanBadge(badge, self->clanBadgeCollection_);
    });
  }
  if (made) PresentViewController(made);
}

void CreateClanViewController::HandleRandomizeBadge() {
  CreateClanView* view = TView();
  if (view && clanBadgeCollection_) view->SetClanBadge(ClanUtils::RandomizeBadge(*clanBadgeCollection_), clanBadgeCollection_);
}

void CreateClanViewController::HandleSelectLanguage() {
  CreateClanView* view = TView();
  if (!view) return;
  const auto& languages = Languages();
  std::vector<std::string> titles;
  // Stays -1 when the current language is not in the list, so no option is preselected. The titles
  // keep the order of the languages, which lets the popup's index be used to find the language
  // again.
  int selected = -1;
  for (std::size_t i = 0; i < languages.size(); ++i) {
    titles.push_back(FormText(languages[i].Key));
    if (selected < 0 && languages[i].Value == view->GetLanguage()) selected = static_cast<int>(i);
  }
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto popup = vcFactory->CreateButtonOptionPopupViewController(
      FormText("languageSettings", LocalizationPreprocess::AllUpperCase), titles, {}, selected,
      [weak](const ButtonOptionPopup::ChooseOptionInfo& info) {
        auto self = LockForm(weak);
        if (!self || !self->TView()) return;
        // The list is read again when the answer comes instead of being held by reference, so the
        // index is checked against its present size.
        const auto& all = self->Languages();
        if (info.OptionIndex < 0 || info.OptionIndex >= static_cast<int>(all.size())) return;
        self->TView()->SetLanguage(all[static_cast<std::size_t>(info.OptionIndex)]);
      });
  if (popup) PresentViewController(popup);
}

void CreateClanViewController::HandleClose() { SelfDismiss(); }

// Used for a failed creation. The form is not dismissed, so the player can correct the input and
// submit again.
void CreateClanViewController::ShowErrorPopup(const std::string& text) {
  auto popup = vcFactory->CreateGenericPopupViewController();
  if (!popup) return;
  popup->SetupSingleButton({FormText("purchaseFailedTitle", LocalizationPreprocess::AllUpperCase), text},
                           {GenericPopupButtonColor::Yellow, FormText("ok", LocalizationPreprocess::AllUpperCase), {}},
                           [] {});
  PresentViewController(popup);
}

}  // namespace cv
