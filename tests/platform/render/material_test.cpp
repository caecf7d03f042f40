// Material properties, shared-versus-instance semantics and material files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "test_folder.h"

namespace qm {
namespace {

// A getter asked for a name that was never set gives a default, 0 for a float, so only HasProperty
// can tell a missing property from a stored zero.
TEST(MaterialTest, NamedPropertiesOfEachKind) {
  Material m("standard");
  EXPECT_FALSE(m.HasProperty("_Intensity"));
  EXPECT_EQ(m.GetFloat("_Intensity"), 0.0f);
  EXPECT_EQ(m.color(), Color::white());  // no _Color: white

  m.SetFloat("_Intensity", 2.5f);
  m.SetFloat("_Intensity", 0.75f);  // replaces
  m.SetColor("_Color", {0, 1, 0, 1});
  m.SetVector("WaveSpeed", {1, 2, 3, 4});
  m.SetFloat("_WaveScale", 0.5f);
  auto tex = Texture::Checker(8, 2, Color::white(), Color::black());
  m.SetTexture("_MainTex", tex);

  EXPECT_EQ(m.GetFloat("_Intensity"), 0.75f);
  // Two, although SetFloat ran three times: the second write to _Intensity replaced its entry,
  // which leaves _Intensity and _WaveScale. The colour, vector and texture are not counted among
  // the floats.
  EXPECT_EQ(m.floats().size(), 2u);
  EXPECT_EQ(m.GetColor("_Color"), (Color{0, 1, 0, 1}));
  EXPECT_EQ(m.GetVector("WaveSpeed"), (Vector4{1, 2, 3, 4}));
  EXPECT_EQ(m.GetTexture("_MainTex"), tex);
  EXPECT_EQ(m.mainTexture(), tex.get());
  for (const char* n : {"_Intensity", "_Color", "WaveSpeed", "_WaveScale", "_MainTex"}) EXPECT_TRUE(m.HasProperty(n)) << n;
  EXPECT_FALSE(m.HasProperty("_WaveOffset"));

  // The version is read before the write, and the test asks only that it grows, not by how much.
  const auto v = m.version();
  m.SetVector("_WaveOffset", {0.1f, 0.2f, 0.3f, 0.4f});
  EXPECT_GT(m.version(), v);
  // A refused shader name returns false and leaves the shader as it was, so a failed call needs no
  // undoing.
  EXPECT_FALSE(m.SetShader("fancy"));
  EXPECT_EQ(m.shader(), "standard");
  EXPECT_TRUE(m.SetShader("glow"));
}

// Two renderers start each test holding the same material object, so a test can change one and see
// whether the other notices. The fixture keeps plain pointers to them and never frees them.
class RendererMaterials : public ::testing::Test {
 protected:
  void SetUp() override {
    shared = Asset<Material>(std::make_shared<Material>("standard"), "materials/paint");
    shared->name = "paint";
    shared->SetColor("_Color", Color::red());
    a = GameObject::Create("a")->AddComponent<MeshRenderer>();
    b = GameObject::Create("b")->AddComponent<MeshRenderer>();
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);
  }
  World world;
  Asset<Material> shared;
  MeshRenderer* a = nullptr;
  MeshRenderer* b = nullptr;
};

// The write goes through a's handle and the read through b's, which works only if both reach one
// object rather than equal copies.
TEST_F(RendererMaterials, SharedMaterialChangesReachEveryUser) {
  EXPECT_TRUE(a->sharedMaterial() == b->sharedMaterial());
  a->sharedMaterial()->SetFloat("_Intensity", 3.0f);
  EXPECT_EQ(b->sharedMaterial()->GetFloat("_Intensity"), 3.0f);
}

// Calling material() changes the renderer even if nothing is written afterwards: it copies the
// shared material and puts the copy in the slot. Code that only wants to read should use
// sharedMaterial(), or the renderer stops following later changes to the shared one.
TEST_F(RendererMaterials, MaterialMakesOneInstanceThatOnlyThisRendererUses) {
  Material* inst = a->material();
  ASSERT_NE(inst, nullptr);
  EXPECT_NE(inst, shared.get());
  EXPECT_EQ(inst->name, "paint (Instance)");
  EXPECT_EQ(inst->GetColor("_Color"), Color::red());  // a copy of the properties
  EXPECT_EQ(a->material(), inst);                     // made once
  EXPECT_EQ(a->sharedMaterial().get(), inst);         // the slot now holds the copy

  inst->SetColor("_Color", Color::green());
  EXPECT_EQ(shared->GetColor("_Color"), Color::red());
  EXPECT_TRUE(b->sharedMaterial() == shared);
  EXPECT_FALSE(a->sharedMaterial() == shared);

  // Assigning a shared material again drops the copy; the next material() copies afresh from
  // the shared one (red), not from the old copy (green).
  a->SetSharedMaterial(shared);
  // This has to be checked before the next material() call, which replaces the slot's content
  // again.
  EXPECT_TRUE(a->sharedMaterial() == shared);
  Material* again = a->material();
  EXPECT_NE(again, shared.get());
  EXPECT_EQ(again->GetColor("_Color"), Color::red());
}

TEST_F(RendererMaterials, IdentityNotContentsDecidesSameness) {
  // The twin has the same properties, name and asset path as the shared material. Only the object
  // differs, and that alone must make the handles unequal.
  auto twin = Asset<Material>(std::make_shared<Material>(*shared.get()), "materials/paint");
  EXPECT_FALSE(twin == shared);
  // A swap by identity, as the day and night switch does it, touches only the slots that
  // hold that very material.
  std::vector<Asset<Material>> slots{shared, twin, shared};
  a->SetSharedMaterials(slots);
  auto night = Asset<Material>(std::make_shared<Material>("standard"));
  // This is a copy of the slot list, so the edits below reach the renderer only through
  // SetSharedMaterials. The slots go from shared, twin, shared to night, twin, night.
  std::vector<Asset<Material>> list = a->sharedMaterials();
  for (auto& s : list)
    if (s == shared) s = night;
  a->SetSharedMaterials(list);
  EXPECT_TRUE(a->sharedMaterials()[0] == night);
  EXPECT_TRUE(a->sharedMaterials()[1] == twin);
  EXPECT_TRUE(a->sharedMaterials()[2] == night);
  // One entry per slot, repeats included: night fills two slots and counts twice.
  EXPECT_EQ(a->materials().size(), 3u);
}

// With no slot there is nothing to copy, so material() gives null and sharedMaterial() an empty
// handle. Callers have to check before using either.
TEST(RendererMaterialsEmpty, NoSlotGivesNoMaterial) {
  World world;
  auto* r = GameObject::Create("r")->AddComponent<MeshRenderer>();
  EXPECT_EQ(r->material(), nullptr);
  EXPECT_FALSE(r->sharedMaterial());
}

// ---- Files -------------------------------------------------------------------------------
class MaterialFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The content root is shared by the whole process, so the old value is saved before it is
    // replaced and later tests get it back.
    previousRoot = Assets::ContentRoot();
    folder = std::make_unique<test::OwnFolder>("qm-render-materials");
    root = folder->path();
    // Opening a file for writing does not create its folder, so both must exist before Write or
    // WritePng runs.
    std::filesystem::create_directories(root / "materials");
    std::filesystem::create_directories(root / "textures");
    Assets::SetContentRoot(root.string());
  }
  void TearDown() override {
    // The root is put back before the folder object is dropped, so it never names a folder whose
    // owner is gone.
    Assets::SetContentRoot(previousRoot);
    folder.reset();
  }
  // The stream is a temporary that closes at the end of the statement, so the text is in the file
  // before the next Load. The name "water" becomes materials/water.json, which is loaded as
  // "materials/water".
  void Write(const std::string& name, const std::string& text) { std::ofstream(root / "materials" / (name + ".json")) << text; }

  std::unique_ptr<test::OwnFolder> folder;
  std::filesystem::path root;
  std::string previousRoot;
};

