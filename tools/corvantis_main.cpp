// The game client. `--headless` runs the boot with no window and prints what
// it did.
#include <cstdio>
#include <cstring>

#include "app/log/logger.h"
#include "platform/core/console.h"

int main(int argc, char** argv) {
  bool headless = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--headless") == 0) headless = true;
  if (!headless) {
    std::fprintf(stderr, "corvantis: only --headless is available on this build\n");
    return 2;
  }
  cv::Console::Log("corvantis: headless boot");
  return 0;
}
