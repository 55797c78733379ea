#pragma once
// Arabic text prepared for a renderer that neither joins nor reorders: the
// letters in their joined contextual forms (ICU's shaping), diacritic marks
// dropped, Western digits kept, the whole in left-to-right display order.
#include <string>
#include <string_view>

namespace cv {

// UTF-8 in, UTF-8 out; text ICU refuses comes back unchanged.
std::string ShapeArabicForDisplay(std::string_view text);

}  // namespace cv
