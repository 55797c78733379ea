#pragma once
// The optional line of the connection's state: the round trip, the frame
// rate and a line of network statistics. The match screen makes it only when
// the player's DisplayMatchPing setting is on; the device match controller
// feeds it once a second, and it writes nothing while hidden.
#include <cstdint>
#include <string>

#include "app/ui/view.h"
#include "app/ui/view_controller_implementation.h"
#include "platform/ui/text.h"

namespace cv {

class PingView : public RegularView {
 public:
  Ref<GameObject> viewContainer;  // the part shown or hidden
  Ref<Text> pingLabel, fpsLabel, debugInfoLabel;

  bool IsVisible() const { return viewContainer && viewContainer->activeSelf(); }
  // `ping` in seconds; shown in whole milliseconds, the fraction cut off.
  void SetPing(float ping);
  void SetFps(std::int32_t fps);
  void SetDebugInfo(const std::string& text);
};

class PingViewController : public ViewControllerImplementation<PingView> {
 public:
  explicit PingViewController(const PingView* viewTemplate) : ViewControllerImplementation(viewTemplate) {}

  void UpdatePingAndFps(float ping, float fps);
  void UpdateDebugInfo(std::int32_t tick, float time, std::int32_t rtt, std::int32_t rttStdDev, float skew,
                       float lossPercent, std::uint64_t bytesSent, std::uint64_t bytesReceived,
                       std::int32_t rollbackCount, std::int32_t fineCount);

 protected:
  void Present() override {}
  void Dismiss() override {}

 private:
  bool Visible() const { return TView() && TView()->IsVisible(); }
};

void RegisterPingViewTemplate();

}  // namespace cv
