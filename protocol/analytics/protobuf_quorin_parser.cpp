/*
 * Flattens a protobuf message into a map from field name to text, walking its descriptor and
 * reading values through reflection. ToStringMap takes the declared fields in number order and
 * hands each to QuorinFieldText, which drops unset and default ones and passes the rest to the
 * map, list or single-value writer. A nested message goes from QuorinValueText through
 * QuorinMessageText back to QuorinFieldText, now with quoting on, so the recursion is as deep as
 * the message. An absent optional means there is no text to write, and the field is then left out
 * of the enclosing message or result map. No state is kept between calls.
 */
#include "protocol/analytics/protobuf_quorin_parser.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace cv {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// JSON string escaping for texts inside nested values.
std::string QuorinEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static constexpr char hex[] = "0123456789abcdef";
          out += "\\u00";
          out += hex[(c >> 4) & 0xF];
          out += hex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  return out;
}

// Standard Base64 with padding: three bytes are packed into 24 bits and read out as four 6-bit
// indexes. For "hey!", the first three bytes give "aGV5"; the left-over 0x21 is shifted to
// 0x210000, whose top two indexes are 8 and 16, giving "IQ==". Empty input gives empty text.
std::string QuorinBase64(std::string_view bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size rather than i < size - 2, because the unsigned subtraction would wrap
  // for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += alphabet[n & 63];
  }
  if (i + 1 == bytes.size()) {
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

// The shortest text that reads back to the same number, "." whatever the locale.
template <typename T>
std::string QuorinShortest(T value) {
  // Shortest round-trip output of a double takes at most 24 characters, so the buffer cannot run
  // out and the error code is not looked at. T stays float for float fields: 0.1f gives "0.1",
  // where widening to double first would give "0.10000000149011612".
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// The descriptor lists fields in declaration order, which may differ from number order, hence the
// sort. Numbers are unique within a message, so there are no ties. The pointers belong to the
// descriptor and are not to be freed.
std::vector<const FieldDescriptor*> QuorinFieldsByNumber(const Descriptor* descriptor) {
  std::vector<const FieldDescriptor*> fields;
  for (int i = 0; i < descriptor->field_count(); ++i) fields.push_back(descriptor->field(i));
  std::sort(fields.begin(), fields.end(),
            [](const FieldDescriptor* a, const FieldDescriptor* b) { return a->number() < b->number(); });
  return fields;
}

bool QuorinIsDefault(const Message& message, const FieldDescriptor* field) {
  const Reflection* r = message.GetReflection();
  // Repeated fields, maps included, must be answered first: the singular getters below are a fatal
  // error on them.
  if (field->is_repeated()) return r->FieldSize(message, field) == 0;
  switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: return r->GetInt32(message, field) == 0;
    case FieldDescriptor::CPPTYPE_INT64: return r->GetInt64(message, field) == 0;
    case FieldDescriptor::CPPTYPE_UINT32: return r->GetUInt32(message, field) == 0;
    case FieldDescriptor::CPPTYPE_UINT64: return r->GetUInt64(message, field) == 0;
    case FieldDescriptor::CPPTYPE_DOUBLE: return r->GetDouble(message, field) == 0.0;
    case FieldDescriptor::CPPTYPE_FLOAT: return r->GetFloat(message, field) == 0.0f;
    case FieldDescriptor::CPPTYPE_BOOL: return !r->GetBool(message, field);
    case FieldDescriptor::CPPTYPE_ENUM: return r->GetEnumValue(message, field) == 0;
    case FieldDescriptor::CPPTYPE_STRING: return r->GetString(message, field).empty();
    // Whether a nested message is set is a matter of presence, which QuorinFieldText checks before
    // asking here. One that is set but empty therefore counts as a value and comes out as "{}".
    case FieldDescriptor::CPPTYPE_MESSAGE: return false;
  }
  return false;
}

// Declared ahead because nested messages make QuorinValueText and QuorinMessageText call each
// other.
std::optional<std::string> QuorinMessageText(const Message& message);

// One value: the singular field (index < 0) or one element of a repeated
// one. `named`: an enumeration is written by its value name, which needs the
// field's own descriptor (lists and maps go without, and write nothing).
// `quote`: texts, bytes and names are quoted, texts JSON-escaped.
std::optional<std::string> QuorinValueText(const Message& message, const FieldDescriptor* field, int index, bool named,
                                           bool quote) {
  const Reflection* r = message.GetReflection();
  const bool single = index < 0;
  std::string text;
  bool quotable = false;
  switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
      text = std::to_string(single ? r->GetInt32(message, field) : r->GetRepeatedInt32(message, field, index));
      break;
    case FieldDescriptor::CPPTYPE_INT64:
      text = std::to_string(single ? r->GetInt64(message, field) : r->GetRepeatedInt64(message, field, index));
      break;
    case FieldDescriptor::CPPTYPE_UINT32:
      text = std::to_string(single ? r->GetUInt32(message, field) : r->GetRepeatedUInt32(message, field, index));
      break;
    case FieldDescriptor::CPPTYPE_UINT64:
      text = std::to_string(single ? r->GetUInt64(message, field) : r->GetRepeatedUInt64(message, field, index));
      break;
    case FieldDescriptor::CPPTYPE_DOUBLE:
      text = QuorinShortest(single ? r->GetDouble(message, field) : r->GetRepeatedDouble(message, field, index));
      break;
    case FieldDescriptor::CPPTYPE_FLOAT:
      text = QuorinShortest(single ? r->GetFloat(message, field) : r->GetRepeatedFloat(message, field, index));
      break;
    case FieldDescriptor::CPPTYPE_BOOL:
      text = (single ? r->GetBool(message, field) : r->GetRepeatedBool(message, field, index)) ? "true" : "false";
      break;
    case FieldDescriptor::CPPTYPE_ENUM: {
      if (!named) return std::nullopt;
      const int number = single ? r->GetEnumValue(message, field) : r->GetRepeatedEnumValue(message, field, index);
      const auto* value = field->enum_type()->FindValueByNumber(number);
      // The raw number is read and looked up because a proto3 enumeration field can hold a number
      // its schema does not name. Such a value has no text.
      if (!value) return std::nullopt;
      text = value->name();
      quotable = true;
      break;
    }
    case FieldDescriptor::CPPTYPE_STRING: {
      const std::string raw = single ? r->GetString(message, field) : r->GetRepeatedString(message, field, index);
      // Bytes and text share one C++ type, so only the schema type tells them apart. Base64 output
      // holds no quote, backslash or control character and needs no escaping.
      if (field->type() == FieldDescriptor::TYPE_BYTES)
        text = QuorinBase64(raw);
      else
        text = quote ? QuorinEscaped(raw) : raw;
      quotable = true;
      break;
    }
    case FieldDescriptor::CPPTYPE_MESSAGE:
      // Returns past the quoting step below, since a nested message brings its own braces.
      return QuorinMessageText(single ? r->GetMessage(message, field) : r->GetRepeatedMessage(message, field, index));
  }
  if (quote && quotable) return "\"" + text + "\"";
  return text;
}

