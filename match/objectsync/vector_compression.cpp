/*
 * Passes vectors and rotations through a Scheme with a separate precision for each axis. The same
 * calls serve writing and reading, and the bit counts and bounds are not put in the stream here,
 * so both sides need equal settings.
 */
#include "match/objectsync/vector_compression.h"

namespace cv {

namespace {

// Bits of 32, 8 and 0 on x, y and z send x as a plain float and y lossily within its bounds, while
// z is left untouched.
void ProcessAxis(Scheme& scheme, float& value, int bits, float min, float max) {
  if (bits >= 32) {
    scheme.Set(value);
  } else if (bits >= 1) {
    scheme.SetLossy(value, min, max, bits);
  }
}

}  // namespace

void CustomVectorCompression::Process(const CustomVectorCompression* compression, Scheme& scheme, Vector3& value) {
  if (compression == nullptr) {
    scheme.Set(value);
    return;
  }
  ProcessAxis(scheme, value.x, compression->bits[0], compression->min.x, compression->max.x);
  ProcessAxis(scheme, value.y, compression->bits[1], compression->min.y, compression->max.y);
  ProcessAxis(scheme, value.z, compression->bits[2], compression->min.z, compression->max.z);
}

void CustomVectorCompression::Process(const CustomVectorCompression* compression, Scheme& scheme,
                                      Quaternion& value) {
  Vector3 euler = value.eulerAngles();
  Process(compression, scheme, euler);
  // Runs when writing too, so the sender's rotation is also rebuilt from its angles. On the
  // receiver a skipped axis keeps the angle taken from the old rotation.
  value = Quaternion::Euler(euler);
}

void CustomVectorCompression::Process(const CustomVectorCompression* compression, Scheme& scheme, Vector2& value) {
  if (compression == nullptr) {
    scheme.Set(value);
    return;
  }
  ProcessAxis(scheme, value.x, compression->bits[0], compression->min.x, compression->max.x);
  ProcessAxis(scheme, value.y, compression->bits[1], compression->min.y, compression->max.y);
}

}  // namespace cv
