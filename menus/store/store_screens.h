#pragma once
// The store's part of the screen factory: its template and its maker. The
// program calls this before the factory collects its templates, with the
// store product catalogue the store reads its pack prices from.
namespace cv {

class IStoreProductCatalogue;
struct ScreenMakers;

void RegisterStoreScreens(ScreenMakers& makers, IStoreProductCatalogue* products);

}  // namespace cv
