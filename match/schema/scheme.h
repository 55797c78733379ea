#pragma once
// The in-match binary encoding. A payload describes itself once, in
// OnSerialize(Scheme&), as a sequence of Set calls; the same sequence writes
// the fields on a SchemeWriter and assigns them on a SchemeReader, so the two
// directions cannot drift apart.
//
// Output is the values in call order, packed, with no tags, names, lengths or
// types, except that flag bits (bools, nullable presence bits, the tail bits
// of bit fields) are gathered eight to a flags byte:
//
//   value            bytes
//   8..64-bit int    1, 2, 4, 8 bytes, little-endian, two's complement
//   float, double    IEEE 754 binary32 / binary64, little-endian
//   string           7-bit length prefix (at most 5 bytes, < 2^31), UTF-8
//   bool             one flag bit
//   collection       unsigned VLQ count, then the elements
//   compressed int   VLQ, 7 bits a byte, least significant group first
//   lossy float      a bit field of `bits` bits
//   vector3/vector2  3 / 2 floats; rotation: Euler angles x, y, z in degrees
//
// A flags byte is opened where its group's first bit is written and patched in
// place as later bits of the group arrive, so the output is one forward pass.
//
// Everything a reader sees may come from the network: every read checks what
// remains before it touches or allocates anything, and fails with a
// SchemeError instead.
#include <algorithm>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace cv {

static_assert(std::endian::native == std::endian::little, "the wire is little-endian");

// Failures of the encoding. The messages are the ones the logs show.
struct SchemeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct SchemeInvalidDataError : SchemeError {
  using SchemeError::SchemeError;
};
struct SchemeEndOfDataError : SchemeError {
  using SchemeError::SchemeError;
};
struct SchemeFormatError : SchemeError {
  using SchemeError::SchemeError;
};
struct SchemeInvalidOperationError : SchemeError {
  using SchemeError::SchemeError;
};

namespace scheme_messages {
inline constexpr const char* kIntegerTooLarge = "[Scheme] Corrupted data? Compressed integer is too large!";
inline constexpr const char* kCollectionTooLarge = "[SchemeReader] Corrupted data? Collection is larger than maxLength!";
inline constexpr const char* kReaderNull = "[SchemeReader] Value cannot be null!";
inline constexpr const char* kProtocolOptionUnknown = "[SchemeReader] Corrupted data? Protocol option is unknown!";
inline constexpr const char* kWriterNull = "[SchemeWriter] Value cannot be null!";
inline constexpr const char* kTypeNotSupported = "[SchemeWriter] Type is not supported for protocol!";
inline constexpr const char* kProtocolFrozen = "[SchemeProtocol] Cannot change protocol after usage!";
inline constexpr const char* kEndOfData = "[SchemeReader] Unexpected end of data!";
inline constexpr const char* kBadStringLength = "[SchemeReader] Corrupted data? String length is invalid!";
}  // namespace scheme_messages

class Scheme;
class SchemeWriter;
class SchemeReader;
class SchemeProtocol;

// A record that encodes itself: any type with OnSerialize(Scheme&).
template <typename T>
concept SchemeRecord = requires(T& value, Scheme& scheme) { value.OnSerialize(scheme); };
// A record passed by forwarding reference, possibly const.
template <typename T>
concept SchemePayload = SchemeRecord<std::remove_cvref_t<T>>;

// The scene runtime's math types are matched by shape so that this layer does
// not depend on which math library provides them.
template <typename V>
concept SchemeQuaternion = requires(V v) {
  requires std::same_as<std::remove_cvref_t<decltype(v.x)>, float>;
  requires std::same_as<std::remove_cvref_t<decltype(v.y)>, float>;
  requires std::same_as<std::remove_cvref_t<decltype(v.z)>, float>;
  requires std::same_as<std::remove_cvref_t<decltype(v.w)>, float>;
} && !SchemeRecord<V>;
template <typename V>
concept SchemeVector3 = requires(V v) {
  requires std::same_as<std::remove_cvref_t<decltype(v.x)>, float>;
  requires std::same_as<std::remove_cvref_t<decltype(v.y)>, float>;
  requires std::same_as<std::remove_cvref_t<decltype(v.z)>, float>;
} && !SchemeQuaternion<V> && !SchemeRecord<V>;
template <typename V>
concept SchemeVector2 = requires(V v) {
  requires std::same_as<std::remove_cvref_t<decltype(v.x)>, float>;
  requires std::same_as<std::remove_cvref_t<decltype(v.y)>, float>;
} && !SchemeVector3<V> && !SchemeQuaternion<V> && !SchemeRecord<V>;

