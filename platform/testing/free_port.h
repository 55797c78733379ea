#pragma once
// A loopback port that was free a moment ago (the kernel's choice for port 0).
// Prefer binding to port 0 directly where the server allows it.
#include <cstdint>

namespace cv::testing {

enum class PortKind { Tcp, Udp };
std::uint16_t FreeLoopbackPort(PortKind kind = PortKind::Tcp);

}  // namespace cv::testing
