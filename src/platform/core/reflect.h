#pragma once
// Component registration and reflection.
//
// Each component type lists its serialised fields and its bindable operations in one place:
//
//   template <class V> void ParkingManager::Reflect(V& v) {
//     v.Field("timeLimit", timeLimit);        // float
//     v.Field("FinishMenu", FinishMenu);      // Ref<GameObject>
//     v.Method("TimeFailed", &ParkingManager::TimeFailed);
//   }
//
// and is registered once in its .cpp with QM_REGISTER_COMPONENT(ParkingManager) (see
// registration.h), with QM_COMPONENT(ParkingManager) at the top of its class body.
// The scene loader reads fields by name, Instantiate copies them and remaps references, and
// scene-bound events call the listed operations by name.
//
// Field types: bool, int, float, std::string, Vector2/3/4, Quaternion, Color, enums with an
// int underlying type (read by name too when declared with QM_ENUM_NAMES, enum_names.h), Ref<T>, Asset<T>, SceneEvent, structs with their own Reflect(V&), and
// std::vector of any of these.

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/enum_names.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace qm {

class GameObject;
class Component;
class Transform;
class FieldVisitor;

// ---------------------------------------------------------------------------------------------
// Assets: shared, immutable-by-convention data loaded by path from the content folder
// ("materials/bay_white"). Two Asset<T> are the same asset when they share the pointer.
struct AssetBase {
  std::string path;
  std::shared_ptr<void> ptr;
  bool operator==(const AssetBase& o) const { return ptr == o.ptr; }
};

template <class T>
struct Asset : AssetBase {
  Asset() = default;
  Asset(std::shared_ptr<T> p, std::string assetPath = {}) {
    ptr = std::move(p);
    path = std::move(assetPath);
  }
  T* get() const { return static_cast<T*>(ptr.get()); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return ptr != nullptr; }
  std::shared_ptr<T> shared() const { return std::static_pointer_cast<T>(ptr); }
};

namespace Assets {
using Loader = std::function<std::shared_ptr<void>(const std::string& path, std::string& error)>;
// Content folder all asset paths are relative to.
void SetContentRoot(std::string root);
const std::string& ContentRoot();
// One loader per asset type; `kind` names the type in error messages ("material").
void RegisterLoader(std::type_index type, std::string kind, Loader loader);
bool HasLoader(std::type_index type);
// Content-relative, no "..", no empty segment, no backslash, not absolute: the only paths an
// asset may be loaded by (scene data, material and controller files name only content).
bool IsContentPath(std::string_view path);
// Loads (or returns the cached) asset; null with `error` set when it cannot be loaded or the
// path is not a content path.
std::shared_ptr<void> Load(std::type_index type, const std::string& path, std::string& error);
// Forgets the cache (tests; a new World keeps it).
void ClearCache();

template <class T>
void RegisterLoader(std::string kind, std::function<std::shared_ptr<T>(const std::string&, std::string&)> fn) {
  RegisterLoader(std::type_index(typeid(T)), std::move(kind),
                 [fn](const std::string& p, std::string& e) -> std::shared_ptr<void> { return fn(p, e); });
}
template <class T>
Asset<T> Load(const std::string& path, std::string* error = nullptr) {
  std::string e;
  auto p = Load(std::type_index(typeid(T)), path, e);
  if (error) *error = e;
  return Asset<T>(std::static_pointer_cast<T>(p), path);
}
}  // namespace Assets

// ---------------------------------------------------------------------------------------------
// Bindable operations and scene-bound events.
enum class ArgKind { None, Bool, Int, Float, String, Object };

struct MethodArg {
  ArgKind kind = ArgKind::None;
  bool b = false;
  int i = 0;
  float f = 0;
  std::string s;
  RefBase obj;  // GameObject or Component
};

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  // Target is the component (or the GameObject for GameObject's own operations).
  std::function<void(Object* target, const MethodArg& arg)> invoke;
};

