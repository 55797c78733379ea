/*
 * Edits a private copy of the badge: BuildView fills both grids and the preview from that copy,
 * and each click writes a sprite name or colour string back to it. The constructor sets up the
 * page switch and builds the first page, so the grids are ready before Present subscribes to the
 * view's close and confirm events. Confirm raises the result and then takes the same way out as
 * Close, which hides the view first and dismisses the controller when Hide calls back.
 */
#include "clans/form/clan_badge_view_controller.h"

#include "shell/text/color_utils.h"
#include "shell/text/localization.h"

namespace cv {

namespace {

// Null once the controller is gone. The static cast checks nothing, so pass only pointers taken
// from this class's own weak_from_this.
std::shared_ptr<ClanBadgeViewController> LockBadgeEditor(const std::weak_ptr<ViewController>& weak) {
  return std::static_pointer_cast<ClanBadgeViewController>(weak.lock());
}

// PageSprites returns a reference, so its empty case needs a vector that outlives the call.
const std::vector<SpritePtr>& NoSprites() {
  static const std::vector<SpritePtr> none;
  return none;
}

}  // namespace

ClanBadgeViewController::ClanBadgeViewController(const ClanBadgeCreationView* viewTemplate,
                                                 const ClanBadgeCollection* clanBadgeCollection,
                                                 const ClanBadgeInfo& initialBadge)
    : ViewControllerImplementation(viewTemplate), clanBadgeCollection_(clanBadgeCollection), clanBadgeData_(initialBadge) {
  ClanBadgeCreationView* view = TView();
  if (!view) return;
  if (OptionsWidget* pages = view->spriteTypeWidget.Get()) {
    OptionsWidgetData data;
    // The position of a title is its page number: 0 for shapes and 1 for symbols, as PageSprites
    // and SelectSprite test it.
    data.OptionTitles = {LocalizationService::Localize("badgeShapes"), LocalizationService::Localize("badgeSymbols")};
    data.IsCyclic = true;
    // The widget and the cells belong to this controller's view, which is
    // destroyed with it: their handlers may hold the controller itself.
    data.OnChooseOption = [this](std::int32_t index) { ChangePage(index); };
    pages->SetupWithData(std::move(data), 0);
  }
  BuildView();
}

const std::vector<SpritePtr>& ClanBadgeViewController::PageSprites() const {
  if (!clanBadgeCollection_) return NoSprites();
  if (currentParameter_ == 0) return clanBadgeCollection_->ShapesArray();
  if (currentParameter_ == 1) return clanBadgeCollection_->SymbolsArray();
  return NoSprites();
}

void ClanBadgeViewController::BuildView() {
  ClanBadgeCreationView* view = TView();
  if (!view) return;
  // The pointers are dropped before the view clears the cells they point to.
  badgeSpriteItems_.clear();
  view->ClearSpriteGrid();
  const auto& sprites = PageSprites();
  const std::string& chosen = currentParameter_ == 0 ? clanBadgeData_.Shape : clanBadgeData_.Symbol;
  for (std::size_t i = 0; i < sprites.size(); ++i) {
    ClanBadgeSpriteItem* item = view->AddSpriteItem(static_cast<int>(i));
    if (!item) break;
    // Matching is by name, so an unknown name marks no cell.
    const bool isSelected = sprites[i] && sprites[i]->name() == chosen;
    item->Setup(static_cast<int>(i), sprites[i], isSelected);
    item->OnClick.Add([this](int index) { SelectSprite(index); });
    badgeSpriteItems_.push_back(item);
  }
  badgeColorItems_.clear();
  view->ClearColorGrid();
  if (clanBadgeCollection_) {
    const auto& palette = clanBadgeCollection_->Colors;
    for (std::size_t i = 0; i < palette.size(); ++i) {
      ClanBadgeColorItem* item = view->AddColorItem(static_cast<int>(i));
      if (!item) break;
      // Colours are compared as strings, so "ff6a99" does not mark a palette entry "FF6A99".
      item->Setup(static_cast<int>(i), ColorUtils::ToColor(palette[i]), palette[i] == clanBadgeData_.ShapeColor);
      item->OnClick.Add([this](int index) { SelectColor(index); });
      badgeColorItems_.push_back(item);
    }
  }
  if (view->badgeView) view->badgeView->Setup("", clanBadgeData_, clanBadgeCollection_);
}

void ClanBadgeViewController::ChangePage(int index) {
  currentParameter_ = index;
  BuildView();
}

// Runs inside a cell's own OnClick, so it moves the marks on the existing cells; rebuilding the
// grid here would clear the cell whose event is still being raised.
void ClanBadgeViewController::SelectSprite(int index) {
  for (std::size_t i = 0; i < badgeSpriteItems_.size(); ++i)
    badgeSpriteItems_[i]->SetSelected(static_cast<int>(i) == index);
  const auto& sprites = PageSprites();
  if (index >= 0 && index < static_cast<int>(sprites.size()) && sprites[static_cast<std::size_t>(index)]) {
    const std::string& name = sprites[static_cast<std::size_t>(index)]->name();
    if (currentParameter_ == 0) clanBadgeData_.Shape = name;
    else if (currentParameter_ == 1) clanBadgeData_.Symbol = name;
  }
  if (ClanBadgeCreationView* view = TView(); view && view->badgeView)
    view->badgeView->Setup("", clanBadgeData_, clanBadgeCollection_);
}

void ClanBadgeViewController::SelectColor(int index) {
  for (std::size_t i = 0; i < badgeColorItems_.size(); ++i)
    badgeColorItems_[i]->SetSelected(static_cast<int>(i) == index);
  // The palette string itself is stored, so BuildView finds the same cell again after a page
  // change.
  if (clanBadgeCollection_ && index >= 0 && index < static_cast<int>(clanBadgeCollection_->Colors.size()))
    clanBadgeData_.ShapeColor = clanBadgeCollection_->Colors[static_cast<std::size_t>(index)];
  if (ClanBadgeCreationView* view = TView(); view && view->badgeView)
    view->badgeView->Setup("", clanBadgeData_, clanBadgeCollection_);
}

void ClanBadgeViewController::Present() {
  ClanBadgeCreationView* view = TView();
  if (!view) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  closeToken_ = view->OnClose.Add([weak] {
    if (auto self = LockBadgeEditor(weak)) self->Close();
  });
  confirmToken_ = view->OnConfirm.Add([weak] {
    if (auto self = LockBadgeEditor(weak)) self->Confirm();
  });
  view->Show();
}

void ClanBadgeViewController::Dismiss() {
  if (ClanBadgeCreationView* view = TView()) {
    view->OnClose.Remove(closeToken_);
    view->OnConfirm.Remove(confirmToken_);
  }
  closeToken_ = confirmToken_ = 0;
}

void ClanBadgeViewController::Confirm() {
  if (closing_) return;
  const ClanBadgeInfo confirmed = clanBadgeData_;
  // Raised before Close, whose closing_ flag then makes a second confirm during the fade do
  // nothing.
  OnClanBadgeConfirmed.Raise(confirmed);
  Close();
}

void ClanBadgeViewController::Close() {
  ClanBadgeCreationView* view = TView();
  if (closing_ || !view) return;
  // Set before Hide so that further close requests are ignored while the view hides. It is never
  // reset: one controller closes once.
  closing_ = true;
  std::weak_ptr<ViewController> weak = weak_from_this();
  view->Hide([weak] {
    if (auto self = LockBadgeEditor(weak)) self->SelfDismiss();
  });
}

}  // namespace cv
