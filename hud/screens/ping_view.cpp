/*
 * Writes the connection's figures into three labels and registers the template that lays them out.
 * The controller drops updates while the container is hidden, so no text is formatted for a line
 * nobody sees. Floats are cut to whole numbers before they reach the ping and frame rate labels.
 */
#include "hud/screens/ping_view.h"

#include "app/ui/templates/view_template.h"
#include "platform/text/format.h"

namespace cv {

namespace {

// A float cut towards zero to a whole number; NaN and values beyond the
// 32-bit range stay inside it rather than being undefined.
std::int32_t Truncate(float value) {
  // NaN is the one value not equal to itself.
  if (!(value == value)) return 0;
  // As a float this constant rounds up to 2^31, the first value that does not fit, so everything
  // below it can be cast.
  if (value >= 2147483647.0f) return 2147483647;
  if (value <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<std::int32_t>(value);
}

}  // namespace

void PingView::SetPing(float ping) {
  // 0.0479 seconds is shown as 47ms.
  if (Text* label = pingLabel.Get()) label->SetText(Format("Ping: {0}ms", Truncate(ping * 1000.0f)));
}

void PingView::SetFps(std::int32_t fps) {
  if (Text* label = fpsLabel.Get()) label->SetText(Format("Fps: {0}", fps));
}

void PingView::SetDebugInfo(const std::string& text) {
  if (Text* label = debugInfoLabel.Get()) label->SetText(text);
}

void PingViewController::UpdatePingAndFps(float ping, float fps) {
  // Visible() also checks that the view exists, so TView() is used unchecked below.
  if (!Visible()) return;
  TView()->SetPing(ping);
  TView()->SetFps(Truncate(fps));
}

void PingViewController::UpdateDebugInfo(std::int32_t tick, float time, std::int32_t rtt, std::int32_t rttStdDev,
                                         float skew, float lossPercent, std::uint64_t bytesSent,
                                         std::uint64_t bytesReceived, std::int32_t rollbackCount,
                                         std::int32_t fineCount) {
  if (!Visible()) return;
  // The shifts divide by 1024 and drop the rest: 2047 bytes show as 1kb.
  TView()->SetDebugInfo(Format(
      "tick={0}, time={1:N}s, rtt={2}ms, rttStdDev={3}ms, skew={4}ms, loss={5}%, sent={6}kb, received={7}kb, "
      "rollbacks={8}, fine={9}",
      tick, time, rtt, rttStdDev, skew, lossPercent, bytesSent >> 10, bytesReceived >> 10, rollbackCount, fineCount));
}

void RegisterPingViewTemplate() {
  RegisterViewTemplate<PingView>("PingView", [](GameObject& root, PingView& view) {
    // Bottom left, under the controls' reach.
    RectTransform* container = ViewTemplate::Node("ViewContainer", root.transform(), {0, 0}, {900, 90});
    // Anchors and pivot share the bottom left corner, so the position below is the distance from
    // that corner.
    container->SetAnchors({0, 0}, {0, 0});
    container->SetPivot({0, 0});
    container->SetAnchoredPosition({16, 8});
    view.viewContainer = container->gameObject();
    Transform* t = container->transform();
    auto label = [t](const char* name, Vector2 at, Vector2 size) {
      Text* text = ViewTemplate::AddText(name, t, "", at, size);
      text->SetFontSize(18);
      text->alignment = TextAnchor::MiddleLeft;
      return text;
    };
    view.pingLabel = label("Ping", {-360, 28}, {180, 26});
    view.fpsLabel = label("Fps", {-180, 28}, {180, 26});
    view.debugInfoLabel = label("DebugInfo", {0, -14}, {900, 50});
    // Replaces the helper's size of 18, because this line holds ten figures.
    view.debugInfoLabel->SetFontSize(14);
  }, {.sortingOrder = 0, .fades = false});
}

}  // namespace cv
