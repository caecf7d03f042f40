// The OpenGL 3.3 backend: forward lighting with one shadowed sun and up to eight lamps, a sky,
// fog, dynamic geometry (trails, particles, decals) and a post pass for the screen effects.
//
// The scene of every camera is drawn into the renderer's own target (multisampled when the
// quality settings ask for it), resolved, then composed onto the window (or an off-screen
// frame) with the main camera's screen effects. The interface is drawn on top of that by the
// overlay hooks, so screenshots show the whole frame.

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/gl_shaders.h"
#include "platform/render/render_subsystem.h"
#include "platform/render/renderer.h"
#include "platform/render/settings.h"
#include "platform/render/window.h"

namespace qm {
namespace {

constexpr int kMaxLamps = 8;
constexpr int kShadowSize = 2048;

// ---- Matrices (column-major, m[col][row], as OpenGL reads them) ------------------------------
Matrix4x4 Perspective(float fovYDeg, float aspect, float n, float f) {
  Matrix4x4 p;
  float t = 1.0f / std::tan(fovYDeg * 0.5f * Mathf::Deg2Rad);
  p.m[0][0] = t / aspect;
  p.m[1][1] = t;
  p.m[2][2] = (f + n) / (n - f);
  p.m[2][3] = -1.0f;
  p.m[3][2] = 2.0f * f * n / (n - f);
  p.m[3][3] = 0.0f;
  return p;
}
Matrix4x4 Ortho(float halfW, float halfH, float n, float f) {
  Matrix4x4 p;
  p.m[0][0] = 1.0f / halfW;
  p.m[1][1] = 1.0f / halfH;
  p.m[2][2] = -2.0f / (f - n);
  p.m[3][2] = -(f + n) / (f - n);
  return p;
}
// The engine's left-handed view (looking along +z) into OpenGL's right-handed eye space
// (looking along -z): the one place the z flip happens.
Matrix4x4 GlView(Vector3 eye, Quaternion rot) {
  Matrix4x4 v = Matrix4x4::TRS(eye, rot, Vector3::one()).inverse();
  for (int c = 0; c < 4; ++c) v.m[c][2] = -v.m[c][2];
  return v;
}
GLuint CompileStage(GLenum type, const char* src, std::string& error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint Link(const char* vs, const char* fs, const char* name, std::string& error) {
  GLuint v = CompileStage(GL_VERTEX_SHADER, vs, error);
  if (!v) {
    error = std::string(name) + " vertex shader: " + error;
    return 0;
  }
  GLuint f = CompileStage(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    error = std::string(name) + " fragment shader: " + error;
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string(name) + " program: " + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

void SetMat4(GLint loc, const Matrix4x4& m) { glUniformMatrix4fv(loc, 1, GL_FALSE, &m.m[0][0]); }
void SetVec3(GLint loc, Vector3 v) { glUniform3f(loc, v.x, v.y, v.z); }
void SetColor3(GLint loc, Color c, float s = 1.0f) { glUniform3f(loc, c.r * s, c.g * s, c.b * s); }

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
  GLuint tex = 0;
  std::uint32_t version = 0;
  std::uint64_t lastUsed = 0;
  int levels = 1;
};

class GLBackend final : public RenderBackend {
 public:
  GLBackend(Window* window, int width, int height) : window_(window), offW_(width), offH_(height) {}
  ~GLBackend() override;
  bool Init(std::string& error);

  const char* name() const override { return "opengl"; }
  bool drawsPixels() const override { return true; }
  void BeginFrame() override;
  void DrawCamera(const Camera& camera, const DrawList& list, RenderStats& stats) override;
  void EndScene(RenderStats& stats) override;
  bool ReadPixels(int& width, int& height, std::vector<std::uint8_t>& rgba) override;
  void Swap() override {
    if (window_) window_->Swap();
  }
  void Finish() override { glFinish(); }

 private:
  struct Sun {
    const Light* light = nullptr;
    Vector3 towards{0, 1, 0};  // unit, from the ground towards the sun
    Color color = Color::black();
  };
  Sun FindSun() const;
  void PickLamps(Vector3 camPos);
  void EnsureTargets(int w, int h, int samples);
  void DestroyTargets();
  const GpuMesh& MeshFor(const Mesh& m);
  GLuint TextureFor(const Texture* t);
  void SetMaterial(const Material& m);
  // Fits the sun's shadow box to the camera and keeps the casters that reach into it.
  bool PlanShadows(const DrawList& list, const Sun& sun, const Camera& cam);
  void ShadowPass(RenderStats& stats);
  static constexpr int kInstanceFloats = 12;  // the three rows of the affine pose
  void DrawSky(const Camera& cam, const Matrix4x4& viewProj, const Sun& sun);
  // True when the shadow map already holds what PlanShadows chose; otherwise remembers the
  // new choice for the pass about to draw it.
  bool ShadowMapHolds();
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

  struct {
    GLuint id = 0;
    GLint viewProj, shadowMat, uvst, mode, color, emission, gloss, tex, camPos, ambient, sunDir,
        sunColor, shadowOn, shadowMap, shadowTexel, lightCount, lightPos, lightColor, lightDir;
    FogUniforms fog;
  } mesh_;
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
  };
  // Variants by effect mask: 1 bloom, 2 sun shafts, 4 colour grading; built on first use.
  Composite comp_[8];
  const Composite* CompositeFor(int mask);

  // Targets: the scene (maybe multisampled), its resolved copy, the effect buffers, the sun's
  // shadow map and, off-screen, the final frame.
  GLuint sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
  GLuint resolveFbo_ = 0, resolveTex_ = 0;
  GLuint brightFbo_ = 0, brightTex_ = 0;
  GLuint blurFbo_[2] = {0, 0}, blurTex_[2] = {0, 0};
  GLuint shaftsFbo_ = 0, shaftsTex_ = 0;
  int targetW_ = 0, targetH_ = 0, targetSamples_ = -1;
  GLuint shadowFbo_ = 0, shadowTex_ = 0;
  GLuint finalFbo_ = 0, finalTex_ = 0;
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
  int appliedTexLimit_ = 0;

  // Per frame.
  bool drewCamera_ = false;
  Handle effectCamera_;
  Sun frameSun_;
  bool shadowValid_ = false;
  Matrix4x4 shadowMat_, shadowViewProj_;
  std::vector<DrawItem> casters_;  // of the current camera, inside the sun's shadow box
  std::size_t casterInstances_ = 0;  // leading casters in the instance buffer (0: map reused)
  // What the shadow map was drawn from (see ShadowMapHolds).
  std::vector<std::uint32_t> shadowKey_, shadowKeyNext_;
  bool shadowMapDrawn_ = false;
  int lampCount_ = 0;
  float lampPos_[kMaxLamps * 4], lampColor_[kMaxLamps * 4], lampDir_[kMaxLamps * 4];
  const Material* boundMaterial_ = nullptr;
  GLuint boundVao_ = 0;
  bool currentReceive_ = true;
};

GLBackend::~GLBackend() {
  DestroyTargets();
  for (auto& [id, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (auto& [id, t] : textures_) glDeleteTextures(1, &t.tex);
  GLuint progs[] = {mesh_.id, shadow_.id, dyn_.id, sky_.id, bright_.id, blur_.id, shafts_.id};
  for (GLuint p : progs)
    if (p) glDeleteProgram(p);
  for (const Composite& c : comp_)
    if (c.id) glDeleteProgram(c.id);
  glDeleteFramebuffers(1, &shadowFbo_);
  glDeleteTextures(1, &shadowTex_);
  glDeleteFramebuffers(1, &finalFbo_);
  glDeleteTextures(1, &finalTex_);
  glDeleteVertexArrays(1, &emptyVao_);
  glDeleteVertexArrays(1, &dynVao_);
  glDeleteBuffers(1, &dynVbo_);
  glDeleteBuffers(1, &instVbo_);
}

bool GLBackend::Init(std::string& error) {
  if (!glGetString(GL_VERSION)) {
    error = "no current OpenGL context";
    return false;
  }
  if (epoxy_gl_version() < 33) {
    error = "OpenGL 3.3 core is needed";
    return false;
  }
  mesh_.id = Link(gl::kMeshVS, gl::kMeshFS, "mesh", error);
  shadow_.id = mesh_.id ? Link(gl::kShadowVS, gl::kShadowFS, "shadow", error) : 0;
  dyn_.id = shadow_.id ? Link(gl::kDynVS, gl::kDynFS, "dynamic", error) : 0;
  sky_.id = dyn_.id ? Link(gl::kSkyVS, gl::kSkyFS, "sky", error) : 0;
  bright_.id = sky_.id ? Link(gl::kFullscreenVS, gl::kBrightFS, "bright", error) : 0;
  blur_.id = bright_.id ? Link(gl::kFullscreenVS, gl::kBlurFS, "blur", error) : 0;
  shafts_.id = blur_.id ? Link(gl::kFullscreenVS, gl::kShaftsFS, "shafts", error) : 0;
  if (!shafts_.id || !CompositeFor(0)) {
    if (error.empty()) error = "composite shader";
    return false;
  }

  auto U = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
  GLuint p = mesh_.id;
  mesh_.viewProj = U(p, "uViewProj");
  mesh_.shadowMat = U(p, "uShadowMat");
  mesh_.uvst = U(p, "uUVST");
  mesh_.mode = U(p, "uMode");
  mesh_.color = U(p, "uColor");
  mesh_.emission = U(p, "uEmission");
  mesh_.gloss = U(p, "uGloss");
  mesh_.tex = U(p, "uTex");
  mesh_.camPos = U(p, "uCamPos");
  mesh_.ambient = U(p, "uAmbient");
  mesh_.sunDir = U(p, "uSunDir");
  mesh_.sunColor = U(p, "uSunColor");
  mesh_.shadowOn = U(p, "uShadowOn");
  mesh_.shadowMap = U(p, "uShadowMap");
  mesh_.shadowTexel = U(p, "uShadowTexel");
  mesh_.lightCount = U(p, "uLightCount");
  mesh_.lightPos = U(p, "uLightPos");
  mesh_.lightColor = U(p, "uLightColor");
  mesh_.lightDir = U(p, "uLightDir");
  mesh_.fog.Find(p);
  glUseProgram(p);
  glUniform1i(mesh_.tex, 0);
  glUniform1i(mesh_.shadowMap, 1);

  shadow_.viewProj = U(shadow_.id, "uViewProj");

  dyn_.viewProj = U(dyn_.id, "uViewProj");
  dyn_.tex = U(dyn_.id, "uTex");
  dyn_.camPos = U(dyn_.id, "uCamPos");
  dyn_.additive = U(dyn_.id, "uAdditive");
  dyn_.fog.Find(dyn_.id);
  glUseProgram(dyn_.id);
  glUniform1i(dyn_.tex, 0);

  p = sky_.id;
  sky_.invViewProj = U(p, "uInvViewProj");
  sky_.camPos = U(p, "uCamPos");
  sky_.top = U(p, "uTop");
  sky_.horizon = U(p, "uHorizon");
  sky_.ground = U(p, "uGround");
  sky_.sunDir = U(p, "uSunDir");
  sky_.sunColor = U(p, "uSunColor");
  sky_.sunSize = U(p, "uSunSize");
  sky_.fog.Find(p);

  bright_.tex = U(bright_.id, "uTex");
  bright_.threshold = U(bright_.id, "uThreshold");
  shafts_.tex = U(shafts_.id, "uTex");
  shafts_.sunUV = U(shafts_.id, "uSunUV");
  blur_.tex = U(blur_.id, "uTex");
  blur_.step = U(blur_.id, "uStep");

  baseInstance_ = epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_base_instance");
  if (const char* off = std::getenv("QM_GL_NO_BASE_INSTANCE"); off && *off == '1') baseInstance_ = false;
  glGenVertexArrays(1, &emptyVao_);
  glGenBuffers(1, &instVbo_);
  instCapacity_ = 2048 * kInstanceFloats;
  glBindBuffer(GL_ARRAY_BUFFER, instVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instCapacity_ * sizeof(float)), nullptr, GL_STREAM_DRAW);
  inst_.reserve(instCapacity_);
  casters_.reserve(1024);
  shadowKey_.reserve(1024 * 20);
  shadowKeyNext_.reserve(1024 * 20);
  glGenVertexArrays(1, &dynVao_);
  glGenBuffers(1, &dynVbo_);
  glBindVertexArray(dynVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
  dynCapacity_ = 4096;
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dynCapacity_ * sizeof(DynVertex)), nullptr, GL_STREAM_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(DynVertex), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(DynVertex), reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(DynVertex), reinterpret_cast<void*>(5 * sizeof(float)));
  glBindVertexArray(0);
  dynVerts_.reserve(dynCapacity_);

  // Shadow map of the sun: depth with hardware comparison (filtered 2x2 in the shader).
  glGenTextures(1, &shadowTex_);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    error = "shadow map framebuffer incomplete";
    return false;
  }

  if (!window_) {
    glGenTextures(1, &finalTex_);
    glBindTexture(GL_TEXTURE_2D, finalTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, offW_, offH_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &finalFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, finalFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, finalTex_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      error = "off-screen framebuffer incomplete";
      return false;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glowTexture_ = Texture::RadialGlow(64, Color::white());
  meshes_.reserve(1024);
  textures_.reserve(256);
  return true;
}

const GLBackend::Composite* GLBackend::CompositeFor(int mask) {
  Composite& c = comp_[mask & 7];
  if (c.id) return &c;
  std::string src = "#version 330 core\n";
  if (mask & 1) src += "#define BLOOM\n";
  if (mask & 2) src += "#define SHAFTS\n";
  if (mask & 4) src += "#define GRADE\n";
  src += gl::kCompositeFS;
  std::string error;
  c.id = Link(gl::kFullscreenVS, src.c_str(), "composite", error);
  if (!c.id) {
    Log::Error("renderer: " + error);
    return mask ? CompositeFor(0) : nullptr;
  }
  auto U = [&](const char* n) { return glGetUniformLocation(c.id, n); };
  c.bloomIntensity = U("uBloomIntensity");
  c.shaftColor = U("uShaftColor");
  c.exposure = U("uExposure");
  c.contrast = U("uContrast");
  c.saturation = U("uSaturation");
  c.tint = U("uTint");
  glUseProgram(c.id);
  glUniform1i(U("uScene"), 0);
  glUniform1i(U("uBloom"), 1);
  glUniform1i(U("uShafts"), 2);
  return &c;
}

void GLBackend::DestroyTargets() {
  glDeleteFramebuffers(1, &sceneFbo_);
  glDeleteRenderbuffers(1, &sceneColor_);
  glDeleteRenderbuffers(1, &sceneDepth_);
  glDeleteFramebuffers(1, &resolveFbo_);
  glDeleteTextures(1, &resolveTex_);
  glDeleteFramebuffers(1, &brightFbo_);
  glDeleteTextures(1, &brightTex_);
  glDeleteFramebuffers(2, blurFbo_);
  glDeleteTextures(2, blurTex_);
  glDeleteFramebuffers(1, &shaftsFbo_);
  glDeleteTextures(1, &shaftsTex_);
  shaftsFbo_ = shaftsTex_ = 0;
  sceneFbo_ = sceneColor_ = sceneDepth_ = resolveFbo_ = resolveTex_ = brightFbo_ = brightTex_ = 0;
  blurFbo_[0] = blurFbo_[1] = blurTex_[0] = blurTex_[1] = 0;
}

void GLBackend::EnsureTargets(int w, int h, int samples) {
  if (w == targetW_ && h == targetH_ && samples == targetSamples_) return;
  DestroyTargets();
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  samples = std::min(samples, static_cast<int>(maxSamples));
  targetW_ = w;
  targetH_ = h;
  targetSamples_ = samples;
  auto colorTex = [](GLuint& tex, int tw, int th) {
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  };
  colorTex(resolveTex_, w, h);
  glGenFramebuffers(1, &resolveFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTex_, 0);

  glGenFramebuffers(1, &sceneFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  glGenRenderbuffers(1, &sceneDepth_);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
  if (samples > 0) {
    glGenRenderbuffers(1, &sceneColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
  } else {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTex_, 0);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  }
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    Log::Error("renderer: scene framebuffer incomplete (" + std::to_string(samples) + " samples)");

  int hw = std::max(1, w / 2), hh = std::max(1, h / 2), qw = std::max(1, w / 4), qh = std::max(1, h / 4);
  colorTex(brightTex_, hw, hh);
  glGenFramebuffers(1, &brightFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, brightFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, brightTex_, 0);
  colorTex(shaftsTex_, qw, qh);
  glGenFramebuffers(1, &shaftsFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shaftsFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, shaftsTex_, 0);
  for (int i = 0; i < 2; ++i) {
    colorTex(blurTex_[i], qw, qh);
    glGenFramebuffers(1, &blurFbo_[i]);
    glBindFramebuffer(GL_FRAMEBUFFER, blurFbo_[i]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, blurTex_[i], 0);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GLBackend::BeginFrame() {
  ++frame_;
  if (window_) {
    int w, h;
    bool full;
    if (Screen::TakeRequest(w, h, full)) {
      window_->SetFullscreen(full);
      window_->SetSize(w, h);
    }
    width_ = std::max(1, window_->width());
    height_ = std::max(1, window_->height());
    int vs = std::min(1, QualitySettings::vSyncCount());
    if (vs != appliedVsync_) {
      window_->SetSwapInterval(vs);  // refused under Xvfb: harmless
      appliedVsync_ = vs;
    }
  } else {
    int w, h;
    bool full;
    Screen::TakeRequest(w, h, full);  // the off-screen frame keeps its size
    width_ = offW_;
    height_ = offH_;
  }
  Screen::SetCurrentSize(width_, height_);
  if (QualitySettings::masterTextureLimit() != appliedTexLimit_) {
    appliedTexLimit_ = QualitySettings::masterTextureLimit();
    for (auto& [id, t] : textures_) {
      glBindTexture(GL_TEXTURE_2D, t.tex);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, std::min(appliedTexLimit_, t.levels - 1));
    }
  }
  EnsureTargets(width_, height_, QualitySettings::antiAliasing());
  drewCamera_ = false;
  effectCamera_ = {};
  shadowValid_ = false;
  if (frame_ % 600 == 0) CollectGarbage();
}

void GLBackend::CollectGarbage() {
  // Meshes and textures that no renderer drew for a while were most likely freed (their ids
  // are never reused), so their GPU copies go.
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (frame_ - it->second.lastUsed > 600) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (frame_ - it->second.lastUsed > 600) {
      glDeleteTextures(1, &it->second.tex);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

const GpuMesh& GLBackend::MeshFor(const Mesh& m) {
  GpuMesh& g = meshes_[m.id()];
  g.lastUsed = frame_;
  if (g.version == m.version()) return g;
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  const std::size_t n = m.vertices.size();
  std::vector<Vector3> computed;
  const std::vector<Vector3>* normals = &m.normals;
  if (m.normals.size() != n) {
    Mesh copy(m);
    copy.RecalculateNormals();
    computed = std::move(copy.normals);
    normals = &computed;
  }
  std::vector<float> data(n * 8);
  for (std::size_t i = 0; i < n; ++i) {
    float* d = &data[i * 8];
    d[0] = m.vertices[i].x;
    d[1] = m.vertices[i].y;
    d[2] = m.vertices[i].z;
    d[3] = i < m.uv.size() ? m.uv[i].x : 0.0f;
    d[4] = (*normals)[i].x;
    d[5] = (*normals)[i].y;
    d[6] = (*normals)[i].z;
    d[7] = i < m.uv.size() ? m.uv[i].y : 0.0f;
  }
  std::vector<std::uint32_t> indices;
  indices.reserve(m.indexCount());
  g.subs.clear();
  for (int s = 0; s < m.subMeshCount(); ++s) {
    const auto& t = m.GetTriangles(s);
    g.subs.emplace_back(static_cast<std::uint32_t>(indices.size()), static_cast<std::uint32_t>(t.size()));
    indices.insert(indices.end(), t.begin(), t.end());
  }
  glBindVertexArray(g.vao);
  boundVao_ = g.vao;
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
  // Two vec4 slots, (position, u) and (normal, v): the same 32 bytes as three attributes, one
  // fetch fewer per vertex.
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(16));
  for (GLuint a = 3; a < 6; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  if (baseInstance_) {
    // Pointed once at the start of the instance buffer; draws pick their range by base
    // instance, so no draw changes vertex state (each change costs the driver a revalidation).
    glBindBuffer(GL_ARRAY_BUFFER, instVbo_);
    for (GLuint r = 0; r < 3; ++r)
      glVertexAttribPointer(3 + r, 4, GL_FLOAT, GL_FALSE, kInstanceFloats * sizeof(float),
                            reinterpret_cast<void*>(static_cast<std::uintptr_t>(r) * 16));
  }
  g.version = m.version();
  return g;
}

GLuint GLBackend::TextureFor(const Texture* t) {
  if (!t) t = Texture::White().get();
  GpuTexture& g = textures_[t->id()];
  g.lastUsed = frame_;
  if (g.version == t->version() && g.tex) return g.tex;
  if (!g.tex) glGenTextures(1, &g.tex);
  glBindTexture(GL_TEXTURE_2D, g.tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, std::max(1, t->width()), std::max(1, t->height()), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, t->pixels().empty() ? nullptr : t->pixels().data());
  const bool mips = t->filterMode == FilterMode::Trilinear;
  g.levels = 1;
  if (mips) {
    glGenerateMipmap(GL_TEXTURE_2D);
    for (int s = std::max(t->width(), t->height()); s > 1; s /= 2) ++g.levels;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  mips ? GL_LINEAR_MIPMAP_LINEAR : (t->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR);
  GLint wrap = t->wrapMode == WrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, std::min(appliedTexLimit_, g.levels - 1));
  g.version = t->version();
  return g.tex;
}

GLBackend::Sun GLBackend::FindSun() const {
  Sun sun;
  const Light* best = RenderSettings::sun.get();
  if (best && !(best->isActiveAndEnabled() && best->type == LightType::Directional)) best = nullptr;
  if (!best) {
    float bestI = -1;
    for (const Light* l : Light::allLights())
      if (l->type == LightType::Directional && l->intensity > bestI) {
        best = l;
        bestI = l->intensity;
      }
  }
  if (!best) return sun;
  sun.light = best;
  sun.towards = -best->transform()->forward();
  sun.color = best->color * best->intensity;
  return sun;
}

void GLBackend::PickLamps(Vector3 camPos) {
  // The nearest lamps whose reach comes closest to the camera; a fixed-size insertion list.
  std::array<const Light*, kMaxLamps> pick{};
  std::array<float, kMaxLamps> score{};
  int n = 0;
  for (const Light* l : Light::allLights()) {
    if (l->type == LightType::Directional || l->intensity <= 0 || l->range <= 0) continue;
    float s = Vector3::Distance(l->transform()->position(), camPos) - l->range;
    int at = n < kMaxLamps ? n : kMaxLamps;
    while (at > 0 && score[static_cast<std::size_t>(at - 1)] > s) --at;
    if (at >= kMaxLamps) continue;
    for (int k = std::min(n, kMaxLamps - 1); k > at; --k) {
      pick[static_cast<std::size_t>(k)] = pick[static_cast<std::size_t>(k - 1)];
      score[static_cast<std::size_t>(k)] = score[static_cast<std::size_t>(k - 1)];
    }
    pick[static_cast<std::size_t>(at)] = l;
    score[static_cast<std::size_t>(at)] = s;
    n = std::min(n + 1, kMaxLamps);
  }
  lampCount_ = n;
  for (int i = 0; i < n; ++i) {
    const Light* l = pick[static_cast<std::size_t>(i)];
    Vector3 p = l->transform()->position(), d = l->transform()->forward();
    Color c = l->color * l->intensity;
    float* P = &lampPos_[i * 4];
    float* C = &lampColor_[i * 4];
    float* D = &lampDir_[i * 4];
    P[0] = p.x, P[1] = p.y, P[2] = p.z, P[3] = l->range;
    C[0] = c.r, C[1] = c.g, C[2] = c.b;
    D[0] = d.x, D[1] = d.y, D[2] = d.z;
    if (l->type == LightType::Spot) {
      float half = Mathf::Clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f * Mathf::Deg2Rad;
      C[3] = std::cos(half);
      D[3] = std::cos(half * 0.8f);
    } else {
      C[3] = -2.0f;
      D[3] = 1.0f;
    }
  }
}

bool GLBackend::PlanShadows(const DrawList& list, const Sun& sun, const Camera& cam) {
  casters_.clear();
  if (!sun.light || sun.light->shadows == LightShadows::None || !QualitySettings::shadows() || list.casters.empty())
    return false;
  const float dist = QualitySettings::shadowDistance();
  const Transform* ct = cam.transform();
  // A box around the near part of the view, where shadows matter; snapped to whole texels so
  // they do not crawl as the camera moves.
  Vector3 centre = ct->position() + ct->forward() * (dist * 0.4f);
  const float radius = dist * 0.6f;
  Quaternion rot = Quaternion::LookRotation(-sun.towards, std::fabs(sun.towards.y) > 0.99f ? Vector3::forward() : Vector3::up());
  const Quaternion inv = Quaternion::Inverse(rot);
  Vector3 local = inv * centre;
  const float texel = 2.0f * radius / kShadowSize;
  local.x = std::floor(local.x / texel) * texel;
  local.y = std::floor(local.y / texel) * texel;
  centre = rot * local;
  const float back = radius + 200.0f;  // tall casters behind the box still cast into it
  Matrix4x4 view = GlView(centre - rot * Vector3::forward() * back, rot);
  shadowViewProj_ = Ortho(radius, radius, 0.1f, back + radius) * view;
  Matrix4x4 bias;
  bias.m[0][0] = bias.m[1][1] = bias.m[2][2] = 0.5f;
  bias.m[3][0] = bias.m[3][1] = bias.m[3][2] = 0.5f;
  shadowMat_ = bias * shadowViewProj_;

  // Only casters whose box reaches the shadow box (seen along the light) draw into the map.
  const Matrix4x4 toLight = Matrix4x4::TRS({}, inv, Vector3::one());
  for (const DrawItem& it : list.casters) {
    Vector3 c = inv * (it.worldBounds.center - centre);
    Vector3 e = TransformBounds({{}, it.worldBounds.extents}, toLight).extents;
    if (std::fabs(c.x) - e.x > radius || std::fabs(c.y) - e.y > radius) continue;
    if (c.z + e.z < -back || c.z - e.z > radius) continue;
    casters_.push_back(it);
  }
  return !casters_.empty();
}

void GLBackend::ShadowPass(RenderStats& stats) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, kShadowSize, kShadowSize);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Faces turned towards the sun are enough for the map, and culling the rest halves what the
  // rasteriser has to set up.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(shadow_.id);
  SetMat4(shadow_.viewProj, shadowViewProj_);
  const auto& casters = casters_;
  for (std::size_t i = 0; i < casters.size();) {
    std::size_t j = i + 1;
    while (j < casters.size() && casters[j].mesh == casters[i].mesh && casters[j].subMesh == casters[i].subMesh) ++j;
    const GpuMesh& g = MeshFor(*casters[i].mesh);
    BindInstances(g, i);
    const auto& sub = g.subs[static_cast<std::size_t>(casters[i].subMesh)];
    DrawInstanced(sub.first, sub.second, i, j - i);
    ++stats.drawCalls;
    i = j;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  shadowValid_ = true;
  shadowMapDrawn_ = true;
}

void GLBackend::SetMaterial(const Material& m) {
  const std::string& s = m.shader();
  const int mode = s == "standard" ? 0 : (s == "glow" ? 2 : 1);
  glUniform1i(mesh_.mode, mode);
  Color c = m.color();
  if (mode == 2 && m.HasProperty("_Intensity")) c = c * m.GetFloat("_Intensity");
  glUniform4f(mesh_.color, c.r, c.g, c.b, m.color().a);
  Color e = m.HasProperty("_EmissionColor") ? m.GetColor("_EmissionColor") : Color::black();
  float ei = m.HasProperty("_Intensity") ? m.GetFloat("_Intensity") : 1.0f;
  if (mode == 2) e = Color::black();
  SetColor3(mesh_.emission, e, ei);
  glUniform1f(mesh_.gloss, m.HasProperty("_Glossiness") ? Mathf::Clamp01(m.GetFloat("_Glossiness")) : 0.2f);
  Vector4 st = m.HasProperty("_MainTex_ST") ? m.GetVector("_MainTex_ST") : Vector4{1, 1, 0, 0};
  glUniform4f(mesh_.uvst, st.x, st.y, st.z, st.w);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, TextureFor(m.mainTexture()));
  boundMaterial_ = &m;
}

bool GLBackend::ShadowMapHolds() {
  // Exact bits of everything the map depends on: its projection, then per caster the geometry
  // (id and version) and the pose. Compared whole, so no hash collision can keep a stale map.
  shadowKeyNext_.clear();
  auto bits = [this](const float* f, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      std::uint32_t u;
      std::memcpy(&u, &f[i], sizeof u);
      shadowKeyNext_.push_back(u);
    }
  };
  bits(&shadowViewProj_.m[0][0], 16);
  for (const DrawItem& it : casters_) {
    const std::uint64_t id = it.mesh->id();
    shadowKeyNext_.push_back(static_cast<std::uint32_t>(id));
    shadowKeyNext_.push_back(static_cast<std::uint32_t>(id >> 32));
    shadowKeyNext_.push_back(it.mesh->version());
    shadowKeyNext_.push_back(static_cast<std::uint32_t>(it.subMesh));
    bits(&it.model.m[0][0], 16);
  }
  const bool same = shadowMapDrawn_ && shadowKeyNext_ == shadowKey_;
  if (!same) {
    shadowKey_.swap(shadowKeyNext_);
    shadowMapDrawn_ = false;  // until ShadowPass has drawn it
  }
  return same;
}

void GLBackend::FillInstances(const DrawList& list, bool withCasters) {
  inst_.clear();
  auto add = [this](const std::vector<DrawItem>& items) {
    for (const DrawItem& it : items) {
      // The bottom row of a pose is (0, 0, 0, 1); the shader derives the normal matrix.
      for (int r = 0; r < 3; ++r) {
        inst_.push_back(it.model.m[0][r]);
        inst_.push_back(it.model.m[1][r]);
        inst_.push_back(it.model.m[2][r]);
        inst_.push_back(it.model.m[3][r]);
      }
    }
  };
  if (withCasters) add(casters_);
  casterInstances_ = withCasters ? casters_.size() : 0;
  add(list.opaque);
  add(list.transparent);
  glBindBuffer(GL_ARRAY_BUFFER, instVbo_);
  if (inst_.size() > instCapacity_) {
    while (instCapacity_ < inst_.size()) instCapacity_ *= 2;
  }
  // Orphan the old storage so the driver need not wait for the previous camera's draws.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instCapacity_ * sizeof(float)), nullptr, GL_STREAM_DRAW);
  if (!inst_.empty())
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(inst_.size() * sizeof(float)), inst_.data());
}

void GLBackend::BindInstances(const GpuMesh& g, std::size_t firstInstance) {
  if (g.vao != boundVao_) {
    glBindVertexArray(g.vao);
    boundVao_ = g.vao;
  }
  if (baseInstance_) return;  // the VAO points at the buffer's start; the draw gives the base
  glBindBuffer(GL_ARRAY_BUFFER, instVbo_);
  const GLsizei stride = kInstanceFloats * sizeof(float);
  const std::uintptr_t base = firstInstance * kInstanceFloats * sizeof(float);
  for (GLuint r = 0; r < 3; ++r)
    glVertexAttribPointer(3 + r, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + r * 16));
}

void GLBackend::DrawInstanced(std::uint32_t firstIndex, std::uint32_t indexCount, std::size_t firstInstance,
                              std::size_t instances) {
  const void* offset = reinterpret_cast<void*>(static_cast<std::uintptr_t>(firstIndex) * 4);
  if (baseInstance_)
    glDrawElementsInstancedBaseInstance(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT, offset,
                                        static_cast<GLsizei>(instances), static_cast<GLuint>(firstInstance));
  else
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT, offset,
                            static_cast<GLsizei>(instances));
}

void GLBackend::DrawItems(const std::vector<DrawItem>& items, std::size_t firstInstance, bool blended,
                          RenderStats& stats) {
  for (std::size_t i = 0; i < items.size();) {
    const DrawItem& it = items[i];
    std::size_t j = i + 1;
    while (j < items.size() && items[j].material == it.material && items[j].mesh == it.mesh &&
           items[j].subMesh == it.subMesh && items[j].receiveShadows == it.receiveShadows)
      ++j;
    if (it.material != boundMaterial_) {
      SetMaterial(*it.material);
      if (blended) {
        if (it.material->shader() == "glow") glBlendFunc(GL_ONE, GL_ONE);
        else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      }
    }
    if (it.receiveShadows != currentReceive_) {
      currentReceive_ = it.receiveShadows;
      glUniform1i(mesh_.shadowOn, shadowValid_ && currentReceive_ ? 1 : 0);
    }
    const GpuMesh& g = MeshFor(*it.mesh);
    BindInstances(g, firstInstance + i);
    const auto& sub = g.subs[static_cast<std::size_t>(it.subMesh)];
    DrawInstanced(sub.first, sub.second, firstInstance + i, j - i);
    ++stats.drawCalls;
    stats.triangles += static_cast<std::int64_t>(sub.second / 3) * static_cast<std::int64_t>(j - i);
    i = j;
  }
}

void GLBackend::DrawSky(const Camera& cam, const Matrix4x4& viewProj, const Sun& sun) {
  Color top{0.30f, 0.50f, 0.85f}, horizon{0.78f, 0.86f, 0.95f}, ground{0.36f, 0.35f, 0.33f};
  float sunSize = 0.9996f;
  if (const Material* m = RenderSettings::skybox.get()) {
    if (m->HasProperty("_SkyColor")) top = m->GetColor("_SkyColor");
    if (m->HasProperty("_HorizonColor")) horizon = m->GetColor("_HorizonColor");
    if (m->HasProperty("_GroundColor")) ground = m->GetColor("_GroundColor");
    if (m->HasProperty("_SunSize")) sunSize = std::cos(Mathf::Clamp(m->GetFloat("_SunSize"), 0.0f, 0.5f));
    if (m->HasProperty("_Exposure")) {
      float e = m->GetFloat("_Exposure");
      top = top * e, horizon = horizon * e, ground = ground * e;
    }
  }
  glUseProgram(sky_.id);
  SetMat4(sky_.invViewProj, viewProj.inverse());
  SetVec3(sky_.camPos, cam.transform()->position());
  SetColor3(sky_.top, top);
  SetColor3(sky_.horizon, horizon);
  SetColor3(sky_.ground, ground);
  SetVec3(sky_.sunDir, sun.towards);
  SetColor3(sky_.sunColor, sun.color);
  glUniform1f(sky_.sunSize, sunSize);
  sky_.fog.Set();
  glDisable(GL_CULL_FACE);  // the full-screen triangle winds either way
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glBindVertexArray(emptyVao_);
  boundVao_ = emptyVao_;
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
}

void GLBackend::FlushDynamic(GLuint texture, bool additive, RenderStats& stats) {
  if (dynVerts_.empty()) return;
  glBindVertexArray(dynVao_);
  boundVao_ = dynVao_;
  glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
  if (dynVerts_.size() > dynCapacity_) {
    while (dynCapacity_ < dynVerts_.size()) dynCapacity_ *= 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dynCapacity_ * sizeof(DynVertex)), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(dynVerts_.size() * sizeof(DynVertex)), dynVerts_.data());
  glUniform1i(dyn_.additive, additive ? 1 : 0);
  if (additive) glBlendFunc(GL_ONE, GL_ONE);
  else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(dynVerts_.size()));
  ++stats.drawCalls;
  stats.triangles += static_cast<std::int64_t>(dynVerts_.size() / 3);
  dynVerts_.clear();
}

