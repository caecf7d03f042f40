// Procedural primitives: their extents, outward winding and normals; renderer world bounds.

#include <gtest/gtest.h>

#include "platform/core/gameobject.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"

namespace qm {
namespace {

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

struct PrimitiveCase {
  const char* name;
  std::shared_ptr<Mesh> mesh;
  Vector3 size;
};

std::vector<PrimitiveCase> Cases() {
  return {
      {"box", Primitives::Box({2, 1, 4}), {2, 1, 4}},
      {"plane", Primitives::Plane({10, 6}, 3), {10, 0, 6}},
      {"cylinder", Primitives::Cylinder(0.5f, 3.0f, 32), {1, 3, 1}},
      {"sphere", Primitives::Sphere(2.0f, 32, 16), {4, 4, 4}},
      {"cone", Primitives::Cone(1.0f, 2.0f, 32), {2, 2, 2}},
      {"wedge", Primitives::Wedge({1, 2, 3}), {1, 2, 3}},
      {"roundedBox", Primitives::RoundedBox({2, 1, 1}, 0.2f, 3), {2, 1, 1}},
      {"quad", Primitives::Quad({2, 3}), {2, 3, 0}},
  };
}

TEST(PrimitivesTest, BoundsMatchTheRequestedSizeAroundTheOrigin) {
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.mesh->indexCount(), 0u);
    ExpectNear(c.mesh->bounds().center, {0, 0, 0}, 1e-3f);
    // Round shapes reach their radius exactly only at sample points; allow a sliver.
    ExpectNear(c.mesh->bounds().size(), c.size, 2e-3f);
  }
}

TEST(PrimitivesTest, TrianglesWindClockwiseSeenFromOutsideAndNormalsPointOut) {
  // Every primitive is convex, so "outside" is away from any interior point (the mean of the
  // vertices); the renderer culls back faces, so a triangle wound the wrong way would vanish.
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Mesh& m = *c.mesh;
    ASSERT_EQ(m.normals.size(), m.vertices.size());
    ASSERT_EQ(m.uv.size(), m.vertices.size());
    const auto& t = m.GetTriangles(0);
    Vector3 inside;
    for (Vector3 v : m.vertices) inside += v;
    inside = inside / static_cast<float>(m.vertices.size());
    int wrong = 0;
    for (std::size_t i = 0; i < t.size(); i += 3) {
      Vector3 a = m.vertices[t[i]], b = m.vertices[t[i + 1]], d = m.vertices[t[i + 2]];
      Vector3 face = Vector3::Cross(b - a, d - a);
      Vector3 out = (a + b + d) / 3.0f - inside;
      if (std::string(c.name) == "plane") out = Vector3::up();
      if (std::string(c.name) == "quad") out = Vector3::back();
      if (Vector3::Dot(face, out) <= 0) ++wrong;
      if (Vector3::Dot(m.normals[t[i]], face) <= 0) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(PrimitivesTest, SharedPrimitivesAreBuiltOncePerShape) {
  Primitives::Params p;
  p.size = {1, 2, 3};
  auto a = Primitives::Shared("box", p);
  auto b = Primitives::Shared("box", p);
  EXPECT_EQ(a, b);
  p.size = {1, 2, 4};
  EXPECT_NE(Primitives::Shared("box", p), a);
  EXPECT_EQ(Primitives::Shared("teapot", p), nullptr);
}

TEST(PrimitivesTest, TrianglesNamingMissingVerticesAreRefused) {
  Mesh m;
  m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  EXPECT_FALSE(m.SetTriangles({0, 1, 3}, 0));
  EXPECT_FALSE(m.SetTriangles({0, 1}, 0));
  EXPECT_TRUE(m.SetTriangles({0, 2, 1}, 1));
  EXPECT_EQ(m.subMeshCount(), 2);
  m.RecalculateNormals();
  ExpectNear(m.normals[0], {0, 0, -1});  // cross(c - a, b - a) for the stored order 0, 2, 1
}

TEST(MeshAssetsTest, PrimitivePathsLoadAndMeshFilesAreRefusedClearly) {
  std::string error;
  Asset<Mesh> box = Assets::Load<Mesh>("primitives/box", &error);
  ASSERT_TRUE(box) << error;
  EXPECT_EQ(box.get(), Primitives::Shared("box", {}).get());
  EXPECT_FALSE(Assets::Load<Mesh>("primitives/teapot", &error));
  EXPECT_NE(error.find("unknown primitive"), std::string::npos) << error;
  EXPECT_FALSE(Assets::Load<Mesh>("meshes/car", &error));
  EXPECT_NE(error.find("meshes/car"), std::string::npos) << error;
}

TEST(RendererBoundsTest, WorldBoxFollowsPositionRotationAndScale) {
  World world;
  GameObject* parent = GameObject::Create("parent");
  parent->transform()->SetPosition({10, 0, 0});
  parent->transform()->SetLocalScale({2, 2, 2});
  GameObject* go = GameObject::Create("box", parent->transform());
  go->transform()->SetLocalEulerAngles({0, 90, 0});
  go->transform()->SetLocalPosition({0, 1, 0});
  auto* f = go->AddComponent<MeshFilter>();
  f->primitive = "box";
  f->shape.size = {2, 1, 4};
  auto* r = go->AddComponent<MeshRenderer>();
  Bounds b = r->bounds();
  ExpectNear(b.center, {10, 2, 0}, 1e-3f);
  ExpectNear(b.extents, {4, 1, 2}, 1e-3f);  // (1, 0.5, 2) scaled by 2, x and z swapped by the turn

  // A different shape on the filter is picked up without anything else.
  f->shape.size = {1, 1, 1};
  ExpectNear(r->bounds().extents, {1, 1, 1}, 1e-3f);
  f->primitive.clear();
  ExpectNear(r->bounds().extents, {0, 0, 0});
}

}  // namespace
}  // namespace qm
