// Cameras, lights, renderers, trails, particles, decals and screen effects: the state side,
// shared by every backend.

#include <algorithm>
#include <cmath>

#include "platform/core/gameobject.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/registry.h"
#include "platform/render/renderer.h"
#include "platform/render/settings.h"

namespace qm {
namespace {
// The default argument is evaluated at each call, so the static queries read the current world.
// OnEnable and OnDisable pass the component's own world instead, so a component leaves the same
// set it joined even when another world is current.
detail::LiveSet<Camera>& Cameras(World* w = World::CurrentOrNull()) { return detail::LiveSetOf<Camera>(w); }
detail::LiveSet<Light>& Lights(World* w = World::CurrentOrNull()) { return detail::LiveSetOf<Light>(w); }
detail::LiveSet<MeshRenderer>& MeshRenderers(World* w = World::CurrentOrNull()) { return detail::LiveSetOf<MeshRenderer>(w); }
detail::LiveSet<TrailRenderer>& Trails(World* w = World::CurrentOrNull()) { return detail::LiveSetOf<TrailRenderer>(w); }
detail::LiveSet<ParticleSystem>& Particles(World* w = World::CurrentOrNull()) { return detail::LiveSetOf<ParticleSystem>(w); }
detail::LiveSet<Projector>& Projectors(World* w = World::CurrentOrNull()) { return detail::LiveSetOf<Projector>(w); }

bool SameParams(const Primitives::Params& a, const Primitives::Params& b) {
  return a.size == b.size && a.radius == b.radius && a.height == b.height && a.corner == b.corner &&
         a.segments == b.segments;
}
}  // namespace

// ---- Camera ------------------------------------------------------------------------------------
QM_REGISTER_COMPONENT(Camera);

float Camera::aspect() const {
  if (aspectSet_) return aspect_;
  int h = pixelHeight();
  return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.0f;
}
void Camera::SetAspect(float a) {
  if (!(a > 0.0f)) return;  // also refuses NaN
  aspect_ = a;
  aspectSet_ = true;
}
// The floor of 1 keeps the divisions in ScreenToViewportPoint and aspect() away from zero. A
// rect.z of 0.5 on a 1920 pixel wide screen gives 960.
int Camera::pixelWidth() const { return std::max(1, static_cast<int>(std::lround(Screen::width() * rect.z))); }
int Camera::pixelHeight() const { return std::max(1, static_cast<int>(std::lround(Screen::height() * rect.w))); }

void Camera::OnEnable() { Cameras(world()).Add(this); }
void Camera::OnDisable() { Cameras(world()).Remove(this); }

Camera* Camera::main() {
  for (Camera* c : Cameras().Live())
    if (c->CompareTag("MainCamera")) return c;
  return nullptr;
}

const std::vector<Camera*>& Camera::allCameras() {
  // One buffer serves all callers and is refilled on each call, so a loop over the result must not
  // call allCameras() or allCamerasCount().
  static std::vector<Camera*> sorted;
  const auto& live = Cameras().Live();
  // Insertion sort: stable, and unlike std::stable_sort it needs no scratch buffer (the list is
  // rebuilt every frame and a steady frame allocates nothing).
  sorted.clear();
  for (Camera* c : live) {
    sorted.push_back(c);
    // The strict comparison keeps equal depths in Live() order. With depths 0, 2, 1 the last
    // camera swaps past the 2 and stops at the 0.
    for (std::size_t i = sorted.size() - 1; i > 0 && sorted[i - 1]->depth > sorted[i]->depth; --i)
      std::swap(sorted[i - 1], sorted[i]);
  }
  return sorted;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  const Transform* t = transform();
  // Scale is fixed at one so that the object's own scale does not distort camera-space distances.
  return Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one()).inverse();
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  const Transform* t = transform();
  Vector3 local = Quaternion::Inverse(t->rotation()) * (world - t->position());
  float z = local.z;
  // A point in the camera's own plane would divide by zero, so z is nudged to 1e-6 with its sign
  // kept. The returned z is the real one; behind the camera it is negative and x and y come out
  // mirrored, so check z before using them.
  float safeZ = std::fabs(z) < 1e-6f ? (z < 0 ? -1e-6f : 1e-6f) : z;
  float tanHalf = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
  // With a 60 degree field of view tanHalf is about 0.577, so at z = 10 a point 5.77 m above the
  // axis maps to y = 1, the top edge.
  return {local.x / (safeZ * tanHalf * aspect()) * 0.5f + 0.5f, local.y / (safeZ * tanHalf) * 0.5f + 0.5f, z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
  const Transform* t = transform();
  float tanHalf = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
  // Exact inverse of the projection above, scaled by depth: at v.z = 0 every x and y collapses
  // onto the camera's position.
  Vector3 local{(v.x - 0.5f) * 2.0f * tanHalf * aspect() * v.z, (v.y - 0.5f) * 2.0f * tanHalf * v.z, v.z};
  return t->position() + t->rotation() * local;
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
  return {rect.x * Screen::width() + v.x * pixelWidth(), rect.y * Screen::height() + v.y * pixelHeight(), v.z};
}
Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
  return {(s.x - rect.x * Screen::width()) / pixelWidth(), (s.y - rect.y * Screen::height()) / pixelHeight(), s.z};
}
Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(Vector3 v) const {
  // Needs a nearClipPlane above 0, since the direction is taken from the camera to this point and
  // at 0 the two coincide.
  Vector3 onNear = ViewportToWorldPoint({v.x, v.y, nearClipPlane});
  return {onNear, (onNear - transform()->position()).normalized()};
}
Ray Camera::ScreenPointToRay(Vector3 s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

// ---- Light -------------------------------------------------------------------------------------
QM_REGISTER_COMPONENT(Light);
void Light::OnEnable() { Lights(world()).Add(this); }
void Light::OnDisable() { Lights(world()).Remove(this); }
const std::vector<Light*>& Light::allLights() { return Lights().Live(); }

// ---- Renderer ----------------------------------------------------------------------------------
const Asset<Material>& Renderer::sharedMaterial() const {
  // The function returns a reference, so the empty case needs an object that outlives the call.
  static const Asset<Material> none;
  return materials_.empty() ? none : materials_[0];
}

void Renderer::SetSharedMaterial(Asset<Material> m) {
  if (materials_.empty()) materials_.resize(1);
  materials_[0] = std::move(m);
  instanced_.resize(materials_.size());
  // The new material is shared again. If the mark stayed set, material() would hand out the
  // caller's asset without copying it.
  instanced_[0] = false;
}

void Renderer::SetSharedMaterials(std::vector<Asset<Material>> list) {
  materials_ = std::move(list);
  instanced_.assign(materials_.size(), false);
}

// Copies on first access: slot 0 is replaced by a private copy, so edits do not reach other
// renderers using the same asset. Later calls return that copy until a setter replaces it, and
// sharedMaterial() returns it too.
Material* Renderer::material() {
  if (materials_.empty() || !materials_[0]) return nullptr;
  instanced_.resize(materials_.size());
  if (!instanced_[0]) {
    auto copy = std::make_shared<Material>(*materials_[0].get());
    copy->name = materials_[0]->name + " (Instance)";
    materials_[0] = Asset<Material>(copy);
    instanced_[0] = true;
  }
  return materials_[0].get();
}

// Shares the instanced_ marks with material(), so a slot copied by either one is not copied again.
// Empty slots keep their place in the result, so its indices match the material slots.
std::vector<Material*> Renderer::materials() {
  instanced_.resize(materials_.size());
  std::vector<Material*> out;
  for (std::size_t i = 0; i < materials_.size(); ++i) {
    if (materials_[i] && !instanced_[i]) {
      auto copy = std::make_shared<Material>(*materials_[i].get());
      copy->name = materials_[i]->name + " (Instance)";
      materials_[i] = Asset<Material>(copy);
      instanced_[i] = true;
    }
    out.push_back(materials_[i].get());
  }
  return out;
}

// ---- MeshFilter / MeshRenderer -------------------------------------------------------------------
QM_REGISTER_COMPONENT(MeshFilter);

// An assigned mesh wins over the primitive. Otherwise the primitive is fetched on demand and kept
// with the name and parameters it was made from, so editing either field takes effect at the next
// call.
Mesh* MeshFilter::sharedMesh() const {
  if (mesh) return mesh.get();
  if (primitive.empty()) return nullptr;
  if (!built_ || builtName_ != primitive || !SameParams(builtParams_, shape)) {
    built_ = Primitives::Shared(primitive, shape);
    builtName_ = primitive;
    builtParams_ = shape;
  }
  return built_.get();
}

QM_REGISTER_COMPONENT(MeshRenderer);

MeshFilter* MeshRenderer::filter() const {
  // A lookup that found nothing is stored as null and therefore tried again, so a filter added
  // later is still picked up.
  if (MeshFilter* f = filter_.get()) return f;
  MeshFilter* f = GetComponent<MeshFilter>();
  filter_ = f;
  return f;
}

Bounds MeshRenderer::bounds() const {
  const MeshFilter* f = filter();
  const Mesh* m = f ? f->sharedMesh() : nullptr;
  if (!m) return {transform()->position(), {}};
  return TransformBounds(m->bounds(), transform()->localToWorldMatrix());
}

void MeshRenderer::OnEnable() { MeshRenderers(world()).Add(this); }
void MeshRenderer::OnDisable() { MeshRenderers(world()).Remove(this); }
const std::vector<MeshRenderer*>& MeshRenderer::allRenderers() { return MeshRenderers().Live(); }

// ---- TrailRenderer -------------------------------------------------------------------------------
QM_REGISTER_COMPONENT(TrailRenderer);

void TrailRenderer::AddPosition(Vector3 p) {
  int cap = std::max(2, maxPoints);
  if (points_.capacity() < static_cast<std::size_t>(cap)) points_.reserve(static_cast<std::size_t>(cap));
  // Points are stored oldest first, so a full trail drops its tail end to make room.
  if (static_cast<int>(points_.size()) >= cap) points_.erase(points_.begin());
  points_.push_back({p, transform()->right(), Time::timeAsDouble()});
}

void TrailRenderer::LateUpdate() {
  const double now = Time::timeAsDouble();
  // Times rise along the list, so the scan can stop at the first point that is still young enough.
  std::size_t expired = 0;
  while (expired < points_.size() && now - points_[expired].time > time) ++expired;
  if (expired) points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(expired));
  // Expiry runs before this check so that a trail that stopped emitting still fades away.
  if (!emitting) return;
  Vector3 p = transform()->position();
  // Distance is measured from the last stored point, not the last frame, so slow movement adds up:
  // at 0.04 m a frame and a minimum of 0.1, the third frame adds a point.
  if (points_.empty() || Vector3::Distance(points_.back().position, p) >= minVertexDistance) AddPosition(p);
}

