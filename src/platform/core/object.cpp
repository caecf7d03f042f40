#include "platform/core/object.h"

#include <vector>

namespace qm {
namespace {
struct Slot {
  Object* ptr = nullptr;
  std::uint32_t generation = 0;
};
struct HandleTable {
  std::vector<Slot> slots{Slot{}};  // slot 0 is the null handle
  std::vector<std::uint32_t> freeList;
  std::size_t live = 0;
};
// Function-local so objects made during static start-up (operation probes) find it ready.
HandleTable& Table() {
  static HandleTable t;
  return t;
}
}  // namespace

Object::Object() {
  HandleTable& t = Table();
  std::uint32_t index;
  if (!t.freeList.empty()) {
    index = t.freeList.back();
    t.freeList.pop_back();
  } else {
    index = static_cast<std::uint32_t>(t.slots.size());
    t.slots.push_back({});
  }
  Slot& s = t.slots[index];
  s.ptr = this;
  ++s.generation;  // a reused slot never answers an old handle
  handle_ = {index, s.generation};
  ++t.live;
}

Object::~Object() {
  HandleTable& t = Table();
  Slot& s = t.slots[handle_.index];
  s.ptr = nullptr;
  t.freeList.push_back(handle_.index);
  --t.live;
}

Object* Object::Resolve(Handle h) {
  if (h.index == 0) return nullptr;
  HandleTable& t = Table();
  if (h.index >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[h.index];
  return s.generation == h.generation ? s.ptr : nullptr;
}

std::size_t Object::LiveCount() { return Table().live; }
}  // namespace qm
