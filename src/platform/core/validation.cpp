/*
 * Walks a scene's object trees from their roots and lets each component report into one collector.
 * The collector is told of a component before its Validate runs, because each line takes the
 * object path and type name from it.
 */
#include "platform/core/validation.h"

#include "platform/core/component.h"
#include "platform/core/gameobject.h"
#include "platform/core/text.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"

namespace qm {

void ContentProblems::Report(std::string_view field, const std::string& what) {
  std::string line = file_ + ": object ";
  if (current_) {
    line += Strings::Quoted(ObjectPath(current_->gameObject())) + " (" + current_->GetType().name + "): ";
  }
  lines_.push_back(line + "field " + Strings::Quoted(field) + ": " + what);
}

// Null gives an empty path. Otherwise each parent's name is put in front while climbing, so C
// under B under A gives A/B/C.
std::string ObjectPath(const GameObject* go) {
  if (!go) return {};
  std::string path = go->name();
  for (const Transform* t = go->transform()->parent(); t; t = t->parent()) path = t->gameObject()->name() + "/" + path;
  return path;
}

namespace {
void CheckTree(const GameObject* go, ContentProblems& problems) {
  for (const auto& c : go->components()) {
    problems.Checking(*c);
    c->Validate(problems);
  }
  for (const Transform* child : go->transform()->children()) CheckTree(child->gameObject(), problems);
}
}  // namespace

std::vector<std::string> ValidateScene(const World& world, const Scene* scene, const std::string& file) {
  ContentProblems problems(file);
  for (const GameObject* root : world.RootObjects(scene)) CheckTree(root, problems);
  return problems.lines();
}

}  // namespace qm
