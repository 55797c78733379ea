#pragma once
// The calling thread's stack as text, one frame a line, as the C library
// renders it (module, symbol where known, address). For log records.
#include <string>

namespace cv {

// Leaves out `skipFrames` frames above the caller.
std::string CurrentStackTrace(int skipFrames = 0);

}  // namespace cv
