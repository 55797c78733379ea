/*
 * Turns values into packed wire bytes and back, and converts rotations between quaternions and
 * Euler angles for that wire. Writer and reader methods come in mirrored pairs that must split a
 * value into the same pieces in the same order, because nothing in the output marks where a field
 * starts. Integers, counts and package numbers go through the VLQ routines; bit fields and
 * quantized floats go through the bit-field routines, which spill their last bits into the shared
 * flags byte. A package is the one-based position of a type in its protocol followed by that
 * object's own fields, so both sides need the same type order.
 */
#include "match/schema/scheme.h"

#include <cmath>
#include <numbers>

#include "match/schema/scheme_protocol.h"

namespace cv {

// ---- variable-length integers --------------------------------------------

void Scheme::VlqEncoding::Write(SchemeWriter& writer, std::uint64_t value) {
  // The narrowing cast keeps the low seven value bits and the continuation bit. 300 goes out as
  // 0xAC 0x02: its low group 44 with the high bit set, then 300 >> 7 = 2. Zero skips the loop and
  // still takes one byte.
  while (value >= Bit8) {
    writer.Write(static_cast<std::uint8_t>(value | Bit8));
    value >>= 7;
  }
  writer.Write(static_cast<std::uint8_t>(value));
}

// Interleaving the signs keeps small magnitudes short: 0, -1 and 1 become 1, 2 and 3, so -63 to 63
// fit in one byte.
void Scheme::VlqEncoding::Write(SchemeWriter& writer, std::int64_t value) { Write(writer, ToZigzag(value)); }

std::uint8_t Scheme::VlqEncoding::SafeReadUnsigned(SchemeReader& reader, int i) {
  const std::uint8_t b = reader.ReadByte();
  // Ten groups hold 64 bits; a tenth byte asking for an eleventh is garbage.
  if (i == 9 && (b & Bit8)) throw SchemeInvalidDataError(scheme_messages::kIntegerTooLarge);
  return b;
}

std::uint64_t Scheme::VlqEncoding::ReadUnsigned(SchemeReader& reader) {
  std::uint64_t result = 0;
  for (int i = 0; i < 10; ++i) {
    const std::uint8_t b = SafeReadUnsigned(reader, i);
    // The cast comes before the shift because the masked byte is an int, too narrow for shifts of
    // up to 63.
    result |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
    if (!(b & Bit8)) break;
  }
  return result;
}

std::int64_t Scheme::VlqEncoding::ReadSigned(SchemeReader& reader) { return FromZigzag(ReadUnsigned(reader)); }

// ---- writer --------------------------------------------------------------

void SchemeWriter::Write(std::string_view text) {
  // 7-bit length prefix, as for every other count but limited to 32 bits.
  std::uint32_t n = static_cast<std::uint32_t>(text.size());
  while (n >= 0x80) {
    Write(static_cast<std::uint8_t>(n | 0x80));
    n >>= 7;
  }
  Write(static_cast<std::uint8_t>(n));
  Append(text.data(), text.size());
}

// Bits fill a byte from the lowest up, and other values may land between bits of one group.
// Writing true, the 32-bit integer 5, then true gives 03 05 00 00 00: the second bool goes back
// into the first byte.
void SchemeWriter::Write(bool flag) {
  if (flagsBit_ > 7) {
    // Taken before the placeholder is written, since that write advances size_. It is an index and
    // not a pointer because growing the buffer may move it.
    flagsPosition_ = static_cast<std::int64_t>(size_);
    Write(std::uint8_t{0});
    flags_ = 0;
    flagsBit_ = 0;
  }
  if (flag) flags_ = static_cast<std::uint8_t>(flags_ | (1u << flagsBit_));
  ++flagsBit_;
  // Storing the byte after every bit means the output is complete at any moment and needs no final
  // flush.
  output_[static_cast<std::size_t>(flagsPosition_)] = flags_;
}

void SchemeWriter::Write(std::span<const std::uint8_t> bytes) {
  WriteCompressedUnsigned(bytes.size());
  Append(bytes.data(), bytes.size());
}

// No count goes out, so the reading side must already know the exact length.
void SchemeWriter::WriteFixedSize(std::span<const std::uint8_t> bytes) { Append(bytes.data(), bytes.size()); }

void SchemeWriter::Grow(std::size_t n) {
  // Doubling keeps repeated small writes cheap, size_ + n covers one large write, and 64 gives an
  // empty buffer a start.
  output_.resize(std::max<std::size_t>({output_.size() * 2, size_ + n, 64}));
}

// Takes the value from its low end in 16-bit pieces, then at most one byte, then single flag bits.
// A 21-bit field is one 16-bit value and five flags; 12 bits are one byte and four flags. Value
// bits above the field width are dropped, and a width of zero writes nothing.
void SchemeWriter::WriteBits(std::uint64_t value, int bits) {
  bits = std::min(bits, 64);
  int o = 0;
  while (o < bits) {
    const int remaining = bits - o;
    if (remaining >= 16) {
      Write(static_cast<std::uint16_t>(value >> o));
      o += 16;
    } else if (remaining >= 8) {
      Write(static_cast<std::uint8_t>(value >> o));
      o += 8;
    } else {
      Write(static_cast<bool>((value >> o) & 1u));
      o += 1;
    }
  }
}

namespace {

// 2^bits - 2 (1 for a single bit), wrapping like the 32-bit integer it is.
std::int32_t LossyScale(int bits) {
  // The general formula would give 0 here, and the reader divides by the scale.
  if (bits == 1) return 1;
  const std::uint32_t full = bits >= 32 ? 0u : (bits <= 0 ? 1u : (1u << bits));
  return static_cast<std::int32_t>(full - 2u);
}

}  // namespace

void SchemeWriter::WriteLossy(float value, float min, float max, int bits) {
  float ratio = ToRangeRatio(value, min, max);
  // A NaN value, or 0/0 from an empty range, passes the ratio's clamps because comparisons with
  // NaN are false. Converting NaN to an integer is undefined.
  if (std::isnan(ratio)) ratio = 0.0f;
  const std::int32_t scale = LossyScale(bits);
  // For 90 in -360..360 at 16 bits the ratio is 0.625 and the scale 65534, giving 40958.75 and so
  // code 40959, which reads back as about 90.003. At 26 bits the scale 67108862 becomes 67108864
  // as a float, the case the upper clamp below catches.
  const float product = ratio * static_cast<float>(scale);
  // Round half to even (the default rounding mode).
  std::int64_t code = static_cast<std::int64_t>(std::nearbyint(product));
  // Near the top of wide fields the float scale rounds up past the largest
  // code; without the clamp that code would wrap to 0 and read back as min.
  if (code > scale) code = scale;
  if (code < 0) code = 0;
  WriteBits(static_cast<std::uint64_t>(code), bits);
}

void SchemeWriter::WritePackage(SchemeProtocol& protocol, ISerializable* instance) {
  protocol.used_ = true;
  if (!instance) {
    WriteCompressedUnsigned(0);
    return;
  }
  // The lookup comes before any output, so an unsupported type throws without leaving a partial
  // package behind. Zero is taken by null, hence the + 1 below.
  const int index = protocol.IndexOf(*instance);
  if (index < 0) throw SchemeInvalidDataError(scheme_messages::kTypeNotSupported);
  WriteCompressedUnsigned(static_cast<std::uint64_t>(index) + 1);
  instance->OnSerialize(*this);
}

// ---- reader --------------------------------------------------------------

std::uint32_t SchemeReader::ReadStringLength() {
  std::uint32_t result = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t b = ReadByte();
    result |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) return result;
  }
  // The fifth byte may only add the top three bits of a value below 2^31.
  const std::uint8_t b = ReadByte();
  // This also rejects a set continuation bit, so a length never runs to a sixth byte.
  if (b > 0x07) throw SchemeFormatError(scheme_messages::kBadStringLength);
  return result | (static_cast<std::uint32_t>(b) << 28);
}

