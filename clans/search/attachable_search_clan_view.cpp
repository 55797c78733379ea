/*
 * Shows the clan search controls above a scrolling list of pooled rows, and turns clicks into
 * events that carry the typed text or the index of the clicked row. The view holds no clan data:
 * its user sets the number of rows, fills them, and maps a clicked index back to its own list. The
 * template builder sets the row prefab and parent, which must be in place before the first call
 * that touches rows, because the pool is created from them at that point.
 */
#include "clans/search/attachable_search_clan_view.h"

#include "app/ui/templates/view_template.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"
#include "platform/ui/canvas.h"
#include "platform/ui/scroll_rect.h"
#include "shell/text/localization.h"

namespace cv {

// Prefab and parent are read only when the pool is created; changing these fields later does not
// affect an existing pool.
UIObjectPool<ClanRow>& AttachableSearchClanView::ClanRowPool() {
  if (!clanRowPool_) {
    clanRowPool_ = std::make_shared<UIObjectPool<ClanRow>>(
        clanRowPrefab, clanRowParent ? clanRowParent->transform() : nullptr, [this](ClanRow* row) {
          // Both callbacks hold a plain `this`, so the pool must not outlive the view.
          row->OnClick.Add([this](ClanRow* clicked) { HandleRowClick(clicked); });
        });
  }
  return *clanRowPool_;
}

void AttachableSearchClanView::SetNumberOfClanRows(int count) {
  UIObjectPool<ClanRow>& pool = ClanRowPool();
  // Comes before the rows are read, since raising the count can add rows that need a position too.
  pool.SetNumberOfActiveComponents(count);
  const auto& rows = pool.GetComponents();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (auto* rect = rows[i] ? rows[i]->GetComponent<RectTransform>() : nullptr)
      rect->SetAnchoredPosition({0.0f, -kRowStep * static_cast<float>(i)});
  if (clanRowParent) {
    const Vector2 size = clanRowParent->sizeDelta();
    // The height is what the list can scroll over; the width stays. Three rows sit at 0, -102 and
    // -204 and give 306, which fits the 420-high window, while five give 510 and scroll.
    clanRowParent->SetSizeDelta({size.x, kRowStep * static_cast<float>(count)});
  }
}

const std::vector<Ref<ClanRow>>& AttachableSearchClanView::GetClanRows() { return ClanRowPool().GetComponents(); }

// Keeps the language's value for lookups and shows its localized key, so GetLanguage never returns
// the displayed title.
void AttachableSearchClanView::SetLanguage(const LanguageConfig& language) {
  languageValue_ = language.Value;
  if (languageTitle) languageTitle->SetText(LocalizationService::Localize(language.Key));
}

void AttachableSearchClanView::SetInputBlockerVisible(bool visible) {
  if (inputBlocker) inputBlocker->SetActive(visible);
}

// Finds the index at click time by comparing pointers, so no row has to know its place. A row that
// is not in the pool raises nothing.
void AttachableSearchClanView::HandleRowClick(ClanRow* row) {
  const auto& rows = ClanRowPool().GetComponents();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].Get() == row) {
      // Returning right after the event means the loop does not touch the rows again, even if a
      // handler has changed them.
      OnSelectClanRow.Raise(SelectClanRowInfo{row, static_cast<int>(i)});
      return;
    }
}

void AttachableSearchClanView::OnEnable() {
  RegularView::OnEnable();
  if (searchLabel) searchLabel->SetText(LocalizationService::Localize("search", LocalizationPreprocess::AllUpperCase));
  if (languageButton) languageToken_ = languageButton->onClick.AddListener([this] { OnSelectLanguage.Raise(); });
  if (searchButton)
    searchToken_ = searchButton->onClick.AddListener([this] {
      // The text is read at the click, not when the listener is added. Without an input field the
      // search goes out with an empty string.
      OnSearch.Raise(SearchInfo{inputText ? inputText->text() : std::string()});
    });
}

