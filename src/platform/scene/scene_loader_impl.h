// Internal to the scene loader: the plan of a file being prepared and the reader of field
// values. The loader is split by job: scene_loader.cpp (stages, validation, the public entry
// points), scene_values.cpp (reading JSON values into fields), scene_plan.cpp (reading files,
// prefab expansion and overrides into the plan) and scene_build.cpp (building a validated plan).
#pragma once

#include "platform/scene/scene_loader.h"

#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/text.h"
#include "platform/core/world.h"
#include "platform/scene/content_path.h"
#include "platform/scene/json_tree.h"
#include "platform/scene/scene_manager.h"

namespace qm {
namespace sl {

using json = jt::Value;

// "qm::Rigidbody" -> "Rigidbody", for messages.
std::string PrettyTypeName(const char* mangled);
std::string JsonTypeName(const json& j);


// ---------------------------------------------------------------------------------------------
struct Doc {
  std::string file;  // as named in messages (content-relative when possible)
  std::string text;  // until parsed
  jt::Tree tree;
  bool parsed = false;
};

// Where a piece of data was written: the file (for messages) and the id prefix its references
// resolve under ("" in the loaded file, "car2" inside the prefab placed as car2).
struct Scope {
  std::string file;
  std::string prefix;
  std::unordered_set<std::string> ids;  // local ids seen, for duplicates
};

struct FieldSource {
  const json* fields;
  const Scope* scope;
};

struct CompPlan {
  const TypeInfo* type = nullptr;
  bool enabled = true;
  std::vector<FieldSource> sources;  // applied in order: the prefab's, then overrides
};

struct ObjPlan {
  std::string id;       // full id ("car2/fl")
  std::string localId;  // id within its own file
  const Scope* scope = nullptr;
  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  Vector3 position;
  Quaternion rotation;
  Vector3 scale{1, 1, 1};
  int parent = -1;
  std::vector<int> children;
  std::vector<CompPlan> comps;
};

// Collects a type's fields (name and type-erased pointer) from one instance.
class FieldList final : public FieldVisitor {
 public:
  std::vector<std::pair<const char*, FieldPtr>> fields;
  FieldList() { fields.reserve(16); }
  void Visit(const char* name, const FieldPtr& f) override { fields.emplace_back(name, f); }
  const FieldPtr* Find(std::string_view name) const {
    for (const auto& [n, f] : fields)
      if (name == n) return &f;
    return nullptr;
  }
  std::string Names() const {
    std::string s;
    for (const auto& [n, f] : fields) s += (s.empty() ? "" : ", ") + std::string(n);
    return s.empty() ? "none" : s;
  }
};

}  // namespace sl

struct PreparedScene::Impl {
  SceneLoader::Kind kind = SceneLoader::Kind::Scene;
  // Validate expands the placements into the plan; Fields reads every field on its probe, a
  // part at a time when a step has a time limit.
  enum class Stage : int { Read = 0, Parse = 1, Validate = 2, Fields = 3, Finished = 4 };
  double stepMs = 0;          // a Fields step stops after about this long (0: the whole stage)
  std::size_t fieldsNext = 0;  // the next plan whose fields are read
  std::unordered_map<const TypeInfo*, sl::FieldList> probeFields;
  Stage stage = Stage::Read;
  bool finished() const { return stage == Stage::Finished; }
  std::string path;  // file system path of the main file (empty for text)
  sl::Doc main;
  std::string name;
  std::vector<std::string> errors;

  std::deque<sl::Scope> scopes;
  std::map<std::string, std::unique_ptr<sl::Doc>> prefabDocs;  // by content path (with .sl::json)
  std::vector<std::string> prefabStack;                   // placements being expanded
  int nesting = 0;               // ExpandObject calls under way (see SceneLoader::kMaxNesting)
  bool expansionStopped = false;  // a limit was hit: the rest of the file is not expanded
  std::vector<sl::ObjPlan> plans;
  std::unordered_map<std::string, int> ids;                  // full id (and root aliases)
  std::map<std::string, std::unique_ptr<PreparedScene>> templateRefs;  // {"asset": prefab} refs

  // Validation probes: one instance of each component type on a template-store object.
  GameObject* probeObject = nullptr;
  std::unordered_map<const TypeInfo*, Component*> probes;

  void Error(std::string line) { errors.push_back(std::move(line)); }
  std::string At(const sl::Scope& s, std::string_view id) const {
    return s.file + ": object " + Strings::Quoted(id) + ": ";
  }

  bool StepRead();
  bool StepParse();
  void StepValidate();
  bool StepFields();  // true once every plan's fields were read

  bool ParseDoc(sl::Doc& d);
  sl::Doc* LoadPrefabDoc(const std::string& contentPath, std::string& error);
  void Expand(const sl::json& arr, sl::Scope& scope, int parent, const std::string& where);
  int ExpandObject(const sl::json& o, sl::Scope& scope, int parent, const sl::json* placementOf);
  void ApplyPose(const sl::json& t, sl::ObjPlan& p, const sl::Scope& s, const std::string& id);
  void ApplyCommon(const sl::json& o, sl::ObjPlan& p, const sl::Scope& s, const std::string& id);
  void ApplyOverrides(const sl::json& ov, int root, const std::string& prefabPath, sl::Scope& placing);
  bool ReadComponents(const sl::json& arr, sl::ObjPlan& p, sl::Scope& s);
  int FindId(const sl::Scope& s, std::string_view id) const {
    std::string full = s.prefix.empty() ? std::string(id) : s.prefix + "/" + std::string(id);
    auto it = ids.find(full);
    return it == ids.end() ? -1 : it->second;
  }
  Component* Probe(const TypeInfo* t);
  void DestroyProbes();
};

namespace sl {

// Prefabs whose template preparation is under way (a prefab referring to itself would recurse).
std::vector<std::string>& TemplatesBeingPrepared();

// Reads JSON values into fields. In validation (built == nullptr) values go into probe
// instances and references are only checked against the plan; in a build they are resolved
// to the objects built so far.
struct Reader {
  PreparedScene::Impl& im;
  const Scope& scope;        // of the data being read (references resolve here)
  const ObjPlan& obj;
  const std::string& comp;   // component type name, for messages
  const std::vector<GameObject*>* built;
  const std::vector<std::vector<Component*>>* builtComps;
  const std::map<std::string, GameObject*>* templates;

  bool Fail(const std::string& path, const std::string& msg) const;

  bool Floats(const json& j, const std::string& path, std::size_t minN, std::size_t maxN, float* out,
              std::size_t& n) const;

  static int HexDigit(char c);

  bool ReadColor(const json& j, const std::string& path, Color& c) const;

  // The object (or component) a {"ref": id [, "component": T]} names. In validation returns a
  // probe standing for it (the plan's probe transform/components) or the plan's probe object.
  // `accept` checks the candidate's type; null accepts anything.
  Object* Target(const json& j, const std::string& path, const RefOps* accept, bool allowTemplate) const;

  // Candidates on a planned object: its transform, then its components in order.
  Object* Resolve(const ObjPlan& tp, int target, const std::string& compName, const std::string& id,
                  const std::string& path, const RefOps* accept) const;

  Object* TemplateTarget(const json& a, const std::string& path, const RefOps* accept) const;

  bool ReadCall(const json& e, const std::string& path, BoundCall& call) const;

  bool Read(const json& j, const FieldPtr& f, const std::string& path) const;

  bool ReadRotation(const json& j, const std::string& path, Quaternion& q) const;
};

}  // namespace sl
}  // namespace qm
