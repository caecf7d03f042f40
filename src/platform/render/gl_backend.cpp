// The OpenGL 3.3 backend: forward lighting with one shadowed sun and up to eight lamps, a sky,
// fog, dynamic geometry (trails, particles, decals) and a post pass for the screen effects.
//
// The scene of every camera is drawn into the renderer's own target (multisampled when the
// quality settings ask for it), resolved, then composed onto the window (or an off-screen
// frame) with the main camera's screen effects. The interface is drawn on top of that by the
// overlay hooks, so screenshots show the whole frame.
//
// This file holds its life cycle, the start of a frame and the read-back; see gl_backend_impl.h
// for the other parts.

#include "platform/render/gl_backend_impl.h"

namespace qm::glb {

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

GLBackend::~GLBackend() {
  DestroyTargets();
  if (!pixelQueries_.empty()) glDeleteQueries(static_cast<GLsizei>(pixelQueries_.size()), pixelQueries_.data());
  for (auto& [id, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (const MeshProgram& m : meshPrograms_)
    if (m.id) glDeleteProgram(m.id);
  GLuint progs[] = {shadow_.id, dyn_.id, sky_.id, bright_.id, blur_.id, shafts_.id};
  for (GLuint p : progs)
    if (p) glDeleteProgram(p);
  for (const Composite& c : comp_)
    if (c.id) glDeleteProgram(c.id);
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
  if (!glapi::VersionIsEnough()) {
    error = std::string(glapi::NeededVersionText()) + " is needed";
    return false;
  }
  if (!InitPrograms(error)) return false;

  baseInstance_ = glapi::HasBaseInstance();
  if (const char* off = std::getenv("QM_GL_NO_BASE_INSTANCE"); off && *off == '1') baseInstance_ = false;
  glGenVertexArrays(1, &emptyVao_);
  glGenBuffers(1, &instVbo_);
  instCapacity_ = 2048 * kInstanceFloats;
  glBindBuffer(GL_ARRAY_BUFFER, instVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instCapacity_ * sizeof(float)), nullptr, GL_STREAM_DRAW);
  inst_.reserve(instCapacity_);
  casters_.reserve(1024);
  opaque_.reserve(2048);
  opaqueItems_.reserve(2048);
  casterState_.reserve(1024);
  casterStateNext_.reserve(1024);
  casterRects_.reserve(1024);
  dirty_.reserve(64);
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

  if (!InitTargets(error)) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glowTexture_ = Texture::RadialGlow(64, Color::white());
  meshes_.reserve(1024);
  textures_.reserve(256);
  return true;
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
      vsyncOn_ = window_->SetSwapInterval(vs) && vs > 0;  // refused under Xvfb: harmless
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
      glBindTexture(GL_TEXTURE_2D, t.tex.id());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, std::min(appliedTexLimit_, t.levels - 1));
    }
  }
  // Automatic scale only in a window: off-screen frames (tests, benchmarks) stay comparable.
  float scale = QualitySettings::renderScale();
  if (scale <= 0.0f) scale = window_ ? scaleControl_.scale() : 1.0f;
  QualitySettings::SetAppliedRenderScale(scale);
  sceneW_ = std::max(1, static_cast<int>(std::lround(static_cast<float>(width_) * scale)));
  sceneH_ = std::max(1, static_cast<int>(std::lround(static_cast<float>(height_) * scale)));
  EnsureTargets(sceneW_, sceneH_, QualitySettings::antiAliasing());
  frameStart_ = std::chrono::steady_clock::now();
  warmMs_ = 0;
  // Without multisampling and screen effects the composite would only copy the scene: the
  // cameras then draw straight into the window (a full-screen pass saved every frame). The
  // effect camera is the one EndScene will pick: the last drawn camera tagged "MainCamera",
  // else the first drawn; the subsystem draws every camera of the list, in its order.
  const Camera* effects = nullptr;
  for (const Camera* c : Camera::allCameras())
    if (!effects || c->CompareTag("MainCamera")) effects = c;
  auto on = [](const Component* c) { return c && c->enabled(); };
  // Only at a fixed scale: the automatic one moves between 1 and below, and the window's
  // buffer and the renderer's own target have different formats, so every shader variant in
  // use would be compiled again by a software rasteriser at each crossing (100-300 ms frames).
  direct_ = window_ && targetSamples_ <= 0 && QualitySettings::renderScale() > 0.0f && sceneW_ == width_ &&
            sceneH_ == height_ &&
            !(effects && (on(effects->GetComponent<Bloom>()) || on(effects->GetComponent<SunShafts>()) ||
                          on(effects->GetComponent<ColorGrading>())));
  CollectPixelCounts();
  drewCamera_ = false;
  effectCamera_ = {};
  shadowValid_ = false;
  if (frame_ % 600 == 0) CollectGarbage();
}