std::string_view SchemeReader::ReadStringView() {
  const std::uint32_t n = ReadStringLength();
  Need(n);
  // The view points into the input, so it lives only as long as those bytes do.
  std::string_view view(reinterpret_cast<const char*>(input_.data() + position_), n);
  position_ += n;
  return view;
}

namespace {

// Appends the bytes, each maximal ill-formed subsequence replaced by U+FFFD.
void AppendUtf8(std::string& out, std::string_view in) {
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    int length = 0;
    // These bounds apply to the second byte alone. Narrowing them rules out overlong forms after
    // E0 and F0, surrogates after ED, and code points above U+10FFFF after F4. Lead bytes that
    // match no case, such as a stray continuation byte or C0, keep length 0.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) length = 2;
    else if (b == 0xE0) length = 3, lo = 0xA0;
    else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) length = 3;
    else if (b == 0xED) length = 3, hi = 0x9F;
    else if (b == 0xF0) length = 4, lo = 0x90;
    else if (b >= 0xF1 && b <= 0xF3) length = 4;
    else if (b == 0xF4) length = 4, hi = 0x8F;
    if (length == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    int k = 1;
    for (; k < length && i + k < n; ++k) {
      const unsigned char c = p[i + k];
      const unsigned char kLo = k == 1 ? lo : 0x80, kHi = k == 1 ? hi : 0xBF;
      if (c < kLo || c > kHi) break;
    }
    if (k == length) {
      out.append(reinterpret_cast<const char*>(p + i), static_cast<std::size_t>(length));
    } else {
      out += kReplacement;
    }
    // On failure k counts just the bytes that fitted, so the offending byte is examined again as a
    // new start. E2 82 41 yields one U+FFFD and then the letter A.
    i += static_cast<std::size_t>(k);
  }
}

bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::string SchemeReader::ReadString() {
  const std::string_view raw = ReadStringView();
  if (IsAscii(raw)) return std::string(raw);
  std::string out;
  // Only a first estimate: a single bad byte grows to the three bytes of U+FFFD.
  out.reserve(raw.size());
  AppendUtf8(out, raw);
  return out;
}

// Fetches a flags byte exactly where the writer opened one, then serves the next seven bits from
// the copy while position_ moves on. Reading bools in a different order relative to other fields
// would therefore shift everything after them.
bool SchemeReader::ReadBool() {
  if (flagsBit_ > 7) {
    flags_ = ReadByte();
    flagsBit_ = 0;
  }
  const bool bit = (flags_ >> flagsBit_) & 1u;
  ++flagsBit_;
  return bit;
}

std::uint64_t SchemeReader::ReadCount(std::int32_t maxLength) {
  const std::uint64_t count = ReadCompressedUnsigned();
  // A negative bound is refused first, as the cast would turn it into a huge limit.
  if (maxLength < 0 || count > static_cast<std::uint64_t>(maxLength))
    throw SchemeInvalidDataError(scheme_messages::kCollectionTooLarge);
  return count;
}

void SchemeReader::ReadByteArrayInto(std::vector<std::uint8_t>& bytes, std::int32_t maxLength) {
  const std::uint64_t count = ReadCount(maxLength);
  // Checked before the assignment, so a false count cannot cause an allocation larger than the
  // remaining input.
  Need(static_cast<std::size_t>(count));
  bytes.assign(input_.begin() + static_cast<std::ptrdiff_t>(position_),
               input_.begin() + static_cast<std::ptrdiff_t>(position_ + count));
  position_ += static_cast<std::size_t>(count);
}

void SchemeReader::ReadFixedByteArray(std::span<std::uint8_t> bytes) {
  Need(bytes.size());
  std::memcpy(bytes.data(), input_.data() + position_, bytes.size());
  position_ += bytes.size();
}

