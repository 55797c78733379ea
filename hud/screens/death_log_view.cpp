/*
 * Shows kills as a column of lines that fade in, wait, fade out and are destroyed. AppendLog just
 * queues an entry; Update ages the lines on screen, then copies the line template for queued
 * entries while there is room. Changing a line's names, icon or agent visibility marks it dirty,
 * and its LateUpdate then fits the widths, frame after frame, until a pass changes nothing. The
 * view's elementCount has to move together with shown_, since it decides whether another line
 * fits.
 */
#include "hud/screens/death_log_view.h"

#include <algorithm>

#include "hud/gameplay_view_template.h"
#include "platform/scene/engine.h"
#include "platform/tween/tween_shortcuts.h"

namespace cv {

namespace {

void SetLabel(Text* label, const std::string& text, const Color& color) {
  if (!label) return;
  label->SetText(text);
  label->SetColor(color);
}

}  // namespace

void DeathLogElement::Awake() {
  layout = GetComponent<HorizontalLayoutGroup>();
  rect = GetComponent<RectTransform>();
  if (Text* t = agentText.Get()) agentRect = t->rectTransform();
  if (Text* t = targetText.Get()) targetRect = t->rectTransform();
}

void DeathLogElement::SetAgent(const std::string& name, const Color& color) {
  SetLabel(agentText.Get(), name, color);
  _dirty = true;
}

void DeathLogElement::SetTarget(const std::string& name, const Color& color) {
  SetLabel(targetText.Get(), name, color);
  _dirty = true;
}

namespace {

// The object's rect and those below it, depth first, inactive ones too.
void CaptureRects(const GameObject* go, std::vector<std::array<float, 10>>& rects, std::vector<bool>& shown) {
  // An object without a rect adds no entry, but its children are still visited.
  if (const RectTransform* r = go->GetComponentCached<RectTransform>()) {
    const Vector2 p = r->anchoredPosition(), size = r->sizeDelta(), lo = r->anchorMin(), hi = r->anchorMax(),
                  pivot = r->pivot();
    rects.push_back({p.x, p.y, size.x, size.y, lo.x, lo.y, hi.x, hi.y, pivot.x, pivot.y});
    shown.push_back(go->activeSelf());
  }
  const Transform* t = go->transform();
  for (int i = 0; i < t->childCount(); ++i) CaptureRects(t->GetChild(i)->gameObject(), rects, shown);
}

}  // namespace

// Records what a fit depends on together with the sizes it produces, so one comparison finds a
// change in either. Clearing the vectors keeps their storage, which matters because a settled line
// is captured every frame.
void DeathLogElement::Capture(Fitted& f) const {
  f.rects.clear();
  f.shown.clear();
  if (const RectTransform* r = rect.Get()) CaptureRects(r->gameObject(), f.rects, f.shown);
  const Text* agent = agentText.Get();
  f.agent.assign(agent ? agent->text() : std::string());
  f.agentSize = agent ? agent->fontSize() : 0;
  const Text* target = targetText.Get();
  f.target.assign(target ? target->text() : std::string());
  f.targetSize = target ? target->fontSize() : 0;
  const Image* i = image.Get();
  f.sprite = i ? i->sprite().get() : nullptr;
}

void DeathLogElement::LateUpdate() {
  if (!rect) return;
  if (!_dirty) {
    // Settled: only a change since the last fit calls for another.
    if (!fittedOnce_) return;
    Capture(scratch_);
    if (scratch_ == fitted_) return;
    _dirty = true;
  }
  // The state before the fit, compared at the end with the state after it.
  Capture(scratch_);
  LayoutRebuilder::ForceRebuildLayoutImmediate(rect.Get());
  auto fit = [](RectTransform* r) {
    if (r) r->SetSizeDelta({LayoutUtility::GetPreferredWidth(*r), r->sizeDelta().y});
  };
  // A name as wide as it is drawn: the layout's estimate of its width falls
  // short of the font's, and the name ran past its box into the icon.
  auto fitName = [](RectTransform* r, const Text* name) {
    if (!r || !name) return;
    const float drawn = TextGenerator::MeasureWidth(name->text(), name->GetGenerationSettings(r->rect().size()));
    r->SetSizeDelta({std::max(LayoutUtility::GetPreferredWidth(*r), drawn), r->sizeDelta().y});
  };
  fitName(agentRect.Get(), agentText.Get());
  fitName(targetRect.Get(), targetText.Get());
  // The names' new widths have to be laid out before the row's own preferred width is read.
  LayoutRebuilder::ForceRebuildLayoutImmediate(rect.Get());
  fit(rect.Get());
  Capture(fitted_);
  fittedOnce_ = true;
  // If this pass moved anything, the snapshots differ and the line stays dirty. A name widened
  // from 80 to 95 differs in the first pass; if the next one leaves it at 95 and nothing else
  // moves, the line is settled.
  if (fitted_ == scratch_) _dirty = false;
}

void DeathLogElement::ShowAgent() {
  if (Text* t = agentText.Get()) t->gameObject()->SetActive(true);
  _dirty = true;
}

void DeathLogElement::HideAgent() {
  if (Text* t = agentText.Get()) t->gameObject()->SetActive(false);
  _dirty = true;
}

void DeathLogElement::SetImage(const std::string& sprite) {
  _dirty = true;
  icon = sprite;
  if (Image* i = image.Get()) {
    if (sprite.empty()) i->SetSprite(nullptr);
    else i->SetSprite(HudSprite(sprite.c_str()));
  }
}

void DeathLogElement::Show() {
  // Alpha is set to the starting value first, so the fade runs its full range whatever the
  // template's alpha was.
  if (CanvasGroup* g = group.Get()) {
    g->SetAlpha(0.0f);
    DOFade(g, 1.0f, FadeSeconds);
  }
}

void DeathLogElement::Hide() {
  if (CanvasGroup* g = group.Get()) {
    g->SetAlpha(1.0f);
    DOFade(g, 0.0f, FadeSeconds);
  }
}

void DeathLogView::AppendLog(std::optional<DeathLogPlayer> cause, DeathLogPlayer target, cv::DamageType damageType) {
  queue.push_back({std::move(cause), std::move(target), damageType});
}

// Until the own team is known, everybody gets the enemy colour.
Color DeathLogView::GetColor(Team team) const {
  const TeamComponent* own = teamComponent.Get();
  return own && team == own->team ? allyColor : enemyColor;
}

std::string DeathLogView::GetImage(cv::DamageType damageType) const {
  switch (damageType) {
    case cv::DamageType::None: return suicideImage;
    case cv::DamageType::Missile: return missileImage;
    case cv::DamageType::MachineGun: return rifleImage;
  }
  // A value outside the cases gives an empty name, which SetImage turns into no sprite.
  return {};
}

std::vector<DeathLogElement*> DeathLogView::Lines() const {
  std::vector<DeathLogElement*> lines;
  if (Transform* column = deathLogElementsContainer.Get())
    for (int i = 0; i < column->childCount(); ++i)
      if (auto* line = column->GetChild(i)->GetComponent<DeathLogElement>()) lines.push_back(line);
  return lines;
}

void DeathLogView::Update() {
  const float dt = Time::deltaTime();
  // Lines past their time fade out, then leave; the next entry shows on the
  // frame after one has gone, so a line freed here is still counted below.
  int freed = 0;
  for (auto it = shown_.begin(); it != shown_.end();) {
    DeathLogElement* line = it->line.Get();
    // The line object is already gone, so its entry is dropped and its place given back.
    if (!line) {
      it = shown_.erase(it);
      --elementCount;
      ++freed;
      continue;
    }
    it->waited += dt;
    // The wait starts with the fade-in: a line is on screen Duration + one fade.
    const float showFor = std::nearbyint(Duration * 1000.0f) / 1000.0f;
    // The flag makes Hide run once; calling it every frame would set alpha back to 1 and restart
    // the fade.
    if (!it->hiding && it->waited >= showFor) {
      it->hiding = true;
      line->Hide();
    }
    if (it->hiding && it->waited >= showFor + DeathLogElement::FadeSeconds) {
      cv::Destroy(line->gameObject());
      it = shown_.erase(it);
      --elementCount;
      ++freed;
      continue;
    }
    ++it;
  }
  Transform* column = deathLogElementsContainer.Get();
  DeathLogElement* source = lineTemplate.Get();
  // With a maximum of 4 and one of four lines just gone, 3 + 1 is not below 4, so nothing is
  // added; on the next frame freed is 0 and 3 leaves room. Without a column or template, entries
  // stay queued.
  while (elementCount + freed < MaxElementCount && !queue.empty() && column && source) {
    Element entry = std::move(queue.front());
    queue.pop_front();
    DeathLogElement* line = Instantiate(source, column);
    // Makes the copy visible even if the template itself is kept inactive.
    line->gameObject()->SetActive(true);
    // The newest line goes to the front of the column, so Lines returns the newest first.
    line->transform()->SetAsFirstSibling();
    ++elementCount;
    ++shownCount;
    if (entry.Cause) {
      line->SetAgent(entry.Cause->playerName, GetColor(entry.Cause->team));
      line->ShowAgent();
    } else {
      line->HideAgent();
    }
    line->SetTarget(entry.Target.playerName, GetColor(entry.Target.team));
    line->SetImage(GetImage(entry.DamageType));
    line->Show();
    shown_.push_back({line});
  }
}

// Drops the waiting entries and the bookkeeping; the line objects are not destroyed here.
void DeathLogView::OnDestroy() {
  queue.clear();
  shown_.clear();
}

}  // namespace cv