// One call of a scene-bound event: an operation on a target with a fixed argument, or with the
// argument the event is raised with (dynamic, e.g. a slider's new value).
struct BoundCall {
  RefBase target;
  const MethodInfo* method = nullptr;
  MethodArg arg;
  bool dynamic = false;
};

// A list of scene-bound calls plus listeners added from code. Raising calls the bound calls in
// order, then the listeners in the order they were added; a call whose target is gone is
// skipped.
class SceneEvent {
 public:
  std::vector<BoundCall> calls;

  void Invoke() const;
  void Invoke(const MethodArg& dynamicArg) const;
  void AddListener(const void* owner, std::function<void()> fn);
  void RemoveListeners(const void* owner);
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size(); }

 private:
  std::vector<std::pair<const void*, std::function<void()>>> listeners_;
};

// ---------------------------------------------------------------------------------------------
// Type-erased view of one field.
enum class FieldKind {
  Bool, Int, Float, String, Vector2, Vector3, Vector4, Quaternion, Color, Ref, Asset, Event, Struct, List
};

struct FieldPtr;
struct ListOps {
  std::size_t (*size)(const void* vec);
  void (*resize)(void* vec, std::size_t n);
  FieldPtr (*at)(void* vec, std::size_t i);
};
struct RefOps {
  const char* typeName;        // for messages
  bool wantsGameObject;        // Ref<GameObject>
  // The object itself if it is a T, else null (dynamic check).
  Object* (*cast)(Object* o);
};
struct AssetOps {
  std::type_index type;
};

struct FieldPtr {
  FieldKind kind;
  void* ptr;
  const ListOps* list = nullptr;
  const RefOps* ref = nullptr;
  const AssetOps* asset = nullptr;
  void (*reflectStruct)(void* obj, FieldVisitor& v) = nullptr;
  // Enums declared with QM_ENUM_NAMES: their value names (Int fields only; else null).
  const EnumInfo* (*enumInfo)() = nullptr;
};

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void Visit(const char* name, const FieldPtr& field) = 0;
};

namespace detail {
// Forwards Field(name, x) to a FieldVisitor; Method() is ignored.
class FieldCollector {
 public:
  explicit FieldCollector(FieldVisitor& v) : v_(v) {}
  template <class F>
  void Field(const char* name, F& f);
  template <class M>
  void Method(const char*, M) {}

