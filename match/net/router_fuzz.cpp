// Feeds arbitrary bytes to the two places network input reaches: the
// router's receive path (first byte even) and the scheme reader over a record
// that uses every kind of field (first byte odd). Nothing may crash, hang or
// allocate without bound; whatever decodes must encode and decode again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/log/logger.h"
#include "match/net/match_routes.h"
#include "match/net/models.h"
#include "match/net/router.h"
#include "match/schema/scheme_protocol.h"
#include "platform/core/console.h"

namespace cv {
namespace {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};
struct Vec2 {
  float x = 0, y = 0;
};
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
};

// Used by Everything in three ways: as a nullable list element, as the type registered for
// packages, and as a nested record.
struct Leaf : Scheme::ISerializable {
  std::int32_t a = 0;
  bool b = false;
  void OnSerialize(Scheme& s) override {
    s.SetCompressed(a);
    s.Set(b);
  }
};

// Built on first use and never freed, so every input decodes against the same registrations.
SchemeProtocol& Protocol() {
  static SchemeProtocol* protocol = [] {
    auto* p = new SchemeProtocol();
    p->_<Leaf>();
    return p;
  }();
  return *protocol;
}

struct Everything {
  std::int8_t i8 = 0;
  std::uint16_t u16 = 0;
  std::int64_t compressed = 0;
  std::uint32_t ucompressed = 0;
  std::string text;
  bool flag = false;
  double d = 0;
  std::vector<std::uint8_t> bytes;
  std::vector<std::string> names;
  std::map<std::int32_t, std::string> dict;
  std::vector<std::unique_ptr<Leaf>> nullables;
  std::uint64_t bits = 0;
  float lossy = 0;
  Vec3 v3;
  Vec2 v2;
  Quat q;
  std::array<std::uint8_t, 3> fixed{};
  std::unique_ptr<Scheme::ISerializable> package;
  std::unique_ptr<Leaf> nested;

  // The same method reads or writes, depending on the Scheme it is given, so the order of these
  // calls is the byte layout. It differs from the order of the fields: flag comes before u16.
  void OnSerialize(Scheme& s) {
    s.Set(i8);
    s.Set(flag);
    s.Set(u16);
    s.SetCompressed(compressed);
    s.SetCompressed(ucompressed);
    s.Set(text);
    s.Set(d);
    s.Set(bytes, 64);
    s.Set(names, [&s](Scheme::Slot<std::string>& slot) { s.Set(slot.Value); }, 32);
    s.Set(dict, [&s](Scheme::Association<std::int32_t, std::string>& e) {
      s.SetCompressed(e.Key);
      s.Set(e.Value);
    });
    s.Set(nullables, [&s](Scheme::Slot<std::unique_ptr<Leaf>>& slot) {
      s.SetNullable(slot.Value, [&s](Scheme::Slot<std::unique_ptr<Leaf>>& inner) { s.Set(inner.Value); });
    });
    s.SetBits(bits, 37);
    s.SetLossy(lossy, -1000.0f, 1000.0f, 19);
    s.Set(v3);
    s.Set(v2);
    s.Set(q);
    s.SetFixedSize(std::span<std::uint8_t>(fixed));
    s.SetPackage(Protocol(), package);
    s.Set(nested);
  }
};

// Encodes a decoded value and reads it back into an empty one. The two are not compared; only a
// refusal by the reader counts. It aborts instead of throwing because it also runs inside a router
// handler, where Receive would catch the exception and report it as an ordinary drop.
void CheckRoundTrip(Everything& value) {
  SchemeWriter writer;
  value.OnSerialize(writer);
  const std::vector<std::uint8_t> bytes = writer.ToBinary();
  SchemeReader reader(bytes);
  Everything again;
  try {
    again.OnSerialize(reader);
  } catch (const SchemeError&) {
    std::abort();  // the writer produced something its own reader refuses
  }
}

Router& TheRouter() {
  // Has no transport and is never enabled, as inputs go straight to Receive. The empty handlers
  // still matter: the typed RegisterRoute decodes the payload before it calls them.
  static Router* router = [] {
    auto* r = new Router();
    r->RegisterRoute<PingArgs>(routes::Ping, [](const Peer&, std::int32_t, PingArgs) {});
    r->RegisterRoute<ReadyArgs>(routes::Ready, [](const Peer&, std::int32_t, ReadyArgs) {});
    r->RegisterRoute<Models::Long>(routes::Start, [](const Peer&, std::int32_t, Models::Long) {});
    r->RegisterRoute<Models::String>(routes::ObjectRoute(routes::JetUseEnhancement, 0), [](const Peer&, std::int32_t, Models::String) {});
    r->RegisterRoute(routes::ObjectRoute(routes::InputUseFlare, 3), [](const Peer&, std::int32_t) {});
    r->RegisterRoute<Everything>("everything", [](const Peer&, std::int32_t, Everything v) { CheckRoundTrip(v); });
    return r;
  }();
  return *router;
}

}  // namespace
}  // namespace cv

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Log through the real formatter, but keep the output quiet.
  cv::Console::SetSink([](cv::ConsoleChannel, std::string_view) {});
  // With a logger installed, the route and error of each dropped datagram are really formatted,
  // which puts arbitrary route bytes through that code too.
  cv::Logger::Install(std::make_shared<cv::ConsoleLogger>());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input has no first byte to choose a target with, and size - 1 would wrap around.
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  // For example, 00 followed by a datagram goes to the router and 01 followed by a record to the
  // reader. Receive catches what its handlers throw, so this branch needs no try.
  if ((data[0] & 1) == 0) {
    static const cv::UdpConnection none;
    cv::TheRouter().Receive(none, rest);
    return 0;
  }
  cv::SchemeReader reader(rest);
  cv::Everything value;
  try {
    value.OnSerialize(reader);
  } catch (const cv::SchemeError&) {
    // A SchemeError is the normal refusal of bad input. An exception of another type is not caught
    // here and ends the run.
    return 0;
  }
  cv::CheckRoundTrip(value);
  return 0;
}
