#pragma once
// Marks a view that shows personal data (other players' names and chat, a
// profile, typed text): while one is active, nothing photographs the screen.
#include "platform/scene/component.h"

namespace cv {

class PersonalDataView final : public Component {};

}  // namespace cv
