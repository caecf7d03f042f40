/*
 * Holds the scene look, quality and screen settings as static state shared by the whole process.
 * Quality setters bring out-of-range values into range, whereas a screen size below 1 is refused.
 * A resolution change travels in two steps: SetResolution() stores a request, and the backend
 * collects it with TakeRequest() and reports a size through SetCurrentSize(). Each Reset() repeats
 * the starting values, so a changed default must be edited in both places.
 */
#include "platform/render/settings.h"

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"

namespace qm {

Asset<Material> RenderSettings::skybox;
Color RenderSettings::ambientLight{0.35f, 0.38f, 0.45f, 1.0f};
bool RenderSettings::fog = false;
Color RenderSettings::fogColor{0.6f, 0.68f, 0.78f, 1.0f};
FogMode RenderSettings::fogMode = FogMode::ExponentialSquared;
float RenderSettings::fogDensity = 0.01f;
float RenderSettings::fogStartDistance = 0.0f;
float RenderSettings::fogEndDistance = 300.0f;
Ref<Light> RenderSettings::sun;

void RenderSettings::Reset() {
  skybox = {};
  ambientLight = {0.35f, 0.38f, 0.45f, 1.0f};
  fog = false;
  fogColor = {0.6f, 0.68f, 0.78f, 1.0f};
  fogMode = FogMode::ExponentialSquared;
  fogDensity = 0.01f;
  fogStartDistance = 0.0f;
  fogEndDistance = 300.0f;
  sun = nullptr;
}

// ---- Quality ---------------------------------------------------------------------------------
int QualitySettings::level_ = 3;
int QualitySettings::antiAliasing_ = 0;
int QualitySettings::vSyncCount_ = 1;
int QualitySettings::masterTextureLimit_ = 0;
bool QualitySettings::shadows_ = true;
float QualitySettings::shadowDistance_ = 80.0f;
float QualitySettings::renderScale_ = 0.0f;
float QualitySettings::appliedRenderScale_ = 1.0f;

void QualitySettings::SetRenderScale(float scale) {
  // The negated comparison also catches NaN, which would slip past scale <= 0. Zero is kept as a
  // value of its own outside the 0.5 to 1 range, so 0 and -1 store 0 while 0.3 stores 0.5.
  renderScale_ = !(scale > 0.0f) ? 0.0f : Mathf::Clamp(scale, 0.5f, 1.0f);
}

const std::vector<std::string>& QualitySettings::names() {
  static const std::vector<std::string> n{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
  return n;
}

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
  // Both tables below are indexed by level, so they need one entry for every name. Index 9 becomes
  // level 5, with shadow distance 150 and, if expensive changes are applied, 8 samples.
  const int count = static_cast<int>(names().size());
  level_ = Mathf::Clamp(index, 0, count - 1);
  static const float distances[] = {0, 30, 50, 80, 120, 150};
  shadows_ = level_ > 0;
  shadowDistance_ = level_ > 0 ? distances[level_] : 1.0f;
  // Without this flag the previous anti-aliasing value stays, whatever the new level is.
  if (applyExpensiveChanges) {
    static const int samples[] = {0, 0, 0, 2, 4, 8};
    antiAliasing_ = samples[level_];
  }
}

void QualitySettings::SetAntiAliasing(int samples) {
  // Rounds down to a supported count: 6 gives 4, and 1 or a negative number gives 0.
  antiAliasing_ = samples >= 8 ? 8 : samples >= 4 ? 4 : samples >= 2 ? 2 : 0;
}

void QualitySettings::SetVSyncCount(int n) { vSyncCount_ = Mathf::Clamp(n, 0, 4); }
void QualitySettings::SetMasterTextureLimit(int n) { masterTextureLimit_ = Mathf::Clamp(n, 0, 3); }

void QualitySettings::Reset() {
  level_ = 3;
  antiAliasing_ = 0;
  vSyncCount_ = 1;
  masterTextureLimit_ = 0;
  shadows_ = true;
  shadowDistance_ = 80.0f;
  renderScale_ = 0.0f;
  appliedRenderScale_ = 1.0f;
}

// ---- Screen ------------------------------------------------------------------------------------
int Screen::width_ = 1280;
int Screen::height_ = 720;
bool Screen::fullScreen_ = false;
int Screen::targetFrameRate = -1;
std::vector<Resolution> Screen::resolutions_{{1280, 720, 60}, {1600, 900, 60}, {1920, 1080, 60}};
bool Screen::requested_ = false;
int Screen::requestW_ = 0, Screen::requestH_ = 0;
bool Screen::requestFull_ = false;

void Screen::SetResolution(int width, int height, bool fullScreen) {
  if (width < 1 || height < 1) {
    Log::Warning("Screen.SetResolution: refused " + std::to_string(width) + "x" + std::to_string(height));
    return;
  }
  // There is one request slot, so a later call before the backend collects it overwrites the
  // earlier one.
  requested_ = true;
  requestW_ = width;
  requestH_ = height;
  requestFull_ = fullScreen;
  // What the game reads back at once; the window backend confirms the real size later.
  width_ = width;
  height_ = height;
  fullScreen_ = fullScreen;
}

bool Screen::TakeRequest(int& width, int& height, bool& fullScreen) {
  // The outputs are left untouched when nothing is pending, so callers must check the result
  // before reading them.
  if (!requested_) return false;
  requested_ = false;
  width = requestW_;
  height = requestH_;
  fullScreen = requestFull_;
  return true;
}

void Screen::SetCurrentSize(int width, int height) {
  // Each dimension is checked separately; a zero or negative one keeps its last value.
  if (width > 0) width_ = width;
  if (height > 0) height_ = height;
}

void Screen::Reset() {
  width_ = 1280;
  height_ = 720;
  fullScreen_ = false;
  targetFrameRate = -1;
  resolutions_ = {{1280, 720, 60}, {1600, 900, 60}, {1920, 1080, 60}};
  // Drops a request not yet collected. The stored request size can stay, because it is read only
  // while this flag is set.
  requested_ = false;
}

}  // namespace qm
