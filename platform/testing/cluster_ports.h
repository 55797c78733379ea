#pragma once
// Free TCP ports on the loopback interface for servers the tests start.
#include <cstddef>
#include <vector>

namespace cv::cluster_testing {

// `count` distinct ports the kernel reports free right now. Another process
// may still take one before our server binds it: fixtures retry with fresh
// ports when their server does not come up.
std::vector<int> FreeLoopbackPorts(std::size_t count);

}  // namespace cv::cluster_testing
