/*
 * Turns hex text into raw bytes and back, and builds protobuf records by hand, so that a test can
 * state its bytes without the protobuf serializer. Varint is the base: Record puts a tag and a
 * length made with it before a payload, and IntEntry nests a key record and a varint value inside
 * a Record. No state is shared, so calls can be nested and joined freely.
 */
#pragma once
// Wire bytes for byte-exact expectations: hex ("0A 03 61 62 63" <-> bytes)
// and hand-built varints, records and map entries.
#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cv::wire_bytes {

inline std::string Bytes(std::string_view hex) {
  std::string out;
  // Holds the first digit of a pair, or -1 when none is waiting. Whitespace leaves it alone, so a
  // pair may even be split by a space.
  int high = -1;
  for (char c : hex) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
    if (v < 0 || v > 15) throw std::invalid_argument("not a hex digit");
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument("odd number of hex digits");
  return out;
}

inline std::string Hex(std::string_view bytes) {
  std::string out;
  // Room for a space, two digits and the terminator.
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", c);
    out += buf;
  }
  return out;
}

}  // namespace cv::wire_bytes

namespace cv::wire_bytes {

inline std::string Varint(unsigned long long value) {
  std::string out;
  // The loop body runs before the test so that 0 still gives one byte, 00. For 300 it gives AC 02.
  do {
    unsigned char byte = value & 0x7F;
    value >>= 7;
    if (value != 0) byte |= 0x80;
    out.push_back(static_cast<char>(byte));
  } while (value != 0);
  return out;
}

// One length-delimited record.
inline std::string Record(int number, std::string_view payload) {
  return Varint((static_cast<unsigned long long>(number) << 3) | 2) + Varint(payload.size()) + std::string(payload);
}

// One string -> int32 map entry record of field `number`.
inline std::string IntEntry(int number, std::string_view key, int value) {
  // A negative value is sign-extended to 64 bits by the cast and takes ten bytes, which is how
  // protobuf writes a negative int32.
  return Record(number, Record(1, key) + Varint(2 << 3 | 0) + Varint(static_cast<unsigned long long>(value)));
}

}  // namespace cv::wire_bytes
