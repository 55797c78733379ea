#pragma once
// A red dot with a number or "!", driven by the badge system from the moment
// it starts until it is destroyed.
#include <cstdint>
#include <string>

#include "app/badges/badge_type.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/ui/text.h"

namespace cv {

class BadgeView : public Component, public IBadgeView {
 public:
  BadgeType type = BadgeType::None;
  Ref<Text> label;

  BadgeType Type() const override { return type; }
  void SetBadgeNumber(std::int32_t amount) override;
  std::string BadgeName() const override;
  void SetText(const std::string& text);

 protected:
  void Start() override;
  void OnDestroy() override;
};

}  // namespace cv
