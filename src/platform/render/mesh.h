#pragma once
// Triangle meshes and the procedural primitives the content is built from.
//
// Geometry is in the engine's frame (x right, y up, z forward; metres). Triangles wind
// clockwise seen from the side their normal points to (the left-handed convention); the
// renderer turns that into OpenGL's winding when it flips z.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace qm {

class Mesh {
 public:
  Mesh();
  Mesh(const Mesh& o);
  Mesh& operator=(const Mesh& o);

  std::string name;
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;  // one per vertex, or empty (then recomputed on upload)
  std::vector<Vector2> uv;       // one per vertex, or empty

  // Index lists, one per material slot of the renderer that draws the mesh.
  int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
  void SetSubMeshCount(int n) { subMeshes_.resize(n < 0 ? 0 : static_cast<std::size_t>(n)); }
  const std::vector<std::uint32_t>& GetTriangles(int subMesh) const;
  // Every index must name a vertex; false (and nothing changed) otherwise.
  bool SetTriangles(std::vector<std::uint32_t> indices, int subMesh);
  std::size_t indexCount() const;

  const Bounds& bounds() const { return bounds_; }
  void RecalculateBounds();
  // Smooth normals: the area-weighted average of the faces around each vertex.
  void RecalculateNormals();
  // Call after editing vertices, normals or uv in place, so the renderer uploads them again.
  void MarkChanged() { ++version_; }

  // Identity for the renderer's caches (never reused within a process) and the edit counter.
  std::uint64_t id() const { return id_; }
  std::uint32_t version() const { return version_; }

 private:
  std::vector<std::vector<std::uint32_t>> subMeshes_;
  Bounds bounds_;
  std::uint64_t id_;
  std::uint32_t version_ = 1;
};

// Procedural primitives, centred on the origin unless said otherwise. Sizes in metres.
namespace Primitives {
// Axis-aligned box of the given full size; 24 vertices (flat faces).
std::shared_ptr<Mesh> Box(Vector3 size = {1, 1, 1});
// Horizontal plane in x/z facing up, `size` full width and depth, subdivided into cells.
std::shared_ptr<Mesh> Plane(Vector2 size = {10, 10}, int cells = 1);
// Upright cylinder, `height` along y, with caps.
std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
// UV sphere.
std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
// Upright cone, base at y = -height/2, apex at +height/2.
std::shared_ptr<Mesh> Cone(float radius = 0.5f, float height = 1.0f, int segments = 24);
// Ramp: a box whose top slopes from full height at -z down to 0 at +z.
std::shared_ptr<Mesh> Wedge(Vector3 size = {1, 1, 1});
// Box with rounded edges and corners of radius `corner` (clamped to half the smallest side).
std::shared_ptr<Mesh> RoundedBox(Vector3 size = {1, 1, 1}, float corner = 0.1f, int cornerSegments = 3);
// Quad in x/y facing -z (towards a camera that looks along +z), for sprites and decals.
std::shared_ptr<Mesh> Quad(Vector2 size = {1, 1});

// A primitive by name ("box", "plane", "cylinder", "sphere", "cone", "wedge", "roundedBox",
// "quad"); null for an unknown name. Equal requests return the same shared mesh, so
// thousands of renderers of one shape share their geometry.
struct Params {
  Vector3 size{1, 1, 1};  // box, wedge, roundedBox; plane uses x and z
  float radius = 0.5f;    // cylinder, sphere, cone
  float height = 1.0f;    // cylinder, cone
  float corner = 0.1f;    // roundedBox
  int segments = 24;      // round shapes; plane cells
  template <class V>
  void Reflect(V& v) {
    v.Field("size", size);
    v.Field("radius", radius);
    v.Field("height", height);
    v.Field("corner", corner);
    v.Field("segments", segments);
  }
};
std::shared_ptr<Mesh> Shared(std::string_view name, const Params& p);
bool IsKnown(std::string_view name);
}  // namespace Primitives

// World-space box around a local box under a pose.
Bounds TransformBounds(const Bounds& local, const Matrix4x4& localToWorld);

}  // namespace qm
