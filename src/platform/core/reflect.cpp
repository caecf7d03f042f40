/*
 * Loads and caches assets, raises scene-bound events, keeps the list of component types, and
 * copies and remaps objects field by field. A type's reflect function hands each field to a
 * visitor as a FieldPtr; FieldList gathers these, and the copy and remap code walks them,
 * recursing into structs and lists. Cloning needs CopyFields first and RemapRefs on the copy
 * afterwards, since copied references still name the source's objects. The asset state and the
 * type list are function-local statics, so they are ready for registrations made during static
 * start-up.
 */
#include "platform/core/reflect.h"

#include <algorithm>
#include <deque>
#include <map>
#include <unordered_map>

#include "platform/core/component.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"

namespace qm {

// ---- Assets ---------------------------------------------------------------------------------
namespace Assets {
namespace {
struct LoaderEntry {
  std::string kind;
  Loader load;
};
// The cache key includes the type, so one path can be held as two kinds of asset. Each entry
// shares ownership and keeps its asset alive until the cache is cleared.
struct State {
  std::string root = "content";
  std::unordered_map<std::type_index, LoaderEntry> loaders;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

void SetContentRoot(std::string root) {
  S().root = std::move(root);
  // Keys are relative to the root, so old entries would answer for files of the previous folder.
  // Assets still held elsewhere stay alive through their own pointers.
  S().cache.clear();
}
const std::string& ContentRoot() { return S().root; }
// Registering a type again replaces its loader; assets already cached stay as they are.
void RegisterLoader(std::type_index type, std::string kind, Loader loader) {
  S().loaders[type] = {std::move(kind), std::move(loader)};
}
bool HasLoader(std::type_index type) { return S().loaders.count(type) != 0; }
bool IsContentPath(std::string_view p) {
  if (p.empty() || p.front() == '/' || p.find('\\') != std::string_view::npos) return false;
  std::size_t start = 0;
  // The <= gives a trailing slash its empty last segment: for "a/" the second round starts at 2,
  // finds nothing and rejects the path.
  while (start <= p.size()) {
    std::size_t end = p.find('/', start);
    if (end == std::string_view::npos) end = p.size();
    std::string_view seg = p.substr(start, end - start);
    if (seg.empty() || seg == "..") return false;
    start = end + 1;
  }
  return true;
}
std::shared_ptr<void> Load(std::type_index type, const std::string& path, std::string& error) {
  auto& s = S();
  if (!IsContentPath(path)) {
    error = "'" + path + "': not a path inside the content folder";
    return nullptr;
  }
  auto key = std::make_pair(type, path);
  // A hit leaves error untouched, so callers must judge success by the pointer.
  if (auto it = s.cache.find(key); it != s.cache.end()) return it->second;
  auto l = s.loaders.find(type);
  if (l == s.loaders.end()) {
    error = "no loader for the asset type of '" + path + "'";
    return nullptr;
  }
  // Cleared so that an error still empty after a failed load means the loader gave no reason, and
  // the general "not found" text is used.
  error.clear();
  auto p = l->second.load(path, error);
  if (!p) {
    if (error.empty()) error = l->second.kind + " '" + path + "' not found";
    // Failures are not cached; the next Load of this path tries again.
    return nullptr;
  }
  s.cache[key] = p;
  return p;
}
void ClearCache() { S().cache.clear(); }
}  // namespace Assets

// ---- Scene-bound events ---------------------------------------------------------------------
void SceneEvent::Invoke() const { Invoke(MethodArg{}); }

void SceneEvent::Invoke(const MethodArg& dynamicArg) const {
  // Copies: a call may change this event (a button rebinding itself).
  auto callsCopy = calls;
  for (const BoundCall& c : callsCopy) {
    // Resolved just before each call, so a target destroyed by an earlier call of the same event
    // is skipped.
    Object* target = c.target.object();
    if (!target || !c.method) continue;
    c.method->invoke(target, c.dynamic ? dynamicArg : c.arg);
  }
  // Copied only after the bound calls have run: a listener they add still runs this time, while
  // one removed by another listener runs once more from the copy.
  auto listenersCopy = listeners_;
  for (auto& l : listenersCopy) l.second();
}

// owner is only a key to compare, never dereferenced. One owner may add several listeners, and
// RemoveListeners drops them all.
void SceneEvent::AddListener(const void* owner, std::function<void()> fn) { listeners_.emplace_back(owner, std::move(fn)); }

void SceneEvent::RemoveListeners(const void* owner) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [&](auto& l) { return l.first == owner; }),
                   listeners_.end());
}

