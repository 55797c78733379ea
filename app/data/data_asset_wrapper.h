#pragma once
namespace cv {

// A data asset holding one value (the onboarding steps list is one).
template <typename T>
struct DataAssetWrapper {
  T data{};
  const T& Data() const { return data; }
  T& Data() { return data; }
  operator const T&() const { return data; }
};

}  // namespace cv
