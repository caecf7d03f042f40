// Internal to the OpenGL backend: the backend class and the helpers its parts share. The
// backend is split by job: gl_backend.cpp (life cycle, frame start, read-back), gl_programs.cpp
// (shader programs), gl_targets.cpp (render targets and the post effects), gl_shadows.cpp (sun,
// lamps and the shadow map) and gl_drawing.cpp (meshes, textures, materials and draws).
#pragma once

#include "platform/render/gl_api.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/gl_objects.h"
#include "platform/render/gl_shaders.h"
#include "platform/render/render_subsystem.h"
#include "platform/render/render_scale.h"
#include "platform/render/renderer.h"
#include "platform/render/settings.h"
#include "platform/render/window.h"

namespace qm::glb {

constexpr int kMaxLamps = 8;
constexpr int kShadowSize = 2048;

// ---- Matrices (column-major, m[col][row], as OpenGL reads them) ------------------------------
Matrix4x4 Perspective(float fovYDeg, float aspect, float n, float f);
Matrix4x4 Ortho(float halfW, float halfH, float n, float f);
// The engine's left-handed view (looking along +z) into OpenGL's right-handed eye space
// (looking along -z): the one place the z flip happens.
Matrix4x4 GlView(Vector3 eye, Quaternion rot);
// Compiles and links one program; 0 and a message naming it on failure.
GLuint Link(const char* vs, const char* fs, const char* name, std::string& error);

inline void SetMat4(GLint loc, const Matrix4x4& m) { glUniformMatrix4fv(loc, 1, GL_FALSE, &m.m[0][0]); }
inline void SetVec3(GLint loc, Vector3 v) { glUniform3f(loc, v.x, v.y, v.z); }
inline void SetColor3(GLint loc, Color c, float s = 1.0f) { glUniform3f(loc, c.r * s, c.g * s, c.b * s); }

struct FogUniforms {
  GLint color = -1, params = -1;
  void Find(GLuint p) {
    color = glGetUniformLocation(p, "uFogColor");
    params = glGetUniformLocation(p, "uFogParams");
  }
  void Set() const {
    const Color c = RenderSettings::fogColor;
    glUniform4f(color, c.r, c.g, c.b, 1.0f);
    float mode = RenderSettings::fog ? static_cast<float>(static_cast<int>(RenderSettings::fogMode)) : 0.0f;
    glUniform4f(params, mode, RenderSettings::fogDensity, RenderSettings::fogStartDistance,
                RenderSettings::fogEndDistance);
  }
};

struct DynVertex {
  float x, y, z, u, v, r, g, b, a;
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  std::uint32_t version = 0;
  std::uint64_t lastUsed = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> subs;  // first index, index count
};
struct GpuTexture {
  GlTexture tex;
  std::uint32_t version = 0;
  std::uint64_t lastUsed = 0;
  int levels = 1;
};

class GLBackend final : public RenderBackend {
 public:
  GLBackend(Window* window, int width, int height) : window_(window), offW_(width), offH_(height) {}
  ~GLBackend() override;
  bool Init(std::string& error);
  bool InitPrograms(std::string& error);  // gl_programs.cpp
  bool InitTargets(std::string& error);   // gl_targets.cpp: the shadow map and the off-screen frame

  const char* name() const override { return "opengl"; }
  bool drawsPixels() const override { return true; }
  void BeginFrame() override;
  void DrawCamera(const Camera& camera, const DrawList& list, RenderStats& stats) override;
  void EndScene(RenderStats& stats) override;
  bool ReadPixels(int& width, int& height, std::vector<std::uint8_t>& rgba) override;
  void Swap() override;
  void Finish() override { glFinish(); }
  void SetCountShadedPixels(bool on) override { countPixels_ = on && glapi::kCanCountSamples; }

