/*
 * Turns the enabled mesh renderers into sorted draw lists and drives a backend through each frame.
 * Render() resets the statistics, lets the backend start the frame, then fills one shared list per
 * camera and hands it over before the next camera reuses it. Present() follows with the overlays,
 * a pending screenshot and the swap. With a backend that draws no pixels, Render() stops after
 * counting cameras, while overlays still run.
 */
#include "platform/render/render_subsystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/text.h"
#include "platform/core/transform.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/settings.h"
#include "platform/render/texture.h"

namespace qm {
namespace {

// The result fills the top four bits of the sort key, so it must stay below 16. Any other shader
// name shares index 3.
int ShaderIndex(const Material& m) {
  const std::string& s = m.shader();
  if (s == "standard") return 0;
  if (s == "unlit") return 1;
  if (s == "glow") return 2;
  return 3;
}

// A box in camera space (x right, y up, z forward) against the view frustum; conservative.
bool InFrustum(const Bounds& cam, float tanH, float tanV, float nearZ, float farZ) {
  // Each side test takes the box corner farthest towards the inside of that plane, so a box is
  // rejected only when it lies wholly outside one plane. With tanH 1, centre (5, 0, 3) and extents
  // 0.5, the right plane gives -5 + 3 + 0.5 + 0.5 = -1, which is culled. A box near a frustum
  // corner may pass although nothing of it shows.
  const Vector3 c = cam.center, e = cam.extents;
  if (c.z + e.z < nearZ || c.z - e.z > farZ) return false;
  // Side planes through the eye: -x + z tanH >= 0 (right), x + z tanH >= 0 (left), same for y.
  if (-c.x + c.z * tanH + e.x + e.z * tanH < 0) return false;
  if (c.x + c.z * tanH + e.x + e.z * tanH < 0) return false;
  if (-c.y + c.z * tanV + e.y + e.z * tanV < 0) return false;
  if (c.y + c.z * tanV + e.y + e.z * tanV < 0) return false;
  return true;
}

class NullBackend final : public RenderBackend {
 public:
  NullBackend(int w, int h) { Screen::SetCurrentSize(w, h); }
  const char* name() const override { return "null"; }
  bool drawsPixels() const override { return false; }
  void BeginFrame() override {
    int w, h;
    bool full;
    // Taking the request clears it, so headless runs do not leave a resolution change pending. The
    // full-screen flag is read but not used.
    if (Screen::TakeRequest(w, h, full)) Screen::SetCurrentSize(w, h);
  }
  void DrawCamera(const Camera&, const DrawList&, RenderStats&) override {}
  void EndScene(RenderStats&) override {}
  bool ReadPixels(int&, int&, std::vector<std::uint8_t>&) override { return false; }
  void Swap() override {}
};

}  // namespace

// Appends to the list and adds to the statistics without clearing either; the caller clears the
// list for each camera, and the counts add up over cameras.
void BuildDrawList(const Camera& camera, DrawList& out, RenderStats& stats, float shadowDistance) {
  const Transform* ct = camera.transform();
  const Vector3 camPos = ct->position();
  const Quaternion camInv = Quaternion::Inverse(ct->rotation());
  // Rotation only: positions are made relative to the camera by subtraction, so this matrix serves
  // just to turn the extents.
  const Matrix4x4 toCamera = Matrix4x4::TRS({}, camInv, Vector3::one());
  const float tanV = std::tan(camera.fieldOfView * 0.5f * Mathf::Deg2Rad);
  // The field of view is vertical; the horizontal half-angle tangent follows from the aspect
  // ratio. At 60 degrees and 16:9, tanV is about 0.577 and tanH about 1.026.
  const float tanH = tanV * camera.aspect();
  const float shadowSq = shadowDistance * shadowDistance;

  for (MeshRenderer* r : MeshRenderer::allRenderers()) {
    const MeshFilter* f = r->filter();
    const Mesh* mesh = f ? f->sharedMesh() : nullptr;
    const auto& mats = r->sharedMaterials();
    if (!mesh || mats.empty() || mesh->subMeshCount() == 0) continue;
    DrawItem item;
    item.source = r->handle();
    item.mesh = mesh;
    item.model = r->transform()->localToWorldMatrix();
    item.worldBounds = TransformBounds(mesh->bounds(), item.model);
    item.castShadows = r->castShadows;
    item.receiveShadows = r->receiveShadows;
    const Vector3 rel = item.worldBounds.center - camPos;
    item.distance = rel.magnitude();
    // The centre is rotated directly, while the extents go through as a box at the origin, giving
    // an axis-aligned box in camera space that encloses the turned one.
    Bounds inCam{camInv * rel, TransformBounds({{}, item.worldBounds.extents}, toCamera).extents};
    const bool visible = InFrustum(inCam, tanH, tanV, camera.nearClipPlane, camera.farClipPlane);
    // Distance to the sphere around the box, negative when the camera is inside it. The sign is
    // tested before squaring, which would lose it. At distance 90 with a radius of 15, reach is
    // 75, so the object still casts within a shadow distance of 80.
    const float reach = item.distance - item.worldBounds.extents.magnitude();
    const bool caster = item.castShadows && (reach <= 0 || reach * reach <= shadowSq);
    if (visible) ++stats.visibleRenderers;
    else ++stats.culledRenderers;
    // A sub-mesh without a material slot is not drawn and surplus materials are ignored: three
    // sub-meshes with two materials yield items 0 and 1.
    const int subs = std::min(mesh->subMeshCount(), static_cast<int>(mats.size()));
    for (int s = 0; s < subs; ++s) {
      const Material* m = mats[static_cast<std::size_t>(s)].get();
      if (!m || m->shader() == "sky") continue;
      item.material = m;
      item.subMesh = s;
      item.transparent = m->renderQueue >= 3000 || m->shader() == "glow";
      // State order: shader, material, mesh, sub-mesh, shadow receiving; equal neighbours
      // are drawn as one instanced batch by the OpenGL backend.
      item.sortKey = (static_cast<std::uint64_t>(ShaderIndex(*m)) << 60) |
                     ((static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(m)) >> 4 & 0xFFFFFFull) << 36) |
                     ((mesh->id() & 0xFFFFFFull) << 12) | (static_cast<std::uint64_t>(s & 0x7FF) << 1) |
                     (item.receiveShadows ? 1u : 0u);
      // Casters are collected before the visibility test, because an object outside the view can
      // still throw its shadow into it.
      if (caster && !item.transparent) {
        out.casters.push_back(item);
        ++stats.shadowCasters;
      }
      if (!visible) continue;
      if (item.transparent) out.transparent.push_back(item);
      else out.opaque.push_back(item);
    }
  }
  // The key groups items but does not identify them: the material address and mesh id are cut to
  // 24 bits each. Since an address is part of it, the order can differ between runs.
  auto byKey = [](const DrawItem& a, const DrawItem& b) { return a.sortKey < b.sortKey; };
  std::sort(out.opaque.begin(), out.opaque.end(), byKey);
  // Shadow casters only need grouping by geometry.
  std::sort(out.casters.begin(), out.casters.end(), [](const DrawItem& a, const DrawItem& b) {
    return a.mesh != b.mesh ? a.mesh->id() < b.mesh->id() : a.subMesh < b.subMesh;
  });
  // The render queue outranks distance: an item in queue 3000 at 4 metres is drawn before one in
  // queue 3100 at 50 metres.
  std::sort(out.transparent.begin(), out.transparent.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.material->renderQueue != b.material->renderQueue) return a.material->renderQueue < b.material->renderQueue;
    return a.distance > b.distance;
  });
}

