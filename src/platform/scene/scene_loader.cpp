// Scene and prefab files. One preparation reads the file and every prefab it places, expands
// placements into a flat plan of objects (depth-first, the order they will be built and
// awoken in), and validates every field by reading it into a probe instance of its component
// type (a template-store object that never runs), checking references against the plan. Only
// a file with no error is ever built; building reads the same fields again into the real
// components. The build and the validation share one reader, so they cannot disagree.

#include "platform/scene/scene_loader.h"

#include <cxxabi.h>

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

using json = jt::Value;

const TypeInfo& GameObjectTypeInfo() {
  static const TypeInfo info = [] {
    TypeInfo t;
    t.name = "GameObject";
    t.collectMethods = [] {
      std::vector<MethodInfo> m;
      m.push_back({"SetActive", ArgKind::Bool, [](Object* o, const MethodArg& a) {
                     if (auto* go = dynamic_cast<GameObject*>(o)) go->SetActive(a.b);
                   }});
      return m;
    };
    return t;
  }();
  return info;
}

std::string LoadResult::ErrorText() const {
  std::string out;
  for (const auto& e : errors) {
    if (!out.empty()) out += '\n';
    out += e;
  }
  return out;
}

namespace {

// "qm::Rigidbody" -> "Rigidbody", for messages.
std::string PrettyTypeName(const char* mangled) {
  int status = 0;
  char* d = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string s = (status == 0 && d) ? d : mangled;
  std::free(d);
  if (s.find('<') == std::string::npos) {
    if (std::size_t p = s.rfind("::"); p != std::string::npos) s.erase(0, p + 2);
  }
  return s;
}

std::string JsonTypeName(const json& j) {
  switch (j.type()) {
    case jt::Type::Null: return "null";
    case jt::Type::Bool: return "a boolean";
    case jt::Type::Int:
    case jt::Type::UInt:
    case jt::Type::Float: return "a number";
    case jt::Type::String: return "a string";
    case jt::Type::Array: return "an array";
    case jt::Type::Object: return "an object";
  }
  return "something else";
}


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

}  // namespace

// ---------------------------------------------------------------------------------------------
struct PreparedScene::Impl {
  SceneLoader::Kind kind = SceneLoader::Kind::Scene;
  int stage = 0;  // 0 read, 1 parse, 2 validate, 3 finished
  std::string path;  // file system path of the main file (empty for text)
  Doc main;
  std::string name;
  std::vector<std::string> errors;

  std::deque<Scope> scopes;
  std::map<std::string, std::unique_ptr<Doc>> prefabDocs;  // by content path (with .json)
  std::vector<std::string> prefabStack;                   // placements being expanded
  std::vector<ObjPlan> plans;
  std::unordered_map<std::string, int> ids;                  // full id (and root aliases)
  std::map<std::string, std::unique_ptr<PreparedScene>> templateRefs;  // {"asset": prefab} refs

  // Validation probes: one instance of each component type on a template-store object.
  GameObject* probeObject = nullptr;
  std::unordered_map<const TypeInfo*, Component*> probes;

  void Error(std::string line) { errors.push_back(std::move(line)); }
  std::string At(const Scope& s, std::string_view id) const {
    return s.file + ": object " + Strings::Quoted(id) + ": ";
  }

  bool StepRead();
  bool StepParse();
  void StepValidate();

  bool ParseDoc(Doc& d);
  Doc* LoadPrefabDoc(const std::string& contentPath, std::string& error);
  void Expand(const json& arr, Scope& scope, int parent, const std::string& where);
  int ExpandObject(const json& o, Scope& scope, int parent, const json* placementOf);
  void ApplyPose(const json& t, ObjPlan& p, const Scope& s, const std::string& id);
  void ApplyCommon(const json& o, ObjPlan& p, const Scope& s, const std::string& id);
  void ApplyOverrides(const json& ov, int root, const std::string& prefabPath, Scope& placing);
  bool ReadComponents(const json& arr, ObjPlan& p, Scope& s);
  int FindId(const Scope& s, std::string_view id) const {
    std::string full = s.prefix.empty() ? std::string(id) : s.prefix + "/" + std::string(id);
    auto it = ids.find(full);
    return it == ids.end() ? -1 : it->second;
  }
  Component* Probe(const TypeInfo* t);
  void DestroyProbes();
};

namespace {

// Prefabs whose template preparation is under way (a prefab referring to itself would recurse).
std::vector<std::string>& TemplatesBeingPrepared() {
  static std::vector<std::string> open;
  return open;
}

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

  bool Fail(const std::string& path, const std::string& msg) const {
    im.Error(im.At(scope, obj.id) + "component " + Strings::Quoted(comp) + ": field " + Strings::Quoted(path) + ": " + msg);
    return false;
  }

