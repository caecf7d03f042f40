/*
 * Stores triangle meshes and generates the primitive shapes. Each shape function feeds vertices
 * with outward normals into a Builder, whose Tri settles the winding and drops degenerate
 * triangles; Finish then passes the indices to Mesh::SetTriangles, which checks them and
 * recomputes the bounds. Box, Wedge and Quad are made from flat faces, while Cylinder, Sphere and
 * Cone sweep a profile around y. Shared sits on top and caches finished meshes by name and
 * parameters. A mesh keeps its id_ for life while version_ counts changes, so the pair tells a
 * cache whether its copy is current.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>

namespace qm {
namespace {
// Starts at 1, so no mesh has id 0. The counter is atomic, so meshes created on different threads
// still get distinct ids.
std::atomic<std::uint64_t> g_nextMeshId{1};

// Builds triangles whose winding is made to agree with the intended outward normal, so every
// primitive is clockwise seen from outside (cross(b - a, c - a) along the normal) whatever
// order its loops produce.
struct Builder {
  std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();
  std::vector<std::uint32_t> idx;

  std::uint32_t Vertex(Vector3 p, Vector3 n, Vector2 uv) {
    mesh->vertices.push_back(p);
    mesh->normals.push_back(n);
    mesh->uv.push_back(uv);
    return static_cast<std::uint32_t>(mesh->vertices.size() - 1);
  }
  // The loop order of the callers need not matter, because the cross product is compared with the
  // summed vertex normals. On the +x face of a unit box the first triangle gives (-1, 0, 0)
  // against a sum of (3, 0, 0); the dot product is -3, so b and c are swapped.
  void Tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const auto& v = mesh->vertices;
    Vector3 face = Vector3::Cross(v[b] - v[a], v[c] - v[a]);
    if (face.sqrMagnitude() < 1e-16f) return;  // degenerate (pole or zero-size side)
    const auto& n = mesh->normals;
    Vector3 want = n[a] + n[b] + n[c];
    if (Vector3::Dot(face, want) < 0) std::swap(b, c);
    idx.push_back(a);
    idx.push_back(b);
    idx.push_back(c);
  }
  void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    Tri(a, b, c);
    Tri(a, c, d);
  }
  // Ends the builder's use: the indices are moved out, and all vertices must be in place by now,
  // since SetTriangles checks against them and takes the bounds from them.
  std::shared_ptr<Mesh> Finish(const char* name) {
    mesh->name = name;
    mesh->SetSubMeshCount(1);
    mesh->SetTriangles(std::move(idx), 0);
    return mesh;
  }
};

// A flat face: `origin` is one corner, u and v the two edge vectors.
void Face(Builder& b, Vector3 origin, Vector3 u, Vector3 v, Vector3 n) {
  auto a = b.Vertex(origin, n, {0, 0});
  auto c1 = b.Vertex(origin + u, n, {1, 0});
  auto c2 = b.Vertex(origin + u + v, n, {1, 1});
  auto c3 = b.Vertex(origin + v, n, {0, 1});
  b.Quad(a, c1, c2, c3);
}
}  // namespace

Mesh::Mesh() : id_(g_nextMeshId++) {}
// A copy is a new mesh to the caches: it takes a fresh id and its version starts again at 1.
// Declaring the copy operations also suppresses the implicit moves, so moving a Mesh copies it.
Mesh::Mesh(const Mesh& o)
    : name(o.name), vertices(o.vertices), normals(o.normals), uv(o.uv), subMeshes_(o.subMeshes_),
      bounds_(o.bounds_), id_(g_nextMeshId++) {}
// The target keeps its own id, so the version must rise for caches to notice the new contents.
// Self-assignment changes nothing and leaves the version alone.
Mesh& Mesh::operator=(const Mesh& o) {
  if (this == &o) return *this;
  name = o.name;
  vertices = o.vertices;
  normals = o.normals;
  uv = o.uv;
  subMeshes_ = o.subMeshes_;
  bounds_ = o.bounds_;
  ++version_;
  return *this;
}

const std::vector<std::uint32_t>& Mesh::GetTriangles(int subMesh) const {
  // A static empty list gives the out-of-range case something to refer to after the call returns.
  static const std::vector<std::uint32_t> empty;
  if (subMesh < 0 || subMesh >= subMeshCount()) return empty;
  return subMeshes_[static_cast<std::size_t>(subMesh)];
}

// All checks run before the first change, which is what leaves the mesh untouched on failure.
// Vertices must therefore be filled in first. An empty list is valid and clears the submesh; a
// subMesh past the end grows the list, with empty submeshes in between.
bool Mesh::SetTriangles(std::vector<std::uint32_t> indices, int subMesh) {
  if (subMesh < 0 || indices.size() % 3 != 0) return false;
  for (std::uint32_t i : indices)
    if (i >= vertices.size()) return false;
  if (subMesh >= subMeshCount()) SetSubMeshCount(subMesh + 1);
  subMeshes_[static_cast<std::size_t>(subMesh)] = std::move(indices);
  RecalculateBounds();
  ++version_;
  return true;
}

std::size_t Mesh::indexCount() const {
  std::size_t n = 0;
  for (const auto& s : subMeshes_) n += s.size();
  return n;
}

// Covers every vertex, including those that no triangle uses.
void Mesh::RecalculateBounds() {
  if (vertices.empty()) {
    bounds_ = {};
    return;
  }
  Vector3 lo = vertices[0], hi = vertices[0];
  for (const Vector3& v : vertices) {
    lo = Vector3::Min(lo, v);
    hi = Vector3::Max(hi, v);
  }
  bounds_.center = (lo + hi) * 0.5f;
  bounds_.extents = (hi - lo) * 0.5f;
}

// Vertices are averaged by index, not by position, so corners that were duplicated for a hard edge
// stay hard. The indices are not checked again here: vertices must not have shrunk below them
// since SetTriangles.
void Mesh::RecalculateNormals() {
  normals.assign(vertices.size(), Vector3{});
  for (const auto& sub : subMeshes_) {
    for (std::size_t i = 0; i + 2 < sub.size(); i += 3) {
      Vector3 a = vertices[sub[i]], b = vertices[sub[i + 1]], c = vertices[sub[i + 2]];
      Vector3 n = Vector3::Cross(b - a, c - a);  // length = twice the area: area weighting
      normals[sub[i]] += n;
      normals[sub[i + 1]] += n;
      normals[sub[i + 2]] += n;
    }
  }
  for (Vector3& n : normals) n = n.normalized();
  ++version_;
}

Bounds TransformBounds(const Bounds& local, const Matrix4x4& m) {
  Bounds out;
  out.center = m.MultiplyPoint(local.center);
  for (int row = 0; row < 3; ++row) {
    float e = 0;
    // Taking absolute values finds the farthest reach of the eight corners without transforming
    // each one. For extents (1, 1, 1) turned 45 degrees about y, x becomes 0.707 + 0 + 0.707 =
    // 1.414. Translation enters through the centre alone.
    for (int col = 0; col < 3; ++col) e += std::fabs(m.m[col][row]) * local.extents[col];
    out.extents[row] = e;
  }
  return out;
}

namespace Primitives {

std::shared_ptr<Mesh> Box(Vector3 s) {
  Builder b;
  // Each origin below is a corner at half size, while the edge vectors span the full size.
  Vector3 h = s * 0.5f;
  // +x, -x, +y, -y, +z, -z
  Face(b, {h.x, -h.y, -h.z}, {0, 0, s.z}, {0, s.y, 0}, {1, 0, 0});
  Face(b, {-h.x, -h.y, h.z}, {0, 0, -s.z}, {0, s.y, 0}, {-1, 0, 0});
  Face(b, {-h.x, h.y, -h.z}, {s.x, 0, 0}, {0, 0, s.z}, {0, 1, 0});
  Face(b, {-h.x, -h.y, h.z}, {s.x, 0, 0}, {0, 0, -s.z}, {0, -1, 0});
  Face(b, {h.x, -h.y, h.z}, {-s.x, 0, 0}, {0, s.y, 0}, {0, 0, 1});
  Face(b, {-h.x, -h.y, -h.z}, {s.x, 0, 0}, {0, s.y, 0}, {0, 0, -1});
  return b.Finish("box");
}

std::shared_ptr<Mesh> Plane(Vector2 size, int cells) {
  cells = std::clamp(cells, 1, 256);
  Builder b;
  // One more vertex than cells in each direction: 2 cells need 3 x 3 = 9 vertices.
  int n = cells + 1;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      float u = static_cast<float>(i) / cells, v = static_cast<float>(j) / cells;
      b.Vertex({(u - 0.5f) * size.x, 0, (v - 0.5f) * size.y}, {0, 1, 0}, {u, v});
    }
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i) {
      // Vertices lie row by row. With 2 cells, n is 3, and the cell at i = 1, j = 1 has a = 4 and
      // the corners 4, 5, 8 and 7.
      auto a = static_cast<std::uint32_t>(j * n + i);
      b.Quad(a, a + 1, a + 1 + static_cast<std::uint32_t>(n), a + static_cast<std::uint32_t>(n));
    }
  return b.Finish("plane");
}

namespace {
// Side of a solid of revolution around y: rings of (radius, y) with their 2D normals.
void Lathe(Builder& b, const std::vector<Vector2>& profile, const std::vector<Vector2>& normal2d, int segments) {
  std::uint32_t base = static_cast<std::uint32_t>(b.mesh->vertices.size());
  // The extra column repeats the first position with u = 1 instead of 0; without it the last
  // segment would run the texture backwards across the whole width.
  int cols = segments + 1;
  for (std::size_t r = 0; r < profile.size(); ++r)
    for (int i = 0; i < cols; ++i) {
      float a = 2.0f * Mathf::PI * static_cast<float>(i) / segments;
      float sx = std::sin(a), cz = std::cos(a);
      Vector3 p{profile[r].x * sx, profile[r].y, profile[r].x * cz};
      Vector3 n{normal2d[r].x * sx, normal2d[r].y, normal2d[r].x * cz};
      b.Vertex(p, n.normalized(), {static_cast<float>(i) / segments, static_cast<float>(r) / (profile.size() - 1)});
    }
  for (std::size_t r = 0; r + 1 < profile.size(); ++r)
    for (int i = 0; i < segments; ++i) {
      std::uint32_t a = base + static_cast<std::uint32_t>(r * cols + i);
      std::uint32_t c = a + static_cast<std::uint32_t>(cols);
      // Where a ring has zero radius, two corners of the quad coincide and Tri drops one of its
      // triangles, leaving a single one per segment at a pole or apex.
      b.Quad(a, a + 1, c + 1, c);
    }
}
// The rim gets its own vertices instead of reusing those of the side, so the cap is shaded flat
// and the edge stays sharp. ny is 1 or -1, and through the normals it also decides the winding.
void Cap(Builder& b, float radius, float y, float ny, int segments) {
  auto centre = b.Vertex({0, y, 0}, {0, ny, 0}, {0.5f, 0.5f});
  std::uint32_t first = static_cast<std::uint32_t>(b.mesh->vertices.size());
  for (int i = 0; i <= segments; ++i) {
    float a = 2.0f * Mathf::PI * static_cast<float>(i) / segments;
    b.Vertex({radius * std::sin(a), y, radius * std::cos(a)}, {0, ny, 0},
             {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
  }
  for (int i = 0; i < segments; ++i) b.Tri(centre, first + static_cast<std::uint32_t>(i), first + static_cast<std::uint32_t>(i) + 1);
}
}  // namespace

std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments) {
  segments = std::clamp(segments, 3, 256);
  Builder b;
  float h = height * 0.5f;
  Lathe(b, {{radius, -h}, {radius, h}}, {{1, 0}, {1, 0}}, segments);
  Cap(b, radius, h, 1, segments);
  Cap(b, radius, -h, -1, segments);
  return b.Finish("cylinder");
}

std::shared_ptr<Mesh> Sphere(float radius, int segments, int rings) {
  segments = std::clamp(segments, 3, 256);
  rings = std::clamp(rings, 2, 256);
  std::vector<Vector2> profile, normals;
  for (int r = 0; r <= rings; ++r) {
    float a = Mathf::PI * static_cast<float>(r) / rings;  // 0 at the bottom pole
    // At the bottom a = 0 gives (0, -1), halfway up (1, 0) and at the top (0, 1). On a sphere the
    // unit normal times the radius is also the position.
    Vector2 n{std::sin(a), -std::cos(a)};
    profile.push_back(n * radius);
    normals.push_back(n);
  }
  Builder b;
  Lathe(b, profile, normals, segments);
  return b.Finish("sphere");
}

std::shared_ptr<Mesh> Cone(float radius, float height, int segments) {
  segments = std::clamp(segments, 3, 256);
  Builder b;
  float h = height * 0.5f;
  // Perpendicular to the side, which runs along (-radius, height): the dot product is -height *
  // radius + radius * height = 0. Radius 0.5 and height 1 give about (0.894, 0.447).
  Vector2 n = Vector2{height, radius}.normalized();
  // The apex ring has zero radius; its triangles keep the slanted normal.
  Lathe(b, {{radius, -h}, {0, h}}, {n, n}, segments);
  Cap(b, radius, -h, -1, segments);
  return b.Finish("cone");
}

std::shared_ptr<Mesh> Wedge(Vector3 s) {
  Builder b;
  Vector3 h = s * 0.5f;
  // Perpendicular to the slope's edge (0, -s.y, s.z), as -s.z * s.y + s.y * s.z = 0.
  Vector3 slopeN = Vector3{0, s.z, s.y}.normalized();
  Face(b, {-h.x, -h.y, h.z}, {s.x, 0, 0}, {0, 0, -s.z}, {0, -1, 0});     // bottom
  Face(b, {-h.x, -h.y, -h.z}, {s.x, 0, 0}, {0, s.y, 0}, {0, 0, -1});     // back (full height)
  Face(b, {-h.x, h.y, -h.z}, {s.x, 0, 0}, {0, -s.y, s.z}, slopeN);       // slope
  // The two triangular ends. Both list their corners in the same order, and Tri turns one of them
  // round to match its normal.
  for (float x : {-h.x, h.x}) {
    Vector3 n{x > 0 ? 1.0f : -1.0f, 0, 0};
    auto a = b.Vertex({x, -h.y, -h.z}, n, {0, 0});
    auto c = b.Vertex({x, -h.y, h.z}, n, {1, 0});
    auto d = b.Vertex({x, h.y, -h.z}, n, {0, 1});
    b.Tri(a, c, d);
  }
  return b.Finish("wedge");
}

std::shared_ptr<Mesh> RoundedBox(Vector3 s, float corner, int cs) {
  cs = std::clamp(cs, 1, 16);
  Vector3 h = s * 0.5f;
  float r = std::clamp(corner, 0.0f, std::min({h.x, h.y, h.z}));
  // The box that the rounding sphere's centre can reach. If r is half of a side, this is 0 on that
  // axis and the flat middle vanishes.
  Vector3 inner = h - Vector3{r, r, r};
  // Samples along one axis: the rounded band, the flat middle, the other band.
  auto samples = [&](float e, float in) {
    std::vector<float> out;
    // With e = 0.5, in = 0.4 and cs = 1 the samples are -0.5, -0.4, 0.4, 0.5. With no rounding e
    // equals in, the bands have zero width and Tri discards their triangles.
    for (int k = 0; k <= cs; ++k) out.push_back(-e + (e - in) * static_cast<float>(k) / cs);
    for (int k = 0; k <= cs; ++k) out.push_back(in + (e - in) * static_cast<float>(k) / cs);
    return out;
  };
  Builder b;
  struct FaceAxes {
    int n, u, v;
    float sign;
  };
  // Axis numbers are 0 for x, 1 for y and 2 for z: the first is the face's normal, the next two
  // span its grid.
  const FaceAxes faces[6] = {{0, 2, 1, 1}, {0, 2, 1, -1}, {1, 0, 2, 1}, {1, 0, 2, -1}, {2, 0, 1, 1}, {2, 0, 1, -1}};
  for (const auto& f : faces) {
    std::vector<float> us = samples(h[f.u], inner[f.u]);
    std::vector<float> vs = samples(h[f.v], inner[f.v]);
    std::uint32_t base = static_cast<std::uint32_t>(b.mesh->vertices.size());
    Vector3 faceN;
    faceN[f.n] = f.sign;
    for (std::size_t j = 0; j < vs.size(); ++j)
      for (std::size_t i = 0; i < us.size(); ++i) {
        Vector3 p;
        p[f.n] = f.sign * h[f.n];
        p[f.u] = us[i];
        p[f.v] = vs[j];
        // p lies on the sharp box, q is the nearest point of the inner box, and the vertex is put
        // at distance r from q towards p. Faces that meet at an edge start from the same p there,
        // so they get equal positions and normals and leave no gap.
        Vector3 q = Vector3::Min(Vector3::Max(p, -inner), inner);
        Vector3 d = p - q;
        // With r = 0 p and q coincide and give no direction, so the face's own normal is used.
        Vector3 n = d.sqrMagnitude() > 1e-12f ? d.normalized() : faceN;
        b.Vertex(q + n * r, n, {static_cast<float>(i) / (us.size() - 1), static_cast<float>(j) / (vs.size() - 1)});
      }
    auto cols = static_cast<std::uint32_t>(us.size());
    for (std::uint32_t j = 0; j + 1 < vs.size(); ++j)
      for (std::uint32_t i = 0; i + 1 < cols; ++i) {
        std::uint32_t a = base + j * cols + i;
        b.Quad(a, a + 1, a + 1 + cols, a + cols);
      }
  }
  return b.Finish("roundedBox");
}

std::shared_ptr<Mesh> Quad(Vector2 s) {
  Builder b;
  Face(b, {-s.x * 0.5f, -s.y * 0.5f, 0}, {s.x, 0, 0}, {0, s.y, 0}, {0, 0, -1});
  return b.Finish("quad");
}

bool IsKnown(std::string_view name) {
  for (const char* n : {"box", "plane", "cylinder", "sphere", "cone", "wedge", "roundedBox", "quad"})
    if (name == n) return true;
  return false;
}

std::shared_ptr<Mesh> Shared(std::string_view name, const Params& p) {
  // Rejecting unknown names first also bounds the key's length and lets the last branch below
  // stand for "quad". A name added to IsKnown needs its own branch, or it would yield a quad.
  if (!IsKnown(name)) return nullptr;
  char key[256];
  // Every parameter enters the key, even one the shape ignores, so boxes that differ only in
  // radius are cached apart.
  std::snprintf(key, sizeof key, "%.*s|%g|%g|%g|%g|%g|%g|%d", static_cast<int>(name.size()), name.data(),
                p.size.x, p.size.y, p.size.z, p.radius, p.height, p.corner, p.segments);
  // The cache holds a reference to each mesh, so shared meshes live until the program ends.
  // Editing one changes it for every holder.
  static std::map<std::string, std::shared_ptr<Mesh>, std::less<>> cache;
  if (auto it = cache.find(std::string_view(key)); it != cache.end()) return it->second;
  std::shared_ptr<Mesh> m;
  // The default of 24 segments is translated per shape: one cell for a plane, 24 * 2 / 3 = 16
  // rings for a sphere and 24 / 8 = 3 corner steps for a rounded box.
  if (name == "box") m = Box(p.size);
  else if (name == "plane") m = Plane({p.size.x, p.size.z}, p.segments == 24 ? 1 : p.segments);
  else if (name == "cylinder") m = Cylinder(p.radius, p.height, p.segments);
  else if (name == "sphere") m = Sphere(p.radius, p.segments, std::max(2, p.segments * 2 / 3));
  else if (name == "cone") m = Cone(p.radius, p.height, p.segments);
  else if (name == "wedge") m = Wedge(p.size);
  else if (name == "roundedBox") m = RoundedBox(p.size, p.corner, std::max(1, p.segments / 8));
  else m = Quad({p.size.x, p.size.y});
  cache.emplace(key, m);
  return m;
}

}  // namespace Primitives
}  // namespace qm
