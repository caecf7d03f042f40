// Owning wrappers for OpenGL textures, framebuffers and renderbuffers, and the one helper that
// creates a 2D texture or a framebuffer with its attachment. Every wrapper deletes its name
// when dropped, so the context that made it must still be current then (the backend's owner
// keeps the window alive until the backend is gone).
#pragma once

#include "platform/render/gl_api.h"

#include <utility>

namespace qm::glb {

enum class GlKind { Texture, Framebuffer, Renderbuffer };

template <GlKind K>
class GlName {
 public:
  GlName() = default;
  ~GlName() { reset(); }
  GlName(const GlName&) = delete;
  GlName& operator=(const GlName&) = delete;
  GlName(GlName&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
  GlName& operator=(GlName&& o) noexcept {
    if (this != &o) {
      reset();
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }

  GLuint id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  // Drops the old name (if any) and makes a new one.
  void create() {
    reset();
    if constexpr (K == GlKind::Texture) glGenTextures(1, &id_);
    if constexpr (K == GlKind::Framebuffer) glGenFramebuffers(1, &id_);
    if constexpr (K == GlKind::Renderbuffer) glGenRenderbuffers(1, &id_);
  }
  void reset() {
    if (!id_) return;
    if constexpr (K == GlKind::Texture) glDeleteTextures(1, &id_);
    if constexpr (K == GlKind::Framebuffer) glDeleteFramebuffers(1, &id_);
    if constexpr (K == GlKind::Renderbuffer) glDeleteRenderbuffers(1, &id_);
    id_ = 0;
  }

 private:
  GLuint id_ = 0;
};

using GlTexture = GlName<GlKind::Texture>;
using GlFramebuffer = GlName<GlKind::Framebuffer>;
using GlRenderbuffer = GlName<GlKind::Renderbuffer>;

struct TextureSpec {
  GLint internalFormat = GL_RGBA8;
  GLenum format = GL_RGBA;
  GLenum type = GL_UNSIGNED_BYTE;
  GLint minFilter = GL_LINEAR;
  GLint magFilter = GL_LINEAR;
  GLint wrap = GL_CLAMP_TO_EDGE;  // 0 leaves the default (repeat)
};

// Creates (or re-creates) `tex` as a w x h 2D texture of `spec`, left bound to GL_TEXTURE_2D.
inline void MakeTexture(GlTexture& tex, int w, int h, const TextureSpec& spec = {}, const void* pixels = nullptr) {
  tex.create();
  glBindTexture(GL_TEXTURE_2D, tex.id());
  glTexImage2D(GL_TEXTURE_2D, 0, spec.internalFormat, w, h, 0, spec.format, spec.type, pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, spec.minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, spec.magFilter);
  if (spec.wrap) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, spec.wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, spec.wrap);
  }
}

// Creates (or re-creates) `fbo` with `tex` at `attachment`, left bound to GL_FRAMEBUFFER.
// Returns whether the framebuffer is complete.
inline bool MakeFramebuffer(GlFramebuffer& fbo, GLenum attachment, const GlTexture& tex) {
  fbo.create();
  glBindFramebuffer(GL_FRAMEBUFFER, fbo.id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, tex.id(), 0);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

}  // namespace qm::glb
