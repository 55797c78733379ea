#pragma once
// Catalogue messages as the analytics SDK takes them: an event id (the
// message's full schema name) and flat text parameters, one per set field.
//
// A top-level value is written bare: texts as they are, numbers in decimal
// or shortest round-trip form, truth values "true"/"false", enumerations by
// value name, bytes in Base64. Nested values take a brace-and-bracket form
// without spaces:
//
//   soft = {"variation":-100,"balance":900}      a nested message
//   rewards = {"SoftCurrency":100}               a map (keys always quoted)
//   tags = ["a","b","c"]                         a list
//
// Inside it texts, bytes and enumeration names are quoted, and texts are
// JSON-escaped so a quote or comma in them cannot break the value apart.
// Fields at their default value are left out (but a set nested message with
// nothing in it is "{}"); inside lists and maps every element is kept.
// google.protobuf.Struct is written as its JSON form, google.protobuf.Timestamp
// as its RFC 3339 text. Map entries follow their keys' order.
#include <map>
#include <string>

namespace google::protobuf {
class Message;
}

namespace cv {

class ProtobufQuorinParser {
 public:
  // The empty text for no message.
  static std::string GetProtoName(const google::protobuf::Message* message);
  // An empty map for no message.
  static std::map<std::string, std::string> ToStringMap(const google::protobuf::Message* message);
};

}  // namespace cv
