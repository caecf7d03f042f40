#pragma once
// Engine-wide render state: the scene look (sky, ambient light, fog), quality settings and the
// screen. Plain static state; the active render backend applies it every frame (the null
// backend only keeps it), so game code and tests read back exactly what they set.

#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace qm {

class Material;
class Light;

enum class FogMode : int { Linear = 1, Exponential = 2, ExponentialSquared = 3 };
QM_ENUM_NAMES(FogMode, FogMode::Linear, FogMode::Exponential, FogMode::ExponentialSquared)

class RenderSettings {
 public:
  // Sky material (shader "sky"); without one, cameras that clear to the skybox draw a default
  // gradient.
  static Asset<Material> skybox;
  static Color ambientLight;  // added to every lit surface
  static bool fog;
  static Color fogColor;
  static FogMode fogMode;
  static float fogDensity;     // exponential modes, per metre
  static float fogStartDistance, fogEndDistance;  // linear mode, metres
  // The light that casts the sky's sun; null means the brightest enabled directional light.
  static Ref<Light> sun;
  static void Reset();
};

class QualitySettings {
 public:
  static const std::vector<std::string>& names();
  static int GetQualityLevel() { return level_; }
  // Clamped to the list of names. Each level sets shadows and the shadow distance;
  // antiAliasing is part of a level only when applyExpensiveChanges is true.
  static void SetQualityLevel(int index, bool applyExpensiveChanges = true);

  // Multisample count: 0, 2, 4 or 8. Other values round down to the nearest of these.
  static int antiAliasing() { return antiAliasing_; }
  static void SetAntiAliasing(int samples);
  // 0: no vertical sync, 1..4: sync every n-th blank (the desktop backend treats n > 1 as 1).
  static int vSyncCount() { return vSyncCount_; }
  static void SetVSyncCount(int n);
  // Textures are sampled from mip level n: 0 full size, 1 half, 2 quarter, 3 eighth.
  static int masterTextureLimit() { return masterTextureLimit_; }
  static void SetMasterTextureLimit(int n);
  static bool shadows() { return shadows_; }
  static void SetShadows(bool on) { shadows_ = on; }
  static float shadowDistance() { return shadowDistance_; }
  static void SetShadowDistance(float metres) { shadowDistance_ = metres < 1.0f ? 1.0f : metres; }
  // The 3D scene's resolution as a fraction of the window's, 0.5 to 1.0 (the interface is
  // always drawn at the window's): 0 is automatic, lowered while frames are slow (see
  // RenderScaleController). Cost: the scene's pixel work goes with the square of the scale.
  static float renderScale() { return renderScale_; }
  static void SetRenderScale(float scale);  // 0: automatic; else clamped to 0.5..1
  // What the renderer drew the last frame at (1 headless and off screen unless set).
  static float appliedRenderScale() { return appliedRenderScale_; }
  static void SetAppliedRenderScale(float scale) { appliedRenderScale_ = scale; }
  static void Reset();

 private:
  static int level_, antiAliasing_, vSyncCount_, masterTextureLimit_;
  static bool shadows_;
  static float shadowDistance_;
  static float renderScale_, appliedRenderScale_;
};

struct Resolution {
  int width = 0, height = 0, refreshRate = 60;
  bool operator==(const Resolution&) const = default;
};

class Screen {
 public:
  // Pixel size of the drawable area (the window, or the headless frame).
  static int width() { return width_; }
  static int height() { return height_; }
  static bool fullScreen() { return fullScreen_; }
  // Asks for a new size; the window backend applies it at the next frame and the null backend
  // at once. Sizes below 1 are refused (logged).
  static void SetResolution(int width, int height, bool fullScreen);
  // Sizes the display offers (the desktop modes, or a fixed list headless).
  static const std::vector<Resolution>& resolutions() { return resolutions_; }
  static Resolution currentResolution() { return {width_, height_, 60}; }
  // Frames a second the main loop aims for; -1 means as fast as the platform allows.
  static int targetFrameRate;
  static float dpi() { return 96.0f; }
  static void Reset();

  // Backend side: the size actually in effect, the modes on offer, and the pending request.
  static void SetCurrentSize(int width, int height);
  static void SetResolutionList(std::vector<Resolution> list) { resolutions_ = std::move(list); }
  static bool TakeRequest(int& width, int& height, bool& fullScreen);

 private:
  static int width_, height_;
  static bool fullScreen_;
  static std::vector<Resolution> resolutions_;
  static bool requested_;
  static int requestW_, requestH_;
  static bool requestFull_;
};

}  // namespace qm
