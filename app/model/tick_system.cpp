#include "app/model/tick_system.h"

#include <algorithm>

namespace cv {

void TickSystem::AddRunner(ITickRunner* runner) {
  if (!runner || std::find(runnersList_.begin(), runnersList_.end(), runner) != runnersList_.end()) return;
  runnersList_.push_back(runner);
}

void TickSystem::RemoveRunner(ITickRunner* runner) { std::erase(runnersList_, runner); }

// The runtime calls FixedUpdate only while the component is enabled and active.
void TickSystem::FixedUpdate() {
  for (ITickRunner* runner : runnersList_) runner->ExecuteOnTick();
}

}  // namespace cv