  bool Floats(const json& j, const std::string& path, std::size_t minN, std::size_t maxN, float* out,
              std::size_t& n) const {
    if (!j.is_array() || j.size() < minN || j.size() > maxN) {
      std::string want = minN == maxN ? std::to_string(minN) : std::to_string(minN) + " or " + std::to_string(maxN);
      return Fail(path, "expected an array of " + want + " numbers, got " +
                            (j.is_array() ? std::to_string(j.size()) + " values" : JsonTypeName(j)));
    }
    n = j.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (!j.at(i).is_number()) return Fail(path, "expected numbers, got " + JsonTypeName(j.at(i)) + " at " + std::to_string(i));
      out[i] = j.at(i).get<float>();
    }
    return true;
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool ReadColor(const json& j, const std::string& path, Color& c) const {
    if (j.is_string()) {
      const std::string s = j.get<std::string>();
      if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
        return Fail(path, "expected \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"");
      float v[4] = {0, 0, 0, 1};
      for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
        int hi = HexDigit(s[1 + i * 2]), lo = HexDigit(s[2 + i * 2]);
        if (hi < 0 || lo < 0) return Fail(path, "bad hexadecimal colour \"" + s + "\"");
        v[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      c = {v[0], v[1], v[2], v[3]};
      return true;
    }
    float v[4] = {0, 0, 0, 1};
    std::size_t n = 0;
    if (!Floats(j, path, 3, 4, v, n)) return false;
    c = {v[0], v[1], v[2], n == 4 ? v[3] : 1.0f};
    return true;
  }

  // The object (or component) a {"ref": id [, "component": T]} names. In validation returns a
  // probe standing for it (the plan's probe transform/components) or the plan's probe object.
  // `accept` checks the candidate's type; null accepts anything.
  Object* Target(const json& j, const std::string& path, const RefOps* accept, bool allowTemplate) const {
    if (!j.is_object()) return Fail(path, "expected {\"ref\": id}, got " + JsonTypeName(j)), nullptr;
    const json* idj = nullptr;
    const json* compj = nullptr;
    const json* assetj = nullptr;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "ref") idj = &it.value();
      else if (it.key() == "component") compj = &it.value();
      else if (it.key() == "asset" && allowTemplate) assetj = &it.value();
      else return Fail(path, "unknown key " + Strings::Quoted(it.key()) + " in a reference"), nullptr;
    }
    if (assetj) {
      if (idj || compj) return Fail(path, "a reference takes either \"ref\" or \"asset\""), nullptr;
      return TemplateTarget(*assetj, path, accept);
    }
    if (!idj || !idj->is_string()) return Fail(path, "expected {\"ref\": id}: \"ref\" must be an id string"), nullptr;
    if (compj && !compj->is_string()) return Fail(path, "\"component\" must be a type name"), nullptr;
    const std::string id = idj->get<std::string>();
    int target = im.FindId(scope, id);
    if (target < 0) return Fail(path, "dangling reference: no object with id " + Strings::Quoted(id)), nullptr;
    const ObjPlan& tp = im.plans[static_cast<std::size_t>(target)];
    std::string compName = compj ? compj->get<std::string>() : std::string();
    return Resolve(tp, target, compName, id, path, accept);
  }

  // Candidates on a planned object: its transform, then its components in order.
  Object* Resolve(const ObjPlan& tp, int target, const std::string& compName, const std::string& id,
                  const std::string& path, const RefOps* accept) const {
    if (!accept && compName.empty()) return built ? (*built)[static_cast<std::size_t>(target)] : im.probeObject;
    if (accept && accept->wantsGameObject) {
      if (!compName.empty())
        return Fail(path, "the field takes an object, not a component: drop \"component\""), nullptr;
      if (built) return (*built)[static_cast<std::size_t>(target)];
      return im.probeObject;
    }
    auto candidate = [&](std::size_t k) -> Object* {  // k == 0: transform; k-1: component
      if (k == 0) return built ? static_cast<Object*>((*built)[static_cast<std::size_t>(target)]->transform())
                               : static_cast<Object*>(im.probeObject->transform());
      const CompPlan& cp = tp.comps[k - 1];
      return built ? static_cast<Object*>((*builtComps)[static_cast<std::size_t>(target)][k - 1])
                   : static_cast<Object*>(im.Probe(cp.type));
    };
    if (!compName.empty()) {
      std::size_t k = 0;
      if (compName != "Transform") {
        for (std::size_t i = 0; i < tp.comps.size() && k == 0; ++i)
          if (tp.comps[i].type->name == compName) k = i + 1;
        if (k == 0) return Fail(path, "object " + Strings::Quoted(id) + " has no component " + Strings::Quoted(compName)), nullptr;
      }
      Object* o = candidate(k);
      if (accept && !accept->cast(o))
        return Fail(path, "wrong component type: " + Strings::Quoted(compName) + " is not a " +
                              PrettyTypeName(accept->typeName)), nullptr;
      return o;
    }
    for (std::size_t k = 0; k <= tp.comps.size(); ++k) {
      Object* o = candidate(k);
      if (!accept || accept->cast(o)) return o;
    }
    return Fail(path, "object " + Strings::Quoted(id) + " has no component that is a " + PrettyTypeName(accept->typeName)),
           nullptr;
  }

  Object* TemplateTarget(const json& a, const std::string& path, const RefOps* accept) const {
    if (!a.is_string()) return Fail(path, "\"asset\" must be a prefab path"), nullptr;
    std::string p = a.get<std::string>();
    if (built) {
      auto it = templates->find(p);
      GameObject* root = it == templates->end() ? nullptr : it->second;
      if (!root) return Fail(path, "missing prefab " + Strings::Quoted(p)), nullptr;
      if (!accept || accept->wantsGameObject) return root;
      if (accept->cast(root->transform())) return root->transform();
      for (const auto& c : root->components())
        if (accept->cast(c.get())) return c.get();
      return Fail(path, "prefab " + Strings::Quoted(p) + " has no component that is a " + PrettyTypeName(accept->typeName)),
             nullptr;
    }
    auto it = im.templateRefs.find(p);
    if (it == im.templateRefs.end()) {
      if (!IsSafeContentPath(p)) return Fail(path, "bad prefab path " + Strings::Quoted(p)), nullptr;
      std::string file = WithJsonExtension(p);
      for (const auto& open : TemplatesBeingPrepared())
        if (open == file) return Fail(path, "prefab " + Strings::Quoted(p) + " refers to itself"), nullptr;
      TemplatesBeingPrepared().push_back(file);
      auto prep = std::make_unique<PreparedScene>(SceneLoader::Prepare(file, SceneLoader::Kind::Prefab));
      TemplatesBeingPrepared().pop_back();
      it = im.templateRefs.emplace(p, std::move(prep)).first;
      if (!it->second->ok()) {
        for (const auto& e : it->second->errors()) im.Error(e);
        return Fail(path, "missing or broken prefab " + Strings::Quoted(p)), nullptr;
      }
    }
    if (!it->second->ok()) return Fail(path, "missing or broken prefab " + Strings::Quoted(p)), nullptr;
    const PreparedScene::Impl& t = it->second->impl();
    if (t.plans.empty()) return Fail(path, "prefab " + Strings::Quoted(p) + " has no objects"), nullptr;
    if (!accept || accept->wantsGameObject) return im.probeObject;
    if (accept->cast(im.probeObject->transform())) return im.probeObject->transform();
    for (const auto& cp : t.plans[0].comps)
      if (Component* c = im.Probe(cp.type); accept->cast(c)) return c;
    return Fail(path, "prefab " + Strings::Quoted(p) + " has no component that is a " + PrettyTypeName(accept->typeName)),
           nullptr;
  }