 private:
  struct Sun {
    const Light* light = nullptr;
    Vector3 towards{0, 1, 0};  // unit, from the ground towards the sun
    Color color = Color::black();
  };
  Sun FindSun() const;
  void PickLamps(const Camera& cam);
  void EnsureTargets(int w, int h, int samples);
  void DestroyTargets();
  const GpuMesh& MeshFor(const Mesh& m);
  GLuint TextureFor(const Texture* t);
  void SetMaterial(const Material& m);
  // Fits the sun's shadow box to the camera and keeps the casters that reach into it.
  bool PlanShadows(const DrawList& list, const Sun& sun, const Camera& cam);
  // Redraws the map: whole, or (partial) only the rectangles in dirty_, where casters moved,
  // came or went since the last frame; the rest of the map still holds the same depths.
  void ShadowPass(bool partial, RenderStats& stats);
  static constexpr int kInstanceFloats = 12;  // the three rows of the affine pose
  // Drawn after the opaque geometry, behind it: only the pixels left uncovered are shaded.
  void DrawSky(const Camera& cam, const Matrix4x4& viewProj, const Sun& sun);
  // What the shadow map needs for what PlanShadows chose: nothing (it holds exactly that), the
  // rectangles in dirty_, or everything. Remembers the new casters for the next frame.
  enum class ShadowUpdate { None, Partial, Full };
  ShadowUpdate DiffShadowCasters();
  // The camera's opaque items, reordered for batching (see OrderOpaque), into opaqueItems_.
  void OrderOpaque(const DrawList& list);
  std::vector<std::pair<std::uint64_t, const DrawItem*>> opaque_;
  std::vector<DrawItem> opaqueItems_;
  void FillInstances(const DrawList& list, bool withCasters);
  // Without base instances the pointers are moved to the first instance for every draw.
  void BindInstances(const GpuMesh& g, std::size_t firstInstance);
  void DrawInstanced(std::uint32_t firstIndex, std::uint32_t indexCount, std::size_t firstInstance,
                     std::size_t instances);
  void DrawItems(const std::vector<DrawItem>& items, std::size_t firstInstance, bool blended, RenderStats& stats);
  void DrawDynamic(const Camera& cam, const Matrix4x4& viewProj, RenderStats& stats);
  void FlushDynamic(GLuint texture, bool additive, RenderStats& stats);
  void CollectGarbage();

  Window* window_;
  int offW_, offH_;
  int width_ = 0, height_ = 0;  // the frame being composed
  // The 3D scene's own size: the frame's at render scale 1; below it the scene is drawn into
  // the targets at this size and the composite pass stretches it over the frame.
  int sceneW_ = 0, sceneH_ = 0;
  RenderScaleController scaleControl_;
  std::chrono::steady_clock::time_point frameStart_;