// ---- Types ----------------------------------------------------------------------------------
const std::vector<MethodInfo>& TypeInfo::methods() const {
  if (!methodsReady_) {
    // The list is built once and then stays unchanged, so the MethodInfo pointers kept in a
    // BoundCall remain valid as long as the TypeInfo does.
    methodsReady_ = true;
    if (collectMethods) methods_ = collectMethods();
  }
  return methods_;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view method) const {
  for (const MethodInfo& m : methods())
    if (m.name == method) return &m;
  return nullptr;
}

namespace {
struct NameCollector : FieldVisitor {
  std::vector<std::string> names;
  void Visit(const char* name, const FieldPtr&) override { names.emplace_back(name); }
};
// The field lists of one object, collected into a buffer lent from a per-thread stack: a
// prefab's instantiation collects every component's fields three times (source and copy,
// then the copy again to remap its references), nested structs inside that, and fresh vectors
// cost a city build tens of thousands of allocations. A buffer goes back when the list goes.
class FieldList {
 public:
  // Each live list owns the buffer at its depth: CopyFields takes 0 and 1, and a struct field
  // inside takes 2 and 3. Lists must therefore end in reverse order of creation, as locals do.
  // clear() keeps the capacity for the next borrower.
  template <class T>
  FieldList(T* obj, void (*reflect)(T*, FieldVisitor&)) : depth_(Depth()++) {
    auto& pool = Pool();
    if (pool.size() <= depth_) pool.emplace_back().reserve(24);
    fields_ = &pool[depth_];
    fields_->clear();
    Collector c{fields_};
    reflect(obj, c);
  }
  // A copy would lower the depth a second time on destruction, and a buffer still in use would be
  // lent out again.
  FieldList(const FieldList&) = delete;
  FieldList& operator=(const FieldList&) = delete;
  ~FieldList() { --Depth(); }
  std::size_t size() const { return fields_->size(); }
  const FieldPtr& operator[](std::size_t i) const { return (*fields_)[i]; }
  auto begin() const { return fields_->cbegin(); }
  auto end() const { return fields_->cend(); }

 private:
  struct Collector : FieldVisitor {
    explicit Collector(std::vector<FieldPtr>* out) : out(out) {}
    std::vector<FieldPtr>* out;
    void Visit(const char*, const FieldPtr& f) override { out->push_back(f); }
  };
  // A deque: lending a deeper buffer never moves the ones lent already.
  static std::deque<std::vector<FieldPtr>>& Pool() {
    thread_local std::deque<std::vector<FieldPtr>> pool;
    return pool;
  }
  static std::size_t& Depth() {
    thread_local std::size_t depth = 0;
    return depth;
  }
  std::size_t depth_;
  std::vector<FieldPtr>* fields_;
};

void CopyField(const FieldPtr& from, const FieldPtr& to);

void CopyStruct(void* from, void* to, void (*reflect)(void*, FieldVisitor&)) {
  FieldList a(from, reflect);
  FieldList b(to, reflect);
  // Fields pair up by position, not name, which works because both lists come from the same
  // reflect function. The double bound covers a reflect that lists fewer fields for one object.
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) CopyField(a[i], b[i]);
}

