#pragma once
// The renderer as an engine subsystem, with two backends chosen at start-up:
//  - OpenGL 3.3 on a Window: every enabled camera in depth order (lit meshes, the sun with a
//    shadow map, a handful of point and spot lamps, sky, fog, trails, particles, glow decals,
//    then the camera's screen effects);
//  - null (--headless): keeps every bit of state (cameras, materials, lights, settings) and
//    draws nothing.
//
// Frame: Render() draws the cameras. Present() runs the overlay hooks (the interface toolkit
// draws its lists there, on top of the 3D image), then writes a requested screenshot of the
// composed frame, then swaps.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/world.h"

namespace qm {

class Camera;
class Mesh;
class Material;
class Window;

struct RenderStats {
  int cameras = 0;
  int visibleRenderers = 0;  // after culling, summed over cameras
  int culledRenderers = 0;
  int drawCalls = 0;         // includes shadow-map and effect passes
  int shadowCasters = 0;     // candidates within the shadow distance
  std::int64_t triangles = 0;
  // Fragments that passed the depth test in the camera passes (overdraw included: each was
  // shaded), of the frame before; -1 unless counting was switched on (SetCountShadedPixels).
  std::int64_t shadedPixels = -1;
  // Draws whose shader variant met its draw state for the first time in play: a software
  // rasteriser compiles the variant then, tens of milliseconds (see the backend's warm-up).
  int coldDraws = 0;
  // Shader variants compiled ahead of their first use (the first frame of a scene).
  int variantsWarmed = 0;
  // Texels of the sun's shadow map cleared and drawn again this frame (0 when it was kept;
  // the whole map is 2048 x 2048).
  std::int64_t shadowTexels = 0;
};

// One sub-mesh to draw with one material, already culled for a camera.
struct DrawItem {
  Handle source;  // the renderer (the OpenGL backend follows casters from frame to frame)
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  int subMesh = 0;
  bool castShadows = true;
  bool receiveShadows = true;
  bool transparent = false;
  float distance = 0;          // from the camera, metres (back-to-front for blended items)
  std::uint64_t sortKey = 0;   // state order (shader, material, mesh, sub-mesh, shadows)
  Matrix4x4 model;
  Bounds worldBounds;
};

// What one camera draws: the culled items in drawing order plus the shadow casters of the sun.
struct DrawList {
  std::vector<DrawItem> opaque;       // sorted by state
  std::vector<DrawItem> transparent;  // sorted back to front
  std::vector<DrawItem> casters;      // in the sun's shadow range, unculled by the camera
  void Clear() {
    opaque.clear();
    transparent.clear();
    casters.clear();
  }
};

// Culls and sorts every enabled mesh renderer for a camera (shared by the backends, the tests
// and the benchmark). Allocation-free once the lists have grown to the scene's size.
void BuildDrawList(const Camera& camera, DrawList& out, RenderStats& stats, float shadowDistance);

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual const char* name() const = 0;
  virtual bool drawsPixels() const = 0;
  // Start of a frame: applies the screen and quality settings.
  virtual void BeginFrame() = 0;
  virtual void DrawCamera(const Camera& camera, const DrawList& list, RenderStats& stats) = 0;
  // After the last camera: the scene image is on the default framebuffer.
  virtual void EndScene(RenderStats& stats) = 0;
  // The composed frame, RGBA8, rows bottom to top. False when there is nothing to read.
  virtual bool ReadPixels(int& width, int& height, std::vector<std::uint8_t>& rgba) = 0;
  virtual void Swap() = 0;
  // Blocks until the GPU has finished what was submitted (benchmarks separate CPU from GPU).
  virtual void Finish() {}
  // Occlusion queries around the camera passes (benchmarks); read a frame late, never waited on.
  virtual void SetCountShadedPixels(bool) {}
};

class RenderSubsystem final : public Subsystem {
 public:
  // Headless: draws nothing, keeps the screen at width × height.
  static std::unique_ptr<RenderSubsystem> CreateNull(int width = 1280, int height = 720);
  // OpenGL on the window's context (the window must outlive the subsystem); null with an
  // error text when the context lacks what the renderer needs.
  static std::unique_ptr<RenderSubsystem> CreateOpenGL(Window& window, std::string& error);
  // OpenGL on whatever context is current, drawing into a width × height frame of its own and
  // never swapping (benchmarks). Null with an error without a usable context.
  static std::unique_ptr<RenderSubsystem> CreateOpenGLOffscreen(int width, int height, std::string& error);
  explicit RenderSubsystem(std::unique_ptr<RenderBackend> backend);
  ~RenderSubsystem() override;

  const char* backendName() const { return backend_->name(); }
  bool drawsPixels() const { return backend_->drawsPixels(); }

  void Render() override;
  void Present() override;

  // Overlay hooks run in the order added, after the 3D scene and before the screenshot and the
  // swap. The id removes one.
  int AddOverlay(std::function<void()> draw);
  void RemoveOverlay(int id);

  // Writes a PNG of the composed frame (3D and overlays) at the end of this frame (the one
  // being built, or the next when called between frames). False when the backend draws
  // nothing (headless): no file is written, and a warning says so.
  bool RequestScreenshot(std::string path);
  bool screenshotPending() const { return !screenshotPath_.empty(); }
  // Outcome of the last screenshot written: the path, or empty after a failure.
  const std::string& lastScreenshot() const { return lastScreenshot_; }
  // Screenshots written so far: a frame that wrote one (a read-back and a PNG) is no frame a
  // player sees, so frame-time watches leave it out.
  std::uint64_t screenshotsTaken() const { return screenshotsTaken_; }

  const RenderStats& stats() const { return stats_; }
  void WaitIdle() { backend_->Finish(); }
  void SetCountShadedPixels(bool on) { backend_->SetCountShadedPixels(on); }
  std::uint64_t framesRendered() const { return frames_; }

 private:
  std::unique_ptr<RenderBackend> backend_;
  RenderStats stats_;
  DrawList list_;
  std::vector<std::pair<int, std::function<void()>>> overlays_;
  int nextOverlay_ = 1;
  std::string screenshotPath_;
  std::uint64_t screenshotsTaken_ = 0;
  std::string lastScreenshot_;
  std::vector<std::uint8_t> pixels_;
  std::uint64_t frames_ = 0;
};

}  // namespace qm
