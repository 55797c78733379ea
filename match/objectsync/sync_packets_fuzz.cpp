// Feeds arbitrary bytes to the object-sync packet reader, as a datagram
// arrives from the network. Nothing may crash, hang or allocate without
// bound; whatever reads must write and read back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "match/objectsync/sync_packets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cv;
  std::unique_ptr<SyncPacket> packet;
  try {
    packet = SyncPackets::Read(std::span<const std::uint8_t>(data, size));
  } catch (const SchemeError&) {
    return 0;  // dropped, as the roles drop it
  }
  if (!packet) return 0;  // type 0: no packet
  const std::vector<std::uint8_t> once = SyncPackets::Write(*packet);
  std::unique_ptr<SyncPacket> again = SyncPackets::Read(once);
  if (!again || SyncPackets::Write(*again) != once) std::abort();
  return 0;
}
