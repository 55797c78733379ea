#pragma once
// Payloads of the match-flow routes ("jetDestroyed", "ship#{0}/destroyPart",
// "giveLootbox"). Each is written field by field in the order declared.
#include <cstdint>
#include <string>

#include "match/flow/damage_source.h"
#include "match/schema/scheme.h"

namespace cv {

struct JetDestroyedArgs {
  DamageSource source;
  std::int32_t jetIndex = 0;
  void OnSerialize(Scheme& scheme) {
    scheme.Set(source);
    scheme.Set(jetIndex);
  }
};

struct ShipDestroyPartArgs {
  std::int32_t partIndex = 0;
  DamageSource damageSource;
  void OnSerialize(Scheme& scheme) {
    scheme.Set(partIndex);
    scheme.Set(damageSource);
  }
};

struct GiveLootboxArgs {
  std::string id;
  std::string quality;
  void OnSerialize(Scheme& scheme) {
    scheme.Set(id);
    scheme.Set(quality);
  }
};

}  // namespace cv
