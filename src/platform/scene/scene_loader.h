#pragma once
// Scene and prefab files: parsing, validation and building.
//
// ============================================================================================
// THE FILE FORMAT (content/scenes/<Name>.json, content/Prefabs/.../<Name>.json)
// ============================================================================================
//
//   {
//     "scene": "Sandbox",                 // a prefab file has "prefab": "Hatchback" instead
//     "objects": [ OBJECT, ... ],         // root objects, in scene order
//     "generator": "tools/level_kit.py",  // ignored: the tool that wrote a generated file
//     "comment": "..."                    // ignored
//   }
//
// OBJECT
//   { "id": "car",                        // required; unique within the file; no '/'
//     "name": "Car",                      // default: the id
//     "tag": "Player",                    // default: "Untagged"
//     "layer": 0,                         // default: 0
//     "active": true,                     // default: true
//     "transform": { "position": [0,0,0],        // local to the parent; all keys optional
//                    "rotation": [0,90,0],       // Euler degrees (z, then x, then y), or
//                                                // a quaternion [x,y,z,w] (normalised)
//                    "scale": [1,1,1] },
//     "components": [ COMPONENT, ... ],
//     "children": [ OBJECT, ... ],        // the scene order is depth-first: parent, children
//     "comment": "..."                    // ignored
//   }
//
// COMPONENT
//   { "type": "Rigidbody",                // a registered component type name
//     "enabled": true,                    // default: true
//     "fields": { "<field>": VALUE, ... } // fields not given keep the type's defaults
//   }
//
// VALUE, by the field's C++ type
//   bool                 true / false
//   int, enum            an integer (an enum takes its underlying int); an enum declared with
//                        QM_ENUM_NAMES also takes its value's name: "MiddleCenter"
//   float                any number
//   std::string          "text"
//   Vector2/3/4          [x, y], [x, y, z], [x, y, z, w]
//   Quaternion           Euler degrees [x, y, z], or [x, y, z, w]
//   Color                [r, g, b] or [r, g, b, a] (0..1), or "#rrggbb" / "#rrggbbaa"
//   struct               { "<subfield>": VALUE, ... }
//   std::vector<E>       [ VALUE, ... ]  (replaces the whole list)
//   Ref<GameObject>      {"ref": "id"}                       the object
//   Ref<Transform>       {"ref": "id"}                       its transform
//   Ref<T> (component)   {"ref": "id"}                       the object's first component that is a T
//                        {"ref": "id", "component": "Type"}  its first component of that type
//                                                            (which must be a T)
//   Ref<...>             {"asset": "Prefabs/Cars/Hatchback"} the root of that prefab's template
//                        (templates live in the World's templateStore() and never run)
//   Asset<T>             {"asset": "materials/bay_white"}    loaded by path (content-relative)
//   Ref / Asset          null                                none
//   SceneEvent           [ CALL, ... ]   (a scene-bound event such as a button's click)
//
// CALL (one entry of a scene-bound event)
//   { "target": "pm",                     // object id
//     "component": "ParkingManager",      // a type on that object, or "GameObject"
//                                         //   (GameObject's operations: SetActive(bool))
//     "method": "TimeFailed",             // an operation the type lists with Method(...)
//     "args": [3] }                       // [] for no argument, or one value of the
//                                         //   operation's kind: bool, int, float, string, or
//                                         //   {"ref": "id"} / {"ref": "id", "component": "T"}
//   { ..., "dynamic": true }              // instead of args: pass the value the event is
//                                         //   raised with (a slider's value, a toggle's state)
//
// PREFAB PLACEMENT (an OBJECT entry that places a prefab's objects)
//   { "id": "car2",
//     "prefab": "Prefabs/Cars/Hatchback",  // content-relative, without ".json"
//     "transform": {...},                  // each key given replaces the prefab root's value
//     "name": "...", "tag": "...", "layer": 1, "active": false,   // root overrides
//     "overrides": {
//       "<inner id>": {                    // an id of the prefab file ("lamp"), an id inside a
//                                          // prefab it places ("body/lamp"), or a path of ids
//                                          // down the prefab's hierarchy ("body/lamp")
//         "name": ..., "active": ..., "tag": ..., "layer": ..., "transform": {...},
//         "components": { "Light": { "enabled": false, "fields": { ... } } }
//       } } }                              // "Light": the object's first Light
//   A prefab file has exactly one root object. The placement's root takes the placement's id;
//   the prefab's inner objects are "car2/<inner id>" for references from the placing file.
//   References written inside the prefab file (and inside its overrides' own "fields") keep
//   resolving within the prefab, so every placement wires its own copies.
//
// ERRORS
//   Everything is validated before a single object is built. Each error line names the file,
//   the object id and the field ("scenes/Sandbox.json: object 'car': component 'Rigidbody':
//   field 'mass': expected a number, got a string"); JSON syntax errors give line and column.
//   A file with any error builds nothing. Errors are returned and also written to the log.
//
// ============================================================================================

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/reflect.h"