template <typename M>
concept SchemeMap = requires(M m) {
  typename M::key_type;
  typename M::mapped_type;
  m.insert_or_assign(std::declval<typename M::key_type>(), std::declval<typename M::mapped_type>());
};

// Rotation <-> Euler angles in degrees, in the runtime's convention: z about
// the z axis, then x about x, then y about y, fixed axes. Angles are in
// [0, 360). Quaternions are (x, y, z, w).
struct EulerDegrees {
  float x, y, z;
};
EulerDegrees QuaternionToEuler(float qx, float qy, float qz, float qw);
void EulerToQuaternion(const EulerDegrees& e, float& qx, float& qy, float& qz, float& qw);

class Scheme {
 public:
  static constexpr std::int32_t DefaultMaxLength = 16000;

  // The polymorphic form, for types that travel as packages.
  class ISerializable {
   public:
    virtual ~ISerializable() = default;
    virtual void OnSerialize(Scheme& scheme) = 0;
  };

  template <typename T>
  struct Slot {
    T Value{};
  };

  template <typename K, typename V>
  struct Association {
    K Key{};
    V Value{};
  };

  struct VlqEncoding {
    static constexpr std::uint64_t Bit8 = 128;
    static void Write(SchemeWriter& writer, std::int64_t value);
    static void Write(SchemeWriter& writer, std::uint64_t value);
    static std::int64_t ReadSigned(SchemeReader& reader);
    static std::uint64_t ReadUnsigned(SchemeReader& reader);
    // One byte of an unsigned VLQ at depth i (0-based); fails on a 10th byte
    // that still announces more.
    static std::uint8_t SafeReadUnsigned(SchemeReader& reader, int i);
    // Non-negative values get odd codes, negative values even codes.
    static constexpr std::uint64_t ToZigzag(std::int64_t v) {
      const std::uint64_t u = static_cast<std::uint64_t>(v);
      return v >= 0 ? u * 2u + 1u : (0u - u) * 2u;
    }
    static constexpr std::int64_t FromZigzag(std::uint64_t c) {
      const std::uint64_t half = c >> 1;
      return (c & 1u) ? static_cast<std::int64_t>(half) : static_cast<std::int64_t>(0u - half);
    }
  };

  bool IsWriting() const { return writing_; }
  bool IsReading() const { return !writing_; }

  static float ToRangeRatio(float value, float min, float max) {
    const float ratio = (value - min) / (max - min);
    if (ratio < 0.0f) return 0.0f;
    if (ratio > 1.0f) return 1.0f;
    return ratio;
  }
  static float FromRangeRatio(float ratio, float min, float max) { return (max - min) * ratio + min; }

  // Fixed-width values, strings and flag bits.
  void Set(std::int8_t& v);
  void Set(std::int16_t& v);
  void Set(std::int32_t& v);
  void Set(std::int64_t& v);
  void Set(std::uint8_t& v);
  void Set(std::uint16_t& v);
  void Set(std::uint32_t& v);
  void Set(std::uint64_t& v);
  void Set(float& v);
  void Set(double& v);
  void Set(std::string& v);
  void Set(bool& v);

  // A nested record, inline. Reading makes a new T and assigns it.
  template <SchemeRecord T>
  void Set(T& record);
  // A nested record held by pointer: writing none fails; reading makes one.
  template <SchemeRecord T>
  void Set(std::unique_ptr<T>& record);
  // Reading into the existing object.
  template <SchemeRecord T>
  void SetInto(T& record);

  // List (also the form for arrays): count, then each element.
  template <typename T, typename F>
    requires std::invocable<F&, Slot<T>&>
  void Set(std::vector<T>& list, F&& element, std::int32_t maxLength = DefaultMaxLength);
  template <typename T, typename F>
    requires std::invocable<F&, Slot<T>&>
  void SetInto(std::vector<T>& list, F&& element, std::int32_t maxLength = DefaultMaxLength);