  bool ReadCall(const json& e, const std::string& path, BoundCall& call) const {
    if (!e.is_object()) return Fail(path, "expected an event entry object, got " + JsonTypeName(e));
    const json *target = nullptr, *component = nullptr, *method = nullptr, *args = nullptr, *dynamic = nullptr;
    for (auto it = e.begin(); it != e.end(); ++it) {
      std::string_view k = it.key();
      if (k == "target") target = &it.value();
      else if (k == "component") component = &it.value();
      else if (k == "method") method = &it.value();
      else if (k == "args") args = &it.value();
      else if (k == "dynamic") dynamic = &it.value();
      else return Fail(path, "unknown key " + Strings::Quoted(k) + " in an event entry");
    }
    if (!target || !target->is_string()) return Fail(path, "an event entry needs \"target\": id");
    if (!component || !component->is_string()) return Fail(path, "an event entry needs \"component\": type name");
    if (!method || !method->is_string()) return Fail(path, "an event entry needs \"method\": operation name");
    const std::string id = target->get<std::string>();
    const std::string typeName = component->get<std::string>();
    const std::string methodName = method->get<std::string>();
    int t = im.FindId(scope, id);
    if (t < 0) return Fail(path, "dangling reference: no object with id " + Strings::Quoted(id));
    const ObjPlan& tp = im.plans[static_cast<std::size_t>(t)];
    const TypeInfo* type = nullptr;
    Object* targetObj = nullptr;
    if (typeName == "GameObject") {
      type = &GameObjectTypeInfo();
      targetObj = built ? (*built)[static_cast<std::size_t>(t)] : nullptr;
    } else {
      for (std::size_t i = 0; i < tp.comps.size() && !type; ++i)
        if (tp.comps[i].type->name == typeName) {
          type = tp.comps[i].type;
          if (built) targetObj = (*builtComps)[static_cast<std::size_t>(t)][i];
        }
      if (!type) return Fail(path, "object " + Strings::Quoted(id) + " has no component " + Strings::Quoted(typeName));
    }
    const MethodInfo* m = type->FindMethod(methodName);
    if (!m) {
      std::string names;
      for (const auto& mi : type->methods()) names += (names.empty() ? "" : ", ") + mi.name;
      return Fail(path, Strings::Quoted(typeName) + " has no operation " + Strings::Quoted(methodName) + " (operations: " +
                            (names.empty() ? "none" : names) + ")");
    }
    call = BoundCall{};
    call.method = m;
    if (targetObj) call.target.handle = targetObj->handle();
    bool isDynamic = false;
    if (dynamic) {
      if (!dynamic->is_boolean()) return Fail(path, "\"dynamic\" must be true or false");
      isDynamic = dynamic->get<bool>();
    }
    if (isDynamic) {
      if (args) return Fail(path, "an event entry takes either \"args\" or \"dynamic\"");
      if (m->arg == ArgKind::None) return Fail(path, Strings::Quoted(methodName) + " takes no argument to pass on");
      call.dynamic = true;
      call.arg.kind = m->arg;
      return true;
    }
    if (args && !args->is_array()) return Fail(path, "\"args\" must be an array");
    std::size_t n = args ? args->size() : 0;
    if (m->arg == ArgKind::None) {
      if (n != 0) return Fail(path, Strings::Quoted(methodName) + " takes no argument");
      return true;
    }
    if (n != 1) return Fail(path, Strings::Quoted(methodName) + " takes one argument, got " + std::to_string(n));
    const json& a = args->at(0);
    call.arg.kind = m->arg;
    switch (m->arg) {
      case ArgKind::Bool:
        if (!a.is_boolean()) return Fail(path, Strings::Quoted(methodName) + " takes a boolean, got " + JsonTypeName(a));
        call.arg.b = a.get<bool>();
        break;
      case ArgKind::Int:
        if (!a.is_number_integer() || a.get<long long>() < std::numeric_limits<int>::min() ||
            a.get<long long>() > std::numeric_limits<int>::max())
          return Fail(path, Strings::Quoted(methodName) + " takes an integer, got " + JsonTypeName(a));
        call.arg.i = a.get<int>();
        break;
      case ArgKind::Float:
        if (!a.is_number()) return Fail(path, Strings::Quoted(methodName) + " takes a number, got " + JsonTypeName(a));
        call.arg.f = a.get<float>();
        break;
      case ArgKind::String:
        if (!a.is_string()) return Fail(path, Strings::Quoted(methodName) + " takes a string, got " + JsonTypeName(a));
        call.arg.s = a.get<std::string>();
        break;
      case ArgKind::Object: {
        Object* o = Target(a, path, nullptr, false);
        if (!o) return false;
        if (built) call.arg.obj.handle = o->handle();
        break;
      }
      case ArgKind::None: break;
    }
    return true;
  }

