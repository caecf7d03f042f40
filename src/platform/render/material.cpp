/*
 * Keeps a material's named properties in four lists, one per kind of value, and builds materials
 * from JSON files. Reads and writes go through FindProp and SetProp, and each setter bumps
 * version_, so a cache holding an older number knows it is stale. LoadFile fills a fresh Material
 * through those same setters and returns it only once the whole file has passed; the first bad
 * entry drops it and sets the error text. RegisterLoaders hands the loading functions to Assets,
 * and LoadFile in turn asks Assets for each texture that a file names.
 */
#include "platform/render/material.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/render/mesh.h"

namespace qm {
namespace {
// Linear search that returns a pointer into the list, so a caller can tell an absent name from a
// stored zero and SetProp can write in place. The pointer holds only until the list grows.
template <class T>
T* FindProp(std::vector<Material::Prop<T>>& list, std::string_view name) {
  for (auto& p : list)
    if (p.name == name) return &p.value;
  return nullptr;
}
template <class T>
const T* FindProp(const std::vector<Material::Prop<T>>& list, std::string_view name) {
  for (const auto& p : list)
    if (p.name == name) return &p.value;
  return nullptr;
}
// Overwriting before appending keeps names unique within a list. The same name may still stand in
// a list of another kind.
template <class T>
void SetProp(std::vector<Material::Prop<T>>& list, std::string_view name, T value) {
  if (T* v = FindProp(list, name)) *v = std::move(value);
  else list.push_back({std::string(name), std::move(value)});
}

// A number that fits a float (a larger one would become infinity).
bool ReadFloat(const nlohmann::json& j, float& out) {
  if (!j.is_number()) return false;
  // The range is tested on the double, before narrowing: 1e39 is finite here but above the largest
  // float, about 3.4e38, so it is refused.
  const double d = j.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return false;
  out = static_cast<float>(d);
  return true;
}

// Entries past the array's length keep what the caller put in out, which is how an omitted alpha
// gets its default. maxN must not exceed 4, the size of out. On failure the leading entries may
// already be overwritten.
bool ReadNumbers(const nlohmann::json& j, std::size_t minN, std::size_t maxN, float out[4]) {
  if (!j.is_array() || j.size() < minN || j.size() > maxN) return false;
  for (std::size_t i = 0; i < j.size(); ++i)
    if (!ReadFloat(j[i], out[i])) return false;
  return true;
}
}  // namespace

// An unknown name falls back to "standard" here, whereas SetShader refuses it. The condition is
// evaluated before the move, so the check still sees the full string.
Material::Material(std::string shader) : shader_(IsKnownShader(shader) ? std::move(shader) : "standard") {}

bool Material::IsKnownShader(std::string_view s) {
  return s == "standard" || s == "unlit" || s == "sky" || s == "glow";
}

bool Material::SetShader(std::string_view s) {
  if (!IsKnownShader(s)) return false;
  shader_ = std::string(s);
  ++version_;
  return true;
}

// Like the other setters, this raises the version even when the new value equals the old one.
void Material::SetFloat(std::string_view n, float v) { SetProp(floats_, n, v); ++version_; }
float Material::GetFloat(std::string_view n) const { auto* v = FindProp(floats_, n); return v ? *v : 0.0f; }
void Material::SetColor(std::string_view n, Color v) { SetProp(colors_, n, v); ++version_; }
Color Material::GetColor(std::string_view n) const { auto* v = FindProp(colors_, n); return v ? *v : Color::clear(); }
void Material::SetVector(std::string_view n, Vector4 v) { SetProp(vectors_, n, v); ++version_; }
Vector4 Material::GetVector(std::string_view n) const { auto* v = FindProp(vectors_, n); return v ? *v : Vector4{}; }
void Material::SetTexture(std::string_view n, std::shared_ptr<Texture> t) { SetProp(textures_, n, std::move(t)); ++version_; }
// Null means either an absent name or a stored null texture; HasProperty separates the two, as it
// tests whether an entry exists and not its value.
std::shared_ptr<Texture> Material::GetTexture(std::string_view n) const {
  auto* v = FindProp(textures_, n);
  return v ? *v : nullptr;
}
bool Material::HasProperty(std::string_view n) const {
  return FindProp(floats_, n) || FindProp(colors_, n) || FindProp(vectors_, n) || FindProp(textures_, n);
}
// Differs from GetColor("_Color"), which gives transparent black when the property is absent.
Color Material::color() const { auto* v = FindProp(colors_, "_Color"); return v ? *v : Color::white(); }
// The pointer does not own the texture: it lasts while this material, or another holder, keeps the
// shared_ptr.
Texture* Material::mainTexture() const { auto* v = FindProp(textures_, "_MainTex"); return v ? v->get() : nullptr; }

std::shared_ptr<Material> Material::LoadFile(const std::string& path, std::string& error) {
  const std::string file = Assets::ContentRoot() + "/" + path + ".json";
  std::ifstream in(file);
  if (!in) {
    error = "material '" + path + "': cannot open " + file;
    return nullptr;
  }
  std::stringstream text;
  // An empty file leaves the text empty, which the parser then rejects as invalid JSON.
  text << in.rdbuf();
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::exception& e) {
    // Syntax errors, and numbers too large for any type (out_of_range), name this file.
    error = "material '" + path + "': not valid JSON (" + e.what() + ")";
    return nullptr;
  }
  auto fail = [&](const std::string& key, const std::string& why) {
    error = "material '" + path + "': " + key + ": " + why;
    return nullptr;
  };
  if (!j.is_object()) return fail("(file)", "must be an object");
  // contains must come first: operator[] on a non-const object would insert a null entry for a
  // missing key.
  if (!j.contains("shader") || !j["shader"].is_string()) return fail("shader", "missing or not a text");
  auto m = std::make_shared<Material>();
  if (!m->SetShader(j["shader"].get<std::string>()))
    return fail("shader", "unknown shader '" + j["shader"].get<std::string>() + "' (standard, unlit, sky, glow)");
  // "materials/road" gives "road". Without a slash find_last_of returns npos, and npos + 1 wraps
  // to 0, so the whole path is kept. A "name" key in the file replaces this.
  m->name = path.substr(path.find_last_of('/') + 1);
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    const nlohmann::json& v = it.value();
    if (key == "shader" || key == "generator") continue;  // "generator": the tool that wrote the file
    if (key == "name") {
      if (!v.is_string()) return fail(key, "must be a text");
      m->name = v.get<std::string>();
    } else if (key == "renderQueue") {
      // Unsigned values are compared as unsigned, since 18446744073709551615 read as int64 would
      // turn into -1 and seem to fit. Negative whole numbers take the signed branch; 2000.0 is
      // stored as a floating-point number and fails.
      const bool fits = v.is_number_unsigned() ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX)
                                               : v.is_number_integer() && v.get<std::int64_t>() >= INT32_MIN &&
                                                     v.get<std::int64_t>() <= INT32_MAX;
      if (!fits) return fail(key, "must be a whole number (of at most 32 bits)");
      m->renderQueue = static_cast<int>(v.get<std::int64_t>());
    } else if (key == "floats" || key == "colors" || key == "vectors" || key == "textures") {
      if (!v.is_object()) return fail(key, "must be an object of named values");
      for (auto p = v.begin(); p != v.end(); ++p) {
        const std::string where = key + "." + p.key();
        // The last default is an opaque alpha: [1, 0, 0] under "colors" becomes (1, 0, 0, 1).
        // Vectors reset it to 0 below, so [1, 0.5] becomes (1, 0.5, 0, 0).
        float n[4] = {0, 0, 0, 1};
        if (key == "floats") {
          if (!ReadFloat(p.value(), n[0])) return fail(where, "must be a number (within the range of a float)");
          m->SetFloat(p.key(), n[0]);
        } else if (key == "colors") {
          if (!ReadNumbers(p.value(), 3, 4, n)) return fail(where, "must be 3 or 4 numbers (red, green, blue, alpha)");
          m->SetColor(p.key(), {n[0], n[1], n[2], n[3]});
        } else if (key == "vectors") {
          n[3] = 0;
          if (!ReadNumbers(p.value(), 2, 4, n)) return fail(where, "must be 2 to 4 numbers");
          m->SetVector(p.key(), {n[0], n[1], n[2], n[3]});
        } else {
          if (!p.value().is_string()) return fail(where, "must be a texture path");
          std::string texError;
          // The texture's own message is collected apart from error, so that fail can put this
          // material and the key in front of it.
          Asset<Texture> t = Assets::Load<Texture>(p.value().get<std::string>(), &texError);
          if (!t) return fail(where, texError.empty() ? "texture not found" : texError);
          m->SetTexture(p.key(), t.shared());
        }
      }
    } else {
      return fail(key, "unknown key (shader, name, renderQueue, floats, colors, vectors, textures)");
    }
  }
  return m;
}

