// Render targets of the OpenGL backend and the post pass that composes the frame from them
// (resolve, bloom, sun shafts, colour grading).

#include "platform/render/gl_backend_impl.h"

namespace qm::glb {

// Frees only what depends on the view size. The shadow map and the off-screen final target come
// from InitTargets and stay. targetW_, targetH_ and targetSamples_ keep their old values here;
// EnsureTargets overwrites them right after its call.
void GLBackend::DestroyTargets() {
  sceneFbo_.reset();
  sceneColor_.reset();
  sceneDepth_.reset();
  resolveFbo_.reset();
  resolveTex_.reset();
  brightFbo_.reset();
  brightTex_.reset();
  for (int i = 0; i < 2; ++i) {
    blurFbo_[i].reset();
    blurTex_[i].reset();
  }
  shaftsFbo_.reset();
  shaftsTex_.reset();
}

// Rebuilds the whole set when the size or sample count differs from the recorded one. resolveTex_
// is made first because, without multisampling, the scene framebuffer draws straight into it.
void GLBackend::EnsureTargets(int w, int h, int samples) {
  if (w == targetW_ && h == targetH_ && samples == targetSamples_) return;
  DestroyTargets();
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  samples = std::min(samples, static_cast<int>(maxSamples));
  targetW_ = w;
  targetH_ = h;
  targetSamples_ = samples;
  MakeTexture(resolveTex_, w, h);
  MakeFramebuffer(resolveFbo_, GL_COLOR_ATTACHMENT0, resolveTex_);

  sceneFbo_.create();
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_.id());
  sceneDepth_.create();
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_.id());
  // With samples, colour goes to a renderbuffer that shaders cannot read, so EndScene has to blit
  // it into resolveTex_. With none, the scene is already there and that blit is skipped.
  if (samples > 0) {
    sceneColor_.create();
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColor_.id());
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor_.id());
    // sceneColor_ took over the renderbuffer binding above, so depth is bound again; otherwise the
    // next call would replace the colour storage. Both need the same sample count for the
    // framebuffer to be complete.
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_.id());
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
  } else {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTex_.id(), 0);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  }
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_.id());
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    Log::Error("renderer: scene framebuffer incomplete (" + std::to_string(samples) + " samples)");

  // The floor of 1 keeps tiny views valid: a width of 3 gives hw 1, and qw would be 0 without it.
  int hw = std::max(1, w / 2), hh = std::max(1, h / 2), qw = std::max(1, w / 4), qh = std::max(1, h / 4);
  MakeTexture(brightTex_, hw, hh);
  MakeFramebuffer(brightFbo_, GL_COLOR_ATTACHMENT0, brightTex_);
  MakeTexture(shaftsTex_, qw, qh);
  MakeFramebuffer(shaftsFbo_, GL_COLOR_ATTACHMENT0, shaftsTex_);
  for (int i = 0; i < 2; ++i) {
    MakeTexture(blurTex_[i], qw, qh);
    MakeFramebuffer(blurFbo_[i], GL_COLOR_ATTACHMENT0, blurTex_[i]);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Turns the drawn scene into the final image: resolve, bright pass, blur and shafts, then one
// composite draw. Each step reads what an earlier one wrote, so the order matters.
void GLBackend::EndScene(RenderStats& stats) {
  stats.shadedPixels = lastShadedPixels_;
  const GLuint target = window_ ? 0 : finalFbo_.id();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  // glClear obeys the depth mask, so it must be on for the depth clear below. The scissor test is
  // off for a like reason: it would cut clears and the resolve blit.
  glDepthMask(GL_TRUE);
  if (!drewCamera_) {
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, width_, height_);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  if (direct_) {  // the scene is already in the window
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width_, height_);
    // boundVao_ mirrors the vertex array bound in GL, so the two are changed together throughout.
    glBindVertexArray(0);
    boundVao_ = 0;
    glUseProgram(0);
    return;
  }
  if (targetSamples_ > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_.id());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_.id());
    glBlitFramebuffer(0, 0, targetW_, targetH_, 0, 0, targetW_, targetH_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  // If the camera no longer resolves, all three effects stay null and the composite just copies
  // the scene.
  const auto* cam = static_cast<const Camera*>(Object::Resolve(effectCamera_));
  const Bloom* bloom = cam ? cam->GetComponent<Bloom>() : nullptr;
  const SunShafts* shafts = cam ? cam->GetComponent<SunShafts>() : nullptr;
  const ColorGrading* grade = cam ? cam->GetComponent<ColorGrading>() : nullptr;
  // Comes before the enabled checks, so an effect that is present but switched off is warmed too
  // and can be turned on later without a first-draw stall.
  if (!effectsWarm_ && (bloom || shafts || grade)) WarmEffects(stats);
  if (bloom && !bloom->enabled()) bloom = nullptr;
  if (shafts && !shafts->enabled()) shafts = nullptr;
  if (grade && !grade->enabled()) grade = nullptr;

  // Sun shafts: from the sun's place on screen, only while it is in front of the camera.
  Vector2 sunUV{0.5f, 0.5f};
  float shaftVisibility = 0;
  if (shafts && cam) {
    // Without a sun transform, a point 1000 units from the camera along the sun's direction stands
    // in for it.
    Vector3 sunPos = shafts->sunTransform ? shafts->sunTransform->position()
                                          : cam->transform()->position() + frameSun_.towards * 1000.0f;
    Vector3 v = cam->WorldToViewportPoint(sunPos);
    if (v.z > 0) {
      sunUV = {v.x, v.y};
      // The larger offset from the screen centre fades the shafts. They are at full strength up to
      // 1/3, at 0.75 on the screen's edge (0.5), and gone at 1, when the sun is half a screen
      // outside.
      float off = std::max(std::fabs(v.x - 0.5f), std::fabs(v.y - 0.5f));
      shaftVisibility = Mathf::Clamp01(1.5f - off * 1.5f);
    }
    if (!frameSun_.light && !shafts->sunTransform) shaftVisibility = 0;
  }
  // Bloom and shafts share one bright pass, so bloom's threshold, when bloom is on, also decides
  // what feeds the shafts.
  const bool needBright = bloom || shaftVisibility > 0;
  // The full-screen triangle takes its corners from gl_VertexID and needs no buffers, but a core
  // profile still requires a bound vertex array.
  glBindVertexArray(emptyVao_);
  boundVao_ = emptyVao_;
  if (needBright) {
    // These sizes must match those in EnsureTargets, or the passes would miss part of their
    // textures or run past them.
    const int hw = std::max(1, targetW_ / 2), hh = std::max(1, targetH_ / 2);
    const int qw = std::max(1, targetW_ / 4), qh = std::max(1, targetH_ / 4);
    glBindFramebuffer(GL_FRAMEBUFFER, brightFbo_.id());
    glViewport(0, 0, hw, hh);
    glUseProgram(bright_.id);
    glUniform1i(bright_.tex, 0);
    glUniform1f(bright_.threshold, bloom ? bloom->threshold : 0.8f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, resolveTex_.id());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    if (bloom) {
      glUseProgram(blur_.id);
      glUniform1i(blur_.tex, 0);
      glViewport(0, 0, qw, qh);
      glBindFramebuffer(GL_FRAMEBUFFER, blurFbo_[0].id());
      glBindTexture(GL_TEXTURE_2D, brightTex_.id());
      // Each step is one texel of the texture being read: the half-size bright texture across,
      // then the quarter-size first blur down.
      glUniform2f(blur_.step, 1.0f / hw, 0.0f);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      glBindFramebuffer(GL_FRAMEBUFFER, blurFbo_[1].id());
      glBindTexture(GL_TEXTURE_2D, blurTex_[0].id());
      glUniform2f(blur_.step, 0.0f, 1.0f / qh);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      stats.drawCalls += 2;
    }
    if (shaftVisibility > 0) {
      glUseProgram(shafts_.id);
      glUniform1i(shafts_.tex, 0);
      glUniform2f(shafts_.sunUV, sunUV.x, sunUV.y);
      glViewport(0, 0, qw, qh);
      glBindFramebuffer(GL_FRAMEBUFFER, shaftsFbo_.id());
      glBindTexture(GL_TEXTURE_2D, brightTex_.id());
      glDrawArrays(GL_TRIANGLES, 0, 3);
      ++stats.drawCalls;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, width_, height_);
  // Bit 1 is bloom, 2 shafts and 4 grading, so bloom with grading picks variant 5. The uniforms
  // below are set under the same conditions.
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
  // Units 1 and 2 may hold an earlier frame's result when their effect is off; the chosen variant
  // then does not sample them. Unit 0 comes last so that it stays active.
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, shaftsTex_.id());
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, blurTex_[1].id());
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, resolveTex_.id());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
  // Counts a variant whose first draw happens here, not in WarmEffects.
  if (!comp->drawn) {
    comp->drawn = true;
    ++stats.coldDraws;
  }
  glBindVertexArray(0);
  boundVao_ = 0;
  glUseProgram(0);
}


