/*
 * Loads the asset on demand, trying again while there is none, and reads the player id from the
 * profile at each call.
 */
#include "services/modules/player_id/kolva.h"

#include "shell/device/player_profile.h"

namespace cv {

KOLVAData* KOLVAData::Data() {
  if (!data_) data_ = ModuleData::Load<KOLVAData>();
  return data_;
}

std::string KOLVA::GetPlayerId() { return PlayerProfile::PlayerId(); }

}  // namespace cv
