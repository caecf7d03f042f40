#pragma once
// Which OpenGL the renderer talks to, and the few places where the two it runs on differ.
//
// Desktop: OpenGL 3.3 core through epoxy. Browser: OpenGL ES 3.0 (WebGL2) through the
// toolchain's own GLES3 headers. Everything else in the renderer is written to the common
// subset of the two, so this header is the whole of the difference: the shader version line
// and precisions, the GL version check, and base-instance draws (absent on ES 3.0; the
// renderer then takes its path without them).

#include <string>
#include <string_view>

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#define QM_GLES 1
#else
#include <epoxy/gl.h>
#define QM_GLES 0
#endif

namespace qm::glapi {

// The context's version as major*10 + minor (33 for 3.3); on ES the ES version (30).
inline int Version() {
#if QM_GLES
  return 30;
#else
  return epoxy_gl_version();
#endif
}

// Whether the lowest version the renderer needs is there (3.3 core, or ES 3.0).
inline bool VersionIsEnough() { return Version() >= (QM_GLES ? 30 : 33); }
inline const char* NeededVersionText() { return QM_GLES ? "OpenGL ES 3.0 (WebGL2)" : "OpenGL 3.3 core"; }

inline bool HasBaseInstance() {
#if QM_GLES
  return false;
#else
  return epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_base_instance");
#endif
}

// Base-instance draw; only called when HasBaseInstance() said yes.
inline void DrawElementsInstancedBaseInstance(GLenum mode, GLsizei count, GLenum type, const void* indices,
                                              GLsizei instances, GLuint baseInstance) {
#if QM_GLES
  (void)baseInstance;
  glDrawElementsInstanced(mode, count, type, indices, instances);
#else
  glDrawElementsInstancedBaseInstance(mode, count, type, indices, instances, baseInstance);
#endif
}

// Counting the samples a draw shades (the renderer's measure of overdraw) needs sample-count
// queries, which ES 3.0 lacks (it only answers whether any sample passed): there the count is
// not offered.
inline constexpr bool kCanCountSamples = !QM_GLES;
#if QM_GLES
inline constexpr GLenum kSamplesPassedQuery = GL_ANY_SAMPLES_PASSED;
#else
inline constexpr GLenum kSamplesPassedQuery = GL_SAMPLES_PASSED;
#endif
inline GLuint64 QueryResult64(GLuint query) {
  GLuint64 n = 0;
#if QM_GLES
  GLuint small = 0;
  glGetQueryObjectuiv(query, GL_QUERY_RESULT, &small);
  n = small;
#else
  glGetQueryObjectui64v(query, GL_QUERY_RESULT, &n);
#endif
  return n;
}

// The renderer's shaders are written as GLSL 3.30 core; on ES the version line becomes
// GLSL ES 3.00 with the precisions ES asks for (high: positions are world metres and the
// shadow comparison needs the full depth range).
inline std::string ShaderSource(std::string_view src) {
#if QM_GLES
  constexpr std::string_view kDesktop = "#version 330 core";
  std::string out = "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                    "precision highp sampler2D;\nprecision highp sampler2DShadow;\n";
  if (src.substr(0, kDesktop.size()) == kDesktop) src.remove_prefix(kDesktop.size());
  out += src;
  return out;
#else
  return std::string(src);
#endif
}

// The interface toolkit's shader version line.
inline const char* GuiShaderVersion() { return QM_GLES ? "#version 300 es" : "#version 330"; }

}  // namespace qm::glapi
