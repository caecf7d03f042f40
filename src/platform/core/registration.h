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

template <class T>
TypeInfo MakeTypeInfo(const char* name) {
  TypeInfo t;
  t.name = name;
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