std::string QuorinListText(const Message& message, const FieldDescriptor* field) {
  std::string out = "[";
  const int size = message.GetReflection()->FieldSize(message, field);
  for (int i = 0; i < size; ++i) {
    if (i > 0) out += ',';
    // Elements skip the default check of QuorinFieldText, so zeros stay: 0 and 2.5 give [0,2.5].
    out += QuorinValueText(message, field, i, false, true).value_or("");
  }
  return out + "]";
}

// Reflection shows a map field as repeated entry messages, each with a key and a value field,
// which are read here as singular fields. Values skip the default check, so a zero under "none"
// gives {"none":0}.
std::string QuorinMapText(const Message& message, const FieldDescriptor* field) {
  const Reflection* r = message.GetReflection();
  std::vector<std::pair<std::string, std::string>> entries;
  for (int i = 0, size = r->FieldSize(message, field); i < size; ++i) {
    const Message& entry = r->GetRepeatedMessage(message, field, i);
    const Descriptor* type = entry.GetDescriptor();
    const FieldDescriptor* keyField = type->map_key();
    // The key is taken bare because the quotes are added once for every key type when the entry is
    // joined. Text keys are then escaped separately.
    std::string key = QuorinValueText(entry, keyField, -1, false, false).value_or("");
    if (keyField->cpp_type() == FieldDescriptor::CPPTYPE_STRING) key = QuorinEscaped(key);
    entries.emplace_back(std::move(key), QuorinValueText(entry, type->map_value(), -1, false, true).value_or(""));
  }
  // The runtime's maps keep no order of their own: the keys give one.
  std::sort(entries.begin(), entries.end());
  std::string out = "{";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += ',';
    out += "\"" + entries[i].first + "\":" + entries[i].second;
  }
  return out + "}";
}