  bool Read(const json& j, const FieldPtr& f, const std::string& path) const {
    switch (f.kind) {
      case FieldKind::Bool:
        if (!j.is_boolean()) return Fail(path, "expected true or false, got " + JsonTypeName(j));
        *static_cast<bool*>(f.ptr) = j.get<bool>();
        return true;
      case FieldKind::Int: {
        if (!j.is_number_integer()) return Fail(path, "expected an integer, got " + JsonTypeName(j));
        long long v = j.get<long long>();
        if (j.is_number_unsigned() && j.get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
          return Fail(path, "integer out of range");
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
          return Fail(path, "integer out of range");
        *static_cast<int*>(f.ptr) = static_cast<int>(v);
        return true;
      }
      case FieldKind::Float:
        if (!j.is_number()) return Fail(path, "expected a number, got " + JsonTypeName(j));
        *static_cast<float*>(f.ptr) = j.get<float>();
        return true;
      case FieldKind::String:
        if (!j.is_string()) return Fail(path, "expected a string, got " + JsonTypeName(j));
        *static_cast<std::string*>(f.ptr) = j.get<std::string>();
        return true;
      case FieldKind::Vector2: {
        float v[2];
        std::size_t n;
        if (!Floats(j, path, 2, 2, v, n)) return false;
        *static_cast<Vector2*>(f.ptr) = {v[0], v[1]};
        return true;
      }
      case FieldKind::Vector3: {
        float v[3];
        std::size_t n;
        if (!Floats(j, path, 3, 3, v, n)) return false;
        *static_cast<Vector3*>(f.ptr) = {v[0], v[1], v[2]};
        return true;
      }
      case FieldKind::Vector4: {
        float v[4];
        std::size_t n;
        if (!Floats(j, path, 4, 4, v, n)) return false;
        *static_cast<Vector4*>(f.ptr) = {v[0], v[1], v[2], v[3]};
        return true;
      }
      case FieldKind::Quaternion: {
        Quaternion q;
        if (!ReadRotation(j, path, q)) return false;
        *static_cast<Quaternion*>(f.ptr) = q;
        return true;
      }
      case FieldKind::Color:
        return ReadColor(j, path, *static_cast<Color*>(f.ptr));
      case FieldKind::Ref: {
        auto* r = static_cast<RefBase*>(f.ptr);
        if (j.is_null()) {
          r->handle = {};
          return true;
        }
        Object* o = Target(j, path, f.ref, true);
        if (!o) return false;
        if (built) r->handle = o->handle();
        return true;
      }
      case FieldKind::Asset: {
        auto* a = static_cast<AssetBase*>(f.ptr);
        if (j.is_null()) {
          *a = AssetBase{};
          return true;
        }
        if (!j.is_object() || j.size() != 1 || !j.contains("asset") || !j["asset"].is_string())
          return Fail(path, "expected {\"asset\": path}, got " + JsonTypeName(j));
        std::string p = j["asset"].get<std::string>();
        if (!Assets::HasLoader(f.asset->type))
          return Fail(path, "no loader for asset type " + PrettyTypeName(f.asset->type.name()) +
                                " (asset " + Strings::Quoted(p) + ")");
        std::string err;
        std::shared_ptr<void> loaded = Assets::Load(f.asset->type, p, err);
        if (!loaded) return Fail(path, "missing asset " + Strings::Quoted(p) + (err.empty() ? "" : ": " + err));
        if (built) {
          a->ptr = std::move(loaded);
          a->path = p;
        }
        return true;
      }
      case FieldKind::Event: {
        if (!j.is_array()) return Fail(path, "expected an array of event entries, got " + JsonTypeName(j));
        auto* ev = static_cast<SceneEvent*>(f.ptr);
        if (built) ev->calls.clear();
        bool ok = true;
        for (std::size_t i = 0; i < j.size(); ++i) {
          BoundCall call;
          if (!ReadCall(j.at(i), path + "[" + std::to_string(i) + "]", call)) {
            ok = false;
            continue;
          }
          if (built) ev->calls.push_back(std::move(call));
        }
        return ok;
      }
      case FieldKind::Struct: {
        if (!j.is_object()) return Fail(path, "expected an object, got " + JsonTypeName(j));
        FieldList sub;
        f.reflectStruct(f.ptr, sub);
        bool ok = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
          const FieldPtr* sf = sub.Find(it.key());
          if (!sf) {
            ok = Fail(path + "." + std::string(it.key()), "unknown field (fields: " + sub.Names() + ")");
            continue;
          }
          ok = Read(it.value(), *sf, path + "." + std::string(it.key())) && ok;
        }
        return ok;
      }
      case FieldKind::List: {
        if (!j.is_array()) return Fail(path, "expected an array, got " + JsonTypeName(j));
        f.list->resize(f.ptr, j.size());
        bool ok = true;
        for (std::size_t i = 0; i < j.size(); ++i)
          ok = Read(j.at(i), f.list->at(f.ptr, i), path + "[" + std::to_string(i) + "]") && ok;
        return ok;
      }
    }
    return Fail(path, "unsupported field kind");
  }

