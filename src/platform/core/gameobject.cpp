/*
 * Builds scene objects, changes their tag, active flag and components, finds them by name or tag,
 * and destroys or clones them. Each setter here updates the object's own fields, and tells the
 * World when the object has one. Cloning takes two passes inside one activation batch: CloneTree
 * copies the hierarchy and records which original became which clone, then InstantiateImpl uses
 * that record to redirect references. Lookups and cloning go through World::Current().
 */
#include "platform/core/gameobject.h"

#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace qm {

GameObject::GameObject(std::string name, Scene* scene) : name_(std::move(name)), scene_(scene) {
  // The Transform is stored directly instead of through Attach, so its owner is set by hand and no
  // OnComponentAttached call is made. transform_ is a plain pointer into components_, which holds
  // the ownership.
  auto t = std::make_unique<Transform>();
  t->go_ = this;
  transform_ = t.get();
  components_.push_back(std::move(t));
}

GameObject::~GameObject() {
  // Components go in reverse order of addition; the Transform (first) goes last.
  while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
  World& w = World::Current();
  return w.CreateObject(std::move(name), parent ? parent->gameObject()->scene() : w.activeScene(), parent);
}

bool GameObject::isTemplate() const { return scene_ && scene_->isTemplateStore; }

void GameObject::SetTag(std::string tag) {
  if (tag == tag_) return;
  World* w = world();
  // Untag runs while tag_ still holds the old value and Tagged once it holds the new one, so the
  // order around the assignment matters.
  if (w) w->Untag(this);
  tag_ = std::move(tag);
  if (w) w->Tagged(this);
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Only the object's own flag changes here; activeInHierarchy_, which the lookups test, is not
  // touched by this method.
  activeSelf_ = active;
  if (World* w = world()) w->OnActiveChanged(this);
}

Component* GameObject::AddComponent(const TypeInfo& type) { return type.add ? type.add(this) : nullptr; }

void GameObject::Attach(std::unique_ptr<Component> component) {
  // The raw pointer is taken before the move empties the unique_ptr. Owner and storage are in
  // place before the world hears of the component.
  Component* c = component.get();
  c->go_ = this;
  components_.push_back(std::move(component));
  if (World* w = world()) w->OnComponentAttached(c);
}

GameObject* GameObject::Find(std::string_view name) {
  for (const auto& go : World::Current().objects_)
    if (go && !go->isTemplate() && go->activeInHierarchy_ && go->name_ == name) return go.get();
  return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  World& w = World::Current();
  // A non-null list settles the search even when nothing in it qualifies; the full scan below runs
  // only when TagList returns null.
  if (const std::vector<GameObject*>* list = w.TagList(tag)) {
    for (GameObject* go : *list)
      if (!go->isTemplate() && go->activeInHierarchy_) return go;
    return nullptr;
  }
  for (const auto& go : w.objects_)
    if (go && !go->isTemplate() && go->activeInHierarchy_ && go->tag_ == tag) return go.get();
  return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  FindGameObjectsWithTag(tag, out);
  return out;
}

void GameObject::FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) {
  out.clear();
  World& w = World::Current();
  if (const std::vector<GameObject*>* list = w.TagList(tag)) {
    for (GameObject* go : *list)
      if (!go->isTemplate() && go->activeInHierarchy_) out.push_back(go);
    return;
  }
  for (const auto& go : w.objects_)
    if (go && !go->isTemplate() && go->activeInHierarchy_ && go->tag_ == tag) out.push_back(go.get());
}

void Destroy(Object* obj, float delay) {
  // The object's own world is preferred over the current one. With neither, the call does nothing.
  World* own = obj ? obj->world() : nullptr;
  if (World* w = own ? own : World::CurrentOrNull()) w->Destroy(obj, delay);
}

namespace {
GameObject* CloneTree(World& w, const GameObject* src, Transform* parent, std::unordered_map<Object*, Object*>& map,
                      std::vector<std::pair<Component*, Component*>>& pairs) {
  // Recursive calls pass the new Transform as parent, so descendants take the scene of the clone's
  // root.
  Scene* scene = parent ? parent->gameObject()->scene() : w.activeScene();
  GameObject* dst = w.CreateObject(src->name(), scene, parent);
  dst->SetTag(src->tag());
  dst->SetLayer(src->layer());
  dst->SetActive(src->activeSelf());
  Transform* st = src->transform();
  Transform* dt = dst->transform();
  dt->SetLocalPosition(st->localPosition());
  dt->SetLocalRotation(st->localRotation());
  dt->SetLocalScale(st->localScale());
  map[const_cast<GameObject*>(src)] = dst;
  map[st] = dt;
  for (const auto& c : src->components()) {
    if (c.get() == st) continue;
    const TypeInfo& type = c->GetType();
    Component* nc = dst->AddComponent(type);
    // A component that cannot be added is logged and left out of map and pairs; the rest of the
    // tree is still cloned.
    if (!nc) {
      Log::Error("Instantiate: component '" + type.name + "' of '" + src->name() + "' cannot be cloned");
      continue;
    }
    CopyFields(c.get(), nc, type);
    if (!c->enabled()) nc->SetEnabled(false);
    map[c.get()] = nc;
    pairs.emplace_back(c.get(), nc);
  }
  for (Transform* child : st->children()) CloneTree(w, child->gameObject(), dt, map, pairs);
  return dst;
}

GameObject* InstantiateImpl(const GameObject* original, Transform* parent, const Vector3* position,
                            const Quaternion* rotation) {
  if (!original) {
    Log::Error("Instantiate: the original is null");
    return nullptr;
  }
  World& w = World::Current();
  GameObject* clone = nullptr;
  {
    // Declared first in this block, the batch is destroyed last, after the clone has been named,
    // posed and had its references remapped.
    World::ActivationBatch batch(w);
    std::unordered_map<Object*, Object*> map;
    std::vector<std::pair<Component*, Component*>> pairs;
    clone = CloneTree(w, original, parent, map, pairs);
    clone->SetName(original->name() + "(Clone)");
    if (position) clone->transform()->SetPosition(*position);
    if (rotation) clone->transform()->SetRotation(*rotation);
    auto lookup = [&map](Object* o) -> Object* {
      auto it = map.find(o);
      return it == map.end() ? nullptr : it->second;
    };
    // Remapping waits for the whole tree, because a component may refer to an object that is
    // cloned after it. The lookup answers null for objects outside the tree.
    for (auto& [from, to] : pairs) RemapRefs(to, to->GetType(), lookup);
  }
  return clone;
}
}  // namespace

GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation, Transform* parent) {
  return InstantiateImpl(original, parent, &position, &rotation);
}

GameObject* Instantiate(const GameObject* original, Transform* parent) {
  return InstantiateImpl(original, parent, nullptr, nullptr);
}

}  // namespace qm
