#pragma once
// Internal to the render module: the live set of one component type.
//
// Components join in OnEnable and leave in OnDisable, so the set is exactly the enabled ones on
// active objects. Entries are weak handles: a component that vanished without OnDisable
// resolves to null and is dropped. Each World keeps its own sets (LiveSetOf). Reading
// the set allocates nothing once the vectors have grown to the scene's size.

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/world.h"

namespace qm::detail {

template <class T>
class LiveSet {
 public:
  // Both constant time: a city enables and disables thousands of renderers as it is built and
  // cleared. A member that leaves keeps its place as a null handle until the next Live().
  void Add(T* c) {
    Handle h = static_cast<const Object*>(c)->handle();
    if (!index_.emplace(Key(h), handles_.size()).second) return;
    handles_.push_back(h);
  }
  void Remove(T* c) {
    Handle h = static_cast<const Object*>(c)->handle();
    auto it = index_.find(Key(h));
    if (it == index_.end()) return;
    handles_[it->second] = Handle{};
    index_.erase(it);
  }
  // The live members in joining order; valid until the next call.
  const std::vector<T*>& Live() {
    live_.clear();
    std::size_t keep = 0;
    for (std::size_t i = 0; i < handles_.size(); ++i) {
      Object* o = Object::Resolve(handles_[i]);
      if (!o) {
        if (handles_[i]) index_.erase(Key(handles_[i]));  // vanished without leaving
        continue;
      }
      if (keep != i) index_[Key(handles_[i])] = keep;
      handles_[keep++] = handles_[i];
      live_.push_back(static_cast<T*>(o));
    }
    handles_.resize(keep);
    return live_;
  }

 private:
  static std::uint64_t Key(Handle h) { return (static_cast<std::uint64_t>(h.generation) << 32) | h.index; }
  std::vector<Handle> handles_;
  std::unordered_map<std::uint64_t, std::size_t> index_;  // handle -> its place in handles_
  std::vector<T*> live_;
};

// The live set of T in a World (each World keeps its own; null: an empty set for callers
// with no World). Components join and leave the set of their own World; queries read the
// current one.
template <class T>
LiveSet<T>& LiveSetOf(World* w) {
  if (w) return w->Local<LiveSet<T>>();
  static LiveSet<T> none;
  return none;
}

}  // namespace qm::detail