// Only the source's kind is examined, so both pointers must describe the same field type; the
// casts check nothing.
void CopyField(const FieldPtr& from, const FieldPtr& to) {
  switch (from.kind) {
    case FieldKind::Bool: *static_cast<bool*>(to.ptr) = *static_cast<bool*>(from.ptr); break;
    case FieldKind::Int: *static_cast<int*>(to.ptr) = *static_cast<int*>(from.ptr); break;
    case FieldKind::Float: *static_cast<float*>(to.ptr) = *static_cast<float*>(from.ptr); break;
    case FieldKind::String: *static_cast<std::string*>(to.ptr) = *static_cast<std::string*>(from.ptr); break;
    case FieldKind::Vector2: *static_cast<Vector2*>(to.ptr) = *static_cast<Vector2*>(from.ptr); break;
    case FieldKind::Vector3: *static_cast<Vector3*>(to.ptr) = *static_cast<Vector3*>(from.ptr); break;
    case FieldKind::Vector4: *static_cast<Vector4*>(to.ptr) = *static_cast<Vector4*>(from.ptr); break;
    case FieldKind::Quaternion: *static_cast<Quaternion*>(to.ptr) = *static_cast<Quaternion*>(from.ptr); break;
    case FieldKind::Color: *static_cast<Color*>(to.ptr) = *static_cast<Color*>(from.ptr); break;
    case FieldKind::Ref: *static_cast<RefBase*>(to.ptr) = *static_cast<RefBase*>(from.ptr); break;
    // Copies the path and the shared pointer; the asset data itself is shared, not duplicated.
    case FieldKind::Asset: *static_cast<AssetBase*>(to.ptr) = *static_cast<AssetBase*>(from.ptr); break;
    // Only the bound calls are copied. Listeners added from code stay with the source, and the
    // target keeps its own.
    case FieldKind::Event: static_cast<SceneEvent*>(to.ptr)->calls = static_cast<SceneEvent*>(from.ptr)->calls; break;
    case FieldKind::Struct: CopyStruct(from.ptr, to.ptr, from.reflectStruct); break;
    case FieldKind::List: {
      std::size_t n = from.list->size(from.ptr);
      // Must come before at(), which returns pointers to elements that a resize could move. It
      // also cuts a longer target down, and an empty source empties it.
      to.list->resize(to.ptr, n);
      for (std::size_t i = 0; i < n; ++i) CopyField(from.list->at(from.ptr, i), to.list->at(to.ptr, i));
      break;
    }
  }
}

void RemapField(const FieldPtr& f, const std::function<Object*(Object*)>& map);

void RemapRef(RefBase& r, const std::function<Object*(Object*)>& map) {
  Object* o = r.object();
  if (!o) return;
  // A null from map means the object lies outside the cloned set, so the reference keeps its
  // original target.
  if (Object* m = map(o)) r.handle = m->handle();
}

void RemapField(const FieldPtr& f, const std::function<Object*(Object*)>& map) {
  switch (f.kind) {
    case FieldKind::Ref: RemapRef(*static_cast<RefBase*>(f.ptr), map); break;
    case FieldKind::Event:
      for (BoundCall& c : static_cast<SceneEvent*>(f.ptr)->calls) {
        // A bound call can name objects in two places, its target and its argument; missing either
        // would leave the clone acting on the source.
        RemapRef(c.target, map);
        RemapRef(c.arg.obj, map);
      }
      break;
    case FieldKind::Struct:
      // The temporary FieldList lives until the loop ends, so its buffer stays lent while nested
      // structs take deeper ones.
      for (const FieldPtr& inner : FieldList(f.ptr, f.reflectStruct)) RemapField(inner, map);
      break;
    case FieldKind::List: {
      std::size_t n = f.list->size(f.ptr);
      for (std::size_t i = 0; i < n; ++i) RemapField(f.list->at(f.ptr, i), map);
      break;
    }
    // The remaining kinds hold no object references.
    default: break;
  }
}

}  // namespace

std::vector<std::string> TypeInfo::FieldNames(Object* instance) const {
  NameCollector c;
  // Reflecting needs a real object because it passes out the addresses of its fields; a null
  // instance gives an empty list.
  if (reflect && instance) reflect(instance, c);
  return c.names;
}

namespace {
std::vector<const TypeInfo*>& Registry() {
  static std::vector<const TypeInfo*> r;
  return r;
}
}  // namespace

void TypeRegistry::Register(const TypeInfo& type) {
  for (const TypeInfo* t : Registry())
    if (t->name == type.name) {
      // Registering the same TypeInfo again is harmless and silent; only a different one under a
      // taken name is logged.
      if (t != &type) Log::Error("component type '" + type.name + "' is registered twice; the second is ignored");
      return;
    }
  // Stores the address, not a copy, so the TypeInfo must outlive the registry's use.
  Registry().push_back(&type);
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
  for (const TypeInfo* t : Registry())
    if (t->name == name) return t;
  return nullptr;
}

// Returns a copy of the list, so later registrations do not disturb a caller's loop.
std::vector<const TypeInfo*> TypeRegistry::All() { return Registry(); }

void CopyFields(Object* from, Object* to, const TypeInfo& type) {
  if (!type.reflect) return;
  FieldList a(from, type.reflect);
  FieldList b(to, type.reflect);
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) CopyField(a[i], b[i]);
}

void RemapRefs(Object* obj, const TypeInfo& type, const std::function<Object*(Object*)>& map) {
  if (!type.reflect) return;
  for (const FieldPtr& f : FieldList(obj, type.reflect)) RemapField(f, map);
}

}  // namespace qm
