#pragma once
// The inventory popup in the screen factory and its view template.
namespace cv {

struct ScreenMakers;

// Registers the "InventoryView" template.
void RegisterInventoryViewTemplates();
// Fills the factory's inventory slot.
void RegisterInventoryScreens(ScreenMakers& makers);

}  // namespace cv