  // One variant of the mesh program (see kMeshFS); the uniforms a draw sets are cached per
  // variant, since each program keeps its own.
  struct MeshProgram {
    GLuint id = 0;
    bool failed = false;  // linked once and refused: not tried again
    GLint viewProj = -1, shadowMat = -1, uvst = -1, color = -1, emission = -1, gloss = -1, camPos = -1,
          ambient = -1, sunDir = -1, sunColor = -1, shadowTexel = -1, lightPos = -1,
          lightColor = -1, lightDir = -1;
    FogUniforms fog;
    // Drawn at least once into each kind of target (own target, window) opaque and blended:
    // the driver has compiled it for that state.
    bool drawn[2][2] = {};
    std::uint64_t pass = 0;               // the camera pass whose uniforms it holds
    std::uint32_t lamps = ~0u;            // the lamp set it holds (bits of lampCandidates_)
    const Material* material = nullptr;   // the material whose uniforms it holds
  };
  // mode (0 lit, 1 unlit, 2 glow) x fog mode (4) x shadow x lamp count (0..8) x textured.
  static constexpr int kMeshVariants = 3 * 4 * 2 * (kMaxLamps + 1) * 2;
  static int MeshVariant(int mode, int fog, bool shadow, int lamps, bool textured) {
    if (mode != 0) shadow = false, lamps = 0;
    return (((mode * 4 + fog) * 2 + (shadow ? 1 : 0)) * (kMaxLamps + 1) + lamps) * 2 + (textured ? 1 : 0);
  }
  // Built on first use; null (with one error logged) when the variant does not link.
  MeshProgram* MeshProgramFor(int variant);
  // llvmpipe and SwiftShader turn a program into machine code at its first draw in a given
  // state (target, blending): on two cores 20-250 ms for a lit variant (more lamps cost more),
  // and about half a millisecond once Mesa's on-disk cache holds it. A lamp count first met
  // while driving would stall that frame. So the first camera pass that meets a kind of
  // material (shader, textured, blended) under a fog mode draws every variant of that kind
  // once, in the kind's state, as a triangle of no area: that is a scene's first frame, where
  // loading already stops the clock, and play compiles nothing. The time it takes is left out
  // of what the automatic render scale sees.
  void WarmUp(const DrawList& list, RenderStats& stats);
  // Kinds already warmed, per fog mode, target and blending: bit (mode * 2 + textured).
  std::uint8_t warmKinds_[4][2][2] = {};
  std::shared_ptr<Mesh> warmMesh_;  // one triangle of no area
  double warmMs_ = 0;               // spent warming this frame
  // The same for the screen effects: the bright, blur and shaft passes and every composite
  // variant, drawn once into one texel of their targets the first time an effect camera
  // carries any effect (switched on or not). The sun coming into view, or a switch in the
  // settings, then changes the variant without compiling one.
  void WarmEffects(RenderStats& stats);
  bool effectsWarm_ = false;
  // And the dynamic geometry's program (skid marks, particles, glows), blended and additive, on
  // the plain and the glow texture, in the first camera pass of each kind of target: the first
  // skid of a run would otherwise compile it mid-play.
  void WarmDynamic(RenderStats& stats);
  bool dynWarm_[2] = {};       // per target kind (own target, window)
  bool dynDrawn_[2][2] = {};   // per target kind and blending (alpha, additive)
  MeshProgram meshPrograms_[kMeshVariants];
  MeshProgram* program_ = nullptr;  // bound for the current draws
  std::uint64_t pass_ = 0;          // counts camera passes, so programs know stale uniforms
  // The current camera pass, for programs bound later in it.
  Matrix4x4 passViewProj_;
  Vector3 passCamPos_;
  int passFog_ = 0;
  // Binds the variant the item needs and brings its uniforms and texture up to date; false when
  // that variant cannot be built.
  bool UseMeshProgram(const DrawItem& it, std::uint32_t lamps, bool shadowed);
  // Candidate lamps of the camera pass and, per draw item, the ones whose reach touches it.
  static constexpr int kLampCandidates = 32;
  std::uint32_t LampsTouching(const Bounds& b) const;
  // The floor of the camera's scene: the lowest point of anything drawn or casting. A flat
  // horizontal item there (ground, roads, lots) casts onto nothing and is drawn last.
  void FindFloor(const DrawList& list);
  bool AtFloor(const Bounds& b) const;
  static constexpr float kFlat = 0.005f;  // metres of height: a plane, a lot, a road
  float floorY_ = 0;
  // Whether a box reaches into the sun's shadow box (what lies outside is never in shadow).
  bool InShadowBox(const Bounds& b) const;
  Quaternion shadowInv_;  // world to the light's frame
  Matrix4x4 shadowToLight_;
  Vector3 shadowCentre_;
  float shadowRadius_ = 0, shadowBack_ = 0;
  struct {
    GLuint id = 0;
    GLint viewProj;
  } shadow_;
  struct {
    GLuint id = 0;
    GLint viewProj, tex, camPos, additive;
    FogUniforms fog;
  } dyn_;
  struct {
    GLuint id = 0;
    GLint invViewProj, camPos, top, horizon, ground, sunDir, sunColor, sunSize;
    FogUniforms fog;
  } sky_;
  struct {
    GLuint id = 0;
    GLint tex, threshold;
  } bright_;
  struct {
    GLuint id = 0;
    GLint tex, step;
  } blur_;
  struct {
    GLuint id = 0;
    GLint tex, sunUV;
  } shafts_;
  struct Composite {
    GLuint id = 0;
    GLint bloomIntensity, shaftColor, exposure, contrast, saturation, tint;
    mutable bool drawn = false;  // into the frame's target once: the driver has compiled it
  };
  // Variants by effect mask: 1 bloom, 2 sun shafts, 4 colour grading; built on first use.
  Composite comp_[8];
  const Composite* CompositeFor(int mask);

