#pragma once
// Static multicast events for the game's event hubs.
//
// The subscriber list is immutable: Add and Remove build a new list and swap it in with a
// compare-and-exchange loop on an atomic pointer. Invoke walks the list as it was when the
// raise began, so callbacks may add or remove subscribers (of this or any event) safely.
// Replaced lists are retired and freed by EventLists::ReclaimRetired(), which the engine calls
// at the end of every frame, when no raise can be in progress.
//
// Two callbacks are equal when their target object and their operation are equal, so a
// component removes exactly what it added. Adding the same callback twice calls it twice;
// removing removes one occurrence, the last added. Invoking with no subscriber does nothing.

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qm {

namespace EventLists {
struct Retired {
  virtual ~Retired() = default;
  Retired* next = nullptr;
};
// Hands a replaced list over for freeing at the end of the frame (lock-free push).
void Retire(Retired* node);
// Frees every retired list. Call only when no Invoke is running (end of frame, tests).
void ReclaimRetired();
}  // namespace EventLists

template <class... Args>
class Event {
 public:
  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event() { delete list_.load(std::memory_order_acquire); }

  // Member operation of an object: equal when object and member are equal.
  template <class T, class... P>
  void Add(T* target, void (T::*method)(P...)) {
    Insert(MakeMember(target, method));
  }
  template <class T, class... P>
  void Remove(T* target, void (T::*method)(P...)) {
    Erase(MakeMember(target, method));
  }
  // Free function: equal when the function is the same.
  void Add(void (*fn)(Args...)) { Insert(MakeFree(fn)); }
  void Remove(void (*fn)(Args...)) { Erase(MakeFree(fn)); }
  // Any callable under an explicit identity (target, key): remove with the same pair.
  void Add(const void* target, const void* key, std::function<void(Args...)> fn) {
    Callback c;
    c.target = target;
    std::memcpy(c.op, &key, sizeof key);
    c.opSize = sizeof key;
    c.call = std::move(fn);
    Insert(std::move(c));
  }
  void Remove(const void* target, const void* key) {
    Callback c;
    c.target = target;
    std::memcpy(c.op, &key, sizeof key);
    c.opSize = sizeof key;
    Erase(c);
  }

  void Invoke(Args... args) const {
    const List* l = list_.load(std::memory_order_acquire);
    if (!l) return;
    for (const Callback& c : l->items) c.call(args...);
  }
  bool HasSubscribers() const {
    const List* l = list_.load(std::memory_order_acquire);
    return l && !l->items.empty();
  }
  std::size_t SubscriberCount() const {
    const List* l = list_.load(std::memory_order_acquire);
    return l ? l->items.size() : 0;
  }
  // Drops every subscriber (tests reset the static hubs with this).
  void Clear() { Swap([](std::vector<Callback>& v) { v.clear(); return true; }); }

 private:
  struct Callback {
    const void* target = nullptr;
    unsigned char op[32] = {};
    std::size_t opSize = 0;
    std::function<void(Args...)> call;
    bool SameAs(const Callback& o) const {
      return target == o.target && opSize == o.opSize && std::memcmp(op, o.op, opSize) == 0;
    }
  };
  struct List : EventLists::Retired {
    std::vector<Callback> items;
  };

  template <class T, class... P>
  static Callback MakeMember(T* target, void (T::*method)(P...)) {
    static_assert(sizeof method <= sizeof(Callback{}.op), "member pointer too large");
    Callback c;
    c.target = target;
    std::memcpy(c.op, &method, sizeof method);
    c.opSize = sizeof method;
    c.call = [target, method](Args... a) { (target->*method)(a...); };
    return c;
  }
  static Callback MakeFree(void (*fn)(Args...)) {
    Callback c;
    std::memcpy(c.op, &fn, sizeof fn);
    c.opSize = sizeof fn;
    c.call = fn;
    return c;
  }

  template <class Edit>
  void Swap(Edit edit) {
    const List* old = list_.load(std::memory_order_acquire);
    for (;;) {
      auto next = std::make_unique<List>();
      if (old) next->items = old->items;
      if (!edit(next->items)) return;  // nothing to change
      const List* desired = next.get();
      if (list_.compare_exchange_weak(old, desired, std::memory_order_acq_rel, std::memory_order_acquire)) {
        next.release();
        if (old) EventLists::Retire(const_cast<List*>(old));
        return;
      }
      // `old` now holds the current list; rebuild from it.
    }
  }
  void Insert(Callback c) {
    Swap([&](std::vector<Callback>& v) { v.push_back(c); return true; });
  }
  void Erase(const Callback& c) {
    Swap([&](std::vector<Callback>& v) {
      for (auto it = v.rbegin(); it != v.rend(); ++it)
        if (it->SameAs(c)) {
          v.erase(std::next(it).base());
          return true;
        }
      return false;
    });
  }

  std::atomic<const List*> list_{nullptr};
};

}  // namespace qm
