#pragma once
// Scene objects: a name, a tag, an active flag, a Transform and components, owned by the World.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/transform.h"

namespace qm {

struct Scene;

class GameObject final : public Object {
 public:
  // New object in the world's active scene (or the parent's scene), active, at the origin.
  static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag);
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  Transform* transform() const { return transform_; }
  Scene* scene() const { return scene_; }
  // Objects of a template store (prefabs, resource folders) never receive lifecycle calls.
  bool isTemplate() const;

  void SetActive(bool active);
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }

  template <class T>
  T* AddComponent() {
    auto owned = std::make_unique<T>();
    T* c = owned.get();
    Attach(std::move(owned));
    return c;
  }
  // By registered type (scene loading); null when the type cannot be added.
  Component* AddComponent(const TypeInfo& type);
  // Takes ownership of a newly made component (what AddComponent<T> uses).
  void Attach(std::unique_ptr<Component> component);

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Depth-first, this object first. Inactive objects are skipped unless asked for.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_ && !isTemplate()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_->children())
      if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }
  // This object first, then up the parents.
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
      if (T* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
  }

  // Lookups over the live (non-template) objects of every loaded scene, in creation order.
  // Find and FindWithTag see active objects only.
  static GameObject* Find(std::string_view name);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
  // The same into `out` (cleared first), for callers that search every frame.
  static void FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out);

  template <class V>
  void Reflect(V&) {}

 private:
  friend class World;
  friend class Transform;
  GameObject(std::string name, Scene* scene);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && !isTemplate()) return;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (Transform* child : transform_->children())
      child->gameObject()->CollectInChildren(out, includeInactive);
  }

  // Small members first, in Object's tail padding (the hook pass reads activeInHierarchy_ of
  // every component's object).
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool batchQueued_ = false;  // waits in the World's activation batch
  int layer_ = 0;
  std::string name_;
  std::string tag_ = "Untagged";
  Scene* scene_ = nullptr;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::size_t worldIndex_ = 0;
};

// Destroys the object (with its children) or the component at the end of the frame; with a
// delay, at the end of the first frame after `delay` seconds of scaled time.
void Destroy(Object* obj, float delay = 0.0f);
// Clones a template or live object with its children and components (reflected fields are
// copied; references inside the clone point at the clone). The clone is named "<name>(Clone)",
// placed at the world position and rotation given, under `parent` if given, in the active
// scene; Awake and OnEnable run for the whole clone when it is built.
GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
// Keeping the original's local pose under the parent (or its world pose without one).
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
template <class T>
T* Instantiate(const T* original, Vector3 position, Quaternion rotation, Transform* parent = nullptr) {
  GameObject* go = Instantiate(original->gameObject(), position, rotation, parent);
  return go ? go->GetComponent<T>() : nullptr;
}

// ---- Component helpers that need GameObject -------------------------------------------------
template <class T>
T* Component::GetComponent() const { return go_->GetComponent<T>(); }
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const { return go_->GetComponentInChildren<T>(includeInactive); }
template <class T>
T* Component::GetComponentInParent() const { return go_->GetComponentInParent<T>(); }
template <class T>
std::vector<T*> Component::GetComponents() const { return go_->GetComponents<T>(); }
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return go_->GetComponentsInChildren<T>(includeInactive);
}

}  // namespace qm
