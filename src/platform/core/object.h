#pragma once
// Engine objects and weak handles.
//
// Every GameObject and Component is an Object with a generational handle (index + generation).
// A Ref<T> stores only the handle, so it reads as null once its target has been destroyed and
// can never dangle. Handles are never reused with the same generation. Main thread only.
//
// Each World keeps its own handle table: an object joins the table of the World current when
// it is made (objects made with no World, such as start-up probes, join a process-wide one),
// and a handle resolves only in the current World (or that process-wide table). Generations
// are unique in the process, so a handle of one World never names an object of another.

#include <cstddef>
#include <cstdint>

#include "platform/core/check.h"

namespace qm {

struct Handle {
  std::uint32_t index = 0;  // 0 is the null handle
  std::uint32_t generation = 0;
  constexpr bool operator==(const Handle&) const = default;
  constexpr explicit operator bool() const { return index != 0; }
};

class World;
namespace detail {
// The part of a World's handle table that objects read inline.
struct HandleTableBase {
  World* world = nullptr;  // null for the process-wide table
};
// Handles resolve in this World's table from now on (null: only the process-wide one); the
// World calls it when it becomes current.
void SetCurrentHandleTable(World* world);
}  // namespace detail

class Object {
 public:
  Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  Handle handle() const { return handle_; }
  // Unique for the life of the process (index and generation packed).
  std::uint64_t instanceId() const {
    return (static_cast<std::uint64_t>(handle_.generation) << 32) | handle_.index;
  }
  // True from the Destroy call until the end of the frame, when the object goes away.
  bool destroyPending() const { return destroyPending_; }
  // The World the object was made in (null for objects made with no World).
  World* world() const { return table_->world; }

  // The live object of a handle, or null when it has been destroyed (or h is null).
  static Object* Resolve(Handle h);
  // Number of live objects of the current World and the process-wide table (leak checks).
  static std::size_t LiveCount();

 private:
  friend class World;
  Handle handle_;
  detail::HandleTableBase* table_ = nullptr;  // where the handle is listed; never null
  // Last: derived classes start their small members in this tail padding (see Component).
  bool destroyPending_ = false;
};

// Untyped weak reference; the reflection and scene code work on this.
struct RefBase {
  Handle handle;
  Object* object() const { return Object::Resolve(handle); }
  bool operator==(const RefBase& o) const { return handle == o.handle; }
};

// Weak reference to an Object of type T: null after the target is destroyed.
template <class T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) {  // NOLINT: implicit on purpose, Ref<T> r = obj;
    if (p) handle = static_cast<const Object*>(p)->handle();
  }
  template <class U>
  Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}

  T* get() const { return static_cast<T*>(Object::Resolve(handle)); }
  // Dereferencing a null (or destroyed) reference is a programmer error: test with get() first.
  T* operator->() const {
    T* p = get();
    QM_ASSERT(p != nullptr && "dereferenced a null or destroyed Ref");
    return p;
  }
  T& operator*() const {
    T* p = get();
    QM_ASSERT(p != nullptr && "dereferenced a null or destroyed Ref");
    return *p;
  }
  operator T*() const { return get(); }  // NOLINT: reads like a pointer
  bool operator==(const Ref& o) const { return handle == o.handle; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
};

}  // namespace qm
