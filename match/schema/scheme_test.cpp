/*
 * Tests the Scheme binary format from both sides: a SchemeWriter's output is compared byte for
 * byte with literal bytes, and a SchemeReader turns bytes back into values. Most tests hand a
 * lambda to Encode, which runs it on a fresh writer, while the failure tests pin both the
 * exception type and its exact message. Since a record describes itself in a single OnSerialize
 * used for writing and reading, the order of calls there is the format, and the two sides have to
 * make the same calls in the same order. Bools are the exception to plain append order, because
 * they gather in a shared flag byte that stays open across later fields and nested records. The
 * protocol tests put a type number in front of the record, and the math tests cover vectors and
 * rotations.
 */
#include "match/schema/scheme.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <random>

#include "match/schema/scheme_protocol.h"

namespace cv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each call gets its own writer, so no flag group left open by an earlier encoding can take in the
// bools of this one.
template <typename F>
Bytes Encode(F&& write) {
  SchemeWriter w;
  write(w);
  return w.ToBinary();
}

// Passes when f throws an E whose text equals message exactly. An exception of another type is not
// caught here and fails the test through the framework, and a normal return reaches ADD_FAILURE.
template <typename E, typename F>
void ExpectFailure(F&& f, std::string_view message) {
  try {
    f();
    ADD_FAILURE() << "expected failure: " << message;
  } catch (const E& e) {
    EXPECT_EQ(std::string_view(e.what()), message);
  }
}

// Seven bits go in each byte, lowest first, with the top bit set while more follow. 300 has low
// bits 0x2C, sent as 0xAC, and 300 >> 7 leaves 2. The largest 64-bit value fills nine bytes with
// 63 bits and leaves one bit for the tenth.
TEST(SchemeVlqTest, UnsignedEncodings) {
  const struct {
    std::uint64_t value;
    Bytes bytes;
  } cases[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x80, 0x01}},
      {300, {0xAC, 0x02}},
      {std::numeric_limits<std::uint64_t>::max(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode([&](SchemeWriter& w) { w.WriteCompressedUnsigned(c.value); }), c.bytes) << c.value;
    SchemeReader r(c.bytes);
    EXPECT_EQ(r.ReadCompressedUnsigned(), c.value);
    // Nothing may be left over, which shows that the reader stopped at the first byte without the
    // continuation bit.
    EXPECT_EQ(r.Remaining(), 0u);
  }
}

// Ten bytes hold any 64-bit value, so a continuation bit on the tenth is an error in the number
// itself. It is reported as too large and not as an end of data, although in the first case the
// input is also used up.
TEST(SchemeVlqTest, TenthByteWithMoreToComeFailsBeforeAnEleventh) {
  Bytes ten(10, 0xFF);
  SchemeReader r(ten);
  ExpectFailure<SchemeInvalidDataError>([&] { r.ReadCompressedUnsigned(); }, scheme_messages::kIntegerTooLarge);
  EXPECT_EQ(r.Remaining(), 0u);

  // An eleventh byte is never looked at, even when present.
  Bytes eleven(11, 0xFF);
  SchemeReader r2(eleven);
  EXPECT_THROW(r2.ReadCompressedUnsigned(), SchemeInvalidDataError);
  EXPECT_EQ(r2.Remaining(), 1u);

  // Ending inside the number is an end of data.
  Bytes cut{0x80, 0x80};
  SchemeReader r3(cut);
  EXPECT_THROW(r3.ReadCompressedUnsigned(), SchemeEndOfDataError);
}

