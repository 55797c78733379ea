/*
 * Switches between a time line and a waiting line. Each setup call shows one object and hides the
 * other, so the calls can come in either order.
 */
#include "app/widgets/time_left_section.h"

#include "shell/text/format_utils.h"
#include "shell/text/text_utils.h"
#include "platform/scene/game_object.h"

namespace cv {

void TimeLeftSection::SetupTimeRemaining(TimeSpan timeLeft) {
  // The clock is part of the string, so icon and time share one label.
  if (timeLeftText) timeLeftText->SetText(TextUtils::GetIconMesh("icon-clock") + " " + FormatUtils::TimeSpanShort(timeLeft));
  if (timeLeftObject) timeLeftObject->SetActive(true);
  if (waitingForResultObject) waitingForResultObject->SetActive(false);
}

void TimeLeftSection::SetupWaitingForResult() {
  if (timeLeftObject) timeLeftObject->SetActive(false);
  if (waitingForResultObject) waitingForResultObject->SetActive(true);
}

}  // namespace cv
