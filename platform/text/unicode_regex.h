#pragma once
// Regular expressions over Unicode text, with the Unicode property classes
// (\p{L}, \p{Mn}, ...) and \s as ICU defines them. Texts are UTF-8.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

class UnicodeRegex {
 public:
  // A pattern that does not compile leaves the expression invalid (error()).
  explicit UnicodeRegex(std::string_view pattern);
  ~UnicodeRegex();
  UnicodeRegex(const UnicodeRegex&) = delete;
  UnicodeRegex& operator=(const UnicodeRegex&) = delete;

  bool Valid() const { return pattern_ != nullptr; }
  const std::string& error() const { return error_; }
  // Every match replaced by `replacement` (taken literally); the input
  // unchanged when the expression is invalid.
  std::string ReplaceAll(std::string_view input, std::string_view replacement = {}) const;
  bool IsMatch(std::string_view input) const;
  // The texts of every match, leftmost first, not overlapping; none when
  // the expression is invalid.
  std::vector<std::string> Matches(std::string_view input) const;

 private:
  struct Pattern;
  std::unique_ptr<Pattern> pattern_;
  std::string error_;
};

}  // namespace cv