TEST_F(MaterialFiles, LoadsEveryPropertyKindThroughTheAssetLoader) {
  Texture t(2, 2, Color::blue());
  ASSERT_TRUE(WritePng((root / "textures" / "stripes.png").string(), 2, 2, t.pixels()));
  // "generator" names the tool that wrote a generated file; the loader skips it.
  Write("water", R"({"generator": "tools/x.py", "shader": "unlit", "renderQueue": 3000,
      "floats": {"_WaveScale": 0.25},
      "colors": {"_Color": [0.5, 0.6, 0.7], "_Tint": [1, 0, 0, 0.5]},
      "vectors": {"WaveSpeed": [1, -2, 3, 4], "Pan": [0.5, 0.25]},
      "textures": {"_MainTex": "textures/stripes"}})");
  std::string error;
  Asset<Material> m = Assets::Load<Material>("materials/water", &error);
  ASSERT_TRUE(m) << error;
  // The JSON holds no name; it comes from the last part of the asset path.
  EXPECT_EQ(m->name, "water");
  EXPECT_EQ(m->shader(), "unlit");
  EXPECT_EQ(m->renderQueue, 3000);
  EXPECT_EQ(m->GetFloat("_WaveScale"), 0.25f);
  // Three numbers are enough for a colour, and alpha then becomes 1. _Tint gives four and keeps
  // its own 0.5.
  EXPECT_EQ(m->GetColor("_Color"), (Color{0.5f, 0.6f, 0.7f, 1}));
  EXPECT_EQ(m->GetColor("_Tint"), (Color{1, 0, 0, 0.5f}));
  EXPECT_EQ(m->GetVector("WaveSpeed"), (Vector4{1, -2, 3, 4}));
  // Missing vector components become 0, unlike a colour's missing alpha.
  EXPECT_EQ(m->GetVector("Pan"), (Vector4{0.5f, 0.25f, 0, 0}));
  ASSERT_NE(m->mainTexture(), nullptr);
  EXPECT_EQ(m->mainTexture()->width(), 2);
  EXPECT_NEAR(m->mainTexture()->GetPixel(1, 1).b, 1.0f, 1e-3f);
  // Loading again returns the same shared asset.
  EXPECT_TRUE(Assets::Load<Material>("materials/water") == m);
}

TEST_F(MaterialFiles, BrokenFilesAreRefusedWithFileAndKey) {
  struct Case {
    const char* name;
    const char* text;  // null: no file at all
    const char* mentions;
  };
  // A JSON number is checked against the type it lands in: 1e400 is too large even for a double,
  // 1e39 fits a double but not a float (about 3.4e38 at most), and 99999999999 exceeds a 32-bit
  // int (2147483647). Unknown keys are refused so that a misspelling such as "colours" is not
  // silently dropped.
  const Case cases[] = {
      {"absent", nullptr, "cannot open"},
      {"notjson", "{\"shader\": ", "not valid JSON"},
      {"array", "[1, 2]", "must be an object"},
      {"noshader", "{\"floats\": {}}", "shader"},
      {"badshader", "{\"shader\": \"chrome\"}", "unknown shader 'chrome'"},
      {"shortcolor", "{\"shader\": \"standard\", \"colors\": {\"_Color\": [1, 0]}}", "colors._Color"},
      {"textfloat", "{\"shader\": \"standard\", \"floats\": {\"_Intensity\": \"high\"}}", "floats._Intensity"},
      {"longvector", "{\"shader\": \"standard\", \"vectors\": {\"WaveSpeed\": [1,2,3,4,5]}}", "vectors.WaveSpeed"},
      {"notexture", "{\"shader\": \"standard\", \"textures\": {\"_MainTex\": \"textures/none\"}}", "textures._MainTex"},
      {"typo", "{\"shader\": \"standard\", \"colours\": {}}", "colours: unknown key"},
      {"queue", "{\"shader\": \"standard\", \"renderQueue\": 2.5}", "renderQueue"},
      // Numbers beyond any type, beyond a float, beyond an int: this file is named, not its user.
      {"hugefloat", "{\"shader\": \"standard\", \"floats\": {\"_Glossiness\": 1e400}}", "not valid JSON"},
      {"floatrange", "{\"shader\": \"standard\", \"floats\": {\"_Glossiness\": 1e39}}", "floats._Glossiness"},
      {"colorrange", "{\"shader\": \"standard\", \"colors\": {\"_Color\": [1, 1, -1e39]}}", "colors._Color"},
      {"hugequeue", "{\"shader\": \"standard\", \"renderQueue\": 99999999999}", "renderQueue"},
      {"outside", "{\"shader\": \"standard\", \"textures\": {\"_MainTex\": \"../textures/stripes\"}}",
       "not a path inside the content folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.text) Write(c.name, c.text);
    // Declared inside the loop so each case starts with an empty message and cannot pass on the
    // text of the one before.
    std::string error;
    Asset<Material> m = Assets::Load<Material>(std::string("materials/") + c.name, &error);
    EXPECT_FALSE(m);
    // The material's own path must appear even when the trouble lies in something it refers to, as
    // with the missing texture.
    EXPECT_NE(error.find(std::string("materials/") + c.name), std::string::npos) << error;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace qm