// The piece sizes must match WriteBits step for step, since the tail bits come from the flags byte
// and not from the current position.
std::uint64_t SchemeReader::ReadNBits(int bits) {
  bits = std::min(bits, 64);
  std::uint64_t result = 0;
  int o = 0;
  while (o < bits) {
    const int remaining = bits - o;
    if (remaining >= 16) {
      result |= static_cast<std::uint64_t>(ReadUShort()) << o;
      o += 16;
    } else if (remaining >= 8) {
      result |= static_cast<std::uint64_t>(ReadByte()) << o;
      o += 8;
    } else {
      result |= static_cast<std::uint64_t>(ReadBool()) << o;
      o += 1;
    }
  }
  return result;
}

float SchemeReader::ReadLossyFloat(float min, float max, int bits) {
  const std::uint64_t code = ReadNBits(bits);
  const std::int32_t scale = LossyScale(bits);
  // From two bits up the scale is even, so the middle of the range has an exact code: 32767 /
  // 65534 is 0.5, and 0 survives a symmetric range unchanged.
  return min + (max - min) * (static_cast<float>(code) / static_cast<float>(scale));
}

std::unique_ptr<Scheme::ISerializable> SchemeReader::ReadPackage(SchemeProtocol& protocol) {
  protocol.used_ = true;
  const std::uint64_t n = ReadCompressedUnsigned();
  if (n == 0) return nullptr;
  // Zero has already returned, so n - 1 cannot wrap.
  if (n - 1 >= protocol.types_.size()) throw SchemeInvalidDataError(scheme_messages::kProtocolOptionUnknown);
  auto instance = protocol.types_[static_cast<std::size_t>(n - 1)].make();
  instance->OnSerialize(*this);
  return instance;
}

// When reading, the old object is replaced only after the new one has been read completely; an
// exception leaves it in place.
void Scheme::SetPackage(SchemeProtocol& protocol, std::unique_ptr<ISerializable>& value) {
  if (writing_) W().WritePackage(protocol, value.get());
  else value = R().ReadPackage(protocol);
}

// ---- protocol ------------------------------------------------------------

std::vector<std::type_index> SchemeProtocol::SupportedTypes() {
  used_ = true;
  std::vector<std::type_index> list;
  for (const auto& e : types_) list.push_back(e.type);
  return list;
}

int SchemeProtocol::IndexOf(const Scheme::ISerializable& instance) const {
  // typeid on a polymorphic reference gives the dynamic type, and the match is exact: a class
  // derived from a listed type is not found.
  const std::type_index type(typeid(instance));
  for (std::size_t i = 0; i < types_.size(); ++i)
    if (types_[i].type == type) return static_cast<int>(i);
  return -1;
}

std::vector<std::uint8_t> SchemeProtocol::Serialize(Scheme::ISerializable* message) {
  used_ = true;
  SchemeWriter writer;
  writer.WritePackage(*this, message);
  return writer.ToBinary();
}

std::unique_ptr<Scheme::ISerializable> SchemeProtocol::Deserialize(std::span<const std::uint8_t> bytes) {
  used_ = true;
  SchemeReader reader(bytes);
  return reader.ReadPackage(*this);
}

// ---- rotations -----------------------------------------------------------

