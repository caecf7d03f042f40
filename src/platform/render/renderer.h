#pragma once
// What draws: mesh filters and renderers, trails (skid marks).
//
// Material slots: a renderer holds a list of shared material assets, one per sub-mesh.
// sharedMaterial()/sharedMaterials() are those shared assets: changing them changes every
// renderer that uses them, and they compare by identity. material()/materials() give this
// renderer its own copies the first time they are asked for (named "<name> (Instance)"); from
// then on the slot holds the copy, so sharedMaterial() returns it as well.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace qm {

class Renderer : public Component {
 public:
  const Asset<Material>& sharedMaterial() const;  // slot 0 (an empty asset when none)
  void SetSharedMaterial(Asset<Material> m);
  const std::vector<Asset<Material>>& sharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<Asset<Material>> list);
  // This renderer's own copy of slot 0 (made on first use); null when the slot is empty.
  Material* material();
  void SetMaterial(Asset<Material> m) { SetSharedMaterial(std::move(m)); }
  // Own copies of every slot.
  std::vector<Material*> materials();

  bool receiveShadows = true;
  bool castShadows = true;

  // World-space box around what the renderer draws.
  virtual Bounds bounds() const = 0;

 protected:
  template <class V>
  void ReflectRenderer(V& v) {
    v.Field("materials", materials_);
    v.Field("castShadows", castShadows);
    v.Field("receiveShadows", receiveShadows);
  }
  std::vector<Asset<Material>> materials_;
  std::vector<bool> instanced_;  // slot holds this renderer's own copy
};

class MeshFilter final : public Component {
  QM_COMPONENT(MeshFilter)

 public:
  // A mesh asset, or (when none) the procedural primitive named by `primitive`.
  Asset<Mesh> mesh;
  std::string primitive;  // "box", "plane", "cylinder", "sphere", "cone", "wedge", "roundedBox"
  Primitives::Params shape;

  // The mesh drawn: the asset, else the shared primitive (built on first use), else null.
  Mesh* sharedMesh() const;
  void SetMesh(std::shared_ptr<Mesh> m) { mesh = Asset<Mesh>(std::move(m)); }

  template <class V>
  void Reflect(V& v) {
    v.Field("mesh", mesh);
    v.Field("primitive", primitive);
    v.Field("shape", shape);
  }

 private:
  mutable std::shared_ptr<Mesh> built_;
  mutable std::string builtName_;
  mutable Primitives::Params builtParams_;
};

class MeshRenderer final : public Renderer {
  QM_COMPONENT(MeshRenderer)

 public:
  // Local bounds of the mesh on the same object; a zero box at the object without one.
  Bounds bounds() const override;

  // Enabled renderers on active objects (what the backends draw), in enabling order.
  static const std::vector<MeshRenderer*>& allRenderers();

  void OnEnable() override;
  void OnDisable() override;

  template <class V>
  void Reflect(V& v) { ReflectRenderer(v); }

  // Render-side cache: the filter found on the same object (looked up once, checked on use).
  MeshFilter* filter() const;

 private:
  mutable Ref<MeshFilter> filter_;
};

// A ribbon left behind a moving object: points are added as it moves at least
// `minVertexDistance`, each fades out `time` seconds (scaled) after it was laid. The ribbon
// lies across the object's right axis (flat on the ground for a wheel), `width` metres wide.
class TrailRenderer final : public Renderer {
  QM_COMPONENT(TrailRenderer)

 public:
  bool emitting = true;
  float time = 5.0f;
  float width = 0.25f;
  float minVertexDistance = 0.1f;
  Color startColor{0.1f, 0.1f, 0.1f, 0.8f};
  Color endColor{0.1f, 0.1f, 0.1f, 0.0f};
  // Oldest points are dropped beyond this many.
  int maxPoints = 512;

  struct Point {
    Vector3 position;
    Vector3 across;  // unit, the ribbon's width direction
    double time;
  };
  const std::vector<Point>& points() const { return points_; }
  int positionCount() const { return static_cast<int>(points_.size()); }
  void Clear() { points_.clear(); }
  // Lays a point now at the object's position (also what LateUpdate does when it moved).
  void AddPosition(Vector3 p);

  Bounds bounds() const override;
  static const std::vector<TrailRenderer*>& allTrails();

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  template <class V>
  void Reflect(V& v) {
    ReflectRenderer(v);
    v.Field("emitting", emitting);
    v.Field("time", time);
    v.Field("width", width);
    v.Field("minVertexDistance", minVertexDistance);
    v.Field("startColor", startColor);
    v.Field("endColor", endColor);
    v.Field("maxPoints", maxPoints);
    v.Method("Clear", &TrailRenderer::Clear);
  }

 private:
  std::vector<Point> points_;
};

}  // namespace qm