void GLBackend::Swap() {
  if (!window_) return;
  const auto beforeSwap = std::chrono::steady_clock::now();
  window_->Swap();
  if (QualitySettings::renderScale() > 0.0f) return;
  // Without vertical sync the swap waits for the rasteriser, so up to its end is the frame's
  // whole drawing cost. With it the swap also waits for the display's blank, which says
  // nothing about the cost: then only the submitting part counts.
  const auto end = vsyncOn_ ? beforeSwap : std::chrono::steady_clock::now();
  scaleControl_.Update(std::chrono::duration<double, std::milli>(end - frameStart_).count() - warmMs_);
}

void GLBackend::CollectPixelCounts() {
  if (pixelQueriesUsed_ == 0) {
    lastShadedPixels_ = countPixels_ ? 0 : -1;
    return;
  }
  GLuint ready = 0;
  glGetQueryObjectuiv(pixelQueries_[pixelQueriesUsed_ - 1], GL_QUERY_RESULT_AVAILABLE, &ready);
  if (!ready) {  // still drawing: keep the older figure rather than wait
    pixelQueriesUsed_ = 0;
    return;
  }
  std::int64_t samples = 0;
  for (std::size_t i = 0; i < pixelQueriesUsed_; ++i) {
    const GLuint64 n = glapi::QueryResult64(pixelQueries_[i]);
    samples += static_cast<std::int64_t>(n);
  }
  lastShadedPixels_ = samples / std::max(1, targetSamples_);
  pixelQueriesUsed_ = 0;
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
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

bool GLBackend::ReadPixels(int& width, int& height, std::vector<std::uint8_t>& rgba) {
  width = width_;
  height = height_;
  if (width <= 0 || height <= 0) return false;
  rgba.resize(static_cast<std::size_t>(width) * height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, window_ ? 0 : finalFbo_.id());
  glReadBuffer(window_ ? GL_BACK : GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  while (glGetError() != GL_NO_ERROR) {
  }
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // The window may have no alpha channel; a screenshot is always opaque.
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return glGetError() == GL_NO_ERROR;
}

}  // namespace qm::glb

namespace qm {

std::unique_ptr<RenderSubsystem> RenderSubsystem::CreateOpenGL(Window& window, std::string& error) {
  window.MakeCurrent();
  auto backend = std::make_unique<glb::GLBackend>(&window, 0, 0);
  if (!backend->Init(error)) return nullptr;
  return std::make_unique<RenderSubsystem>(std::move(backend));
}

std::unique_ptr<RenderSubsystem> RenderSubsystem::CreateOpenGLOffscreen(int width, int height, std::string& error) {
  if (width < 1 || height < 1) {
    error = "off-screen frame needs a positive size";
    return nullptr;
  }
  auto backend = std::make_unique<glb::GLBackend>(nullptr, width, height);
  if (!backend->Init(error)) return nullptr;
  return std::make_unique<RenderSubsystem>(std::move(backend));
}

}  // namespace qm