std::optional<std::string> QuorinFieldText(const Message& message, const FieldDescriptor* field, bool ignoreDefaults,
                                           bool quote) {
  // The order of these checks matters. HasField may not be called on a repeated field, and the
  // default check takes a nested message as set, so presence must be settled first. Maps are
  // repeated fields too, so is_map has to be asked before is_repeated.
  if (!field->is_repeated() && field->has_presence() && !message.GetReflection()->HasField(message, field))
    return std::nullopt;
  if (ignoreDefaults && QuorinIsDefault(message, field)) return std::nullopt;
  if (field->is_map()) return QuorinMapText(message, field);
  if (field->is_repeated()) return QuorinListText(message, field);
  return QuorinValueText(message, field, -1, true, quote);
}

std::optional<std::string> QuorinMessageText(const Message& message) {
  const std::string& type = message.GetDescriptor()->full_name();
  if (type == "google.protobuf.Struct" || type == "google.protobuf.Timestamp") {
    std::string json;
    // Conversion can fail, for example for a Timestamp outside the years 1 to 9999. The value then
    // has no text.
    if (!google::protobuf::util::MessageToJsonString(message, &json).ok()) return std::nullopt;
    // The JSON form of a Timestamp is a quoted string; the time text itself holds no quotes, so
    // removing them all leaves just the time.
    if (type == "google.protobuf.Timestamp") json.erase(std::remove(json.begin(), json.end(), '"'), json.end());
    return json;
  }
  std::string out = "{";
  bool first = true;
  for (const FieldDescriptor* field : QuorinFieldsByNumber(message.GetDescriptor())) {
    const auto value = QuorinFieldText(message, field, true, true);
    if (!value || value->empty()) continue;
    if (!first) out += ',';
    // Cleared only once a field is really written, so skipped leading fields leave no stray comma:
    // variation 0 and balance 900 give {"balance":900}.
    first = false;
    out += "\"" + field->name() + "\":" + *value;
  }
  return out + "}";
}

}  // namespace

std::string ProtobufQuorinParser::GetProtoName(const google::protobuf::Message* message) {
  return message ? message->GetDescriptor()->full_name() : std::string();
}

std::map<std::string, std::string> ProtobufQuorinParser::ToStringMap(const google::protobuf::Message* message) {
  std::map<std::string, std::string> parameters;
  if (!message) return parameters;
  for (const FieldDescriptor* field : QuorinFieldsByNumber(message->GetDescriptor())) {
    // Quoting is off only at this level; QuorinMessageText turns it on for whatever is nested. The
    // result map orders by field name, so the number order of the walk does not reach the caller.
    auto value = QuorinFieldText(*message, field, true, false);
    if (value && !value->empty()) parameters[field->name()] = std::move(*value);
  }
  return parameters;
}

}  // namespace cv
