/*
 * Shows a JSON object as editable rows and keeps the working copy that edits change. Create builds
 * the title and the Fields node once; Inspect then clears the old rows, takes over the new object
 * and adds a row per member. When an edit ends, its listener calls Edit, which parses the text,
 * updates object_ and passes the whole object to the callback.
 */
#include "platform/devconsole/object_inspector.h"

#include "platform/core/console.h"
#include "platform/devconsole/ui_nodes.h"
#include "platform/scene/game_object.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace cv {

using namespace devconsole;

namespace {
constexpr float kInspectorRowHeight = 40.0f, kInspectorNameWidth = 300.0f, kInspectorValueWidth = 560.0f;
}

ObjectInspector* ObjectInspector::Create(Transform* parent, bool richText) {
  RectTransform* node = FillNode("Inspector", parent);
  auto* inspector = node->gameObject()->AddComponent<ObjectInspector>();
  inspector->Build(richText);
  return inspector;
}

void ObjectInspector::Build(bool richText) {
  richText_ = richText;
  titleLabel_ = Label("Title", transform(), "", {0, 0}, {kInspectorNameWidth + kInspectorValueWidth, kInspectorRowHeight}, richText);
  fields_ = FillNode("Fields", transform())->transform();
  // Lowers the top edge by one row, so the fields start below the title.
  if (auto* rect = fields_->GetComponent<RectTransform>()) rect->SetOffsetMax({0, -kInspectorRowHeight});
}

void ObjectInspector::Clear() {
  for (auto& [name, field] : rows_)
    if (InputField* f = field.Get()) {
      // Possibly inside this field's own edit: gone at the end of the frame.
      GameObject* row = f->transform()->parent()->gameObject();
      // Hidden and renamed now because Inspect may add a row of the same name in this very frame,
      // and a search by path has to find the new one.
      row->SetActive(false);
      row->SetName("Removed");
      Destroy(row);
    }
  rows_.clear();
}

void ObjectInspector::Inspect(const std::string& title, OrderedJson object, ChangedCallback onChanged) {
  Clear();
  title_ = title;
  // A bare 5 becomes {"value":5}, so the code below can count on named members.
  if (!object.is_object()) object = OrderedJson{{"value", std::move(object)}};
  object_ = std::move(object);
  onChanged_ = std::move(onChanged);
  if (Text* label = titleLabel_.Get()) label->SetText(title);
  float y = 0.0f;
  for (auto it = object_.begin(); it != object_.end(); ++it) {
    const std::string name = it.key();
    RectTransform* row = TopLeftNode(name, fields_.Get(), {0, y}, {kInspectorNameWidth + kInspectorValueWidth + 16, kInspectorRowHeight - 4});
    Label("Name", row->transform(), name, {8, 0}, {kInspectorNameWidth, kInspectorRowHeight - 4}, richText_);
    InputField* field = FieldNode("Value", row->transform(), {kInspectorNameWidth + 16, 0}, {kInspectorValueWidth, kInspectorRowHeight - 4});
    field->SetTextWithoutNotify(it.value().dump());
    // The name is captured by copy, as the listener runs long after this loop has ended.
    field->onEndEdit.AddListener([this, name](const std::string& text) { Edit(name, text); });
    rows_.emplace_back(name, Ref<InputField>(field));
    y += kInspectorRowHeight;
  }
}

void ObjectInspector::Edit(const std::string& field, const std::string& text) {
  OrderedJson value = OrderedJson::parse(text, nullptr, false);
  if (value.is_discarded()) {
    Console::LogWarning("[ObjectInspector] " + field + " takes JSON, not \"" + text + "\"");
  } else if (object_.contains(field) && object_[field] != value) {
    object_[field] = std::move(value);
    if (onChanged_) onChanged_(object_);
  }
  // Runs after a refusal too, putting the stored value back. Accepted text also turns into its
  // JSON form, so " 250 " shows as 250.
  for (auto& [name, f] : rows_)
    if (name == field)
      if (InputField* input = f.Get()) input->SetTextWithoutNotify(object_[field].dump());
}

}  // namespace cv