Bounds TrailRenderer::bounds() const {
  if (points_.empty()) return {transform()->position(), {}};
  Bounds b{points_[0].position, {}};
  for (const Point& p : points_) b.Encapsulate(p.position);
  // The points are the trail's centre line, so the box grows by half the width on each axis.
  b.extents += Vector3{width, width, width} * 0.5f;
  return b;
}

void TrailRenderer::OnEnable() { Trails(world()).Add(this); }
void TrailRenderer::OnDisable() { Trails(world()).Remove(this); }
const std::vector<TrailRenderer*>& TrailRenderer::allTrails() { return Trails().Live(); }

// ---- ParticleSystem ------------------------------------------------------------------------------
QM_REGISTER_COMPONENT(ParticleSystem);

float ParticleSystem::NextRandom() {
  // State 0 means not yet seeded, which works because xorshift cannot leave 0. Seeding waits for
  // the first draw, so a seed changed before then still counts; seed 0 gives state 1.
  if (rng_ == 0) rng_ = static_cast<std::uint32_t>(seed) * 2654435761u + 1u;
  // xorshift32: small, fast, and the same sequence on every platform.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the largest result is 16777215 / 16777216, just below
  // 1.
  return static_cast<float>(rng_ >> 8) / 16777216.0f;
}

void ParticleSystem::Awake() {
  // Must precede Play(), whose burst already draws random numbers.
  rng_ = 0;
  if (playOnAwake) Play();
}
void ParticleSystem::OnEnable() { Particles(world()).Add(this); }
void ParticleSystem::OnDisable() { Particles(world()).Remove(this); }
const std::vector<ParticleSystem*>& ParticleSystem::allSystems() { return Particles().Live(); }