  template <SchemeMap M, typename F>
    requires std::invocable<F&, Association<typename M::key_type, typename M::mapped_type>&>
  void Set(M& dictionary, F&& entry, std::int32_t maxLength = DefaultMaxLength);
  template <SchemeMap M, typename F>
    requires std::invocable<F&, Association<typename M::key_type, typename M::mapped_type>&>
  void SetInto(M& dictionary, F&& entry, std::int32_t maxLength = DefaultMaxLength);

  // Whatever the running side's callback writes or reads.
  template <typename W, typename R>
    requires std::invocable<W&, SchemeWriter&> && std::invocable<R&, SchemeReader&>
  void Set(W&& writerCallback, R&& readerCallback);

  void Set(std::vector<std::uint8_t>& bytes, std::int32_t maxLength = DefaultMaxLength);
  void SetFixedSize(std::span<std::uint8_t> bytes);
  template <typename T, typename F>
    requires std::invocable<F&, Slot<T>&>
  void SetFixedSize(std::span<T> array, F&& element);

  void SetCompressed(std::int16_t& v);
  void SetCompressed(std::int32_t& v);
  void SetCompressed(std::int64_t& v);
  void SetCompressed(std::uint16_t& v);
  void SetCompressed(std::uint32_t& v);
  void SetCompressed(std::uint64_t& v);

  template <typename T, typename F>
    requires std::invocable<F&, Slot<std::unique_ptr<T>>&>
  void SetNullable(std::unique_ptr<T>& value, F&& element);

  void SetLossy(float& v, float min, float max, int bits = 16);
  void SetBits(std::uint8_t& v, int bits);
  void SetBits(std::uint16_t& v, int bits);
  void SetBits(std::uint32_t& v, int bits);
  void SetBits(std::uint64_t& v, int bits);

  void SetPackage(SchemeProtocol& protocol, std::unique_ptr<ISerializable>& value);

  template <SchemeVector3 V>
  void Set(V& v);
  template <SchemeVector2 V>
  void Set(V& v);
  template <SchemeQuaternion Q>
  void Set(Q& q);

 protected:
  explicit Scheme(bool writing) : writing_(writing) {}
  ~Scheme() = default;
  SchemeWriter& W();
  SchemeReader& R();

 private:
  bool writing_;
};

class SchemeWriter final : public Scheme {
 public:
  SchemeWriter() : Scheme(true) {}

  void Write(std::int8_t v) { Put(v); }
  void Write(std::int16_t v) { Put(v); }
  void Write(std::int32_t v) { Put(v); }
  void Write(std::int64_t v) { Put(v); }
  void Write(std::uint8_t v) { *Reserve(1) = v; }
  void Write(std::uint16_t v) { Put(v); }
  void Write(std::uint32_t v) { Put(v); }
  void Write(std::uint64_t v) { Put(v); }
  void Write(float v) { Put(v); }
  void Write(double v) { Put(v); }
  void Write(std::string_view text);
  void Write(const std::string& text) { Write(std::string_view(text)); }
  void Write(const char* text) { Write(std::string_view(text)); }
  void Write(bool flag);
  void Write(const std::vector<std::uint8_t>& bytes) { Write(std::span<const std::uint8_t>(bytes)); }
  void Write(std::span<const std::uint8_t> bytes);
  template <SchemeRecord T>
  void Write(T& record) {
    record.OnSerialize(*this);
  }
  template <SchemeVector3 V>
  void Write(const V& v) {
    Write(v.x), Write(v.y), Write(v.z);
  }
  template <SchemeVector2 V>
  void Write(const V& v) {
    Write(v.x), Write(v.y);
  }
  template <SchemeQuaternion Q>
  void Write(const Q& q) {
    const EulerDegrees e = QuaternionToEuler(q.x, q.y, q.z, q.w);
    Write(e.x), Write(e.y), Write(e.z);
  }
  template <typename T, typename F>
  void Write(const std::vector<T>& list, F&& element) {
    WriteCompressedUnsigned(list.size());
    for (const T& item : list) {
      Slot<T> slot{item};
      element(slot);
    }
  }
  // The slot borrows each element instead of copying it (elements may be
  // move-only) and always gives it back.
  template <typename T, typename F>
  void Write(std::vector<T>& list, F&& element) {
    WriteCompressedUnsigned(list.size());
    for (T& item : list) Lend(item, element);
  }
  template <typename T, typename F>
  static void Lend(T& item, F& element) {
    Slot<T> slot{std::move(item)};
    struct GiveBack {
      Slot<T>& slot;
      T& item;
      ~GiveBack() { item = std::move(slot.Value); }
    } giveBack{slot, item};
    element(slot);
  }
  template <SchemeMap M, typename F>
  void Write(const M& dictionary, F&& entry) {
    WriteCompressedUnsigned(dictionary.size());
    for (const auto& [key, value] : dictionary) {
      Association<typename M::key_type, typename M::mapped_type> a{key, value};
      entry(a);
    }
  }
  void WriteFixedSize(std::span<const std::uint8_t> bytes);
  template <typename T, typename F>
  void WriteFixedSize(std::span<T> array, F&& element) {
    for (T& item : array) Lend(item, element);
  }
  template <typename T, typename F>
  void WriteNullable(std::unique_ptr<T>& value, F&& element);
  void WriteCompressedSigned(std::int64_t v) { VlqEncoding::Write(*this, v); }
  void WriteCompressedUnsigned(std::uint64_t v) { VlqEncoding::Write(*this, v); }
  void WriteLossy(float value, float min, float max, int bits = 16);
  template <SchemeVector3 V>
  void WriteLossy(const V& v, const V& min, const V& max) {
    WriteLossy(v.x, min.x, max.x, 16), WriteLossy(v.y, min.y, max.y, 16), WriteLossy(v.z, min.z, max.z, 16);
  }
  template <SchemeVector2 V>
  void WriteLossy(const V& v, const V& min, const V& max) {
    WriteLossy(v.x, min.x, max.x, 16), WriteLossy(v.y, min.y, max.y, 16);
  }
  template <SchemeQuaternion Q>
  void WriteLossy(const Q& q) {
    const EulerDegrees e = QuaternionToEuler(q.x, q.y, q.z, q.w);
    WriteLossy(e.x, -360.0f, 360.0f, 16), WriteLossy(e.y, -360.0f, 360.0f, 16), WriteLossy(e.z, -360.0f, 360.0f, 16);
  }
  void WriteBits(std::uint64_t value, int bits);
  void WritePackage(SchemeProtocol& protocol, ISerializable* instance);