// Draws once with each effect program, since a driver may put off compiling until the first draw.
// The flag is set first, so this runs once. It relies on EndScene having turned off depth test and
// blending, and EndScene sets its own framebuffer and viewport afterwards.
void GLBackend::WarmEffects(RenderStats& stats) {
  effectsWarm_ = true;
  const auto start = std::chrono::steady_clock::now();
  int warmed = 0;
  glBindVertexArray(emptyVao_);
  boundVao_ = emptyVao_;
  // One texel at the corner of each target: every pass below draws its target whole before
  // anything reads it, so nothing of this is seen.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  auto pass = [&](GLuint program, const GlFramebuffer& fbo, const GlTexture& source) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo.id());
    glViewport(0, 0, 1, 1);
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source.id());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++warmed;
  };
  pass(bright_.id, brightFbo_, resolveTex_);
  // Both blur directions use the same program, so one draw is enough.
  pass(blur_.id, blurFbo_[0], brightTex_);
  pass(shafts_.id, shaftsFbo_, brightTex_);
  glBindFramebuffer(GL_FRAMEBUFFER, window_ ? 0 : finalFbo_.id());
  glViewport(0, 0, 1, 1);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, shaftsTex_.id());
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, blurTex_[1].id());
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, resolveTex_.id());
  for (int mask = 0; mask < 8; ++mask) {
    const Composite* c = CompositeFor(mask);
    if (!c) continue;
    glUseProgram(c->id);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    c->drawn = true;
    ++warmed;
  }
  // Left on, the scissor would cut the real passes to one texel.
  glDisable(GL_SCISSOR_TEST);
  stats.variantsWarmed += warmed;
  // This is time spent on the CPU; nothing here waits for the GPU to finish.
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  warmMs_ += ms;
  char line[128];
  std::snprintf(line, sizeof line, "renderer: %d screen effect passes compiled ahead in %.1f ms (frame %llu)", warmed,
                ms, static_cast<unsigned long long>(frame_));
  Log::Info(line);
}

