// Reading JSON values into reflected fields, for validation (into probes) and for the build.

#include "platform/scene/scene_loader_impl.h"

namespace qm {
using namespace sl;

namespace sl {

// Records the error through im.Error and returns false in every case, so a caller can report and
// leave in one statement. Functions that return a pointer write "return Fail(...), nullptr", where
// the comma operator discards the false.
bool Reader::Fail(const std::string& path, const std::string& msg) const {
  im.Error(im.At(scope, obj.id) + "component " + Strings::Quoted(comp) + ": field " + Strings::Quoted(path) + ": " + msg);
  return false;
}

// The caller's out must have room for maxN floats. n is set once the length has passed, and a bad
// element stops the loop with the earlier ones already written to out. Callers therefore read into
// a local array and copy it into the field after success.
bool Reader::Floats(const json& j, const std::string& path, std::size_t minN, std::size_t maxN, float* out,
            std::size_t& n) const {
  if (!j.is_array() || j.size() < minN || j.size() > maxN) {
    // The wording names just the two ends of the range, which is exact for the 3 to 4 that
    // ReadColor and ReadRotation ask for.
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

int Reader::HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes a hexadecimal string or an array of 3 or 4 numbers. c is assigned after every check has
// passed, so a bad value leaves the old colour in place.
bool Reader::ReadColor(const json& j, const std::string& path, Color& c) const {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
      return Fail(path, "expected \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"");
    float v[4] = {0, 0, 0, 1};
    // Seven characters give i = 0, 1, 2 and leave alpha at its initial 1; nine characters also
    // give i = 3, which overwrites alpha. For "#ff8000", the pair "80" is 8 * 16 + 0 = 128, and
    // 128 / 255 is about 0.502.
    for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
      int hi = HexDigit(s[1 + i * 2]), lo = HexDigit(s[2 + i * 2]);
      if (hi < 0 || lo < 0) return Fail(path, "bad hexadecimal colour \"" + s + "\"");
      v[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    c = {v[0], v[1], v[2], v[3]};
    return true;
  }
  // Array components are stored as given, neither divided by 255 nor clamped: [1, 0.5, 0] becomes
  // (1, 0.5, 0, 1).
  float v[4] = {0, 0, 0, 1};
  std::size_t n = 0;
  if (!Floats(j, path, 3, 4, v, n)) return false;
  c = {v[0], v[1], v[2], n == 4 ? v[3] : 1.0f};
  return true;
}

// Turns a reference into an object, or reports the error and returns null. accept is the field's
// type test, and null means that no type is demanded. Without built the result is a probe that
// shows the reference has a fitting type, so callers must not keep its handle.
Object* Reader::Target(const json& j, const std::string& path, const RefOps* accept, bool allowTemplate) const {
  if (!j.is_object()) return Fail(path, "expected {\"ref\": id}, got " + JsonTypeName(j)), nullptr;
  const json* idj = nullptr;
  const json* compj = nullptr;
  const json* assetj = nullptr;
  // With allowTemplate false, "asset" falls through to the unknown key error. ReadCall relies on
  // this to keep prefabs out of event arguments.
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
  // FindId gives a negative number for an unknown id. That has to be tested before the cast to
  // size_t, which would turn -1 into a huge index.
  int target = im.FindId(scope, id);
  if (target < 0) return Fail(path, "dangling reference: no object with id " + Strings::Quoted(id)), nullptr;
  const ObjPlan& tp = im.plans[static_cast<std::size_t>(target)];
  // A missing "component" becomes an empty name, which Resolve takes as "pick whatever fits the
  // field".
  std::string compName = compj ? compj->get<std::string>() : std::string();
  return Resolve(tp, target, compName, id, path, accept);
}

// Picks the object itself, the component named by compName, or the first one that accept takes.
// Both phases follow the same path and differ just in where the object comes from: the built
// arrays or the probes. What passes validation is thus chosen by the same rule during the build.
Object* Reader::Resolve(const ObjPlan& tp, int target, const std::string& compName, const std::string& id,
                const std::string& path, const RefOps* accept) const {
  if (!accept && compName.empty()) return built ? (*built)[static_cast<std::size_t>(target)] : im.probeObject;
  if (accept && accept->wantsGameObject) {
    if (!compName.empty())
      return Fail(path, "the field takes an object, not a component: drop \"component\""), nullptr;
    if (built) return (*built)[static_cast<std::size_t>(target)];
    return im.probeObject;
  }
  // The inner lists of builtComps run parallel to the plan's comps, so k - 1 indexes both. A
  // change to the order of one must be made in the other, or references would land on the wrong
  // component.
  auto candidate = [&](std::size_t k) -> Object* {  // k == 0: transform; k-1: component
    if (k == 0) return built ? static_cast<Object*>((*built)[static_cast<std::size_t>(target)]->transform())
                             : static_cast<Object*>(im.probeObject->transform());
    const CompPlan& cp = tp.comps[k - 1];
    return built ? static_cast<Object*>((*builtComps)[static_cast<std::size_t>(target)][k - 1])
                 : static_cast<Object*>(im.Probe(cp.type));
  };
  if (!compName.empty()) {
    std::size_t k = 0;
    // The transform is not looked up in comps, so its name leaves k at 0. A component at index i
    // gives k = i + 1: the second one (i = 1) gives k = 2, and candidate(2) reads comps[1]. This
    // keeps 0 free to mean "not found", and the k == 0 in the loop condition makes the first of
    // several components of one type win.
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
  // The bound is inclusive because slot 0 is the transform: an object with two components is tried
  // at k = 0, 1 and 2. accept is not null by now, since a null accept with an empty name returned
  // at the top; the error below depends on that.
  for (std::size_t k = 0; k <= tp.comps.size(); ++k) {
    Object* o = candidate(k);
    if (!accept || accept->cast(o)) return o;
  }
  return Fail(path, "object " + Strings::Quoted(id) + " has no component that is a " + PrettyTypeName(accept->typeName)),
         nullptr;
}

namespace {
// The template's root itself, or its transform or first component that `accept` takes.
Object* OnTemplate(const Reader& r, GameObject* root, const std::string& p, const std::string& path,
                   const RefOps* accept) {
  // The order of root, transform, then components matches the probe checks at the end of
  // TemplateTarget. Keep the two alike, or validation could accept a different target than the
  // build picks.
  if (!accept || accept->wantsGameObject) return root;
  if (accept->cast(root->transform())) return root->transform();
  for (const auto& c : root->components())
    if (accept->cast(c.get())) return c.get();
  return r.Fail(path, "prefab " + Strings::Quoted(p) + " has no component that is a " + PrettyTypeName(accept->typeName)),
         nullptr;
}

// A template an earlier load built into the current World's store, or null.
GameObject* BuiltTemplate(const std::string& p) {
  // Having no current World, or a World without a SceneSubsystem, counts as "not built yet" and is
  // no error.
  World* w = World::CurrentOrNull();
  const SceneSubsystem* ss = w ? w->GetSubsystem<SceneSubsystem>() : nullptr;
  return ss ? ss->FindTemplate(p) : nullptr;
}
}  // namespace

// During the build this is a lookup in templates. During validation the prefab is prepared on its
// first mention and kept in im.templateRefs, so later references to the same path reuse the
// result.
Object* Reader::TemplateTarget(const json& a, const std::string& path, const RefOps* accept) const {
  if (!a.is_string()) return Fail(path, "\"asset\" must be a prefab path"), nullptr;
  std::string p = a.get<std::string>();
  if (built) {
    auto it = templates->find(p);
    // A path absent from templates and one mapped to null are treated alike, as a missing prefab.
    GameObject* root = it == templates->end() ? nullptr : it->second;
    if (!root) return Fail(path, "missing prefab " + Strings::Quoted(p)), nullptr;
    return OnTemplate(*this, root, p, path, accept);
  }
  auto it = im.templateRefs.find(p);
  if (it == im.templateRefs.end()) {
    if (!IsSafeContentPath(p)) return Fail(path, "bad prefab path " + Strings::Quoted(p)), nullptr;
    // A template already in the store is what the build will use: check against it instead
    // of reading and checking its file again (a null entry stands for it).
    if (BuiltTemplate(p)) {
      it = im.templateRefs.emplace(p, nullptr).first;
    } else {
      std::string file = WithJsonExtension(p);
      // TemplatesBeingPrepared works as a stack of the files whose Prepare call is still running.
      // If prefab A refers to B and B refers back to A, the second A is found here and reported,
      // where preparing it again would recurse without end. The push before Prepare and the pop
      // after it must stay paired.
      for (const auto& open : TemplatesBeingPrepared())
        if (open == file) return Fail(path, "prefab " + Strings::Quoted(p) + " refers to itself"), nullptr;
      TemplatesBeingPrepared().push_back(file);
      auto prep = std::make_unique<PreparedScene>(SceneLoader::Prepare(file, SceneLoader::Kind::Prefab));
      TemplatesBeingPrepared().pop_back();
      // The entry is stored even when preparation failed. The first reference copies the prefab's
      // own errors; later ones stop at the ok() test further down and add one line for their own
      // field.
      it = im.templateRefs.emplace(p, std::move(prep)).first;
      if (!it->second->ok()) {
        for (const auto& e : it->second->errors()) im.Error(e);
        return Fail(path, "missing or broken prefab " + Strings::Quoted(p)), nullptr;
      }
    }
  }
  // The null entry holds no pointer to the template, so the store is asked again for each
  // reference.
  if (!it->second) {
    GameObject* root = BuiltTemplate(p);
    if (!root) return Fail(path, "missing prefab " + Strings::Quoted(p)), nullptr;
    return OnTemplate(*this, root, p, path, accept);
  }
  if (!it->second->ok()) return Fail(path, "missing or broken prefab " + Strings::Quoted(p)), nullptr;
  // This prefab has been prepared but not built, so there are no real objects to test. Its first
  // plan stands for the root, and a probe of each component type answers the cast. The empty test
  // has to come before plans[0].
  const PreparedScene::Impl& t = it->second->impl();
  if (t.plans.empty()) return Fail(path, "prefab " + Strings::Quoted(p) + " has no objects"), nullptr;
  if (!accept || accept->wantsGameObject) return im.probeObject;
  if (accept->cast(im.probeObject->transform())) return im.probeObject->transform();
  for (const auto& cp : t.plans[0].comps)
    if (Component* c = im.Probe(cp.type); accept->cast(c)) return c;
  return Fail(path, "prefab " + Strings::Quoted(p) + " has no component that is a " + PrettyTypeName(accept->typeName)),
         nullptr;
}

// Reads one event entry into call. All the names are checked in both phases, while the target
// handle is filled in only when built is set. call is left untouched until the target, component
// and method have been resolved.
bool Reader::ReadCall(const json& e, const std::string& path, BoundCall& call) const {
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
  // The object itself is not among its comps, so this name gets its own type info and the object
  // as target.
  if (typeName == "GameObject") {
    type = &GameObjectTypeInfo();
    targetObj = built ? (*built)[static_cast<std::size_t>(t)] : nullptr;
  } else {
    // The type comes from the plan, so the method can be checked before anything is built. The
    // !type condition stops at the first component with that name.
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
    // The first name gets no separator and the later ones get ", " in front, as in "Open, Close".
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
  // A dynamic call records the kind of its argument but no value. "args" is refused beside it even
  // as an empty array, whereas "dynamic": false acts as if the key were absent.
  if (isDynamic) {
    if (args) return Fail(path, "an event entry takes either \"args\" or \"dynamic\"");
    if (m->arg == ArgKind::None) return Fail(path, Strings::Quoted(methodName) + " takes no argument to pass on");
    call.dynamic = true;
    call.arg.kind = m->arg;
    return true;
  }
  if (args && !args->is_array()) return Fail(path, "\"args\" must be an array");
  // Missing "args" counts as zero arguments, so a method without an argument accepts both no key
  // and []. For the others, n == 1 also proves that args is not null before at(0).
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
      // The null accept lets the argument be an object or a named component of any type. The
      // result may be a probe, which is why the handle is copied only when built is set.
      Object* o = Target(a, path, nullptr, false);
      if (!o) return false;
      if (built) call.arg.obj.handle = o->handle();
      break;
    }
    case ArgKind::None: break;
  }
  return true;
}

// Writes the value through f.ptr, whose real type must match f.kind, since the casts are
// unchecked. Plain values are written in both phases; handles, assets and event calls are stored
// only when built is set, apart from a JSON null, which clears a reference or asset in either
// phase. Structs and lists call back into Read with a longer path, so an error names the exact
// member.
bool Reader::Read(const json& j, const FieldPtr& f, const std::string& path) const {
  switch (f.kind) {
    case FieldKind::Bool:
      if (!j.is_boolean()) return Fail(path, "expected true or false, got " + JsonTypeName(j));
      *static_cast<bool*>(f.ptr) = j.get<bool>();
      return true;
    case FieldKind::Int: {
      // An enum field takes a value name or an integer. A string on a field without enumInfo falls
      // through to the integer error, and an integer is checked against the range of int, not
      // against the listed values.
      if (j.is_string() && f.enumInfo) {
        const EnumInfo* names = f.enumInfo();
        const int* v = names->Find(j.str());
        if (!v) return Fail(path, "unknown value " + Strings::Quoted(j.str()) + " (values: " + names->Names() + ")");
        *static_cast<int*>(f.ptr) = *v;
        return true;
      }
      if (!j.is_number_integer())
        return Fail(path, std::string(f.enumInfo ? "expected a value name or an integer" : "expected an integer") +
                              ", got " + JsonTypeName(j));
      long long v = j.get<long long>();
      // Large unsigned values need their own test, because the signed read above can wrap:
      // 18446744073709551615 would become -1 and pass the range check below.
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
      // The local q keeps the field's old rotation when the value is bad.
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
      // Unlike an event argument, a reference field may point to a prefab, so templates are
      // allowed here.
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
      // The tests run from left to right: "asset" is looked up only once j is known to be an
      // object that contains it.
      if (!j.is_object() || j.size() != 1 || !j.contains("asset") || !j["asset"].is_string())
        return Fail(path, "expected {\"asset\": path}, got " + JsonTypeName(j));
      std::string p = j["asset"].get<std::string>();
      if (!Assets::HasLoader(f.asset->type))
        return Fail(path, "no loader for asset type " + PrettyTypeName(f.asset->type.name()) +
                              " (asset " + Strings::Quoted(p) + ")");
      std::string err;
      // The asset is loaded during validation too, so a missing one is reported before the build
      // starts. The result is then dropped, and the field is set only when built is set.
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
      // The entries replace the calls the event already held; without the clear they would be
      // added to them.
      if (built) ev->calls.clear();
      bool ok = true;
      for (std::size_t i = 0; i < j.size(); ++i) {
        BoundCall call;
        // A bad entry is reported and skipped, and the loop goes on, so one run shows the errors
        // of the later entries as well. The good entries keep their order.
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
      // Fills sub with the struct's fields, based on f.ptr, so the nested Read writes straight
      // into the struct. Members that the JSON does not mention keep their present values.
      f.reflectStruct(f.ptr, sub);
      bool ok = true;
      for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldPtr* sf = sub.Find(it.key());
        if (!sf) {
          ok = Fail(path + "." + std::string(it.key()), "unknown field (fields: " + sub.Names() + ")");
          continue;
        }
        // Read stands to the left of && on purpose: with ok first, one failure would short-circuit
        // the rest, and the later fields would be neither read nor checked.
        ok = Read(it.value(), *sf, path + "." + std::string(it.key())) && ok;
      }
      return ok;
    }
    case FieldKind::List: {
      if (!j.is_array()) return Fail(path, "expected an array, got " + JsonTypeName(j));
      // The list takes the length of the array before any element is asked for, so at(i) has an
      // element to point to. Three old elements and a JSON array of two leave two.
      f.list->resize(f.ptr, j.size());
      bool ok = true;
      for (std::size_t i = 0; i < j.size(); ++i)
        ok = Read(j.at(i), f.list->at(f.ptr, i), path + "[" + std::to_string(i) + "]") && ok;
      return ok;
    }
  }
  // Every case above returns, so control gets here only for a kind that the switch does not list.
  return Fail(path, "unsupported field kind");
}

// Three numbers are taken as Euler angles; four are the quaternion's components and are scaled to
// length one. q is assigned only on success.
bool Reader::ReadRotation(const json& j, const std::string& path, Quaternion& q) const {
  float v[4];
  std::size_t n = 0;
  if (!Floats(j, path, 3, 4, v, n)) return false;
  if (n == 3) {
    q = Quaternion::Euler(v[0], v[1], v[2]);
    return true;
  }
  float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
  // Written as !(len > 1e-6f) so that NaN fails too. Components near 1e30 overflow to infinity
  // when squared, and dividing by that would give all zeros, so an infinite length is refused as
  // well. By contrast, [0, 0, 0, 2] has length 2 and becomes [0, 0, 0, 1].
  if (!(len > 1e-6f) || !std::isfinite(len)) return Fail(path, "a quaternion of length zero");
  q = {v[0] / len, v[1] / len, v[2] / len, v[3] / len};
  return true;
}

}  // namespace sl

}  // namespace qm