  // A copy of everything written so far.
  std::vector<std::uint8_t> ToBinary() const { return {output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(size_)}; }
  // The output without a copy; valid until the next write or Clear.
  std::span<const std::uint8_t> Data() const { return {output_.data(), size_}; }
  std::size_t Size() const { return size_; }
  // Starts over as a new writer, keeping the buffer's capacity.
  void Clear() {
    size_ = 0;
    flagsPosition_ = 0;
    flags_ = 0;
    flagsBit_ = 8;
  }

 private:
  template <typename T>
  void Put(T v) {
    std::memcpy(Reserve(sizeof(T)), &v, sizeof(T));
  }
  // Room for n more bytes at the end; returns where they go.
  std::uint8_t* Reserve(std::size_t n) {
    if (output_.size() - size_ < n) Grow(n);
    std::uint8_t* at = output_.data() + size_;
    size_ += n;
    return at;
  }
  void Grow(std::size_t n);
  void Append(const void* data, std::size_t n) {
    if (n) std::memcpy(Reserve(n), data, n);
  }

  // Sized to its capacity; the first size_ bytes are the output.
  std::vector<std::uint8_t> output_;
  std::size_t size_ = 0;
  std::int64_t flagsPosition_ = 0;
  std::uint8_t flags_ = 0;
  std::int32_t flagsBit_ = 8;
};

class SchemeReader final : public Scheme {
 public:
  // Reads the bytes in place; they must outlive the reader.
  explicit SchemeReader(std::span<const std::uint8_t> input) : Scheme(false), input_(input) {}

  std::int8_t ReadSByte() { return Get<std::int8_t>(); }
  std::int16_t ReadShort() { return Get<std::int16_t>(); }
  std::int32_t ReadInt() { return Get<std::int32_t>(); }
  std::int64_t ReadLong() { return Get<std::int64_t>(); }
  std::uint8_t ReadByte() {
    Need(1);
    return input_[position_++];
  }
  std::uint16_t ReadUShort() { return Get<std::uint16_t>(); }
  std::uint32_t ReadUInt() { return Get<std::uint32_t>(); }
  std::uint64_t ReadULong() { return Get<std::uint64_t>(); }
  float ReadFloat() { return Get<float>(); }
  double ReadDouble() { return Get<double>(); }
  // Malformed UTF-8 reads as U+FFFD per bad sequence.
  std::string ReadString();
  // The raw bytes of a string, in place: for lookups that must not allocate.
  std::string_view ReadStringView();
  bool ReadBool();
  std::int64_t ReadCompressedSigned() { return VlqEncoding::ReadSigned(*this); }
  std::uint64_t ReadCompressedUnsigned() { return VlqEncoding::ReadUnsigned(*this); }