// Makes the targets whose size does not follow the view. On failure it returns false with the
// reason in error.
bool GLBackend::InitTargets(std::string& error) {
  // Shadow map of the sun: depth with hardware comparison (filtered 2x2 in the shader). 16 bits
  // are plenty (a step is a few millimetres over the box's depth, far below the shader's bias)
  // and halve what the rasteriser writes and the shader reads.
  MakeTexture(shadowTex_, kShadowSize, kShadowSize, {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT});
  // Acts on the bound texture, so shadowTex_ must still be bound. With GL_LEQUAL a lookup gives 1
  // where the reference depth is no farther than the stored one, meaning lit.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  shadowFbo_.create();
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_.id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_.id(), 0);
  const GLenum none = GL_NONE;  // glDrawBuffer is desktop-only; this form is common to ES
  // There is no colour attachment, so drawing and reading colour are both set to none.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    error = "shadow map framebuffer incomplete";
    return false;
  }

  // Without a window, EndScene writes the finished frame here instead of to framebuffer 0.
  if (!window_) {
    MakeTexture(finalTex_, offW_, offH_, {.minFilter = GL_NEAREST, .magFilter = GL_NEAREST, .wrap = 0});
    if (!MakeFramebuffer(finalFbo_, GL_COLOR_ATTACHMENT0, finalTex_)) {
      error = "off-screen framebuffer incomplete";
      return false;
    }
  }
  return true;
}

}  // namespace qm::glb
