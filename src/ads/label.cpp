#include "ads/label.h"

#include <set>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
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

std::string* OwnTextField(qm::Component* c) {
  const qm::TypeInfo& type = c->GetType();
  TextFieldFinder finder;
  if (type.reflect) type.reflect(c, finder);
  return finder.found;
}

// The component's own text, else that of the first component on its object that has one (a
// scene that refers to the label's object rather than to its Text still works).
std::string* TextField(qm::Component* label) {
  if (std::string* own = OwnTextField(label)) return own;
  if (qm::GameObject* go = label->gameObject())
    for (const auto& c : go->components())
      if (std::string* other = OwnTextField(c.get())) return other;
  // Said once per label name in each World.
  struct Reported {
    std::set<std::string> names;
  };
  if (qm::World::Current().Local<Reported>().names.insert(label->name()).second)
    qm::Log::Warning("'" + label->name() + "' has no Text label to show the countdown on");
  return nullptr;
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