// A value v of zero or more travels as 2v + 1 and a negative one as -2v, both then written as an
// unsigned VLQ. 1000 becomes 2001, or 0x7D1: the low seven bits 0x51 give 0xD1 and the rest is
// 0x0F. -64 becomes 128, the first negative to need two bytes.
TEST(SchemeVlqTest, SignedEncodingsUseOddCodesForNonNegative) {
  const struct {
    std::int64_t value;
    Bytes bytes;
  } cases[] = {
      {0, {0x01}},       {1, {0x03}},         {-1, {0x02}},        {63, {0x7F}},
      {-64, {0x80, 0x01}}, {64, {0x81, 0x01}}, {-65, {0x82, 0x01}}, {1000, {0xD1, 0x0F}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode([&](SchemeWriter& w) { w.WriteCompressedSigned(c.value); }), c.bytes) << c.value;
    SchemeReader r(c.bytes);
    EXPECT_EQ(r.ReadCompressedSigned(), c.value);
  }
  // Code 0 belongs to no ordinary value, since zero itself is written as 1, but the reader accepts
  // it as zero.
  const Bytes zero{0x00};
  SchemeReader r(zero);
  EXPECT_EQ(r.ReadCompressedSigned(), 0);

  // The most negative value has no code of its own.
  const auto min = std::numeric_limits<std::int64_t>::min();
  // Doubling the magnitude 2^63 overflows 64 bits to 0, so this value is written as code 0 and
  // reads back as zero, not as itself.
  EXPECT_EQ(Encode([&](SchemeWriter& w) { w.WriteCompressedSigned(min); }), Bytes{0x00});
  // The other end does fit: 2 * (2^63 - 1) + 1 is 2^64 - 1, the largest unsigned code.
  const auto max = std::numeric_limits<std::int64_t>::max();
  const Bytes maxBytes = Encode([&](SchemeWriter& w) { w.WriteCompressedSigned(max); });
  SchemeReader rm(maxBytes);
  EXPECT_EQ(rm.ReadCompressedSigned(), max);
}

// Narrow fields share the 64-bit encodings, so the width is not in the data. -3 in 16 bits is code
// 6, the same as from a wider field, and 0x100000005 read into 32 bits keeps its low half, 5,
// without an error.
TEST(SchemeVlqTest, NarrowFieldsSignExtendAndTruncate) {
  std::int16_t s16 = -3;
  std::uint32_t u32 = 0xFFFFFFFFu;
  const Bytes bytes = Encode([&](SchemeWriter& w) {
    w.SetCompressed(s16);
    w.SetCompressed(u32);
    w.WriteCompressedUnsigned(0x1'0000'0005ull);  // read back into 32 bits
  });
  EXPECT_EQ(bytes[0], 0x06);
  SchemeReader r(bytes);
  std::int16_t s{};
  std::uint32_t u{}, truncated{};
  r.SetCompressed(s);
  r.SetCompressed(u);
  r.SetCompressed(truncated);
  EXPECT_EQ(s, -3);
  EXPECT_EQ(u, 0xFFFFFFFFu);
  EXPECT_EQ(truncated, 5u);
}

// The four bools true, false, true, true take bits 0 to 3 of one byte: 1 + 4 + 8 is 0x0D. That
// byte stands first because the first bool came first; then -3 follows as code 6 and 7 as four
// little-endian bytes. The later bools add no bytes of their own.
TEST(SchemeFlagsTest, BoolsGatherIntoAByteStandingWhereTheFirstWasWritten) {
  bool t = true, f = false;
  std::int32_t minus3 = -3, seven = 7;
  const Bytes bytes = Encode([&](SchemeWriter& w) {
    w.Set(t);
    w.SetCompressed(minus3);
    w.Set(f);
    w.Set(t);
    w.Set(seven);
    w.Set(t);
  });
  EXPECT_EQ(bytes, (Bytes{0x0D, 0x06, 0x07, 0x00, 0x00, 0x00}));

  SchemeReader r(bytes);
  bool a{}, b{}, c{}, d{};
  std::int32_t x{}, y{};
  // The calls repeat the writer's order exactly. The reader has to take the flag byte at the first
  // bool and keep its unused bits while x and y are read in between.
  r.Set(a), r.SetCompressed(x), r.Set(b), r.Set(c), r.Set(y), r.Set(d);
  EXPECT_TRUE(a && !b && c && d);
  EXPECT_EQ(x, -3);
  EXPECT_EQ(y, 7);
}

// The even positions are true, so the first eight bools give bits 0, 2, 4 and 6, which is 0x55.
// The ninth, also true, starts a new byte at its bit 0.
TEST(SchemeFlagsTest, NinthBoolOpensASecondByte) {
  const Bytes bytes = Encode([](SchemeWriter& w) {
    for (int i = 0; i < 9; ++i) w.Write(i % 2 == 0);
  });
  EXPECT_EQ(bytes, (Bytes{0x55, 0x01}));
}

struct IntAndBool {
  std::int32_t value = 0;
  bool flag = false;
  void OnSerialize(Scheme& s) {
    s.Set(value);
    s.Set(flag);
  }
};

