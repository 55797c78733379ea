/*
 * Captures at most 64 frames and renders those left after skipping; the text is empty when none is
 * left.
 */
#include "platform/core/stack_trace.h"

#include <cstdlib>
#include <execinfo.h>

namespace cv {

std::string CurrentStackTrace(int skipFrames) {
  constexpr int kMaxFrames = 64;
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  // The first frame is this function.
  const int first = 1 + (skipFrames > 0 ? skipFrames : 0);
  if (count <= first) return {};
  char** symbols = backtrace_symbols(frames + first, count - first);
  if (!symbols) return {};
  std::string text;
  for (int i = 0; i < count - first; ++i) {
    text += symbols[i];
    text += '\n';
  }
  // The strings live in the same block as the array, so one free releases both.
  std::free(symbols);
  return text;
}

}  // namespace cv