namespace {

constexpr float kRadToDeg = static_cast<float>(180.0 / std::numbers::pi);
constexpr float kDegToRad = static_cast<float>(std::numbers::pi / 180.0);

// From the (-180, 180] of asin and atan2 to [0, 360).
float Normalize360(float degrees) {
  if (degrees < 0.0f) degrees += 360.0f;
  if (degrees >= 360.0f) degrees -= 360.0f;  // -tiny + 360 may round to 360
  return degrees;
}

// Single-precision arctangent by range reduction to |x| <= tan(pi/8) and an
// odd polynomial (the classic Cephes atanf scheme): about 1e-7 rad, and several
// times faster than the library's, which dominates encoding a jet snapshot.
float Atan(float x) {
  constexpr float kPi2 = std::numbers::pi_v<float> / 2, kPi4 = std::numbers::pi_v<float> / 4;
  const bool negative = x < 0.0f;
  if (negative) x = -x;
  float base = 0.0f;
  if (x > 2.414213562373095f) {
    base = kPi2;
    // Uses atan(x) = pi/2 - atan(1/x); the minus sign sits in the reduced argument so that base
    // can simply be added.
    x = -1.0f / x;
  } else if (x > 0.4142135623730950f) {
    base = kPi4;
    // Uses atan(x) = pi/4 + atan((x - 1) / (x + 1)). For x = 1 the argument is 0 and the result is
    // exactly base.
    x = (x - 1.0f) / (x + 1.0f);
  }
  const float z = x * x;
  const float r =
      (((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z - 3.33329491539e-1f) * z * x + x +
      base;
  return negative ? -r : r;
}

float Atan2(float y, float x) {
  constexpr float kPi = std::numbers::pi_v<float>;
  if (x == 0.0f) return y > 0.0f ? kPi / 2 : y < 0.0f ? -kPi / 2 : 0.0f;
  const float a = Atan(y / x);
  if (x > 0.0f) return a;
  // The quotient loses which half-plane the point is in. For y = 1, x = -1 the arctangent is
  // -pi/4, and adding pi gives 3pi/4. signbit also tells -0 from 0.
  return std::signbit(y) ? a - kPi : a + kPi;
}

}  // namespace

// q = qy * qx * qz; its matrix R = Ry Rx Rz has R12 = -sin x,
// R02 / R22 = tan y and R10 / R11 = tan z.
EulerDegrees QuaternionToEuler(float x, float y, float z, float w) {
  const float r12 = 2.0f * (y * z - w * x);
  // Rounding can push the sine slightly past 1, which would make the square root below NaN.
  const float sinX = std::clamp(-r12, -1.0f, 1.0f);
  EulerDegrees e{};
  // The limit lies about 0.06 degrees from vertical. Closer than that, cos x nearly vanishes and
  // both arguments of the y and z arctangents shrink towards 0.
  if (std::fabs(sinX) < 0.9999995f) {
    // The factored form keeps precision near a sine of 1, where squaring first would lose it. The
    // root is never negative, so x stays within -90 to 90 degrees before normalizing.
    e.x = Atan2(sinX, std::sqrt((1.0f - sinX) * (1.0f + sinX)));
    e.y = Atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
    e.z = Atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
  } else {
    // Looking straight up or down: y and z turn about the same axis; put it all in y.
    e.x = sinX > 0 ? std::numbers::pi_v<float> / 2 : -std::numbers::pi_v<float> / 2;
    e.y = Atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
    e.z = 0.0f;
  }
  return {Normalize360(e.x * kRadToDeg), Normalize360(e.y * kRadToDeg), Normalize360(e.z * kRadToDeg)};
}

// A round trip may return the quaternion with all signs flipped, which is the same rotation: y =
// -90 degrees is stored as 270, whose half angle 135 gives w = -0.707 instead of 0.707. Compare
// rotations, not components.
void EulerToQuaternion(const EulerDegrees& e, float& x, float& y, float& z, float& w) {
  const float hx = e.x * kDegToRad * 0.5f, hy = e.y * kDegToRad * 0.5f, hz = e.z * kDegToRad * 0.5f;
  const float sx = std::sin(hx), cx = std::cos(hx);
  const float sy = std::sin(hy), cy = std::cos(hy);
  const float sz = std::sin(hz), cz = std::cos(hz);
  w = cy * cx * cz + sy * sx * sz;
  x = cy * sx * cz + sy * cx * sz;
  y = sy * cx * cz - cy * sx * sz;
  z = cy * cx * sz - sy * sx * cz;
}

}  // namespace cv
