#pragma once
// The console's runtime object inspector: an object shown as its JSON
// fields, one row each (the name, and the value as JSON text in a field).
// An edit whose text is JSON replaces that field and hands the whole object
// to the owner; other text is refused and the field shows the value again.
//
//   <inspector>/Title, <inspector>/Fields/<name>/Value
#include <functional>
#include <string>
#include <vector>

#include "platform/files/json.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace cv {

class InputField;
class Text;
class Transform;

class ObjectInspector final : public Component {
 public:
  using ChangedCallback = std::function<void(const OrderedJson& object)>;

  // An inspector on a node of its own filling `parent`.
  static ObjectInspector* Create(Transform* parent, bool richText = false);

  // Shows `object` (an object; anything else is shown as one field "value").
  void Inspect(const std::string& title, OrderedJson object, ChangedCallback onChanged = {});
  void Clear();

  const OrderedJson& Object() const { return object_; }
  const std::string& Title() const { return title_; }

 private:
  void Build(bool richText);
  void Edit(const std::string& field, const std::string& text);

  Ref<Text> titleLabel_;
  Ref<Transform> fields_;
  std::vector<std::pair<std::string, Ref<InputField>>> rows_;
  OrderedJson object_;
  std::string title_;
  ChangedCallback onChanged_;
  bool richText_ = false;
};

}  // namespace cv