  // Targets: the scene (maybe multisampled), its resolved copy, the effect buffers, the sun's
  // shadow map and, off-screen, the final frame.
  GlFramebuffer sceneFbo_;
  GlRenderbuffer sceneColor_, sceneDepth_;
  GlFramebuffer resolveFbo_;
  GlTexture resolveTex_;
  GlFramebuffer brightFbo_;
  GlTexture brightTex_;
  GlFramebuffer blurFbo_[2];
  GlTexture blurTex_[2];
  GlFramebuffer shaftsFbo_;
  GlTexture shaftsTex_;
  int targetW_ = 0, targetH_ = 0, targetSamples_ = -1;
  GlFramebuffer shadowFbo_;
  GlTexture shadowTex_;
  GlFramebuffer finalFbo_;
  GlTexture finalTex_;
  GLuint emptyVao_ = 0;
  GLuint dynVao_ = 0, dynVbo_ = 0;
  // Per-instance poses of the current camera: casters (only when the shadow map is redrawn),
  // then opaque, then blended items.
  GLuint instVbo_ = 0;
  std::size_t instCapacity_ = 0;  // floats
  bool baseInstance_ = false;     // GL 4.2 or ARB_base_instance: draws choose their instances
  std::vector<float> inst_;
  std::size_t dynCapacity_ = 0;
  std::vector<DynVertex> dynVerts_;
  std::shared_ptr<Texture> glowTexture_;

  std::unordered_map<std::uint64_t, GpuMesh> meshes_;
  std::unordered_map<std::uint64_t, GpuTexture> textures_;
  std::uint64_t frame_ = 0;
  int appliedVsync_ = -1;
  bool vsyncOn_ = false;  // the driver took a swap interval above 0
  int appliedTexLimit_ = 0;

  // Per frame.
  bool direct_ = false;  // the cameras draw into the window itself (see BeginFrame)
  bool drewCamera_ = false;
  Handle effectCamera_;
  Sun frameSun_;
  bool shadowValid_ = false;
  Matrix4x4 shadowMat_, shadowViewProj_;
  std::vector<DrawItem> casters_;  // of the current camera, inside the sun's shadow box
  std::size_t casterInstances_ = 0;  // leading casters in the instance buffer (0: map reused)
  // What the shadow map was drawn from: its projection and, per caster (by renderer and
  // sub-mesh, sorted), the geometry, pose and the map's texels it covers.
  struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // texels, x1 and y1 excluded
    int Area() const { return (x1 - x0) * (y1 - y0); }
  };
  struct CasterState {
    Handle source;
    int subMesh = 0;
    std::uint64_t meshId = 0;
    std::uint32_t meshVersion = 0;
    Matrix4x4 model;
    Rect rect;
  };
  Rect TexelRect(const Bounds& b) const;
  void AddDirty(const Rect& r);
  std::vector<CasterState> casterState_, casterStateNext_;
  std::vector<Rect> casterRects_;  // per entry of casters_
  std::vector<Rect> dirty_;
  Matrix4x4 shadowMapViewProj_;
  bool shadowMapDrawn_ = false;
  int lampCount_ = 0;  // candidates of the current camera, nearest reach first
  float lampPos_[kLampCandidates * 4], lampColor_[kLampCandidates * 4], lampDir_[kLampCandidates * 4];
  float drawLampPos_[kMaxLamps * 4], drawLampColor_[kMaxLamps * 4], drawLampDir_[kMaxLamps * 4];
  const Material* boundMaterial_ = nullptr;
  GLuint boundVao_ = 0;
  // Shaded-pixel counting: one query per camera pass of the last frame, summed when all are in.
  bool countPixels_ = false;
  std::vector<GLuint> pixelQueries_;
  std::size_t pixelQueriesUsed_ = 0;
  std::int64_t lastShadedPixels_ = -1;
  void CollectPixelCounts();
};

}  // namespace qm::glb
