#include "platform/core/object.h"

#include <vector>

#include "platform/core/world.h"

namespace qm {
namespace detail {
struct Slot {
  Object* ptr = nullptr;
  std::uint32_t generation = 0;
};
struct HandleTable : HandleTableBase {
  std::vector<Slot> slots{Slot{}};  // slot 0 is the null handle
  std::vector<std::uint32_t> freeList;
  std::size_t live = 0;
};
}  // namespace detail

namespace {
using detail::HandleTable;
// Objects made with no World (operation probes made during static start-up): function-local
// so they find it ready.
HandleTable& ProcessTable() {
  static HandleTable t;
  return t;
}
HandleTable* g_table = nullptr;  // the current World's
// Generations come from one counter for the process: a handle matches only the object it was
// made for, in whichever table it is looked up.
std::uint32_t g_nextGeneration = 0;

HandleTable& CurrentTable() { return g_table ? *g_table : ProcessTable(); }

Object* Find(const HandleTable& t, Handle h) {
  if (h.index >= t.slots.size()) return nullptr;
  const detail::Slot& s = t.slots[h.index];
  return s.generation == h.generation ? s.ptr : nullptr;
}
}  // namespace

void detail::SetCurrentHandleTable(World* world) { g_table = world ? &world->Local<HandleTable>() : nullptr; }

Object::Object() {
  World* world = World::CurrentOrNull();
  HandleTable& t = world ? world->Local<HandleTable>() : ProcessTable();
  t.world = world;
  table_ = &t;
  std::uint32_t index;
  if (!t.freeList.empty()) {
    index = t.freeList.back();
    t.freeList.pop_back();
  } else {
    index = static_cast<std::uint32_t>(t.slots.size());
    t.slots.push_back({});
  }
  detail::Slot& s = t.slots[index];
  s.ptr = this;
  if (++g_nextGeneration == 0) ++g_nextGeneration;  // 0 never names an object
  s.generation = g_nextGeneration;
  handle_ = {index, s.generation};
  ++t.live;
}

Object::~Object() {
  HandleTable& t = static_cast<HandleTable&>(*table_);
  detail::Slot& s = t.slots[handle_.index];
  s.ptr = nullptr;
  s.generation = 0;
  t.freeList.push_back(handle_.index);
  --t.live;
}

Object* Object::Resolve(Handle h) {
  if (h.index == 0) return nullptr;
  const HandleTable& t = CurrentTable();
  if (Object* o = Find(t, h)) return o;
  return &t == &ProcessTable() ? nullptr : Find(ProcessTable(), h);
}

std::size_t Object::LiveCount() {
  const HandleTable& t = CurrentTable();
  return t.live + (&t == &ProcessTable() ? 0 : ProcessTable().live);
}
}  // namespace qm