std::unique_ptr<RenderSubsystem> RenderSubsystem::CreateNull(int width, int height) {
  return std::make_unique<RenderSubsystem>(std::make_unique<NullBackend>(width, height));
}

RenderSubsystem::RenderSubsystem(std::unique_ptr<RenderBackend> backend) : backend_(std::move(backend)) {
  Material::RegisterLoaders();
}

RenderSubsystem::~RenderSubsystem() = default;

void RenderSubsystem::Render() {
  stats_ = {};
  // Comes before the early return below, since the null backend applies resolution requests here.
  backend_->BeginFrame();
  const auto& cams = Camera::allCameras();
  stats_.cameras = static_cast<int>(cams.size());
  if (!backend_->drawsPixels()) return;
  // A held World (a scene waking over several frames) is half built: the loading cover stands
  // in for it, and its cameras are not drawn.
  if (const World* w = World::CurrentOrNull(); w && w->held()) {
    backend_->EndScene(stats_);
    return;
  }
  const float shadowDistance = QualitySettings::shadows() ? QualitySettings::shadowDistance() : 0.0f;
  for (Camera* cam : cams) {
    list_.Clear();
    BuildDrawList(*cam, list_, stats_, shadowDistance);
    backend_->DrawCamera(*cam, list_, stats_);
  }
  backend_->EndScene(stats_);
}

void RenderSubsystem::Present() {
  for (std::size_t i = 0; i < overlays_.size(); ++i) overlays_[i].second();
  if (!screenshotPath_.empty()) {
    int w = 0, h = 0;
    // Counted before the attempt, so a failed screenshot counts too.
    ++screenshotsTaken_;
    if (backend_->ReadPixels(w, h, pixels_) && WritePng(screenshotPath_, w, h, pixels_)) {
      Log::Info("screenshot written: " + Strings::Printable(screenshotPath_) + " (" + std::to_string(w) + "x" + std::to_string(h) + ")");
      lastScreenshot_ = screenshotPath_;
    } else {
      Log::Error("screenshot failed: cannot write " + Strings::Quoted(screenshotPath_));
      lastScreenshot_.clear();
    }
    // Cleared on success and failure alike, so a failed write is not tried again every frame.
    screenshotPath_.clear();
  }
  backend_->Swap();
  ++frames_;
}

int RenderSubsystem::AddOverlay(std::function<void()> draw) {
  overlays_.emplace_back(nextOverlay_, std::move(draw));
  // Ids start at 1 and only grow, so a removed overlay's id is not handed out again.
  return nextOverlay_++;
}

void RenderSubsystem::RemoveOverlay(int id) {
  auto it = std::find_if(overlays_.begin(), overlays_.end(), [id](const auto& o) { return o.first == id; });
  // An unknown id is ignored; erasing keeps the remaining hooks in their order.
  if (it != overlays_.end()) overlays_.erase(it);
}

bool RenderSubsystem::RequestScreenshot(std::string path) {
  if (!backend_->drawsPixels()) {
    Log::Warning("screenshot not written: the " + std::string(backend_->name()) +
                 " renderer draws nothing (" + path + ")");
    return false;
  }
  // An empty path means that no screenshot is pending, so it cannot be requested. A second request
  // before Present() replaces the first.
  if (path.empty()) return false;
  screenshotPath_ = std::move(path);
  return true;
}

}  // namespace qm
