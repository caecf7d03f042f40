#include "ads/label.h"

#include <set>

#include "platform/core/log.h"
#include "platform/core/reflect.h"

namespace Quillmoor::Ads {
namespace {

class TextFieldFinder final : public qm::FieldVisitor {
 public:
  std::string* found = nullptr;
  void Visit(const char* name, const qm::FieldPtr& field) override {
    if (!found && field.kind == qm::FieldKind::String && std::string_view(name) == "text")
      found = static_cast<std::string*>(field.ptr);
  }
};

std::string* TextField(qm::Component* label) {
  const qm::TypeInfo& type = label->GetType();
  TextFieldFinder finder;
  if (type.reflect) type.reflect(label, finder);
  if (!finder.found) {
    static std::set<std::string> reported;
    if (reported.insert(type.name).second)
      qm::Log::Warning("a " + type.name + " on '" + label->name() + "' has no text to set; a Text label is needed");
  }
  return finder.found;
}

}  // namespace

void SetLabelText(qm::Component* label, std::string_view text) {
  if (!label) return;
  if (std::string* field = TextField(label)) field->assign(text);
}

std::string LabelText(qm::Component* label) {
  if (!label) return {};
  std::string* field = TextField(label);
  return field ? *field : std::string();
}

}  // namespace Quillmoor::Ads
