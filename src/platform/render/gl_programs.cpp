// Shader programs of the OpenGL backend: compiling, linking and finding their uniforms.

#include "platform/render/gl_backend_impl.h"

namespace qm::glb {

// Returns the compiled shader's name, or 0 with the driver's log in error. Zero can stand for
// failure because GL never uses it to name a shader, and a failed shader is deleted here, so
// callers have nothing to free.
GLuint CompileStage(GLenum type, const char* src, std::string& error) {
  GLuint s = glCreateShader(type);
  // The string is held in a local so that text_c stays valid until glShaderSource has copied it.
  const std::string text = glapi::ShaderSource(src);
  const char* text_c = text.c_str();
  glShaderSource(s, 1, &text_c, nullptr);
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

// Builds both stages and links them into a program that the caller owns. On failure it returns 0
// and puts the program's name and the stage in front of the log, as in "mesh fragment shader:
// ...".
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
  // Deleting an attached shader only marks it. GL frees it once the program is deleted, so neither
  // stage needs tracking after this.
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

// Builds a composite program on first use and keeps it in comp_. Mask bits 1, 2 and 4 switch on
// bloom, shafts and grading, so mask 5 defines BLOOM and GRADE. The returned pointer refers to the
// backend's own array. Building leaves the new program current; a cached hit doesn't touch GL
// state.
const GLBackend::Composite* GLBackend::CompositeFor(int mask) {
  Composite& c = comp_[mask & 7];
  if (c.id) return &c;
  // GLSL wants #version ahead of everything but comments and white space, so the defines go
  // between it and the shader body.
  std::string src = "#version 330 core\n";
  if (mask & 1) src += "#define BLOOM\n";
  if (mask & 2) src += "#define SHAFTS\n";
  if (mask & 4) src += "#define GRADE\n";
  src += gl::kCompositeFS;
  std::string error;
  c.id = Link(gl::kFullscreenVS, src.c_str(), "composite", error);
  if (!c.id) {
    Log::Error("renderer: " + error);
    // A failed variant falls back to the plain composite, and a failed plain one gives null, which
    // ends the recursion.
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
  // Sampler units are stored in the program, so setting them once is enough. A sampler the variant
  // lacks has location -1, which glUniform1i ignores.
  glUniform1i(U("uScene"), 0);
  glUniform1i(U("uBloom"), 1);
  glUniform1i(U("uShafts"), 2);
  return &c;
}


// Builds a mesh program on first use and caches it by variant. The index isn't masked or checked,
// so callers must keep it within meshPrograms_.
GLBackend::MeshProgram* GLBackend::MeshProgramFor(int variant) {
  MeshProgram& p = meshPrograms_[variant];
  if (p.id) return &p;
  if (p.failed) return nullptr;
  constexpr int kLampSlots = kMaxLamps + 1;
  static_assert(kMaxLamps <= 8, "the mesh shader's written-out lamps (GL_ES) stop at eight");
  // Unpacks variant as mixed-radix digits, lowest first: textured (2), lamps (kLampSlots), shadow
  // (2), fog (4), then mode. With kMaxLamps at 8, variant 200 gives textured 0, lamps 1, shadow 1,
  // fog 1, mode 1, since 2 + 18 + 36 + 144 = 200. Whatever composes the index must use the same
  // order.
  const int textured = variant % 2, lamps = variant / 2 % kLampSlots, shadow = variant / (2 * kLampSlots) % 2,
            fog = variant / (4 * kLampSlots) % 4, mode = variant / (16 * kLampSlots);
  std::string src = "#version 330 core\n#define MODE " + std::to_string(mode) + "\n#define FOG " +
                    std::to_string(fog) + "\n#define LAMPS " + std::to_string(lamps) + "\n";
  if (shadow) src += "#define SHADOW\n";
  if (textured) src += "#define TEXTURED\n";
  src += gl::kMeshFS;
  std::string error;
  p.id = Link(gl::kMeshVS, src.c_str(), "mesh", error);
  if (!p.id) {
    // Remembered so that later calls return null at once instead of compiling and logging again.
    p.failed = true;
    Log::Error("renderer: " + error);
    return nullptr;
  }
  auto U = [&p](const char* n) { return glGetUniformLocation(p.id, n); };
  p.viewProj = U("uViewProj");
  p.shadowMat = U("uShadowMat");
  p.uvst = U("uUVST");
  p.color = U("uColor");
  p.emission = U("uEmission");
  p.gloss = U("uGloss");
  p.camPos = U("uCamPos");
  p.ambient = U("uAmbient");
  p.sunDir = U("uSunDir");
  p.sunColor = U("uSunColor");
  p.shadowTexel = U("uShadowTexel");
  p.lightPos = U("uLightPos");
  p.lightColor = U("uLightColor");
  p.lightDir = U("uLightDir");
  p.fog.Find(p.id);
  glUseProgram(p.id);
  glUniform1i(U("uTex"), 0);
  glUniform1i(U("uShadowMap"), 1);
  return &p;
}

// Links the fixed programs and the plain composite, then looks up uniforms. It needs a current GL
// context and returns false with a message in error.
bool GLBackend::InitPrograms(std::string& error) {
  // The variant with every part in proves the mesh shader; the others are built when first drawn.
  const GLuint mesh = Link(gl::kMeshVS,
                           (std::string("#version 330 core\n#define MODE 0\n#define FOG 3\n#define SHADOW\n"
                                        "#define LAMPS 8\n#define TEXTURED\n") + gl::kMeshFS).c_str(),
                           "mesh", error);
  if (mesh) glDeleteProgram(mesh);
  // Each link runs only if the one before succeeded, so error keeps the first failure and testing
  // shafts_.id covers the whole chain.
  shadow_.id = mesh ? Link(gl::kShadowVS, gl::kShadowFS, "shadow", error) : 0;
  dyn_.id = shadow_.id ? Link(gl::kDynVS, gl::kDynFS, "dynamic", error) : 0;
  sky_.id = dyn_.id ? Link(gl::kSkyVS, gl::kSkyFS, "sky", error) : 0;
  bright_.id = sky_.id ? Link(gl::kFullscreenVS, gl::kBrightFS, "bright", error) : 0;
  blur_.id = bright_.id ? Link(gl::kFullscreenVS, gl::kBlurFS, "blur", error) : 0;
  shafts_.id = blur_.id ? Link(gl::kFullscreenVS, gl::kShaftsFS, "shafts", error) : 0;
  if (!shafts_.id || !CompositeFor(0)) {
    // CompositeFor logs its error without passing it back, so an empty error here means the
    // composite failed.
    if (error.empty()) error = "composite shader";
    return false;
  }

  auto U = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
  GLuint p;
  shadow_.viewProj = U(shadow_.id, "uViewProj");

  dyn_.viewProj = U(dyn_.id, "uViewProj");
  dyn_.tex = U(dyn_.id, "uTex");
  dyn_.camPos = U(dyn_.id, "uCamPos");
  dyn_.additive = U(dyn_.id, "uAdditive");
  dyn_.fog.Find(dyn_.id);
  // glUniform1i acts on the current program, so dyn_ must be bound before its sampler is set.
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

  return true;
}

}  // namespace qm::glb