// Has a bool on each side of a nested record that holds one too, to show whether a flag group
// survives entering and leaving the record.
struct Outer {
  bool first = false;
  IntAndBool inner;
  bool last = false;
  void OnSerialize(Scheme& s) {
    s.Set(first);
    s.Set(inner);
    s.Set(last);
  }
};

// The bools come in the order true, false, true and make 0x05 in one byte, ahead of the four bytes
// of the integer 5. A group closed at the record's border would have cost extra bytes.
TEST(SchemeFlagsTest, NestedRecordSharesTheEnclosingGroup) {
  Outer o{true, {5, false}, true};
  const Bytes bytes = Encode([&](SchemeWriter& w) { w.Write(o); });
  EXPECT_EQ(bytes, (Bytes{0x05, 0x05, 0x00, 0x00, 0x00}));
  SchemeReader r(bytes);
  const Outer back = r.Read<Outer>();
  EXPECT_TRUE(back.first);
  EXPECT_EQ(back.inner.value, 5);
  EXPECT_FALSE(back.inner.flag);
  EXPECT_TRUE(back.last);
}

// A flag byte that is only partly filled is already part of the output, and taking the output does
// not close it: the second true sets bit 1 of the same byte, turning 0x01 into 0x03.
TEST(SchemeFlagsTest, ToBinaryIsASnapshotWhileTheGroupStaysOpen) {
  SchemeWriter w;
  w.Write(true);
  const Bytes before = w.ToBinary();
  w.Write(true);
  EXPECT_EQ(before, Bytes{0x01});
  EXPECT_EQ(w.ToBinary(), Bytes{0x03});
}

// The low end of the value goes first. 0xABC in 12 bits gives the byte 0xBC and then the four bits
// 0x0A; 0x1ABCD in 17 bits gives 0xCD, 0xAB and a single flag bit. A width of 0 writes nothing at
// all.
TEST(SchemeBitsTest, FieldsAreChunksThenAByteThenFlagBits) {
  EXPECT_EQ(Encode([](SchemeWriter& w) { w.WriteBits(0xABC, 12); }), (Bytes{0xBC, 0x0A}));
  EXPECT_EQ(Encode([](SchemeWriter& w) { w.WriteBits(0x1ABCD, 17); }), (Bytes{0xCD, 0xAB, 0x01}));
  EXPECT_EQ(Encode([](SchemeWriter& w) { w.WriteBits(0x15, 5); }), (Bytes{0x15}));
  // Bits above the width are not written.
  EXPECT_EQ(Encode([](SchemeWriter& w) { w.WriteBits(0xFF, 3); }), (Bytes{0x07}));
  EXPECT_TRUE(Encode([](SchemeWriter& w) { w.WriteBits(0xFF, 0); }).empty());

  for (int bits : {1, 5, 8, 12, 16, 17, 31, 33, 63, 64}) {
    // The mask cuts the pattern to the field's width, since higher bits would not come back. 64 is
    // handled apart because shifting a 64-bit value by 64 is undefined.
    const std::uint64_t value = 0xDEADBEEFCAFEF00Dull & (bits == 64 ? ~0ull : ((1ull << bits) - 1));
    const Bytes bytes = Encode([&](SchemeWriter& w) { w.WriteBits(value, bits); });
    SchemeReader r(bytes);
    EXPECT_EQ(r.ReadNBits(bits), value) << bits;
  }
}

