#pragma once
// A component's own check of what a designer must set in the scene: references that must not
// be empty, lists that must not hold holes, values that must lie in a range. Each problem is one
// line in the form of the scene loader's content errors, naming the file, the object (its path
// from the scene root), the component and the field. The scene loader checks every component of
// a scene when it activates (an error line each, the scene still runs) and the level checker
// fails on any.
//
// A component overrides Component::Validate and calls the Require... helpers; an optional
// reference (found at run time, or a template that may be left out) is simply not required.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"

namespace qm {

class Component;
class GameObject;
struct Scene;
class World;

class ContentProblems {
 public:
  explicit ContentProblems(std::string file) : file_(std::move(file)) {}

  // The component whose fields the next calls check (set by the scene check).
  void Checking(const Component& c) { current_ = &c; }

  template <class T>
  void Require(std::string_view field, const Ref<T>& ref) {
    if (!ref.get()) Report(field, "nothing set (the component needs it)");
  }
  // A list that must hold at least one entry and no empty ones.
  template <class T>
  void RequireAll(std::string_view field, const std::vector<Ref<T>>& refs, bool mayBeEmpty = false) {
    if (refs.empty() && !mayBeEmpty) Report(field, "the list is empty (the component needs at least one)");
    for (std::size_t i = 0; i < refs.size(); ++i)
      if (!refs[i].get()) Report(field, "entry " + std::to_string(i) + " is empty");
  }
  void Report(std::string_view field, const std::string& what);

  const std::vector<std::string>& lines() const { return lines_; }
  bool empty() const { return lines_.empty(); }

 private:
  std::string file_;
  const Component* current_ = nullptr;
  std::vector<std::string> lines_;
};

// The object's path from its scene root ("Canvas/LeavePanel/LeaveConfirmButton").
std::string ObjectPath(const GameObject* go);

// Every component of every object of the scene, active or not, checked; `file` names the
// scene file in the lines.
std::vector<std::string> ValidateScene(const World& world, const Scene* scene, const std::string& file);

}  // namespace qm
