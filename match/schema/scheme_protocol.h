#pragma once
// The list of payload types that may travel as packages. A package is the
// unsigned VLQ of (type index + 1), 0 for none, then the record. Both ends
// register the same types in the same order, and nothing may be registered
// once the protocol has been used.
#include <functional>
#include <memory>
#include <span>
#include <typeindex>
#include <vector>

#include "match/schema/scheme.h"

namespace cv {

class SchemeProtocol {
 public:
  using Factory = std::unique_ptr<Scheme::ISerializable> (*)();

  // Registers T at the end of the list; chains.
  template <typename T>
    requires std::derived_from<T, Scheme::ISerializable> && std::default_initializable<T>
  SchemeProtocol& _() {
    if (used_) throw SchemeInvalidOperationError(scheme_messages::kProtocolFrozen);
    types_.push_back({std::type_index(typeid(T)), +[]() -> std::unique_ptr<Scheme::ISerializable> {
                        return std::make_unique<T>();
                      }});
    return *this;
  }

  std::vector<std::type_index> SupportedTypes();

  std::vector<std::uint8_t> Serialize(Scheme::ISerializable* message);
  std::unique_ptr<Scheme::ISerializable> Deserialize(std::span<const std::uint8_t> bytes);

 private:
  friend class SchemeWriter;
  friend class SchemeReader;
  struct Entry {
    std::type_index type;
    Factory make;
  };
  // Index of the instance's exact run-time type, or -1.
  int IndexOf(const Scheme::ISerializable& instance) const;

  std::vector<Entry> types_;
  bool used_ = false;
};

}  // namespace cv
