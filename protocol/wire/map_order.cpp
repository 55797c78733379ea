#include "protocol/wire/map_order.h"

#include <cstdint>

namespace cv {
namespace {

constexpr int kVarint = 0;
constexpr int kFixed64 = 1;
constexpr int kLengthDelimited = 2;
constexpr int kStartGroup = 3;
constexpr int kEndGroup = 4;
constexpr int kFixed32 = 5;

class RecordReader {
 public:
  explicit RecordReader(std::string_view bytes) : bytes_(bytes) {}

  bool AtEnd() const { return pos_ == bytes_.size(); }

  // Reads one record; for wire type 2 `payload` is its content. Groups are
  // not used by any schema and count as malformed.
  bool Next(int& number, int& wireType, std::string_view& payload) {
    std::uint64_t tag = 0;
    if (!Varint(tag)) return false;
    number = static_cast<int>(tag >> 3);
    wireType = static_cast<int>(tag & 7);
    if (number <= 0 || (tag >> 3) > 0x1FFFFFFF) return false;
    payload = {};
    switch (wireType) {
      case kVarint: {
        std::uint64_t ignored = 0;
        return Varint(ignored);
      }
      case kFixed64:
        return Skip(8);
      case kFixed32:
        return Skip(4);
      case kLengthDelimited: {
        std::uint64_t length = 0;
        if (!Varint(length) || length > bytes_.size() - pos_) return false;
        payload = bytes_.substr(pos_, static_cast<std::size_t>(length));
        pos_ += static_cast<std::size_t>(length);
        return true;
      }
      case kStartGroup:
      case kEndGroup:
      default:
        return false;
    }
  }

 private:
  bool Varint(std::uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (pos_ >= bytes_.size()) return false;
      auto byte = static_cast<std::uint8_t>(bytes_[pos_++]);
      value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) return true;
    }
    return false;
  }
  bool Skip(std::size_t count) {
    if (count > bytes_.size() - pos_) return false;
    pos_ += count;
    return true;
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// Appends the payloads of `fieldNumber`'s length-delimited records; false
// when `message` is malformed.
bool CollectRecords(std::string_view message, int fieldNumber, std::vector<std::string_view>& out) {
  RecordReader reader(message);
  while (!reader.AtEnd()) {
    int number = 0;
    int wireType = 0;
    std::string_view payload;
    if (!reader.Next(number, wireType, payload)) return false;
    if (number == fieldNumber && wireType == kLengthDelimited) out.push_back(payload);
  }
  return true;
}

// The key of one map entry: the last key record, empty without one.
bool EntryKey(std::string_view entry, std::string& key) {
  key.clear();
  RecordReader reader(entry);
  while (!reader.AtEnd()) {
    int number = 0;
    int wireType = 0;
    std::string_view payload;
    if (!reader.Next(number, wireType, payload)) return false;
    if (number == 1 && wireType == kLengthDelimited) key.assign(payload);
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::string_view>> WireRecords(std::string_view message, int fieldNumber) {
  std::vector<std::string_view> records;
  if (!CollectRecords(message, fieldNumber, records)) return std::nullopt;
  return records;
}

std::optional<std::vector<std::string>> MapKeysInWireOrder(std::string_view message, std::span<const int> path) {
  if (path.empty()) return std::nullopt;
  // Each level's records, in order; a singular message spread over several
  // records reads as their concatenation, which is how the runtime merges them.
  std::vector<std::string_view> level{message};
  for (int number : path) {
    std::vector<std::string_view> next;
    for (std::string_view bytes : level) {
      if (!CollectRecords(bytes, number, next)) return std::nullopt;
    }
    level = std::move(next);
  }
  std::vector<std::string> keys;
  std::string key;
  for (std::string_view entry : level) {
    if (!EntryKey(entry, key)) return std::nullopt;
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
  }
  return keys;
}

}  // namespace cv
