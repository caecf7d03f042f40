#pragma once
// Registration of component types.
//
// In the .cpp that defines the type, inside the type's namespace:
//
//   QM_REGISTER_COMPONENT(ParkingManager);
//
// defines ParkingManager::StaticType(), the TypeInfo built from the type's Reflect(V&) (fields
// and bindable operations) under its unqualified name.
//
// Every module then lists its types in ONE registration function, and the game calls every
// module's function from one place at start-up (src/game_types.cpp, from main), before the
// first scene loads; the engine's modules are registered by qm::RegisterEngineTypes()
// (platform/runtime/register_engine_types.h). Nothing depends on static initialisers or on
// linking libraries whole any more: the list references each type, so the linker keeps it.
//
// WHAT A MODULE ADDS (example: src/level, library qm_level, types in namespace Quillmoor::Game):
//   1. src/level/register_types.h
//        namespace Quillmoor { void RegisterLevelTypes(); }
//   2. src/level/register_types.cpp (no header of the types needed):
//        #include "level/register_types.h"
//        #include "platform/core/registration.h"
//        namespace Quillmoor::Game {
//        QM_DECLARE_COMPONENT_REGISTRATION(ParkingManager);   // one per QM_REGISTER_COMPONENT
//        }
//        namespace Quillmoor {
//        void RegisterLevelTypes() {
//          Game::QmRegisterComponent_ParkingManager();         // the same list
//        }
//        }
//   3. register_types.cpp in the module's CMake file list.
//   4. One call in RegisterGameTypes() (src/game_types.cpp), and the library in the game
//      binary's link list (CMakeLists.txt, QM_GAME_LIBS).
//
// A missing registration fails loudly: a scene naming an unregistered type is refused with
// "unknown component type", in the game and in every test alike, since tests, benchmarks and
// fuzzers register through the same lists (RegisterGameTypes, or qm::RegisterEngineTypes for
// the engine's own tests). QM_REGISTER_COMPONENT leaves no static registrar behind.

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

// Registers T (its StaticType(), from QM_REGISTER_COMPONENT) as listed by its module.
template <class T>
void RegisterComponent() {
  TypeRegistry::RegisterListed(T::StaticType());
}

}  // namespace qm

// Declares, in T's namespace, the registration function QM_REGISTER_COMPONENT(T) defines (what
// a module's register_types.cpp writes instead of including the type's header).
#define QM_DECLARE_COMPONENT_REGISTRATION(T) void QmRegisterComponent_##T()

#define QM_REGISTER_COMPONENT(T)                                               \
  const ::qm::TypeInfo& T::StaticType() {                                      \
    static const ::qm::TypeInfo info = ::qm::MakeTypeInfo<T>(#T);              \
    return info;                                                               \
  }                                                                            \
  QM_DECLARE_COMPONENT_REGISTRATION(T);                                        \
  QM_DECLARE_COMPONENT_REGISTRATION(T) { ::qm::RegisterComponent<T>(); }       \
  static_assert(true, "")

// A component type that a test or benchmark defines for itself: no module lists it, so it
// registers when its own file's statics are made (the file is part of the test binary, never of
// a library, so it is always linked).
#define QM_REGISTER_TEST_COMPONENT(T)                                          \
  QM_REGISTER_COMPONENT(T);                                                    \
  [[maybe_unused]] static const bool qm_test_registered_##T = (QmRegisterComponent_##T(), true)
