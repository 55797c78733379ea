#pragma once
// Host-name resolution off the main thread: the lookup runs on a thread of
// its own and its answer is posted to the main thread (MainThreadQueue), so
// a slow resolver never stalls a frame.
#include <functional>
#include <string>
#include <vector>

namespace cv {

enum class AddressFamily { Any, IPv4, IPv6 };

struct HostAddresses {
  std::vector<std::string> addresses;  // numeric, in the resolver's order
  std::string error;                   // empty when the lookup succeeded (the list may still be empty)
};

// Resolves `host` (a name or a literal); `done` runs later on the main thread.
void ResolveHostAsync(std::string host, AddressFamily family, std::function<void(HostAddresses)> done);
// The same on the calling thread.
HostAddresses ResolveHost(const std::string& host, AddressFamily family);

}  // namespace cv