void Material::RegisterLoaders() {
  Assets::RegisterLoader<Material>(
      "material", [](const std::string& path, std::string& error) { return LoadFile(path, error); });
  Assets::RegisterLoader<Texture>("texture", [](const std::string& path, std::string& error) {
    std::string file = Assets::ContentRoot() + "/" + path;
    // The length test guards the subtraction, which would wrap for a path under 4 characters.
    // "textures/asphalt" gains ".png"; a path that already ends in it is left as it is.
    if (file.size() < 4 || file.compare(file.size() - 4, 4, ".png") != 0) file += ".png";
    auto t = Texture::LoadFile(file, error);
    if (t) t->name = path;
    return t;
  });
  // "primitives/<name>" names a shared primitive of default size; mesh files are not read yet.
  Assets::RegisterLoader<Mesh>("mesh", [](const std::string& path, std::string& error) -> std::shared_ptr<Mesh> {
    const std::string prefix = "primitives/";
    if (path.compare(0, prefix.size(), prefix) == 0) {
      // Default Params apply, not the default arguments of the shape functions:
      // "primitives/cylinder" is 1 high, while Cylinder() alone gives 2.
      if (auto m = Primitives::Shared(path.substr(prefix.size()), Primitives::Params{})) return m;
      error = "mesh '" + path + "': unknown primitive";
      return nullptr;
    }
    error = "mesh '" + path + "': mesh files are not supported; use a MeshFilter primitive or primitives/<name>";
    return nullptr;
  });
}

}  // namespace qm
