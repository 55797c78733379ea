/*
 * Draws a two-sided score as one fill image with marks along it. AddScoreProgressBar builds the
 * nodes and hands the fill and the marks to the component. ScoreRatio turns two scores into a
 * share, the form that SetProgressRatio takes to set the fill and recolour the marks.
 */
#include "app/widgets/score_progress_bar.h"

#include "app/ui/templates/view_template.h"
#include "platform/scene/game_object.h"
#include "platform/ui/rect_transform.h"

namespace cv {

void ScoreProgressBar::SetProgressRatio(float leftGroupProgressRatio) {
  ratio_ = leftGroupProgressRatio;
  if (progressBarImage) progressBarImage->SetFillAmount(leftGroupProgressRatio);
  for (const Ref<Image>& mark : markImages) {
    if (!mark) continue;
    auto* rect = mark->GetComponent<RectTransform>();
    // The mark's own anchor is its threshold, so no second list of positions is needed. At a share
    // of 0.5, marks at 0.25 and 0.5 take progressColor and one at 0.75 the background colour.
    const float anchor = rect ? rect->anchorMin().x : 0.0f;
    mark->SetColor(leftGroupProgressRatio >= anchor ? progressColor : progressBackgroundColor);
  }
}

float ScoreProgressBar::ScoreRatio(std::int64_t score, std::int64_t opponentScore) {
  const std::int64_t total = score + opponentScore;
  if (total <= 0) return 0.5f;
  // Divides as doubles, since integer division would drop the fraction: 30 against 10 gives 0.75.
  return static_cast<float>(static_cast<double>(score) / static_cast<double>(total));
}

ScoreProgressBar* AddScoreProgressBar(const std::string& name, Transform* parent, Vector2 position, Vector2 size,
                                      const std::vector<float>& markAnchors) {
  RectTransform* node = ViewTemplate::Node(name, parent, position, size);
  auto* bar = node->gameObject()->AddComponent<ScoreProgressBar>();
  Image* background = node->gameObject()->AddComponent<Image>();
  background->SetColor(bar->progressBackgroundColor);
  background->raycastTarget = false;
  Image* fill = ViewTemplate::AddImage("Fill", node->transform(), Vector2::zero(), size);
  fill->type = Image::Type::Filled;
  fill->fillMethod = Image::FillMethod::Horizontal;
  fill->SetColor(bar->progressColor);
  fill->raycastTarget = false;
  bar->progressBarImage = fill;
  const float markSize = size.y * 1.6f;
  for (std::size_t i = 0; i < markAnchors.size(); ++i) {
    Image* mark = ViewTemplate::AddImage("Mark" + std::to_string(i), node->transform(), Vector2::zero(),
                                         {markSize * 0.4f, markSize});
    auto* rect = mark->GetComponent<RectTransform>();
    rect->SetAnchors({markAnchors[i], 0.5f}, {markAnchors[i], 0.5f});
    rect->SetAnchoredPosition(Vector2::zero());
    mark->raycastTarget = false;
    bar->markImages.push_back(mark);
  }
  // Comes after the loop so that the marks get their first colours too.
  bar->SetProgressRatio(0.5f);
  return bar;
}

}  // namespace cv
