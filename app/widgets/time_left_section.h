#pragma once
// A clock icon with the time left, or the waiting-for-result line.
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/text/time_span.h"
#include "platform/ui/text.h"

namespace cv {

class TimeLeftSection : public Component {
 public:
  Ref<Text> timeLeftText;
  Ref<GameObject> timeLeftObject;
  Ref<GameObject> waitingForResultObject;

  void SetupTimeRemaining(TimeSpan timeLeft);
  void SetupWaitingForResult();
};

}  // namespace cv