 private:
  FieldVisitor& v_;
};

template <class T>
void ReflectStructThunk(void* obj, FieldVisitor& v) {
  FieldCollector c(v);
  static_cast<T*>(obj)->Reflect(c);
}

template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {
  using Elem = E;
};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsAsset : std::false_type {};
template <class T>
struct IsAsset<Asset<T>> : std::true_type {
  using Target = T;
};

template <class F>
FieldPtr MakeFieldPtr(F& f);

template <class E>
struct VectorOpsFor {
  static std::size_t Size(const void* v) { return static_cast<const std::vector<E>*>(v)->size(); }
  static void Resize(void* v, std::size_t n) { static_cast<std::vector<E>*>(v)->resize(n); }
  static FieldPtr At(void* v, std::size_t i) { return MakeFieldPtr((*static_cast<std::vector<E>*>(v))[i]); }
  static inline const ListOps ops{&Size, &Resize, &At};
};

template <class T>
Object* CastTo(Object* o) {
  return dynamic_cast<T*>(o) ? o : nullptr;
}
template <class T>
struct RefOpsFor {
  static inline const RefOps ops{typeid(T).name(), std::is_same_v<T, GameObject>, &CastTo<T>};
};
template <class T>
struct AssetOpsFor {
  static inline const AssetOps ops{std::type_index(typeid(T))};
};

template <class T>
const EnumInfo* EnumInfoOf() {
  return &QmEnumInfo(static_cast<T*>(nullptr));
}

template <class F>
FieldPtr MakeFieldPtr(F& f) {
  using T = std::remove_cv_t<F>;
  if constexpr (std::is_same_v<T, bool>) return {FieldKind::Bool, &f};
  else if constexpr (std::is_enum_v<T>) {
    static_assert(sizeof(T) == sizeof(int), "enum fields need an int underlying type");
    FieldPtr p{FieldKind::Int, &f};
    if constexpr (requires { QmEnumInfo(static_cast<T*>(nullptr)); }) p.enumInfo = &EnumInfoOf<T>;
    return p;
  } else if constexpr (std::is_same_v<T, int>) return {FieldKind::Int, &f};
  else if constexpr (std::is_same_v<T, float>) return {FieldKind::Float, &f};
  else if constexpr (std::is_same_v<T, std::string>) return {FieldKind::String, &f};
  else if constexpr (std::is_same_v<T, Vector2>) return {FieldKind::Vector2, &f};
  else if constexpr (std::is_same_v<T, Vector3>) return {FieldKind::Vector3, &f};
  else if constexpr (std::is_same_v<T, Vector4>) return {FieldKind::Vector4, &f};
  else if constexpr (std::is_same_v<T, Quaternion>) return {FieldKind::Quaternion, &f};
  else if constexpr (std::is_same_v<T, Color>) return {FieldKind::Color, &f};
  else if constexpr (std::is_same_v<T, SceneEvent>) return {FieldKind::Event, &f};
  else if constexpr (IsRef<T>::value) {
    FieldPtr p{FieldKind::Ref, static_cast<RefBase*>(&f)};
    p.ref = &RefOpsFor<typename IsRef<T>::Target>::ops;
    return p;
  } else if constexpr (IsAsset<T>::value) {
    FieldPtr p{FieldKind::Asset, static_cast<AssetBase*>(&f)};
    p.asset = &AssetOpsFor<typename IsAsset<T>::Target>::ops;
    return p;
  } else if constexpr (IsVector<T>::value) {
    FieldPtr p{FieldKind::List, &f};
    p.list = &VectorOpsFor<typename IsVector<T>::Elem>::ops;
    return p;
  } else {
    FieldPtr p{FieldKind::Struct, &f};
    p.reflectStruct = &ReflectStructThunk<T>;
    return p;
  }
}

template <class F>
void FieldCollector::Field(const char* name, F& f) {
  v_.Visit(name, MakeFieldPtr(f));
}

template <class P>
constexpr ArgKind ArgKindOf() {
  using T = std::remove_cvref_t<P>;
  if constexpr (std::is_same_v<T, bool>) return ArgKind::Bool;
  else if constexpr (std::is_same_v<T, int> || std::is_enum_v<T>) return ArgKind::Int;
  else if constexpr (std::is_same_v<T, float>) return ArgKind::Float;
  else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) return ArgKind::String;
  else if constexpr (std::is_pointer_v<T>) return ArgKind::Object;
  else static_assert(sizeof(T) == 0, "unsupported argument type of a bindable operation");
}

template <class P>
decltype(auto) ArgValue(const MethodArg& a) {
  using T = std::remove_cvref_t<P>;
  if constexpr (std::is_same_v<T, bool>) return a.b;
  else if constexpr (std::is_same_v<T, int>) return a.i;
  else if constexpr (std::is_enum_v<T>) return static_cast<T>(a.i);
  else if constexpr (std::is_same_v<T, float>) return a.f;
  else if constexpr (std::is_same_v<T, std::string>) return (a.s);
  else if constexpr (std::is_same_v<T, std::string_view>) return std::string_view(a.s);
  else if constexpr (std::is_pointer_v<T>) return dynamic_cast<T>(a.obj.object());
}

