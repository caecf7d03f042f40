// Scene and prefab files. One preparation reads the file and every prefab it places, expands
// placements into a flat plan of objects (depth-first, the order they will be built and
// awoken in), and validates every field by reading it into a probe instance of its component
// type (a template-store object that never runs), checking references against the plan. Only
// a file with no error is ever built; building reads the same fields again into the real
// components. The build and the validation share one reader, so they cannot disagree.

#include "platform/scene/scene_loader.h"

#include <cxxabi.h>

#include <chrono>

#include "platform/scene/scene_loader_impl.h"

namespace qm {
using namespace sl;

// Built once, on the first call, and shared by reference afterwards. The SetActive entry checks
// its target with dynamic_cast, so an Object of another type is left alone.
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

// Newlines go between entries only: two errors give two lines with no trailing newline, and an
// empty list gives an empty string.
std::string LoadResult::ErrorText() const {
  std::string out;
  for (const auto& e : errors) {
    if (!out.empty()) out += '\n';
    out += e;
  }
  return out;
}

namespace sl {

// "qm::Rigidbody" -> "Rigidbody", for messages.
std::string PrettyTypeName(const char* mangled) {
  // __cxa_demangle returns a malloc'd buffer, so it is copied into s and then released with free;
  // on failure d is null, which free accepts, and the mangled name is used.
  int status = 0;
  char* d = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string s = (status == 0 && d) ? d : mangled;
  std::free(d);
  // Names with template arguments stay whole, because the last "::" may lie inside the brackets:
  // "qm::Ref<qm::Car>" would be cut to "Car>".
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
std::vector<std::string>& TemplatesBeingPrepared() {
  // One list for the whole program, created on first use; callers get a reference, so a change by
  // one is seen by the others.
  static std::vector<std::string> open;
  return open;
}

}  // namespace sl

// One probe per component type, shared by all plans. A null result is cached as well, so a type
// that cannot be added is tried once and each component using it still gets its own error.
// probeObject must exist before the first call, or the null sticks.
Component* PreparedScene::Impl::Probe(const TypeInfo* t) {
  auto it = probes.find(t);
  if (it != probes.end()) return it->second;
  Component* c = probeObject && t->add ? t->add(probeObject) : nullptr;
  probes.emplace(t, c);
  return c;
}

// The cached components belong to probeObject, so the map is emptied together with it; otherwise
// Probe would hand out dangling pointers. Calling it again, or before a probe object exists, does
// no harm.
void PreparedScene::Impl::DestroyProbes() {
  if (probeObject) {
    if (World* w = World::CurrentOrNull()) w->DestroyImmediate(probeObject);
  }
  probeObject = nullptr;
  probes.clear();
}

// Flattens the parsed file into plans and reports structural errors through the errors list, as it
// has no return value; Step reads that list to decide whether the Fields stage follows.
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
  // The end() test must come first, since objs can only be dereferenced when the key was found. A
  // scene may lack "objects" or hold several roots; a prefab with 0 or 2 is refused.
  if (kind == SceneLoader::Kind::Prefab && (objs == mainRoot.end() || !objs->is_array() || objs->size() != 1))
    Error(main.file + ": a prefab needs exactly one root object in \"objects\"");
  // Leaving here means a refused plan creates no probe object, so there is nothing to clean up.
  if (!errors.empty()) return;
  // Fields, on probes. The probe object sits in the template store, so it never runs.
  probeObject = w->CreateObject("scene-load-probe", w->templateStore());
}

// Resumable: fieldsNext, the probes and their field lists survive between calls. False means the
// time ran out and the next call goes on from the same object; true means the last plan is done
// and the probes are gone.
bool PreparedScene::Impl::StepFields() {
  const auto begin = std::chrono::steady_clock::now();
  const auto limit = std::chrono::duration<double, std::milli>(stepMs);
  // first marks where this call began. With first at 5 and a limit of 2 ms, object 5 is read
  // whatever it costs, and object 6 only if less than 2 ms have passed. A stepMs of 0 reads
  // everything in one call.
  for (const std::size_t first = fieldsNext; fieldsNext < plans.size(); ++fieldsNext) {
    // At least one object a step, however short the step.
    if (stepMs > 0 && fieldsNext > first && std::chrono::steady_clock::now() - begin >= limit) return false;
    const ObjPlan& p = plans[fieldsNext];
    for (const CompPlan& cp : p.comps) {
      Component* probe = Probe(cp.type);
      if (!probe) {
        Error(At(*p.scope, p.id) + "component " + Strings::Quoted(cp.type->name) + ": cannot be added");
        continue;
      }
      // A component without field sources still had to be probed, to learn whether it can be
      // added, but needs no field list.
      if (cp.sources.empty()) continue;
      // reflect runs once per type. The cached pointers lead into the shared probe, so each
      // object's values land on top of the previous one's; only the errors matter here.
      auto cached = probeFields.find(cp.type);
      if (cached == probeFields.end()) {
        cached = probeFields.emplace(cp.type, FieldList{}).first;
        cp.type->reflect(probe, cached->second);
      }
      const FieldList& fields = cached->second;
      for (const FieldSource& src : cp.sources) {
        // The three null pointers tell the Reader that no live objects, components or templates
        // exist yet; Build passes real ones.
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
  // These lists point into the probes just destroyed, so they must go as well.
  probeFields.clear();
  return true;
}

// ---------------------------------------------------------------------------------------------
PreparedScene::PreparedScene() : impl_(std::make_unique<Impl>()) {
  // Starts finished with an error, so Step returns false at once and ok() is false; an empty plan
  // without one would pass for a success.
  impl_->stage = Impl::Stage::Finished;
  impl_->Error("nothing was prepared");
}
PreparedScene::PreparedScene(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PreparedScene::~PreparedScene() = default;
PreparedScene::PreparedScene(PreparedScene&&) noexcept = default;
PreparedScene& PreparedScene::operator=(PreparedScene&&) noexcept = default;

// Runs one stage, or one time slice of the Fields stage, and returns whether more remains. A false
// result or any recorded error jumps straight to Finished, so later stages can count on clean
// input; callers tell success from failure with ok().
bool PreparedScene::Step() {
  if (!impl_) return false;  // moved from
  Impl& im = *impl_;
  using Stage = Impl::Stage;
  if (im.finished()) return false;
  try {
    bool ok = true;
    Stage next = Stage::Finished;
    switch (im.stage) {
      case Stage::Read: ok = im.StepRead(), next = Stage::Parse; break;
      case Stage::Parse: ok = im.StepParse(), next = Stage::Validate; break;
      case Stage::Validate: im.StepValidate(), next = Stage::Fields; break;
      case Stage::Fields:
        // Every field is read before the errors count, so all of them are reported at once.
        if (!im.StepFields()) return true;
        break;
      case Stage::Finished: break;
    }
    im.stage = ok && im.errors.empty() ? next : Stage::Finished;
  } catch (const std::exception& e) {
    // The probe object lives in the World's template store, not in this object, so an exception
    // must not leave it behind.
    im.DestroyProbes();
    im.Error(im.main.file + ": internal error while loading: " + e.what());
    im.stage = Stage::Finished;
  }
  return !im.finished();
}

void PreparedScene::SetStepMs(double ms) {
  if (impl_) impl_->stepMs = ms;
}

// A moved-from PreparedScene answers like a finished, failed one.
namespace {
const PreparedScene::Impl& Empty() {
  // Static because errors(), name() and file() return references, which must outlive the call.
  static const PreparedScene::Impl empty = [] {
    PreparedScene::Impl im;
    im.stage = PreparedScene::Impl::Stage::Finished;
    im.Error("nothing was prepared");
    return im;
  }();
  return empty;
}
}  // namespace
bool PreparedScene::finished() const { return !impl_ || impl_->finished(); }
float PreparedScene::progress() const {
  // Advances by stage, not by object, so it stands still while Fields takes several steps. A
  // failed preparation also reads 1, since failure moves the stage to Finished.
  return impl_ ? static_cast<float>(impl_->stage) / static_cast<float>(Impl::Stage::Finished) : 1.0f;
}
bool PreparedScene::ok() const { return impl_ && impl_->finished() && impl_->errors.empty(); }
const std::vector<std::string>& PreparedScene::errors() const { return (impl_ ? *impl_ : Empty()).errors; }
const std::string& PreparedScene::name() const { return (impl_ ? *impl_ : Empty()).name; }
const std::string& PreparedScene::file() const { return (impl_ ? *impl_ : Empty()).main.file; }
bool PreparedScene::isPrefab() const { return impl_ && impl_->kind == SceneLoader::Kind::Prefab; }
std::size_t PreparedScene::objectCount() const { return impl_ ? impl_->plans.size() : 0; }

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
  // The text is already here, so the Read stage is skipped and path stays unset.
  im->stage = PreparedScene::Impl::Stage::Parse;
  return PreparedScene(std::move(im));
}

PreparedScene SceneLoader::Prepare(std::string path, Kind kind) {
  PreparedScene p = Begin(std::move(path), kind);
  // Runs all stages on the calling thread; the result may have failed, so check ok() before
  // building.
  while (p.Step()) {
  }
  return p;
}

LoadResult SceneLoader::Load(std::string path, Scene* scene) {
  PreparedScene p = Prepare(std::move(path));
  // Build is skipped after a failed preparation, whose name and errors are copied instead; either
  // way the caller gets the same errors that are logged.
  LoadResult r = p.ok() ? p.Build(scene) : LoadResult{};
  if (!p.ok()) {
    r.name = p.name();
    r.errors = p.errors();
  }
  if (!r.ok) LogErrors(r.errors, "scene file '" + p.file() + "' refused");
  return r;
}

}  // namespace qm
