#pragma once
// Culture-aware ordering of UTF-8 text, for lists sorted by name.
#include <memory>
#include <string>
#include <string_view>

namespace cv {

// Compares texts as a reader of `culture` orders them, ignoring case (the
// empty name is the invariant culture). Make one per sort: building the
// ICU collator is the costly part.
class TextCollator {
 public:
  explicit TextCollator(std::string_view culture);
  ~TextCollator();
  TextCollator(const TextCollator&) = delete;
  TextCollator& operator=(const TextCollator&) = delete;

  // Negative, 0 or positive as `a` sorts before, with or after `b`.
  int Compare(std::string_view a, std::string_view b) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cv
