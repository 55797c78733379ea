#pragma once
// The fuel popup in the screen factory and its view template.
namespace cv {

struct ScreenMakers;

// Registers the "FuelDetailsView" template.
void RegisterFuelViewTemplates();
// Fills the factory's fuel details slot.
void RegisterFuelScreens(ScreenMakers& makers);

}  // namespace cv