// With 16 bits the top code is 65534 and not 65535, so the middle of the range has a code of its
// own: 0 lies halfway, at 32767, sent as 0xFF 0x7F. Values outside the range take the code of the
// nearer end, and NaN takes code 0.
TEST(SchemeLossyTest, CodesOverTheRange) {
  const struct {
    float value;
    Bytes bytes;
  } cases[] = {
      {-1000.0f, {0x00, 0x00}}, {0.0f, {0xFF, 0x7F}}, {1000.0f, {0xFE, 0xFF}},
      {5000.0f, {0xFE, 0xFF}},  {-5000.0f, {0x00, 0x00}}, {std::nanf(""), {0x00, 0x00}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Encode([&](SchemeWriter& w) { w.WriteLossy(c.value, -1000.0f, 1000.0f, 16); }), c.bytes) << c.value;

  const Bytes middle{0xFF, 0x7F};
  SchemeReader r(middle);
  // Compared exactly, since 32767 out of 65534 is one half and maps back to 0 without rounding.
  EXPECT_EQ(r.ReadLossyFloat(-1000.0f, 1000.0f, 16), 0.0f);

  // One bit: the middle rounds to the even code 0.
  EXPECT_EQ(Encode([](SchemeWriter& w) { w.WriteLossy(0.0f, -1.0f, 1.0f, 1); }), Bytes{0x00});
}

// 25 bits is the last width here whose top code, 2^25 - 2, a float holds exactly. At 26 bits, 2^26
// - 2 becomes 2^26, one bit too wide for the field; cut to the field it would be code 0 and read
// back as -1000.
TEST(SchemeLossyTest, TopOfAWideFieldReadsBackAsMax) {
  // 2^28 - 2 rounds up in single precision; the code must not wrap to 0.
  for (int bits : {25, 26, 28, 30}) {
    const Bytes bytes = Encode([&](SchemeWriter& w) { w.WriteLossy(1000.0f, -1000.0f, 1000.0f, bits); });
    SchemeReader r(bytes);
    EXPECT_NEAR(r.ReadLossyFloat(-1000.0f, 1000.0f, bits), 1000.0f, 0.01f) << bits;
  }
}

// The prefix counts UTF-8 bytes, not characters, so the one character 0xC3 0xA9 has length 2. It
// is an unsigned VLQ, hence the two prefix bytes 0xAC 0x02 for 300.
TEST(SchemeStringTest, LengthPrefixedUtf8) {
  EXPECT_EQ(Encode([](SchemeWriter& w) { w.Write("abc"); }), (Bytes{0x03, 0x61, 0x62, 0x63}));
  EXPECT_EQ(Encode([](SchemeWriter& w) { w.Write(""); }), Bytes{0x00});
  EXPECT_EQ(Encode([](SchemeWriter& w) { w.Write("\xC3\xA9"); }), (Bytes{0x02, 0xC3, 0xA9}));

  const std::string long_(300, 'x');
  const Bytes bytes = Encode([&](SchemeWriter& w) { w.Write(long_); });
  EXPECT_EQ(bytes[0], 0xAC);
  EXPECT_EQ(bytes[1], 0x02);
  SchemeReader r(bytes);
  EXPECT_EQ(r.ReadString(), long_);
}

// Bad bytes do not make the read fail; each broken piece becomes U+FFFD and good text around it is
// kept. A lead byte followed by x costs one replacement and x survives. The three bytes of an
// encoded surrogate give three, and a valid four-byte sequence passes unchanged. The literals are
// split because a hex escape would take a following b as another digit.
TEST(SchemeStringTest, MalformedUtf8ReadsAsReplacementCharacters) {
  const struct {
    Bytes bytes;
    std::string text;
  } cases[] = {
      {{0x03, 'a', 0xFF, 'b'}, "a\xEF\xBF\xBD" "b"},
      {{0x02, 0xC3, 'x'}, "\xEF\xBF\xBD" "x"},             // lead without continuation
      {{0x02, 0xE2, 0x82}, "\xEF\xBF\xBD"},               // cut short: one replacement
      {{0x03, 0xED, 0xA0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {{0x04, 0xF0, 0x9F, 0x98, 0x80}, "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SchemeReader r(c.bytes);
    EXPECT_EQ(r.ReadString(), c.text);
  }
}

TEST(SchemeStringTest, BadPrefixesAndShortInput) {
  // Longer than remains: end of data, nothing allocated for the claimed length.
  const Bytes claimsHuge{0xFF, 0xFF, 0xFF, 0xFF, 0x07, 'a'};
  SchemeReader r1(claimsHuge);
  ExpectFailure<SchemeEndOfDataError>([&] { r1.ReadString(); }, scheme_messages::kEndOfData);

  // 2^31 and a sixth byte are bad formats.
  for (const Bytes& bad : {Bytes{0x80, 0x80, 0x80, 0x80, 0x08}, Bytes{0x80, 0x80, 0x80, 0x80, 0x80, 0x00}}) {
    SchemeReader r(bad);
    ExpectFailure<SchemeFormatError>([&] { r.ReadString(); }, scheme_messages::kBadStringLength);
  }
}

// An empty list, an absent nullable and a null package each take one zero byte. The protocol has
// no types here, which does not matter because a null package looks none up.
TEST(SchemeCollectionTest, EmptyAndNoneForms) {
  std::vector<std::int32_t> empty;
  EXPECT_EQ(Encode([&](SchemeWriter& w) { w.Write(empty, [](Scheme::Slot<std::int32_t>&) {}); }), Bytes{0x00});
  std::unique_ptr<IntAndBool> none;
  EXPECT_EQ(Encode([&](SchemeWriter& w) { w.WriteNullable(none, [](auto&) {}); }), Bytes{0x00});
  SchemeProtocol protocol;
  EXPECT_EQ(Encode([&](SchemeWriter& w) { w.WritePackage(protocol, nullptr); }), Bytes{0x00});
}

// 16001 elements exceed the reader's default bound. The target must keep its three elements, so
// the count has to be checked before the list is cleared.
TEST(SchemeCollectionTest, ListBoundIsCheckedBeforeAnythingIsRead) {
  std::vector<std::uint8_t> list(16001, 7);
  SchemeWriter w;
  w.Write(list, [&](Scheme::Slot<std::uint8_t>& s) { w.Set(s.Value); });  // the writer never checks
  const Bytes bytes = w.ToBinary();

  {
    SchemeReader r(bytes);
    std::vector<std::uint8_t> target{1, 2, 3};
    ExpectFailure<SchemeInvalidDataError>(
        [&] { r.ReadListInto<std::uint8_t>(target, [&](Scheme::Slot<std::uint8_t>& s) { r.Set(s.Value); }); },
        scheme_messages::kCollectionTooLarge);
    EXPECT_EQ(target.size(), 3u);  // not cleared
  }
  {
    SchemeReader r(bytes);
    // A bound passed by the caller replaces the default and is inclusive: 16001 elements pass a
    // bound of 16001.
    const auto back = r.ReadList<std::uint8_t>([&](Scheme::Slot<std::uint8_t>& s) { r.Set(s.Value); }, 16001);
    EXPECT_EQ(back, list);
  }
}

TEST(SchemeCollectionTest, ByteArraysAndDictionaries) {
  // A count past the end of the input is an end of data.
  const Bytes shortArray{0x05, 0x01, 0x02};
  SchemeReader r(shortArray);
  EXPECT_THROW(r.ReadByteArray(), SchemeEndOfDataError);

  // This input is a count with no elements behind it. The error is nevertheless the one for size,
  // which shows that the bound is checked before the remaining length.
  const Bytes tooLong = Encode([](SchemeWriter& w) { w.WriteCompressedUnsigned(16001); });
  SchemeReader r2(tooLong);
  ExpectFailure<SchemeInvalidDataError>([&] { r2.ReadByteArray(); }, scheme_messages::kCollectionTooLarge);

  std::map<std::string, std::int32_t> dict{{"a", 1}, {"b", 2}};
  SchemeWriter w;
  // Binds the entry body to one Scheme, so the same code writes through w and later reads through
  // rd. The inner lambda keeps a reference, so that Scheme must outlive it.
  auto entry = [&](Scheme& s) {
    return [&s](Scheme::Association<std::string, std::int32_t>& e) {
      s.Set(e.Key);
      s.Set(e.Value);
    };
  };
  w.Set(dict, entry(w));
  const Bytes bytes = w.ToBinary();
  EXPECT_EQ(bytes, (Bytes{0x02, 0x01, 'a', 1, 0, 0, 0, 0x01, 'b', 2, 0, 0, 0}));
  SchemeReader rd(bytes);
  // The stale entry must be gone afterwards: reading into a map replaces its contents and does not
  // merge with them.
  std::map<std::string, std::int32_t> back{{"stale", 9}};
  rd.SetInto(back, entry(rd));
  EXPECT_EQ(back, dict);
}

// The length is not in the data, so both sides must use spans of the same size. The three raw
// bytes are followed directly by -1 as 0xFF 0xFF and 2 as 0x02 0x00.
TEST(SchemeCollectionTest, FixedSizeFormsCarryNoCount) {
  std::array<std::uint8_t, 3> raw{1, 2, 3};
  std::array<std::int16_t, 2> shorts{-1, 2};
  SchemeWriter w;
  w.SetFixedSize(std::span<std::uint8_t>(raw));
  w.SetFixedSize(std::span<std::int16_t>(shorts), [&](Scheme::Slot<std::int16_t>& s) { w.Set(s.Value); });
  const Bytes bytes = w.ToBinary();
  EXPECT_EQ(bytes, (Bytes{1, 2, 3, 0xFF, 0xFF, 2, 0}));

  std::array<std::uint8_t, 3> raw2{};
  std::array<std::int16_t, 2> shorts2{};
  SchemeReader r(bytes);
  r.SetFixedSize(std::span<std::uint8_t>(raw2));
  r.SetFixedSize(std::span<std::int16_t>(shorts2), [&](Scheme::Slot<std::int16_t>& s) { r.Set(s.Value); });
  EXPECT_EQ(raw2, raw);
  EXPECT_EQ(shorts2, shorts);

  std::array<std::uint8_t, 4> tooMany{};
  const Bytes three{1, 2, 3};
  SchemeReader r3(three);
  EXPECT_THROW(r3.ReadFixedByteArray(tooMany), SchemeEndOfDataError);
}

// Set has no way to mark absence, so a null pointer is an error here, whereas WriteNullable would
// write a zero byte for it.
TEST(SchemeCollectionTest, NullRecordCannotBeWritten) {
  std::unique_ptr<IntAndBool> none;
  SchemeWriter w;
  ExpectFailure<SchemeInvalidDataError>([&] { w.Set(none); }, scheme_messages::kWriterNull);
}

// The record of the long round trip: interleaved compressed integers and bools,
// an array of nullable records of its own kind, bit fields and a lossy float.
struct Mixed : Scheme::ISerializable {
  std::int64_t s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  bool b[12] = {};
  std::uint64_t u1 = 0, u2 = 0;
  std::vector<std::unique_ptr<Mixed>> children;
  std::uint8_t bits5 = 0;
  float lossy = 0;

  // In an outermost record b[0] to b[7] fill the first flag byte, so b[8] opens the second one
  // after u1. The children are written in the middle of that group and add their bools to it, so
  // moving any line changes the bytes.
  void OnSerialize(Scheme& s) override {
    s.SetCompressed(s1), s.Set(b[0]);
    s.SetCompressed(s2), s.Set(b[1]);
    s.SetCompressed(s3), s.Set(b[2]);
    s.SetCompressed(s4), s.Set(b[3]);
    s.Set(b[4]), s.Set(b[5]), s.Set(b[6]), s.Set(b[7]);
    s.SetCompressed(u1), s.Set(b[8]);
    s.SetCompressed(u2), s.Set(b[9]);
    // The outer lambda runs for each list element and SetNullable records whether it is present;
    // the inner one handles the record itself, since Set alone would reject a null.
    s.Set(children, [&s](Scheme::Slot<std::unique_ptr<Mixed>>& slot) {
      s.SetNullable(slot.Value, [&s](Scheme::Slot<std::unique_ptr<Mixed>>& inner) { s.Set(inner.Value); });
    });
    // b[0] to b[3] travel a second time here and below. The reader assigns them again with equal
    // values, so the comparison still holds.
    s.Set(b[10]), s.Set(b[11]), s.Set(b[0]), s.Set(b[1]);
    s.SetBits(bits5, 5);
    s.Set(b[2]), s.Set(b[3]);
    s.SetLossy(lossy, -1000.0f, 1000.0f, 25);
  }
};

// Builds a fixed tree from the seed, which must not be negative because its remainders are used as
// indexes. Levels 0 and 1 have four children each, the odd ones null, and level 2 has none. From
// seed 0 that makes 1 + 2 + 4 = 7 records.
std::unique_ptr<Mixed> MakeMixed(int seed, int depth) {
  static const std::int64_t signedValues[] = {-20, 200, -20000, 20000};
  static const std::uint8_t fives[] = {3, 9, 15, 23, 12};
  static const float floats[] = {87, -873, -412, 0, 211, 987.5f};
  auto m = std::make_unique<Mixed>();
  m->s1 = signedValues[seed % 4], m->s2 = signedValues[(seed + 1) % 4];
  m->s3 = signedValues[(seed + 2) % 4], m->s4 = signedValues[(seed + 3) % 4];
  for (int i = 0; i < 12; ++i) m->b[i] = ((seed + i) % 3) == 0;
  // Lengths of three and four bytes: 2000000 is below 2^21 and 200000000 below 2^28.
  m->u1 = 2000000, m->u2 = 200000000;
  m->bits5 = fives[seed % 5];
  m->lossy = floats[seed % 6];
  if (depth < 2) {
    for (int i = 0; i < 4; ++i) m->children.push_back(i % 2 == 1 ? nullptr : MakeMixed(seed + i + 1, depth + 1));
  }
  return m;
}

// Walks both trees together. The ASSERT lines leave only the current call, and they guard the
// indexing and dereferencing after them. The lossy tolerance of 0.5 is wide against a step of
// about 0.00006 for 25 bits over a range of 2000.
void ExpectSameMixed(const Mixed& a, const Mixed& b) {
  EXPECT_EQ(a.s1, b.s1);
  EXPECT_EQ(a.s2, b.s2);
  EXPECT_EQ(a.s3, b.s3);
  EXPECT_EQ(a.s4, b.s4);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(a.b[i], b.b[i]) << i;
  EXPECT_EQ(a.u1, b.u1);
  EXPECT_EQ(a.u2, b.u2);
  EXPECT_EQ(a.bits5, b.bits5);
  EXPECT_NEAR(a.lossy, b.lossy, 0.5f);
  ASSERT_EQ(a.children.size(), b.children.size());
  for (std::size_t i = 0; i < a.children.size(); ++i) {
    ASSERT_EQ(a.children[i] == nullptr, b.children[i] == nullptr) << i;
    if (a.children[i]) ExpectSameMixed(*a.children[i], *b.children[i]);
  }
}

// Writes no fields, so a package of this type consists of its type number alone.
struct Other : Scheme::ISerializable {
  void OnSerialize(Scheme&) override {}
};

TEST(SchemeProtocolTest, MixedRecordRoundTripsAsAPackage) {
  SchemeProtocol protocol;
  protocol._<Mixed>();
  auto original = MakeMixed(0, 0);
  const Bytes bytes = protocol.Serialize(original.get());
  EXPECT_EQ(bytes[0], 0x01);  // the first type travels as 1
  auto back = protocol.Deserialize(bytes);
  ASSERT_NE(back, nullptr);
  auto* mixed = dynamic_cast<Mixed*>(back.get());
  ASSERT_NE(mixed, nullptr);
  ExpectSameMixed(*original, *mixed);
}

// Other is second in the list and travels as 2. The Serialize call freezes the list, so a later
// registration throws. With two types registered, the number 3 names nothing and is an error,
// while 0 is a valid null.
TEST(SchemeProtocolTest, FrozenAfterUseAndStrictAboutTypes) {
  SchemeProtocol protocol;
  protocol._<Mixed>()._<Other>();
  Other other;
  const Bytes bytes = protocol.Serialize(&other);
  EXPECT_EQ(bytes, Bytes{0x02});
  ExpectFailure<SchemeInvalidOperationError>([&] { protocol._<Mixed>(); }, scheme_messages::kProtocolFrozen);

  SchemeProtocol onlyOther;
  onlyOther._<Other>();
  Mixed mixed;
  ExpectFailure<SchemeInvalidDataError>([&] { onlyOther.Serialize(&mixed); }, scheme_messages::kTypeNotSupported);

  const Bytes unknown{0x03};
  ExpectFailure<SchemeInvalidDataError>([&] { protocol.Deserialize(unknown); },
                                        scheme_messages::kProtocolOptionUnknown);
  EXPECT_EQ(protocol.Deserialize(Bytes{0x00}), nullptr);
}

// These three have no OnSerialize and are local to the test, so Scheme has to accept them by their
// float members.
struct Vec3 {
  float x = 0, y = 0, z = 0;
};
struct Vec2 {
  float x = 0, y = 0;
};
// The default is the identity rotation, which needs w = 1.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
};

Quat FromEuler(float x, float y, float z) {
  Quat q;
  EulerToQuaternion({x, y, z}, q.x, q.y, q.z, q.w);
  return q;
}

// For unit quaternions the result is 1 or -1 when both are the same rotation, as q and -q turn a
// vector alike.
float Dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

TEST(SchemeMathTest, VectorsAreTheirFloatsAndRotationsTheirEulerAngles) {
  Vec3 v{1.0f, -2.0f, 3.5f};
  Vec2 u{0.5f, 4.0f};
  Quat q = FromEuler(0, 90, 0);
  SchemeWriter w;
  w.Set(v);
  w.Set(u);
  w.Set(q);
  const Bytes bytes = w.ToBinary();
  ASSERT_EQ(bytes.size(), 12u + 8u + 12u);
  SchemeReader r(bytes);
  EXPECT_EQ(r.ReadFloat(), 1.0f);
  EXPECT_EQ(r.ReadFloat(), -2.0f);
  EXPECT_EQ(r.ReadFloat(), 3.5f);
  EXPECT_EQ(r.ReadFloat(), 0.5f);
  EXPECT_EQ(r.ReadFloat(), 4.0f);
  EXPECT_NEAR(r.ReadFloat(), 0.0f, 1e-3f);
  EXPECT_NEAR(r.ReadFloat(), 90.0f, 1e-3f);
  const float z = r.ReadFloat();
  // An angle of zero may come back from slightly below, as a value just under 360, so both ends of
  // the range are accepted.
  EXPECT_TRUE(z < 1e-3f || z > 360.0f - 1e-3f) << z;
}

// The order shows in the result: turning about x first would leave (1,0,0) in place, and the turn
// about z would then end at y instead of z.
TEST(SchemeMathTest, EulerConventionIsZThenXThenYAboutFixedAxes) {
  // Turning 90 about z then 90 about x (fixed axes) takes x to y, then y to z.
  const Quat q = FromEuler(90, 0, 90);
  // Rotate (1,0,0) by q: v' = q v q*.
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  const float vx = 1 - 2 * (y * y + z * z), vy = 2 * (x * y + w * z), vz = 2 * (x * z - w * y);
  EXPECT_NEAR(vx, 0, 1e-5f);
  EXPECT_NEAR(vy, 0, 1e-5f);
  EXPECT_NEAR(vz, 1, 1e-5f);
}

// Compares rotations and not angles. With x at 90 or 270 degrees the other two turns share one
// axis, so different angle triples mean the same rotation. The fixed seed repeats the same 200
// cases on every run with a given library.
TEST(SchemeMathTest, RotationsRoundTripIncludingStraightUpAndDown) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> angle(-720.0f, 720.0f);
  std::vector<Quat> rotations;
  for (int i = 0; i < 200; ++i) rotations.push_back(FromEuler(angle(rng), angle(rng), angle(rng)));
  rotations.push_back(FromEuler(90, 30, 40));
  rotations.push_back(FromEuler(270, 10, 80));
  rotations.push_back(Quat{});
  for (const Quat& q : rotations) {
    SchemeWriter w;
    Quat copy = q;
    w.Set(copy);
    const Bytes bytes = w.ToBinary();
    SchemeReader r(bytes);
    // The braces guarantee that the three reads run from left to right; as function arguments they
    // could run in any order.
    const EulerDegrees e{r.ReadFloat(), r.ReadFloat(), r.ReadFloat()};
    for (float a : {e.x, e.y, e.z}) {
      EXPECT_GE(a, 0.0f);
      EXPECT_LT(a, 360.0f);
    }
    SchemeReader r2(bytes);
    const Quat back = r2.ReadQuaternion<Quat>();
    EXPECT_NEAR(std::fabs(Dot(q, back)), 1.0f, 1e-4f);
  }
}

// A failed read consumes nothing: after ReadInt finds three bytes instead of four, ReadShort still
// gets the first two as 0x0201, and the last byte survives another failed ReadShort.
TEST(SchemeReaderTest, EveryFixedWidthReadStopsAtTheEnd) {
  const Bytes three{1, 2, 3};
  SchemeReader r(three);
  EXPECT_THROW(r.ReadInt(), SchemeEndOfDataError);
  EXPECT_EQ(r.ReadShort(), 0x0201);
  EXPECT_THROW(r.ReadShort(), SchemeEndOfDataError);
  EXPECT_EQ(r.ReadByte(), 3);
  EXPECT_THROW(r.ReadBool(), SchemeEndOfDataError);
  EXPECT_THROW(r.ReadDouble(), SchemeEndOfDataError);
}

}  // namespace
}  // namespace cv
