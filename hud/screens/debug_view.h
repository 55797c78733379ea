#pragma once
// A list of named values printed every frame ("speed = 312.50"), for a
// caller that hands it DebugValues; no screen of the match makes one. Labels
// are copied from the template label as the list grows and kept, hidden,
// when it shrinks.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/view.h"
#include "app/ui/view_controller_implementation.h"
#include "platform/core/routine.h"
#include "platform/ui/text.h"

namespace cv {

class DebugValue {
 public:
  DebugValue(std::string title, std::function<float()> getter) : title_(std::move(title)), getter_(std::move(getter)) {}
  const std::string& Title() const { return title_; }
  float Value() const { return getter_ ? getter_() : 0.0f; }

 private:
  std::string title_;
  std::function<float()> getter_;
};

class DebugView : public RegularView {
 public:
  Ref<GameObject> viewContainer;
  Ref<Transform> verticalLayoutContainer;
  Ref<Text> originalLabel;
  std::vector<Ref<Text>> labels;

  bool IsVisible() const { return viewContainer && viewContainer->activeSelf(); }
  void SetVisible(bool visible);
  void UpdateValues(const std::vector<DebugValue>& debugValues);
};

class DebugViewController : public ViewControllerImplementation<DebugView> {
 public:
  explicit DebugViewController(const DebugView* viewTemplate) : ViewControllerImplementation(viewTemplate) {}

  void SetDebugValues(std::vector<DebugValue> values) {
    *values_ = std::make_shared<std::vector<DebugValue>>(std::move(values));
  }

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  // Shared with the view's routine, which may outlive a frame of this.
  std::shared_ptr<std::shared_ptr<std::vector<DebugValue>>> values_ =
      std::make_shared<std::shared_ptr<std::vector<DebugValue>>>();
};

void RegisterDebugViewTemplate();

}  // namespace cv