  template <SchemeRecord T>
  T Read() {
    T value{};
    value.OnSerialize(*this);
    return value;
  }
  template <SchemeRecord T>
  void ReadInto(T& value) {
    value.OnSerialize(*this);
  }
  template <typename T, typename F>
  std::vector<T> ReadList(F&& element, std::int32_t maxLength = DefaultMaxLength) {
    std::vector<T> list;
    ReadListInto<T>(list, element, maxLength);
    return list;
  }
  template <typename T, typename F>
  void ReadListInto(std::vector<T>& list, F&& element, std::int32_t maxLength = DefaultMaxLength) {
    const std::uint64_t count = ReadCount(maxLength);
    list.clear();
    list.reserve(std::min<std::uint64_t>(count, Remaining()));
    Slot<T> slot;
    for (std::uint64_t i = 0; i < count; ++i) {
      slot.Value = T{};
      element(slot);
      list.push_back(std::move(slot.Value));
    }
  }
  template <typename T, typename F>
  std::vector<T> ReadArray(F&& element, std::int32_t maxLength = DefaultMaxLength) {
    return ReadList<T>(element, maxLength);
  }
  template <typename T, typename F>
  void ReadFixedArray(std::span<T> array, F&& element) {
    Slot<T> slot;
    for (T& item : array) {
      slot.Value = std::move(item);
      element(slot);
      item = std::move(slot.Value);
    }
  }
  template <SchemeMap M, typename F>
  M ReadDictionary(F&& entry, std::int32_t maxLength = DefaultMaxLength) {
    M dictionary;
    ReadDictionaryInto(dictionary, entry, maxLength);
    return dictionary;
  }
  template <SchemeMap M, typename F>
  void ReadDictionaryInto(M& dictionary, F&& entry, std::int32_t maxLength = DefaultMaxLength) {
    const std::uint64_t count = ReadCount(maxLength);
    dictionary.clear();
    // Not reset between entries: each starts from the previous one.
    Association<typename M::key_type, typename M::mapped_type> a{};
    for (std::uint64_t i = 0; i < count; ++i) {
      entry(a);
      dictionary.insert_or_assign(a.Key, a.Value);
    }
  }
  std::vector<std::uint8_t> ReadByteArray(std::int32_t maxLength = DefaultMaxLength) {
    std::vector<std::uint8_t> bytes;
    ReadByteArrayInto(bytes, maxLength);
    return bytes;
  }
  // Reuses the vector's storage: the per-message path allocates nothing once warm.
  void ReadByteArrayInto(std::vector<std::uint8_t>& bytes, std::int32_t maxLength = DefaultMaxLength);
  void ReadFixedByteArray(std::span<std::uint8_t> bytes);
  template <typename T, typename F>
  std::unique_ptr<T> ReadNullable(F&& element) {
    if (!ReadBool()) return nullptr;
    Slot<std::unique_ptr<T>> slot;
    element(slot);
    return std::move(slot.Value);
  }
  float ReadLossyFloat(float min, float max, int bits = 16);
  std::uint64_t ReadNBits(int bits);
  std::unique_ptr<ISerializable> ReadPackage(SchemeProtocol& protocol);
  template <SchemeVector3 V>
  V ReadVector3() {
    V v{};
    v.x = ReadFloat(), v.y = ReadFloat(), v.z = ReadFloat();
    return v;
  }
  template <SchemeVector2 V>
  V ReadVector2() {
    V v{};
    v.x = ReadFloat(), v.y = ReadFloat();
    return v;
  }
  template <SchemeQuaternion Q>
  Q ReadQuaternion() {
    EulerDegrees e{};
    e.x = ReadFloat(), e.y = ReadFloat(), e.z = ReadFloat();
    Q q{};
    EulerToQuaternion(e, q.x, q.y, q.z, q.w);
    return q;
  }

