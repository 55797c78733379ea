#pragma once
// The server scene's network: the UDP transport devices connect to, the
// router over it, the answer to the devices' pings and the guard against
// connections that send junk. First in the scene so
// that each frame polls before anything reads the network.
#include <memory>

#include "match/net/ping_controller.h"
#include "match/net/router.h"
#include "match/net/server.h"
#include "match/server/datagram_guard.h"
#include "platform/scene/component.h"

namespace cv {

class ServerNetwork : public Component {
 public:
  // Binds the port at once (a port that cannot be bound is logged).
  explicit ServerNetwork(ServerSettings settings = {});

  Server* GetServer() const { return server_.get(); }
  Router* GetRouter() const { return router_.get(); }

 protected:
  void OnEnable() override;
  void Update() override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  // The socket closes when the component is released.
  std::unique_ptr<Server> server_;
  std::unique_ptr<Router> router_;
  std::unique_ptr<PingServer> ping_;
  DatagramGuard guard_;
  EventToken forgetToken_ = 0;
};

}  // namespace cv
