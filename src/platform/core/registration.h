#pragma once
// Registration of a component type, included only by the .cpp that defines the type:
//
//   QM_REGISTER_COMPONENT(ParkingManager);   // inside the type's namespace
//
// builds the TypeInfo from the type's Reflect(V&) (fields and bindable operations) and adds it
// to the registry at start-up under its unqualified name. Libraries holding registered types
// are linked whole (qm_link_whole in CMake) so the registrars are never dropped.

#include "platform/core/gameobject.h"
#include "platform/core/reflect.h"

namespace qm {

namespace detail {
// Whether T (or a base between it and Component) overrides a per-frame hook. A hook T cannot
// name (declared private) counts as overridden: the World then simply calls it.
#define QM_OVERRIDES_HOOK(Hook)                                                            \
  template <class T>                                                                        \
  constexpr bool Overrides##Hook() {                                                        \
    if constexpr (requires { &T::Hook; })                                                   \
      return !std::is_same_v<decltype(&T::Hook), void (Component::*)()>;                    \
    else                                                                                    \
      return true;                                                                          \
  }
QM_OVERRIDES_HOOK(FixedUpdate)
QM_OVERRIDES_HOOK(Update)
QM_OVERRIDES_HOOK(LateUpdate)
QM_OVERRIDES_HOOK(OnGUI)
#undef QM_OVERRIDES_HOOK

template <class T>
constexpr unsigned HookMask() {
  return (OverridesFixedUpdate<T>() ? kHookFixedUpdate : 0u) | (OverridesUpdate<T>() ? kHookUpdate : 0u) |
         (OverridesLateUpdate<T>() ? kHookLateUpdate : 0u) | (OverridesOnGUI<T>() ? kHookOnGUI : 0u);
}
}  // namespace detail

template <class T>
TypeInfo MakeTypeInfo(const char* name) {
  TypeInfo t;
  t.name = name;
  t.hooks = detail::HookMask<T>();
  if constexpr (std::is_default_constructible_v<T> && !std::is_same_v<T, Transform>)
    t.add = [](GameObject* go) -> Component* { return go->AddComponent<T>(); };
  t.reflect = [](Object* o, FieldVisitor& v) {
    detail::FieldCollector c(v);
    static_cast<T*>(o)->Reflect(c);
  };
  // Operations are listed on first use from a throwaway instance (never at static start-up).
  if constexpr (std::is_default_constructible_v<T>)
    t.collectMethods = [] {
      detail::MethodCollector<T> m;
      T probe;
      probe.Reflect(m);
      return std::move(m.methods);
    };
  return t;
}

}  // namespace qm

#define QM_REGISTER_COMPONENT(T)                                  \
  const ::qm::TypeInfo& T::StaticType() {                         \
    static const ::qm::TypeInfo info = ::qm::MakeTypeInfo<T>(#T); \
    return info;                                                  \
  }                                                               \
  static const ::qm::TypeRegistrar qm_registrar_##T(T::StaticType())
