// Building a validated plan into live objects.

#include "platform/scene/scene_loader_impl.h"

namespace qm {
using namespace sl;

namespace {
// Refuses a whole file: nothing of it may wake up.
void DestroyRoots(World& w, std::vector<GameObject*>& roots) {
  // Handles are taken before anything is destroyed: a root that goes while an earlier one is being
  // destroyed no longer resolves and is skipped, where a kept pointer would dangle. The caller's
  // list is emptied too, so a refused result holds no dead objects and a second call does nothing.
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
  // Errors past this mark belong to this build. The loops below compare against it, so a missing
  // template or a failed component stops the work before the next object.
  std::size_t errorsBefore = im.errors.size();
  try {
    // Templates that fields refer to are built first, outside the activation batch.
    std::map<std::string, GameObject*> templates;
    for (const auto& [path, prep] : im.templateRefs) {
      std::vector<std::string> errs;
      SceneSubsystem* ss = SceneManager::Subsystem();
      // Built from the preparation that checked the reference (null: the template was in the
      // store already then).
      GameObject* t = ss ? ss->LoadTemplate(path, &errs, prep.get()) : nullptr;
      if (!t) im.Error(im.main.file + ": missing prefab " + Strings::Quoted(path));
      templates[path] = t;
    }
    std::vector<GameObject*> built(im.plans.size(), nullptr);
    std::vector<std::vector<Component*>> comps(im.plans.size());
    {
      // The batch must enclose creation, field reading and the DestroyRoots call at its end, so
      // that a refused file is gone before the batch closes.
      World::ActivationBatch batch(*w);
      for (std::size_t i = 0; i < im.plans.size() && im.errors.size() == errorsBefore; ++i) {
        const ObjPlan& p = im.plans[i];
        // Parents come before their children in the plan, so built[p.parent] is already filled.
        // With parents -1, 0, 1, 0 the first object is the only root, and only it enters
        // result.roots; destroying the roots takes the rest along.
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
          // Keeps comps[i][k] in step with p.comps[k], which the field pass relies on; a component
          // that could not be added leaves a gap only when that pass will not run.
          comps[i].push_back(c);
        }
      }
      FieldList fields;  // one component's at a time; the list's storage is kept
      // Fields wait for a second pass because a reference may name an object or component later in
      // the plan; by now all of them exist and the Reader can look them up in built and comps.
      for (std::size_t i = 0; i < im.plans.size() && im.errors.size() == errorsBefore; ++i) {
        const ObjPlan& p = im.plans[i];
        for (std::size_t k = 0; k < p.comps.size(); ++k) {
          const CompPlan& cp = p.comps[k];
          fields.fields.clear();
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
    // Only this build's errors move to the result, and the preparation's list shrinks to its old
    // length. With 0 before and 2 added, the result gets both and the list is empty again, so ok()
    // still holds and Build can be called once more.
    result.errors.assign(im.errors.begin() + static_cast<std::ptrdiff_t>(errorsBefore), im.errors.end());
    im.errors.resize(errorsBefore);
    return result;
  }
  result.ok = true;
  return result;
}


}  // namespace qm
