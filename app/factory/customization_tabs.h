#pragma once
// The customisation screen's two tabs, as the profile's shortcuts open them:
// the screen made by the factory's customisation operation implements it.
namespace cv {

class ICustomizationTabs {
 public:
  virtual ~ICustomizationTabs() = default;
  virtual void HandleDecalTabClick() = 0;
  virtual void HandlePaintJobTabClick() = 0;
};

}  // namespace cv