// Collects Method(name, &T::op) entries; Field() is ignored.
template <class T>
class MethodCollector {
 public:
  std::vector<MethodInfo> methods;
  template <class F>
  void Field(const char*, F&) {}
  void Method(const char* name, void (T::*m)()) {
    methods.push_back({name, ArgKind::None, [m](Object* o, const MethodArg&) { (static_cast<T*>(o)->*m)(); }});
  }
  template <class P>
  void Method(const char* name, void (T::*m)(P)) {
    methods.push_back({name, ArgKindOf<P>(),
                       [m](Object* o, const MethodArg& a) { (static_cast<T*>(o)->*m)(ArgValue<P>(a)); }});
  }
  // Operations inherited from a base class.
  template <class B>
  void Method(const char* name, void (B::*m)()) requires(!std::is_same_v<B, T> && std::is_base_of_v<B, T>) {
    methods.push_back({name, ArgKind::None, [m](Object* o, const MethodArg&) { (static_cast<T*>(o)->*m)(); }});
  }
  template <class B, class P>
  void Method(const char* name, void (B::*m)(P)) requires(!std::is_same_v<B, T> && std::is_base_of_v<B, T>) {
    methods.push_back({name, ArgKindOf<P>(),
                       [m](Object* o, const MethodArg& a) { (static_cast<T*>(o)->*m)(ArgValue<P>(a)); }});
  }
};
}  // namespace detail

// ---------------------------------------------------------------------------------------------
struct TypeInfo {
  std::string name;  // as written in scene files ("ParkingManager")
  // Adds a default-constructed instance to the object (null for types that cannot be added).
  Component* (*add)(GameObject* go) = nullptr;
  void (*reflect)(Object* obj, FieldVisitor& v) = nullptr;
  std::vector<MethodInfo> (*collectMethods)() = nullptr;
  // Per-frame hooks the type overrides (HookBits); the World calls only those. All by default.
  unsigned hooks = ~0u;

  // Bindable operations (listed on first use).
  const std::vector<MethodInfo>& methods() const;
  const MethodInfo* FindMethod(std::string_view method) const;
  // Every field name, in declaration order (for error messages and tools).
  std::vector<std::string> FieldNames(Object* instance) const;

 private:
  mutable std::vector<MethodInfo> methods_;
  mutable bool methodsReady_ = false;
};

class TypeRegistry {
 public:
  // Registers a type; a second type under the same name is refused with an error log.
  static void Register(const TypeInfo& type);
  static const TypeInfo* Find(std::string_view name);
  static std::vector<const TypeInfo*> All();
  // Registration from a module's Register<Module>Types() (see registration.h).
  static void RegisterListed(const TypeInfo& type) { Register(type); }
};

// The per-frame hooks a component type may override, as bits of TypeInfo::hooks.
enum HookBits : unsigned { kHookFixedUpdate = 1, kHookUpdate = 2, kHookLateUpdate = 4, kHookOnGUI = 8 };
inline constexpr int kHookCount = 4;
// The same hooks as list positions (bit 1 << position): the World's per-hook lists.
enum class Hook : int { FixedUpdate = 0, Update = 1, LateUpdate = 2, OnGUI = 3 };
static_assert(static_cast<int>(Hook::OnGUI) + 1 == kHookCount);
static_assert(kHookLateUpdate == 1u << static_cast<int>(Hook::LateUpdate));

// Copies every reflected field of `from` into `to` (same type). References are copied as they
// are; RemapRefs then points the ones inside a cloned hierarchy at the clones.
void CopyFields(Object* from, Object* to, const TypeInfo& type);
// Rewrites every Ref (also inside lists, structs and scene-bound calls) found in `map` keys.
void RemapRefs(Object* obj, const TypeInfo& type, const std::function<Object*(Object*)>& map);

}  // namespace qm

// Put at the top of a component's class body.
#define QM_COMPONENT(T)                                                    \
 public:                                                                   \
  static const ::qm::TypeInfo& StaticType();                               \
  const ::qm::TypeInfo& GetType() const override { return StaticType(); } \
                                                                           \
 private:
