#pragma once
// Materials: a shader name and named properties (floats, colours, vectors, textures).
//
// Materials are assets shared by every renderer that names them; two materials are "the same"
// only when they are the same object (identity, never contents). A renderer's material()
// makes a private copy for that renderer (see MeshRenderer).
//
// Shaders the renderer knows:
//   "standard"  lit by the sun, lamps and ambient light; _Color, _MainTex, _EmissionColor,
//               _Intensity (emission multiplier), _Glossiness, _MainTex_ST
//   "unlit"     _Color × _MainTex, no lighting (fog still applies)
//   "sky"       gradient sky: _SkyColor (top), _HorizonColor, _GroundColor, _SunSize
//   "glow"      additive: _Color × _MainTex × _Intensity (decals, lamp glows, particles)
//
// Files: content/materials/<name>.json, loaded as the asset "materials/<name>":
//   { "shader": "standard",
//     "floats":   { "_Glossiness": 0.3 },
//     "colors":   { "_Color": [1, 1, 1, 1] },          (alpha optional)
//     "vectors":  { "WaveSpeed": [1, 0.5, 0, 0] },     (2 to 4 numbers)
//     "textures": { "_MainTex": "textures/asphalt" },  (content/textures/asphalt.png)
//     "renderQueue": 2000,
//     "generator": "tools/level_kit.py" }  (ignored: the tool that wrote a generated file)
// Every key is optional but the shader; anything else is an error naming the file and key.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/render/texture.h"

namespace qm {

class Material {
 public:
  explicit Material(std::string shader = "standard");

  std::string name;
  const std::string& shader() const { return shader_; }
  // False (and unchanged) for a shader the renderer does not know.
  bool SetShader(std::string_view shader);
  static bool IsKnownShader(std::string_view shader);

  // Lower queues draw first; 3000 and above draw after the opaque pass, blended.
  int renderQueue = 2000;

  void SetFloat(std::string_view name, float value);
  // 0 for an absent property (as in the usual engines); HasProperty tells them apart.
  float GetFloat(std::string_view name) const;
  void SetColor(std::string_view name, Color value);
  Color GetColor(std::string_view name) const;  // black transparent when absent
  void SetVector(std::string_view name, Vector4 value);
  Vector4 GetVector(std::string_view name) const;
  void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
  std::shared_ptr<Texture> GetTexture(std::string_view name) const;
  // Any kind of property under the name.
  bool HasProperty(std::string_view name) const;

  // "_Color" (white when absent, as in the usual engines).
  Color color() const;
  void SetColorMain(Color c) { SetColor("_Color", c); }
  Texture* mainTexture() const;

  // Bumped on every property change (the renderer's uniform caches use it).
  std::uint32_t version() const { return version_; }

  // Loads content/<path>.json; null with a message naming the file (and the key) on failure.
  static std::shared_ptr<Material> LoadFile(const std::string& path, std::string& error);
  // Registers the "material", "texture" and "mesh" asset loaders (idempotent; part of the
  // module's registration function, qm::RegisterRenderTypes).
  static void RegisterLoaders();

  template <class T>
  struct Prop {
    std::string name;
    T value;
  };
  const std::vector<Prop<float>>& floats() const { return floats_; }
  const std::vector<Prop<Color>>& colors() const { return colors_; }
  const std::vector<Prop<Vector4>>& vectors() const { return vectors_; }
  const std::vector<Prop<std::shared_ptr<Texture>>>& textures() const { return textures_; }

 private:
  std::string shader_;
  std::vector<Prop<float>> floats_;
  std::vector<Prop<Color>> colors_;
  std::vector<Prop<Vector4>> vectors_;
  std::vector<Prop<std::shared_ptr<Texture>>> textures_;
  std::uint32_t version_ = 1;
};

}  // namespace qm