void AttachableSearchClanView::OnDisable() {
  if (languageButton) languageButton->onClick.RemoveListener(languageToken_);
  if (searchButton) searchButton->onClick.RemoveListener(searchToken_);
  languageToken_ = searchToken_ = 0;
  RegularView::OnDisable();
}

void RegisterAttachableSearchClanViewTemplates() {
  // The row template comes first because the builder below fetches it by name for the pool.
  RegisterClanRowTemplate();
  RegisterViewTemplate<AttachableSearchClanView>(
      AttachableSearchClanView::TemplateName, [](GameObject& root, AttachableSearchClanView& view) {
        // Everything but the input blocker goes under this node, so the blocker, a later child of
        // the root, can lie over all of it.
        RectTransform* base = ViewTemplate::Stretch("Base", root.transform());
        view.baseObject = base->gameObject();
        Transform* b = base->transform();
        // The filters strip along the top of the tab's area.
        RectTransform* field = ViewTemplate::Node("Input", b, {-330.0f, 215.0f}, {340.0f, 64.0f});
        ViewTemplate::AddImage("Background", field->transform(), {0.0f, 0.0f}, {340.0f, 64.0f})
            ->SetColor(Color(0.16f, 0.22f, 0.32f, 1.0f));
        auto* input = field->gameObject()->AddComponent<InputField>();
        input->textComponent = ViewTemplate::AddText("Text", field->transform(), "", {0.0f, 0.0f}, {320.0f, 56.0f});
        // Typed markup then appears as plain characters instead of styling the field.
        input->textComponent->supportRichText = false;
        view.inputText = input;
        view.clanTypeWidget = ViewTemplate::AddOptionsWidget("ClanType", b, {-20.0f, 215.0f}, {250.0f, 64.0f});
        view.orderWidget = ViewTemplate::AddOptionsWidget("Order", b, {250.0f, 215.0f}, {260.0f, 64.0f});
        view.languageButton = ViewTemplate::AddButton("LanguageButton", b, "", {475.0f, 215.0f}, {170.0f, 64.0f});
        view.languageTitle = view.languageButton->transform()->Find("Text")->gameObject()->GetComponent<Text>();
        view.searchButton = ViewTemplate::AddButton("SearchButton", b, "", {-330.0f, 145.0f}, {340.0f, 60.0f});
        if (Transform* label = view.searchButton->transform()->Find("Text"))
          view.searchLabel = label->gameObject()->GetComponent<Text>();
        // The rows scroll below it.
        RectTransform* list = ViewTemplate::Node("List", b, {0.0f, -110.0f}, {920.0f, 420.0f});
        list->gameObject()->AddComponent<Image>()->SetColor(Color(0.0f, 0.0f, 0.0f, 0.01f));
        // Clips rows that scroll outside the 920 by 420 list.
        list->gameObject()->AddComponent<RectMask2D>();
        auto* scroll = list->gameObject()->AddComponent<ScrollRect>();
        scroll->horizontal = false;
        scroll->vertical = true;
        RectTransform* content = ViewTemplate::Node("Content", list->transform(), {0.0f, 0.0f}, {920.0f, 0.0f});
        // Anchors and pivot at the top centre make the content grow downwards from the list's
        // upper edge when SetNumberOfClanRows changes its height.
        content->SetAnchorMin({0.5f, 1.0f});
        content->SetAnchorMax({0.5f, 1.0f});
        content->SetPivot({0.5f, 1.0f});
        content->SetAnchoredPosition({0.0f, 0.0f});
        scroll->content = content;
        view.clanRowParent = content;
        view.clanRowPrefab = Templates::Get<ClanRow>(ClanRow::TemplateName);
        // Over everything while a clan is fetched.
        Button* blocker = ViewTemplate::AddBackdrop("InputBlocker", root.transform());
        blocker->transform()->SetAsLastSibling();
        blocker->gameObject()->GetComponent<Image>()->SetColor(Color(0.0f, 0.0f, 0.0f, 0.3f));
        view.inputBlocker = blocker->gameObject();
        // Starts hidden, as it would otherwise cover the tab before any clan is requested.
        view.inputBlocker->SetActive(false);
      });
}

}  // namespace cv