  std::size_t Remaining() const { return input_.size() - position_; }
  std::size_t Position() const { return position_; }

  // Collection count, checked against the bound before anything is allocated.
  std::uint64_t ReadCount(std::int32_t maxLength);

 private:
  void Need(std::size_t n) const {
    if (Remaining() < n) throw SchemeEndOfDataError(scheme_messages::kEndOfData);
  }
  template <typename T>
  T Get() {
    Need(sizeof(T));
    T v;
    std::memcpy(&v, input_.data() + position_, sizeof(T));
    position_ += sizeof(T);
    return v;
  }
  std::uint32_t ReadStringLength();

  std::span<const std::uint8_t> input_;
  std::size_t position_ = 0;
  std::uint8_t flags_ = 0;
  std::int32_t flagsBit_ = 8;
};

// ---- inline and template definitions -------------------------------------

inline SchemeWriter& Scheme::W() { return static_cast<SchemeWriter&>(*this); }
inline SchemeReader& Scheme::R() { return static_cast<SchemeReader&>(*this); }

inline void Scheme::Set(std::int8_t& v) { writing_ ? W().Write(v) : void(v = R().ReadSByte()); }
inline void Scheme::Set(std::int16_t& v) { writing_ ? W().Write(v) : void(v = R().ReadShort()); }
inline void Scheme::Set(std::int32_t& v) { writing_ ? W().Write(v) : void(v = R().ReadInt()); }
inline void Scheme::Set(std::int64_t& v) { writing_ ? W().Write(v) : void(v = R().ReadLong()); }
inline void Scheme::Set(std::uint8_t& v) { writing_ ? W().Write(v) : void(v = R().ReadByte()); }
inline void Scheme::Set(std::uint16_t& v) { writing_ ? W().Write(v) : void(v = R().ReadUShort()); }
inline void Scheme::Set(std::uint32_t& v) { writing_ ? W().Write(v) : void(v = R().ReadUInt()); }
inline void Scheme::Set(std::uint64_t& v) { writing_ ? W().Write(v) : void(v = R().ReadULong()); }
inline void Scheme::Set(float& v) { writing_ ? W().Write(v) : void(v = R().ReadFloat()); }
inline void Scheme::Set(double& v) { writing_ ? W().Write(v) : void(v = R().ReadDouble()); }
inline void Scheme::Set(std::string& v) { writing_ ? W().Write(std::string_view(v)) : void(v = R().ReadString()); }
inline void Scheme::Set(bool& v) { writing_ ? W().Write(v) : void(v = R().ReadBool()); }

template <SchemeRecord T>
void Scheme::Set(T& record) {
  if (writing_) {
    record.OnSerialize(*this);
  } else {
    T fresh{};
    fresh.OnSerialize(*this);
    record = std::move(fresh);
  }
}

template <SchemeRecord T>
void Scheme::Set(std::unique_ptr<T>& record) {
  if (writing_) {
    if (!record) throw SchemeInvalidDataError(scheme_messages::kWriterNull);
    record->OnSerialize(*this);
  } else {
    auto fresh = std::make_unique<T>();
    fresh->OnSerialize(*this);
    record = std::move(fresh);
  }
}

template <SchemeRecord T>
void Scheme::SetInto(T& record) {
  record.OnSerialize(*this);
}

template <typename T, typename F>
  requires std::invocable<F&, Scheme::Slot<T>&>
void Scheme::Set(std::vector<T>& list, F&& element, std::int32_t maxLength) {
  if (writing_) W().Write(list, element);
  else R().ReadListInto<T>(list, element, maxLength);
}

template <typename T, typename F>
  requires std::invocable<F&, Scheme::Slot<T>&>
void Scheme::SetInto(std::vector<T>& list, F&& element, std::int32_t maxLength) {
  Set(list, element, maxLength);
}

template <SchemeMap M, typename F>
  requires std::invocable<F&, Scheme::Association<typename M::key_type, typename M::mapped_type>&>
void Scheme::Set(M& dictionary, F&& entry, std::int32_t maxLength) {
  if (writing_) W().Write(dictionary, entry);
  else R().ReadDictionaryInto(dictionary, entry, maxLength);
}

template <SchemeMap M, typename F>
  requires std::invocable<F&, Scheme::Association<typename M::key_type, typename M::mapped_type>&>
void Scheme::SetInto(M& dictionary, F&& entry, std::int32_t maxLength) {
  Set(dictionary, entry, maxLength);
}