  bool ReadRotation(const json& j, const std::string& path, Quaternion& q) const {
    float v[4];
    std::size_t n = 0;
    if (!Floats(j, path, 3, 4, v, n)) return false;
    if (n == 3) {
      q = Quaternion::Euler(v[0], v[1], v[2]);
      return true;
    }
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
    if (!(len > 1e-6f) || !std::isfinite(len)) return Fail(path, "a quaternion of length zero");
    q = {v[0] / len, v[1] / len, v[2] / len, v[3] / len};
    return true;
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Stages.

bool PreparedScene::Impl::StepRead() {
  if (path.empty()) return true;  // text given
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Error(main.file + ": file not found");
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  main.text = ss.str();
  return true;
}

bool PreparedScene::Impl::ParseDoc(Doc& d) {
  std::string error;
  if (!d.tree.Parse(d.text, error)) {
    Error(d.file + ": " + error);
    return false;
  }
  d.parsed = true;
  std::string().swap(d.text);
  return true;
}

bool PreparedScene::Impl::StepParse() {
  if (!ParseDoc(main)) return false;
  const json& r = main.tree.root();
  if (!r.is_object()) {
    Error(main.file + ": expected a JSON object at the top");
    return false;
  }
  bool isScene = r.contains("scene"), isPrefab = r.contains("prefab");
  const char* key = kind == SceneLoader::Kind::Scene ? "scene" : "prefab";
  if (kind == SceneLoader::Kind::Scene && isPrefab && !isScene) {
    Error(main.file + ": is a prefab file, not a scene");
    return false;
  }
  if (kind == SceneLoader::Kind::Prefab && isScene && !isPrefab) {
    Error(main.file + ": is a scene file, not a prefab");
    return false;
  }
  auto it = r.find(key);
  if (it == r.end() || !it->is_string() || it->str().empty()) {
    Error(main.file + ": missing " + key + " name (\"" + key + "\": \"Name\")");
    return false;
  }
  name = it->get<std::string>();
  for (auto k = r.begin(); k != r.end(); ++k)
    if (k.key() != key && k.key() != "objects" && k.key() != "comment")
      Error(main.file + ": unknown top-level key " + Strings::Quoted(k.key()));
  return errors.empty();
}

Doc* PreparedScene::Impl::LoadPrefabDoc(const std::string& contentPath, std::string& error) {
  auto it = prefabDocs.find(contentPath);
  if (it != prefabDocs.end()) {
    if (!it->second->parsed) error = "broken prefab";
    return it->second->parsed ? it->second.get() : nullptr;
  }
  auto d = std::make_unique<Doc>();
  d->file = contentPath;
  Doc* raw = d.get();
  prefabDocs.emplace(contentPath, std::move(d));
  std::ifstream in(ContentFilePath(contentPath), std::ios::binary);
  if (!in) {
    error = "missing prefab (" + contentPath + " not found)";
    return nullptr;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  raw->text = ss.str();
  if (!ParseDoc(*raw)) {
    error = "broken prefab";
    return nullptr;
  }
  const json& r = raw->tree.root();
  if (!r.is_object() || !r.contains("prefab") || !r["prefab"].is_string()) {
    Error(contentPath + ": missing prefab name (\"prefab\": \"Name\")");
    raw->parsed = false;
    error = "broken prefab";
    return nullptr;
  }
  if (!r.contains("objects") || !r["objects"].is_array() || r["objects"].size() != 1) {
    Error(contentPath + ": a prefab needs exactly one root object in \"objects\"");
    raw->parsed = false;
    error = "broken prefab";
    return nullptr;
  }
  return raw;
}

void PreparedScene::Impl::ApplyPose(const json& t, ObjPlan& p, const Scope& s, const std::string& id) {
  auto at = [&] { return At(s, id) + "transform: "; };
  if (!t.is_object()) {
    Error(at() + "expected an object, got " + JsonTypeName(t));
    return;
  }
  auto vec3 = [&](const json& v, const char* key, Vector3& out) {
    if (!v.is_array() || v.size() != 3 || !v.at(0).is_number() || !v.at(1).is_number() || !v.at(2).is_number()) {
      Error(at() + "field '" + key + "': expected an array of 3 numbers, got " + JsonTypeName(v));
      return;
    }
    out = {v.at(0).get<float>(), v.at(1).get<float>(), v.at(2).get<float>()};
  };
  for (auto it = t.begin(); it != t.end(); ++it) {
    std::string_view k = it.key();
    const json& v = it.value();
    if (k == "position") {
      vec3(v, "position", p.position);
    } else if (k == "scale") {
      vec3(v, "scale", p.scale);
    } else if (k == "rotation") {
      bool ok = v.is_array() && (v.size() == 3 || v.size() == 4);
      for (std::size_t i = 0; ok && i < v.size(); ++i) ok = v.at(i).is_number();
      if (!ok) {
        Error(at() + "field 'rotation': expected Euler degrees [x,y,z] or a quaternion [x,y,z,w], got " +
              JsonTypeName(v));
        continue;
      }
      if (v.size() == 3) {
        p.rotation = Quaternion::Euler(v.at(0).get<float>(), v.at(1).get<float>(), v.at(2).get<float>());
      } else {
        Quaternion q{v.at(0).get<float>(), v.at(1).get<float>(), v.at(2).get<float>(), v.at(3).get<float>()};
        float len = std::sqrt(Quaternion::Dot(q, q));
        if (!(len > 1e-6f) || !std::isfinite(len)) {
          Error(at() + "field 'rotation': a quaternion of length zero");
          continue;
        }
        p.rotation = {q.x / len, q.y / len, q.z / len, q.w / len};
      }
    } else {
      Error(at() + "unknown key " + Strings::Quoted(k) + " (keys: position, rotation, scale)");
    }
  }
}

// name, tag, layer, active, transform: shared by objects, placements and overrides.
void PreparedScene::Impl::ApplyCommon(const json& o, ObjPlan& p, const Scope& s, const std::string& id) {
  if (auto it = o.find("name"); it != o.end()) {
    if (it->is_string()) p.name = it->get<std::string>();
    else Error(At(s, id) + "field 'name': expected a string, got " + JsonTypeName(*it));
  }
  if (auto it = o.find("tag"); it != o.end()) {
    if (it->is_string()) p.tag = it->get<std::string>();
    else Error(At(s, id) + "field 'tag': expected a string, got " + JsonTypeName(*it));
  }
  if (auto it = o.find("layer"); it != o.end()) {
    if (it->is_number_integer() && it->get<long long>() >= 0 && it->get<long long>() < 32) p.layer = it->get<int>();
    else Error(At(s, id) + "field 'layer': expected an integer 0..31, got " + JsonTypeName(*it));
  }
  if (auto it = o.find("active"); it != o.end()) {
    if (it->is_boolean()) p.active = it->get<bool>();
    else Error(At(s, id) + "field 'active': expected true or false, got " + JsonTypeName(*it));
  }
  if (auto it = o.find("transform"); it != o.end()) ApplyPose(*it, p, s, id);
}

bool PreparedScene::Impl::ReadComponents(const json& arr, ObjPlan& p, Scope& s) {
  if (!arr.is_array()) {
    Error(At(s, p.id) + "field 'components': expected an array, got " + JsonTypeName(arr));
    return false;
  }
  for (std::size_t i = 0; i < arr.size(); ++i) {
    const json& c = arr.at(i);
    auto at = [&] { return At(s, p.id) + "components[" + std::to_string(i) + "]: "; };
    if (!c.is_object()) {
      Error(at() + "expected an object, got " + JsonTypeName(c));
      continue;
    }
    auto t = c.find("type");
    if (t == c.end() || !t->is_string()) {
      Error(at() + "missing \"type\"");
      continue;
    }
    const std::string typeName = t->get<std::string>();
    auto cat = [&] { return At(s, p.id) + "component " + Strings::Quoted(typeName) + ": "; };
    if (typeName == "Transform") {
      Error(cat() + "the transform is set with the object's \"transform\" key");
      continue;
    }
    const TypeInfo* type = TypeRegistry::Find(typeName);
    if (!type) {
      Error(cat() + "unknown component type");
      continue;
    }
    if (!type->add) {
      Error(cat() + "this type cannot be added to an object");
      continue;
    }
    CompPlan cp;
    cp.type = type;
    for (auto it = c.begin(); it != c.end(); ++it) {
      std::string_view k = it.key();
      if (k == "type" || k == "comment") continue;
      if (k == "enabled") {
        if (it->is_boolean()) cp.enabled = it->get<bool>();
        else Error(cat() + "field 'enabled': expected true or false, got " + JsonTypeName(*it));
      } else if (k == "fields") {
        if (it->is_object()) cp.sources.push_back({&it.value(), &s});
        else Error(cat() + "\"fields\" must be an object, got " + JsonTypeName(*it));
      } else {
        Error(cat() + "unknown key " + Strings::Quoted(k) + " (keys: type, enabled, fields)");
      }
    }
    p.comps.push_back(std::move(cp));
  }
  return true;
}

void PreparedScene::Impl::Expand(const json& arr, Scope& scope, int parent, const std::string& where) {
  if (!arr.is_array()) {
    Error(where + "expected an array of objects, got " + JsonTypeName(arr));
    return;
  }
  for (const json& o : arr) ExpandObject(o, scope, parent, nullptr);
}

// Adds one object (and its subtree) to the plan; returns its index or -1.
// `placementOf`: when this object is a prefab's root, the placement entry that placed it.
int PreparedScene::Impl::ExpandObject(const json& o, Scope& scope, int parent, const json* placementOf) {
  if (!o.is_object()) {
    Error(scope.file + ": expected an object entry, got " + JsonTypeName(o));
    return -1;
  }
  auto idIt = o.find("id");
  if (idIt == o.end() || !idIt->is_string() || idIt->str().empty()) {
    std::string hint = o.contains("name") && o["name"].is_string() ? " (named " + Strings::Quoted(o["name"].get<std::string>()) + ")" : "";
    Error(scope.file + ": an object without an \"id\"" + hint);
    return -1;
  }
  const std::string localId = idIt->get<std::string>();
  if (localId.find('/') != std::string::npos) {
    Error(At(scope, localId) + "an id may not contain '/'");
    return -1;
  }
  // The id messages name: the full id, so a prefab's part says which placement it belongs to.
  auto fullId = [&] {
    if (placementOf) return scope.prefix;
    return scope.prefix.empty() ? localId : scope.prefix + "/" + localId;
  };
  if (!scope.ids.insert(localId).second) {
    Error(At(scope, fullId()) + "duplicate id");
    return -1;
  }

  // A placement: expand the prefab's root in its own scope, then apply the placement's data.
  if (auto pf = o.find("prefab"); pf != o.end()) {
    auto at = [&] { return At(scope, fullId()); };
    if (!pf->is_string() || !IsSafeContentPath(pf->get<std::string>())) {
      Error(at() + "field 'prefab': expected a content path such as \"Prefabs/Cars/Hatchback\"");
      return -1;
    }
    for (auto it = o.begin(); it != o.end(); ++it) {
      std::string_view k = it.key();
      if (k != "id" && k != "prefab" && k != "name" && k != "tag" && k != "layer" && k != "active" &&
          k != "transform" && k != "overrides" && k != "comment")
        Error(at() + "unknown key " + Strings::Quoted(k) + " on a prefab placement (keys: id, prefab, name, tag, layer, "
                   "active, transform, overrides)");
    }
    std::string prefabPath = pf->get<std::string>();
    std::string contentPath = WithJsonExtension(prefabPath);
    for (const auto& open : prefabStack)
      if (open == contentPath) {
        Error(at() + "prefab " + Strings::Quoted(prefabPath) + " places itself");
        return -1;
      }
    std::string error;
    Doc* d = LoadPrefabDoc(contentPath, error);
    if (!d) {
      Error(at() + "field 'prefab': " + (error.empty() ? "broken prefab" : error) + " " + Strings::Quoted(prefabPath));
      return -1;
    }
    std::string full = scope.prefix.empty() ? localId : scope.prefix + "/" + localId;
    scopes.push_back(Scope{d->file, full, {}});
    Scope& inner = scopes.back();
    prefabStack.push_back(contentPath);
    int root = ExpandObject(d->tree.root()["objects"].at(0), inner, parent, &o);
    prefabStack.pop_back();
    if (root < 0) return -1;
    if (placementOf) ids.emplace(scope.prefix, root);  // a prefab whose root places another
    ApplyCommon(o, plans[static_cast<std::size_t>(root)], scope, fullId());
    if (auto ov = o.find("overrides"); ov != o.end()) ApplyOverrides(*ov, root, prefabPath, scope);
    return root;
  }

  for (auto it = o.begin(); it != o.end(); ++it) {
    std::string_view k = it.key();
    if (k != "id" && k != "name" && k != "tag" && k != "layer" && k != "active" && k != "transform" &&
        k != "components" && k != "children" && k != "comment")
      Error(At(scope, fullId()) + "unknown key " + Strings::Quoted(k) +
            " (keys: id, name, tag, layer, active, transform, components, children, prefab)");
  }
  int index = static_cast<int>(plans.size());
  plans.emplace_back();
  {
    ObjPlan& p = plans.back();
    p.localId = localId;
    p.scope = &scope;
    p.parent = parent;
    p.name = localId;
    if (placementOf) {
      // The prefab's root: it answers to the placement's id and, inside the prefab, its own.
      p.id = scope.prefix;
      ids.emplace(p.id, index);
      ids.emplace(scope.prefix + "/" + localId, index);
    } else {
      p.id = scope.prefix.empty() ? localId : scope.prefix + "/" + localId;
      ids.emplace(p.id, index);
    }
    ApplyCommon(o, p, scope, p.id);
    if (auto c = o.find("components"); c != o.end()) ReadComponents(*c, p, scope);
  }
  if (parent >= 0) plans[static_cast<std::size_t>(parent)].children.push_back(index);
  if (auto ch = o.find("children"); ch != o.end()) {
    if (ch->is_array()) {
      for (const json& c : *ch) ExpandObject(c, scope, index, nullptr);
    } else {
      Error(At(scope, fullId()) + "children: expected an array of objects, got " + JsonTypeName(*ch));
    }
  }
  return index;
}

void PreparedScene::Impl::ApplyOverrides(const json& ov, int root, const std::string& prefabPath, Scope& placing) {
  const ObjPlan& rp = plans[static_cast<std::size_t>(root)];
  std::string at = At(placing, rp.id) + "overrides: ";
  if (!ov.is_object()) {
    Error(at + "expected an object keyed by inner id, got " + JsonTypeName(ov));
    return;
  }
  for (auto it = ov.begin(); it != ov.end(); ++it) {
    const std::string key(it.key());
    int target = -1;
    if (auto f = ids.find(rp.id + "/" + key); f != ids.end()) target = f->second;
    if (target < 0) {  // a path of ids down the prefab's hierarchy
      int cur = root;
      std::size_t start = 0;
      while (cur >= 0 && start <= key.size()) {
        std::size_t end = key.find('/', start);
        if (end == std::string::npos) end = key.size();
        std::string seg = key.substr(start, end - start);
        int next = -1;
        for (int c : plans[static_cast<std::size_t>(cur)].children)
          if (plans[static_cast<std::size_t>(c)].localId == seg) next = c;
        cur = next;
        start = end + 1;
      }
      target = cur;
    }
    if (target < 0) {
      Error(at + "no object " + Strings::Quoted(key) + " in prefab " + Strings::Quoted(prefabPath));
      continue;
    }
    const json& o = it.value();
    ObjPlan& tp = plans[static_cast<std::size_t>(target)];
    std::string id = tp.id;
    if (!o.is_object()) {
      Error(At(placing, id) + "override: expected an object, got " + JsonTypeName(o));
      continue;
    }
    for (auto k = o.begin(); k != o.end(); ++k)
      if (k.key() != "name" && k.key() != "tag" && k.key() != "layer" && k.key() != "active" &&
          k.key() != "transform" && k.key() != "components" && k.key() != "comment")
        Error(At(placing, id) + "override: unknown key " + Strings::Quoted(k.key()) +
              " (keys: name, tag, layer, active, transform, components)");
    ApplyCommon(o, tp, placing, id);
    auto comps = o.find("components");
    if (comps == o.end()) continue;
    if (!comps->is_object()) {
      Error(At(placing, id) + "override: \"components\" must be an object keyed by type name");
      continue;
    }
    for (auto c = comps->begin(); c != comps->end(); ++c) {
      const std::string typeName(c.key());
      std::string cat = At(placing, id) + "override of component " + Strings::Quoted(typeName) + ": ";
      CompPlan* cp = nullptr;
      for (auto& x : tp.comps)
        if (x.type->name == typeName) {
          cp = &x;
          break;
        }
      if (!cp) {
        Error(cat + "the object has no such component");
        continue;
      }
      if (!c->is_object()) {
        Error(cat + "expected an object, got " + JsonTypeName(*c));
        continue;
      }
      for (auto k = c->begin(); k != c->end(); ++k) {
        if (k.key() == "enabled") {
          if (k->is_boolean()) cp->enabled = k->get<bool>();
          else Error(cat + "field 'enabled': expected true or false, got " + JsonTypeName(*k));
        } else if (k.key() == "fields") {
          if (k->is_object()) cp->sources.push_back({&k.value(), &placing});
          else Error(cat + "\"fields\" must be an object");
        } else if (k.key() != "comment") {
          Error(cat + "unknown key " + Strings::Quoted(k.key()) + " (keys: enabled, fields)");
        }
      }
    }
  }
}

Component* PreparedScene::Impl::Probe(const TypeInfo* t) {
  auto it = probes.find(t);
  if (it != probes.end()) return it->second;
  Component* c = probeObject && t->add ? t->add(probeObject) : nullptr;
  probes.emplace(t, c);
  return c;
}

void PreparedScene::Impl::DestroyProbes() {
  if (probeObject) {
    if (World* w = World::CurrentOrNull()) w->DestroyImmediate(probeObject);
  }
  probeObject = nullptr;
  probes.clear();
}

void PreparedScene::Impl::StepValidate() {
  World* w = World::CurrentOrNull();
  if (!w) {
    Error(main.file + ": no World to load into");
    return;
  }
  scopes.push_back(Scope{main.file, "", {}});
  const json& mainRoot = main.tree.root();
  auto objs = mainRoot.find("objects");
  if (objs != mainRoot.end()) Expand(*objs, scopes.back(), -1, main.file + ": objects: ");
  if (kind == SceneLoader::Kind::Prefab && (objs == mainRoot.end() || !objs->is_array() || objs->size() != 1))
    Error(main.file + ": a prefab needs exactly one root object in \"objects\"");
  if (!errors.empty()) return;

  // Fields, on probes. The probe object sits in the template store, so it never runs.
  probeObject = w->CreateObject("scene-load-probe", w->templateStore());
  std::unordered_map<const TypeInfo*, FieldList> probeFields;
  for (const ObjPlan& p : plans) {
    for (const CompPlan& cp : p.comps) {
      Component* probe = Probe(cp.type);
      if (!probe) {
        Error(At(*p.scope, p.id) + "component " + Strings::Quoted(cp.type->name) + ": cannot be added");
        continue;
      }
      if (cp.sources.empty()) continue;
      auto cached = probeFields.find(cp.type);
      if (cached == probeFields.end()) {
        cached = probeFields.emplace(cp.type, FieldList{}).first;
        cp.type->reflect(probe, cached->second);
      }
      const FieldList& fields = cached->second;
      for (const FieldSource& src : cp.sources) {
        Reader r{*this, *src.scope, p, cp.type->name, nullptr, nullptr, nullptr};
        for (auto it = src.fields->begin(); it != src.fields->end(); ++it) {
          const FieldPtr* f = fields.Find(it.key());
          std::string name(it.key());
          if (!f) {
            r.Fail(name, "unknown field (fields: " + fields.Names() + ")");
            continue;
          }
          r.Read(it.value(), *f, name);
        }
      }
    }
  }
  DestroyProbes();
}

// ---------------------------------------------------------------------------------------------
PreparedScene::PreparedScene() : impl_(std::make_unique<Impl>()) {
  impl_->stage = 3;
  impl_->Error("nothing was prepared");
}
PreparedScene::PreparedScene(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PreparedScene::~PreparedScene() = default;
PreparedScene::PreparedScene(PreparedScene&&) noexcept = default;
PreparedScene& PreparedScene::operator=(PreparedScene&&) noexcept = default;

bool PreparedScene::Step() {
  if (!impl_) return false;  // moved from
  Impl& im = *impl_;
  if (im.stage >= 3) return false;
  try {
    bool ok = true;
    switch (im.stage) {
      case 0: ok = im.StepRead(); break;
      case 1: ok = im.StepParse(); break;
      case 2: im.StepValidate(); break;
      default: break;
    }
    im.stage = ok && im.errors.empty() ? im.stage + 1 : 3;
  } catch (const std::exception& e) {
    im.DestroyProbes();
    im.Error(im.main.file + ": internal error while loading: " + e.what());
    im.stage = 3;
  }
  return im.stage < 3;
}

// A moved-from PreparedScene answers like a finished, failed one.
namespace {
const PreparedScene::Impl& Empty() {
  static const PreparedScene::Impl empty = [] {
    PreparedScene::Impl im;
    im.stage = 3;
    im.Error("nothing was prepared");
    return im;
  }();
  return empty;
}
}  // namespace
bool PreparedScene::finished() const { return !impl_ || impl_->stage >= 3; }
float PreparedScene::progress() const { return impl_ ? static_cast<float>(impl_->stage) / 3.0f : 1.0f; }
bool PreparedScene::ok() const { return impl_ && impl_->stage >= 3 && impl_->errors.empty(); }
const std::vector<std::string>& PreparedScene::errors() const { return (impl_ ? *impl_ : Empty()).errors; }
const std::string& PreparedScene::name() const { return (impl_ ? *impl_ : Empty()).name; }
const std::string& PreparedScene::file() const { return (impl_ ? *impl_ : Empty()).main.file; }
bool PreparedScene::isPrefab() const { return impl_ && impl_->kind == SceneLoader::Kind::Prefab; }
std::size_t PreparedScene::objectCount() const { return impl_ ? impl_->plans.size() : 0; }

namespace {
// Refuses a whole file: nothing of it may wake up.
void DestroyRoots(World& w, std::vector<GameObject*>& roots) {
  std::vector<Handle> handles;
  for (GameObject* r : roots) handles.push_back(r->handle());
  roots.clear();
  for (Handle h : handles)
    if (Object* o = Object::Resolve(h)) w.DestroyImmediate(o);
}
}  // namespace

LoadResult PreparedScene::Build(Scene* scene) {
  LoadResult result;
  if (!ok()) {
    result.errors = errors();
    return result;
  }
  Impl& im = *impl_;
  result.name = im.name;
  if (!ok()) {
    result.errors = im.errors.empty() ? std::vector<std::string>{im.main.file + ": not prepared"} : im.errors;
    return result;
  }
  World* w = World::CurrentOrNull();
  if (!w || !scene) {
    result.errors.push_back(im.main.file + ": no World or scene to build into");
    return result;
  }
  std::size_t errorsBefore = im.errors.size();
  try {
    // Templates that fields refer to are built first, outside the activation batch.
    std::map<std::string, GameObject*> templates;
    for (const auto& [path, prep] : im.templateRefs) {
      std::vector<std::string> errs;
      SceneSubsystem* ss = SceneManager::Subsystem();
      GameObject* t = ss ? ss->LoadTemplate(path, &errs) : nullptr;
      if (!t) im.Error(im.main.file + ": missing prefab " + Strings::Quoted(path));
      templates[path] = t;
    }
    std::vector<GameObject*> built(im.plans.size(), nullptr);
    std::vector<std::vector<Component*>> comps(im.plans.size());
    {
      World::ActivationBatch batch(*w);
      for (std::size_t i = 0; i < im.plans.size() && im.errors.size() == errorsBefore; ++i) {
        const ObjPlan& p = im.plans[i];
        Transform* parent = p.parent >= 0 ? built[static_cast<std::size_t>(p.parent)]->transform() : nullptr;
        GameObject* go = w->CreateObject(p.name, scene, parent);
        built[i] = go;
        go->SetTag(p.tag);
        go->SetLayer(p.layer);
        Transform* t = go->transform();
        t->SetLocalPosition(p.position);
        t->SetLocalRotation(p.rotation);
        t->SetLocalScale(p.scale);
        if (!p.active) go->SetActive(false);
        if (p.parent < 0) result.roots.push_back(go);
        comps[i].reserve(p.comps.size());
        for (const CompPlan& cp : p.comps) {
          Component* c = cp.type->add(go);
          if (!c) {
            im.Error(im.At(*p.scope, p.id) + "component " + Strings::Quoted(cp.type->name) + ": cannot be added");
            break;
          }
          if (!cp.enabled) c->SetEnabled(false);
          comps[i].push_back(c);
        }
      }
      for (std::size_t i = 0; i < im.plans.size() && im.errors.size() == errorsBefore; ++i) {
        const ObjPlan& p = im.plans[i];
        for (std::size_t k = 0; k < p.comps.size(); ++k) {
          const CompPlan& cp = p.comps[k];
          FieldList fields;
          cp.type->reflect(comps[i][k], fields);
          for (const FieldSource& src : cp.sources) {
            Reader r{im, *src.scope, p, cp.type->name, &built, &comps, &templates};
            for (auto it = src.fields->begin(); it != src.fields->end(); ++it) {
              const FieldPtr* f = fields.Find(it.key());
              if (f) r.Read(it.value(), *f, std::string(it.key()));
              else r.Fail(std::string(it.key()), "unknown field");
            }
          }
        }
      }
      if (im.errors.size() != errorsBefore) DestroyRoots(*w, result.roots);
    }
  } catch (const std::exception& e) {
    im.Error(im.main.file + ": internal error while building: " + e.what());
    DestroyRoots(*w, result.roots);
  }
  if (im.errors.size() != errorsBefore) {
    result.errors.assign(im.errors.begin() + static_cast<std::ptrdiff_t>(errorsBefore), im.errors.end());
    im.errors.resize(errorsBefore);
    return result;
  }
  result.ok = true;
  return result;
}

// ---------------------------------------------------------------------------------------------
PreparedScene SceneLoader::Begin(std::string path, Kind kind) {
  auto im = std::make_unique<PreparedScene::Impl>();
  im->kind = kind;
  im->main.file = ContentLabel(path);
  im->path = ContentFilePath(path);
  return PreparedScene(std::move(im));
}

PreparedScene SceneLoader::BeginText(std::string text, std::string fileLabel, Kind kind) {
  auto im = std::make_unique<PreparedScene::Impl>();
  im->kind = kind;
  im->main.file = std::move(fileLabel);
  im->main.text = std::move(text);
  im->stage = 1;
  return PreparedScene(std::move(im));
}

PreparedScene SceneLoader::Prepare(std::string path, Kind kind) {
  PreparedScene p = Begin(std::move(path), kind);
  while (p.Step()) {
  }
  return p;
}

LoadResult SceneLoader::Load(std::string path, Scene* scene) {
  PreparedScene p = Prepare(std::move(path));
  LoadResult r = p.ok() ? p.Build(scene) : LoadResult{};
  if (!p.ok()) {
    r.name = p.name();
    r.errors = p.errors();
  }
  if (!r.ok) LogErrors(r.errors, "scene file '" + p.file() + "' refused");
  return r;
}

}  // namespace qm