void GLBackend::DrawDynamic(const Camera& cam, const Matrix4x4& viewProj, RenderStats& stats) {
  const auto& trails = TrailRenderer::allTrails();
  const auto& systems = ParticleSystem::allSystems();
  const auto& projectors = Projector::allProjectors();
  if (trails.empty() && systems.empty() && projectors.empty()) return;
  glUseProgram(dyn_.id);
  SetMat4(dyn_.viewProj, viewProj);
  SetVec3(dyn_.camPos, cam.transform()->position());
  dyn_.fog.Set();
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -4.0f);  // decals and skid marks lie on surfaces

  auto quad = [&](Vector3 a, Vector3 b, Vector3 c, Vector3 d, Color ca, Color cb) {
    // a-b on the first edge (colour ca), d-c on the second (colour cb).
    DynVertex va{a.x, a.y, a.z, 0, 0, ca.r, ca.g, ca.b, ca.a}, vb{b.x, b.y, b.z, 1, 0, ca.r, ca.g, ca.b, ca.a};
    DynVertex vc{c.x, c.y, c.z, 1, 1, cb.r, cb.g, cb.b, cb.a}, vd{d.x, d.y, d.z, 0, 1, cb.r, cb.g, cb.b, cb.a};
    dynVerts_.push_back(va);
    dynVerts_.push_back(vb);
    dynVerts_.push_back(vc);
    dynVerts_.push_back(va);
    dynVerts_.push_back(vc);
    dynVerts_.push_back(vd);
  };

  const double now = Time::timeAsDouble();
  for (const TrailRenderer* t : trails) {
    const auto& pts = t->points();
    if (pts.size() < 2) continue;
    const Material* m = t->sharedMaterial().get();
    Color tint = m ? m->color() : Color::white();
    const bool additive = m && m->shader() == "glow";
    const float half = t->width * 0.5f;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      const auto& p0 = pts[i];
      const auto& p1 = pts[i + 1];
      float f0 = t->time > 0 ? static_cast<float>((now - p0.time) / t->time) : 0.0f;
      float f1 = t->time > 0 ? static_cast<float>((now - p1.time) / t->time) : 0.0f;
      Color c0 = Color::Lerp(t->startColor, t->endColor, f0) * tint;
      Color c1 = Color::Lerp(t->startColor, t->endColor, f1) * tint;
      quad(p0.position - p0.across * half, p0.position + p0.across * half, p1.position + p1.across * half,
           p1.position - p1.across * half, c0, c1);
    }
    FlushDynamic(TextureFor(m ? m->mainTexture() : nullptr), additive, stats);
  }

  for (const Projector* p : projectors) {
    const Material* m = p->material.get();
    const Transform* tr = p->transform();
    Vector3 c = tr->position() + tr->forward() * p->distance;
    Vector3 r = tr->right() * (p->size * 0.5f), u = tr->up() * (p->size * 0.5f);
    Color col = m ? m->color() : Color::white();
    if (m && m->HasProperty("_Intensity")) col = col * m->GetFloat("_Intensity");
    quad(c - r - u, c + r - u, c + r + u, c - r + u, col, col);
    const Texture* tex = m && m->mainTexture() ? m->mainTexture() : glowTexture_.get();
    FlushDynamic(TextureFor(tex), true, stats);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);

  const Transform* ct = cam.transform();
  const Vector3 right = ct->right(), up = ct->up();
  for (const ParticleSystem* s : systems) {
    if (s->particleCount() == 0) continue;
    for (const auto& p : s->particles()) {
      Vector3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
      Color col = s->ColorAt(p);
      quad(p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u, col, col);
    }
    const Material* m = s->material.get();
    const Texture* tex = m && m->mainTexture() ? m->mainTexture() : glowTexture_.get();
    FlushDynamic(TextureFor(tex), !m || m->shader() == "glow", stats);
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void GLBackend::DrawCamera(const Camera& cam, const DrawList& list, RenderStats& stats) {
  const Transform* ct = cam.transform();
  const Vector3 camPos = ct->position();
  const Matrix4x4 view = GlView(camPos, ct->rotation());
  const Matrix4x4 proj = Perspective(cam.fieldOfView, cam.aspect(), cam.nearClipPlane, cam.farClipPlane);
  const Matrix4x4 viewProj = proj * view;
  const Sun sun = FindSun();
  frameSun_ = sun;
  boundMaterial_ = nullptr;

  const bool shadows = PlanShadows(list, sun, cam);
  // The map still holds exactly this box and these casters (nothing moved since it was drawn,
  // and no other camera drew its own since): drawing it again would give the same texels.
  const bool redrawShadows = shadows && !ShadowMapHolds();
  FillInstances(list, redrawShadows);
  shadowValid_ = false;
  if (redrawShadows) ShadowPass(stats);
  else if (shadows) shadowValid_ = true;

  // The camera's part of the frame.
  const int vx = static_cast<int>(std::lround(cam.rect.x * width_)), vy = static_cast<int>(std::lround(cam.rect.y * height_));
  const int vw = std::max(1, static_cast<int>(std::lround(cam.rect.z * width_)));
  const int vh = std::max(1, static_cast<int>(std::lround(cam.rect.w * height_)));
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  glViewport(vx, vy, vw, vh);
  glScissor(vx, vy, vw, vh);
  glEnable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  switch (cam.clearFlags) {
    case CameraClearFlags::SolidColor: {
      Color c = cam.backgroundColor;
      glClearColor(c.r, c.g, c.b, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    }
    case CameraClearFlags::Skybox:
      glClear(GL_DEPTH_BUFFER_BIT);
      DrawSky(cam, viewProj, sun);
      break;
    case CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
    case CameraClearFlags::Nothing: break;
  }
  ++stats.drawCalls;

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // clockwise seen from outside in the engine's frame, as on screen

  PickLamps(camPos);
  glUseProgram(mesh_.id);
  SetMat4(mesh_.viewProj, viewProj);
  SetMat4(mesh_.shadowMat, shadowMat_);
  SetVec3(mesh_.camPos, camPos);
  SetColor3(mesh_.ambient, RenderSettings::ambientLight);
  SetVec3(mesh_.sunDir, sun.towards);
  SetColor3(mesh_.sunColor, sun.color);
  glUniform1i(mesh_.shadowOn, shadowValid_ ? 1 : 0);
  currentReceive_ = true;
  glUniform1f(mesh_.shadowTexel, 1.0f / kShadowSize);
  glUniform1i(mesh_.lightCount, lampCount_);
  if (lampCount_ > 0) {
    glUniform4fv(mesh_.lightPos, lampCount_, lampPos_);
    glUniform4fv(mesh_.lightColor, lampCount_, lampColor_);
    glUniform4fv(mesh_.lightDir, lampCount_, lampDir_);
  }
  mesh_.fog.Set();
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glActiveTexture(GL_TEXTURE0);

  DrawItems(list.opaque, casterInstances_, false, stats);

  DrawDynamic(cam, viewProj, stats);

  if (!list.transparent.empty()) {
    glUseProgram(mesh_.id);
    boundMaterial_ = nullptr;
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    DrawItems(list.transparent, casterInstances_ + list.opaque.size(), true, stats);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glDisable(GL_SCISSOR_TEST);
  drewCamera_ = true;
  // The main camera's effects apply to the composed image; without a main camera, the last
  // camera drawn (the one on top) decides.
  if (!effectCamera_ || cam.CompareTag("MainCamera")) effectCamera_ = cam.handle();
}

void GLBackend::EndScene(RenderStats& stats) {
  const GLuint target = window_ ? 0 : finalFbo_;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  if (!drewCamera_) {
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, width_, height_);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  if (targetSamples_ > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    glBlitFramebuffer(0, 0, targetW_, targetH_, 0, 0, targetW_, targetH_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  const auto* cam = static_cast<const Camera*>(Object::Resolve(effectCamera_));
  const Bloom* bloom = cam ? cam->GetComponent<Bloom>() : nullptr;
  const SunShafts* shafts = cam ? cam->GetComponent<SunShafts>() : nullptr;
  const ColorGrading* grade = cam ? cam->GetComponent<ColorGrading>() : nullptr;
  if (bloom && !bloom->enabled()) bloom = nullptr;
  if (shafts && !shafts->enabled()) shafts = nullptr;
  if (grade && !grade->enabled()) grade = nullptr;

  // Sun shafts: from the sun's place on screen, only while it is in front of the camera.
  Vector2 sunUV{0.5f, 0.5f};
  float shaftVisibility = 0;
  if (shafts && cam) {
    Vector3 sunPos = shafts->sunTransform ? shafts->sunTransform->position()
                                          : cam->transform()->position() + frameSun_.towards * 1000.0f;
    Vector3 v = cam->WorldToViewportPoint(sunPos);
    if (v.z > 0) {
      sunUV = {v.x, v.y};
      float off = std::max(std::fabs(v.x - 0.5f), std::fabs(v.y - 0.5f));
      shaftVisibility = Mathf::Clamp01(1.5f - off * 1.5f);
    }
    if (!frameSun_.light && !shafts->sunTransform) shaftVisibility = 0;
  }
  const bool needBright = bloom || shaftVisibility > 0;
  glBindVertexArray(emptyVao_);
  boundVao_ = emptyVao_;
  if (needBright) {
    const int hw = std::max(1, targetW_ / 2), hh = std::max(1, targetH_ / 2);
    const int qw = std::max(1, targetW_ / 4), qh = std::max(1, targetH_ / 4);
    glBindFramebuffer(GL_FRAMEBUFFER, brightFbo_);
    glViewport(0, 0, hw, hh);
    glUseProgram(bright_.id);
    glUniform1i(bright_.tex, 0);
    glUniform1f(bright_.threshold, bloom ? bloom->threshold : 0.8f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, resolveTex_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    if (bloom) {
      glUseProgram(blur_.id);
      glUniform1i(blur_.tex, 0);
      glViewport(0, 0, qw, qh);
      glBindFramebuffer(GL_FRAMEBUFFER, blurFbo_[0]);
      glBindTexture(GL_TEXTURE_2D, brightTex_);
      glUniform2f(blur_.step, 1.0f / hw, 0.0f);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      glBindFramebuffer(GL_FRAMEBUFFER, blurFbo_[1]);
      glBindTexture(GL_TEXTURE_2D, blurTex_[0]);
      glUniform2f(blur_.step, 0.0f, 1.0f / qh);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      stats.drawCalls += 2;
    }
    if (shaftVisibility > 0) {
      glUseProgram(shafts_.id);
      glUniform1i(shafts_.tex, 0);
      glUniform2f(shafts_.sunUV, sunUV.x, sunUV.y);
      glViewport(0, 0, qw, qh);
      glBindFramebuffer(GL_FRAMEBUFFER, shaftsFbo_);
      glBindTexture(GL_TEXTURE_2D, brightTex_);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      ++stats.drawCalls;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, width_, height_);
  const Composite* comp = CompositeFor((bloom ? 1 : 0) | (shaftVisibility > 0 ? 2 : 0) | (grade ? 4 : 0));
  glUseProgram(comp->id);
  if (bloom) glUniform1f(comp->bloomIntensity, bloom->intensity);
  if (shaftVisibility > 0) {
    SetColor3(comp->shaftColor, shafts->sunColor, shafts->intensity * shaftVisibility);
  }
  if (grade) {
    glUniform1f(comp->exposure, grade->exposure);
    glUniform1f(comp->contrast, grade->contrast);
    glUniform1f(comp->saturation, grade->saturation);
    SetColor3(comp->tint, grade->tint);
  }
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, shaftsTex_);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, blurTex_[1]);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, resolveTex_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
  glBindVertexArray(0);
  boundVao_ = 0;
  glUseProgram(0);
}

bool GLBackend::ReadPixels(int& width, int& height, std::vector<std::uint8_t>& rgba) {
  width = width_;
  height = height_;
  if (width <= 0 || height <= 0) return false;
  rgba.resize(static_cast<std::size_t>(width) * height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, window_ ? 0 : finalFbo_);
  glReadBuffer(window_ ? GL_BACK : GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  while (glGetError() != GL_NO_ERROR) {
  }
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // The window may have no alpha channel; a screenshot is always opaque.
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return glGetError() == GL_NO_ERROR;
}

}  // namespace

std::unique_ptr<RenderSubsystem> RenderSubsystem::CreateOpenGL(Window& window, std::string& error) {
  window.MakeCurrent();
  auto backend = std::make_unique<GLBackend>(&window, 0, 0);
  if (!backend->Init(error)) return nullptr;
  return std::make_unique<RenderSubsystem>(std::move(backend));
}

std::unique_ptr<RenderSubsystem> RenderSubsystem::CreateOpenGLOffscreen(int width, int height, std::string& error) {
  if (width < 1 || height < 1) {
    error = "off-screen frame needs a positive size";
    return nullptr;
  }
  auto backend = std::make_unique<GLBackend>(nullptr, width, height);
  if (!backend->Init(error)) return nullptr;
  return std::make_unique<RenderSubsystem>(std::move(backend));
}

}  // namespace qm