namespace qm {

class GameObject;
class World;
struct Scene;

// The operations scene-bound events may call on a GameObject itself ("component":
// "GameObject"): SetActive(bool). Not in the TypeRegistry: a GameObject is not a component.
const TypeInfo& GameObjectTypeInfo();

struct LoadResult {
  bool ok = false;
  std::vector<std::string> errors;
  std::string name;                 // the scene's or prefab's declared name
  std::vector<GameObject*> roots;   // root objects built, in scene order
  explicit operator bool() const { return ok; }
  std::string ErrorText() const;    // the errors joined by newlines
};

// A scene or prefab file read, parsed and validated, ready to be built (any number of times).
// Preparation runs in stages (read, parse, validate) so an asynchronous load can spread it
// over frames; Prepare() below runs them all at once.
class PreparedScene {
 public:
  PreparedScene();
  ~PreparedScene();
  PreparedScene(PreparedScene&&) noexcept;
  PreparedScene& operator=(PreparedScene&&) noexcept;

  // Runs the next stage; false once preparation has finished (successfully or not).
  bool Step();
  // The longest stage (reading every field) stops after about `ms` and goes on at the next
  // Step, so an asynchronous load never holds a frame long; 0 (the default): whole stages.
  void SetStepMs(double ms);
  bool finished() const;
  float progress() const;  // of preparation, 0..1
  bool ok() const;         // finished without errors
  const std::vector<std::string>& errors() const;
  const std::string& name() const;
  const std::string& file() const;
  bool isPrefab() const;
  std::size_t objectCount() const;  // objects the build makes, prefab contents included

  // Builds every object into `scene` of the current World inside one activation batch, so
  // Awake/OnEnable run after the whole file is built, in scene order (template-store scenes
  // get none). If building fails after all, what was built is destroyed again.
  LoadResult Build(Scene* scene);

  struct Impl;
  Impl& impl() const { return *impl_; }  // the module's own files only

 private:
  explicit PreparedScene(std::unique_ptr<Impl> impl);
  friend struct SceneLoader;
  std::unique_ptr<Impl> impl_;
};

// Begin/Prepare/Build return their errors and leave logging to the caller; Load (like
// SceneManager and Resources) also writes them to the log.
struct SceneLoader {
  enum class Kind { Scene, Prefab };
  // Limits of one file with everything it places, so a broken or hostile file stops with an
  // error naming it instead of exhausting the stack or memory: objects may nest (children and
  // prefab placements together) at most kMaxNesting deep, and a file may expand to at most
  // kMaxObjects objects.
  static constexpr int kMaxNesting = 128;
  static constexpr std::size_t kMaxObjects = 200000;
  // `path` is relative to Assets::ContentRoot() ("scenes/Sandbox.json") or absolute. Nothing
  // is read until the first Step().
  static PreparedScene Begin(std::string path, Kind kind = Kind::Scene);
  // From text (tools and tests); `fileLabel` stands for the file in messages.
  static PreparedScene BeginText(std::string text, std::string fileLabel, Kind kind = Kind::Scene);
  // Begin + every stage.
  static PreparedScene Prepare(std::string path, Kind kind = Kind::Scene);
  // Prepare + Build; errors are logged.
  static LoadResult Load(std::string path, Scene* scene);
};

}  // namespace qm
