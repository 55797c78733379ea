/*
 * Lets the kernel pick a port for each of several TCP sockets bound to loopback, reads the chosen
 * numbers back, then closes the sockets so that servers can bind them.
 */
#include "platform/testing/cluster_ports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace cv::cluster_testing {

std::vector<int> FreeLoopbackPorts(std::size_t count) {
  // All sockets stay open until every port is chosen, so the ports differ.
  std::vector<int> sockets;
  std::vector<int> ports;
  for (std::size_t i = 0; i < count; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) break;
    // Recorded before bind, so the close loop below also reaches a socket whose bind failed.
    sockets.push_back(fd);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      break;
    }
    ports.push_back(ntohs(address.sin_port));
  }
  for (int fd : sockets) close(fd);
  // An early break leaves fewer ports than asked for; a count of 0 gives an empty list.
  if (ports.size() != count) throw std::runtime_error("no free loopback port");
  return ports;
}

}  // namespace cv::cluster_testing