// Restarts the timers but keeps living particles, so repeated calls pile up bursts until
// maxParticles is reached.
void ParticleSystem::Play() {
  playing_ = true;
  playTime_ = 0;
  emitCarry_ = 0;
  Emit(burstCount);
}

void ParticleSystem::Stop() { playing_ = false; }

// Particles beyond the cap are dropped without notice, not queued. Reserving the whole cap at once
// avoids reallocation while emitting.
void ParticleSystem::Emit(int count) {
  const int cap = std::max(0, maxParticles);
  if (particles_.capacity() < static_cast<std::size_t>(cap)) particles_.reserve(static_cast<std::size_t>(cap));
  const Transform* t = transform();
  const Vector3 origin = t->position();
  const Quaternion rot = t->rotation();
  const float halfSpread = Mathf::Clamp(spreadAngle, 0.0f, 360.0f) * 0.5f * Mathf::Deg2Rad;
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < cap; ++i) {
    // The square root offsets the crowding around the axis that a uniform angle would give, since
    // rings further out cover more area.
    float theta = halfSpread * std::sqrt(NextRandom());
    float phi = 2.0f * Mathf::PI * NextRandom();
    Vector3 dir{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
    // Speed varies from 60% to 100% of startSpeed, so 5 gives 3 to 5 m/s; lifetime varies from 70%
    // to 100% in the same way.
    float speed = startSpeed * (0.6f + 0.4f * NextRandom());
    particles_.push_back({origin, rot * dir * speed, 0.0f, startLifetime * (0.7f + 0.3f * NextRandom()), startSize});
  }
}

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0) return;
  const Vector3 g = Vector3{0, -9.81f, 0} * gravityModifier;
  std::size_t n = particles_.size();
  for (std::size_t i = 0; i < n;) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // The last live particle fills the gap and i stays put, because that particle has not been
      // advanced in this step yet.
      p = particles_[--n];  // order does not matter: particles blend additively
      continue;
    }
    // Velocity changes before position, so the new speed already counts: from rest, a 0.1 s step
    // reaches 0.981 m/s and falls 0.0981 m.
    p.velocity += g * dt;
    p.position += p.velocity * dt;
    ++i;
  }
  // Trimming comes before emission, so new particles get the freed room and start at age 0, first
  // moving in the next step.
  particles_.resize(n);
  if (!playing_) return;
  playTime_ += dt;
  // The carry keeps fractions between steps: 30 a second at 1/60 s adds 0.5, which emits one
  // particle every second step.
  emitCarry_ += emissionRate * dt;
  if (emitCarry_ >= 1.0f) {
    int k = static_cast<int>(emitCarry_);
    emitCarry_ -= static_cast<float>(k);
    Emit(k);
  }
  if (playTime_ >= duration) {
    if (looping && duration > 0) {
      // Subtracting instead of zeroing keeps the overshoot, so 1.02 s into a 1 s cycle leaves
      // 0.02. One step closes at most one cycle.
      playTime_ -= duration;
      Emit(burstCount);
    } else {
      playing_ = false;
    }
  }
}

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

Color ParticleSystem::ColorAt(const Particle& p) const {
  // A lifetime of 0 takes the end colour rather than dividing by zero.
  return Color::Lerp(startColor, endColor, p.lifetime > 0 ? p.age / p.lifetime : 1.0f);
}

// ---- Decals and screen effects -------------------------------------------------------------------
QM_REGISTER_COMPONENT(Projector);
void Projector::OnEnable() { Projectors(world()).Add(this); }
void Projector::OnDisable() { Projectors(world()).Remove(this); }
const std::vector<Projector*>& Projector::allProjectors() { return Projectors().Live(); }

QM_REGISTER_COMPONENT(Bloom);
QM_REGISTER_COMPONENT(SunShafts);
QM_REGISTER_COMPONENT(ColorGrading);

}  // namespace qm