template <typename W_, typename R_>
  requires std::invocable<W_&, SchemeWriter&> && std::invocable<R_&, SchemeReader&>
void Scheme::Set(W_&& writerCallback, R_&& readerCallback) {
  if (writing_) writerCallback(W());
  else readerCallback(R());
}

inline void Scheme::Set(std::vector<std::uint8_t>& bytes, std::int32_t maxLength) {
  if (writing_) W().Write(std::span<const std::uint8_t>(bytes));
  else R().ReadByteArrayInto(bytes, maxLength);
}

inline void Scheme::SetFixedSize(std::span<std::uint8_t> bytes) {
  if (writing_) W().WriteFixedSize(bytes);
  else R().ReadFixedByteArray(bytes);
}

template <typename T, typename F>
  requires std::invocable<F&, Scheme::Slot<T>&>
void Scheme::SetFixedSize(std::span<T> array, F&& element) {
  if (writing_) W().WriteFixedSize(array, element);
  else R().ReadFixedArray(array, element);
}

inline void Scheme::SetCompressed(std::int16_t& v) {
  writing_ ? W().WriteCompressedSigned(v) : void(v = static_cast<std::int16_t>(R().ReadCompressedSigned()));
}
inline void Scheme::SetCompressed(std::int32_t& v) {
  writing_ ? W().WriteCompressedSigned(v) : void(v = static_cast<std::int32_t>(R().ReadCompressedSigned()));
}
inline void Scheme::SetCompressed(std::int64_t& v) {
  writing_ ? W().WriteCompressedSigned(v) : void(v = R().ReadCompressedSigned());
}
inline void Scheme::SetCompressed(std::uint16_t& v) {
  writing_ ? W().WriteCompressedUnsigned(v) : void(v = static_cast<std::uint16_t>(R().ReadCompressedUnsigned()));
}
inline void Scheme::SetCompressed(std::uint32_t& v) {
  writing_ ? W().WriteCompressedUnsigned(v) : void(v = static_cast<std::uint32_t>(R().ReadCompressedUnsigned()));
}
inline void Scheme::SetCompressed(std::uint64_t& v) {
  writing_ ? W().WriteCompressedUnsigned(v) : void(v = R().ReadCompressedUnsigned());
}

template <typename T, typename F>
void SchemeWriter::WriteNullable(std::unique_ptr<T>& value, F&& element) {
  if (!value) {
    Write(false);
    return;
  }
  Write(true);
  Lend(value, element);
}

template <typename T, typename F>
  requires std::invocable<F&, Scheme::Slot<std::unique_ptr<T>>&>
void Scheme::SetNullable(std::unique_ptr<T>& value, F&& element) {
  if (writing_) W().WriteNullable(value, element);
  else value = R().ReadNullable<T>(element);
}

inline void Scheme::SetLossy(float& v, float min, float max, int bits) {
  writing_ ? W().WriteLossy(v, min, max, bits) : void(v = R().ReadLossyFloat(min, max, bits));
}
inline void Scheme::SetBits(std::uint8_t& v, int bits) {
  writing_ ? W().WriteBits(v, bits) : void(v = static_cast<std::uint8_t>(R().ReadNBits(bits)));
}
inline void Scheme::SetBits(std::uint16_t& v, int bits) {
  writing_ ? W().WriteBits(v, bits) : void(v = static_cast<std::uint16_t>(R().ReadNBits(bits)));
}
inline void Scheme::SetBits(std::uint32_t& v, int bits) {
  writing_ ? W().WriteBits(v, bits) : void(v = static_cast<std::uint32_t>(R().ReadNBits(bits)));
}
inline void Scheme::SetBits(std::uint64_t& v, int bits) {
  writing_ ? W().WriteBits(v, bits) : void(v = R().ReadNBits(bits));
}

template <SchemeVector3 V>
void Scheme::Set(V& v) {
  if (writing_) W().Write(v);
  else v = R().ReadVector3<V>();
}
template <SchemeVector2 V>
void Scheme::Set(V& v) {
  if (writing_) W().Write(v);
  else v = R().ReadVector2<V>();
}
template <SchemeQuaternion Q>
void Scheme::Set(Q& q) {
  if (writing_) W().Write(q);
  else q = R().ReadQuaternion<Q>();
}

}  // namespace cv
