// The sun, the lamps nearest the camera and the sun's shadow map.

#include "platform/render/gl_backend_impl.h"

namespace qm::glb {

GLBackend::Sun GLBackend::FindSun() const {
  Sun sun;
  const Light* best = RenderSettings::sun.get();
  if (best && !(best->isActiveAndEnabled() && best->type == LightType::Directional)) best = nullptr;
  if (!best) {
    float bestI = -1;
    for (const Light* l : Light::allLights())
      if (l->type == LightType::Directional && l->intensity > bestI) {
        best = l;
        bestI = l->intensity;
      }
  }
  if (!best) return sun;
  sun.light = best;
  sun.towards = -best->transform()->forward();
  sun.color = best->color * best->intensity;
  return sun;
}

void GLBackend::PickLamps(Vector3 camPos) {
  // The candidates for the draws: the lamps whose reach comes closest to the camera, in a
  // fixed-size insertion list. Each draw then takes those that touch it (LampsTouching).
  std::array<const Light*, kLampCandidates> pick{};
  std::array<float, kLampCandidates> score{};
  int n = 0;
  for (const Light* l : Light::allLights()) {
    if (l->type == LightType::Directional || l->intensity <= 0 || l->range <= 0) continue;
    float s = Vector3::Distance(l->transform()->position(), camPos) - l->range;
    int at = n < kLampCandidates ? n : kLampCandidates;
    while (at > 0 && score[static_cast<std::size_t>(at - 1)] > s) --at;
    if (at >= kLampCandidates) continue;
    for (int k = std::min(n, kLampCandidates - 1); k > at; --k) {
      pick[static_cast<std::size_t>(k)] = pick[static_cast<std::size_t>(k - 1)];
      score[static_cast<std::size_t>(k)] = score[static_cast<std::size_t>(k - 1)];
    }
    pick[static_cast<std::size_t>(at)] = l;
    score[static_cast<std::size_t>(at)] = s;
    n = std::min(n + 1, kLampCandidates);
  }
  lampCount_ = n;
  for (int i = 0; i < n; ++i) {
    const Light* l = pick[static_cast<std::size_t>(i)];
    Vector3 p = l->transform()->position(), d = l->transform()->forward();
    Color c = l->color * l->intensity;
    float* P = &lampPos_[i * 4];
    float* C = &lampColor_[i * 4];
    float* D = &lampDir_[i * 4];
    P[0] = p.x, P[1] = p.y, P[2] = p.z, P[3] = l->range;
    C[0] = c.r, C[1] = c.g, C[2] = c.b;
    D[0] = d.x, D[1] = d.y, D[2] = d.z;
    if (l->type == LightType::Spot) {
      float half = Mathf::Clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f * Mathf::Deg2Rad;
      C[3] = std::cos(half);
      D[3] = std::cos(half * 0.8f);
    } else {
      C[3] = -2.0f;
      D[3] = 1.0f;
    }
  }
}

bool GLBackend::PlanShadows(const DrawList& list, const Sun& sun, const Camera& cam) {
  casters_.clear();
  if (!sun.light || sun.light->shadows == LightShadows::None || !QualitySettings::shadows() || list.casters.empty())
    return false;
  const float dist = QualitySettings::shadowDistance();
  const Transform* ct = cam.transform();
  // A box around the near part of the view, where shadows matter; snapped to whole texels so
  // they do not crawl as the camera moves.
  Vector3 centre = ct->position() + ct->forward() * (dist * 0.4f);
  const float radius = dist * 0.6f;
  Quaternion rot = Quaternion::LookRotation(-sun.towards, std::fabs(sun.towards.y) > 0.99f ? Vector3::forward() : Vector3::up());
  const Quaternion inv = Quaternion::Inverse(rot);
  Vector3 local = inv * centre;
  const float texel = 2.0f * radius / kShadowSize;
  local.x = std::floor(local.x / texel) * texel;
  local.y = std::floor(local.y / texel) * texel;
  centre = rot * local;
  const float back = radius + 200.0f;  // tall casters behind the box still cast into it
  Matrix4x4 view = GlView(centre - rot * Vector3::forward() * back, rot);
  shadowViewProj_ = Ortho(radius, radius, 0.1f, back + radius) * view;
  Matrix4x4 bias;
  bias.m[0][0] = bias.m[1][1] = bias.m[2][2] = 0.5f;
  bias.m[3][0] = bias.m[3][1] = bias.m[3][2] = 0.5f;
  shadowMat_ = bias * shadowViewProj_;

  // A flat horizontal caster at the floor of the scene (ground, roads, lots) has nothing below
  // it to shadow, yet it would cover most of the map: on a software rasteriser its fill cost
  // more than the whole lit pass. The floor is the lowest point of anything drawn or casting.
  float floorY = std::numeric_limits<float>::infinity();
  for (const auto* items : {&list.opaque, &list.casters})
    for (const DrawItem& it : *items) floorY = std::min(floorY, it.worldBounds.center.y - it.worldBounds.extents.y);
  constexpr float kFlat = 0.005f, kFloorTolerance = 0.05f;  // metres

  // Only casters whose box reaches the shadow box (seen along the light) draw into the map.
  shadowInv_ = inv;
  shadowToLight_ = Matrix4x4::TRS({}, inv, Vector3::one());
  shadowCentre_ = centre;
  shadowRadius_ = radius;
  shadowBack_ = back;
  for (const DrawItem& it : list.casters) {
    if (it.worldBounds.extents.y < kFlat && it.worldBounds.center.y <= floorY + kFloorTolerance) continue;
    if (InShadowBox(it.worldBounds)) casters_.push_back(it);
  }
  return !casters_.empty();
}

bool GLBackend::InShadowBox(const Bounds& b) const {
  const Vector3 c = shadowInv_ * (b.center - shadowCentre_);
  const Vector3 e = TransformBounds({{}, b.extents}, shadowToLight_).extents;
  if (std::fabs(c.x) - e.x > shadowRadius_ || std::fabs(c.y) - e.y > shadowRadius_) return false;
  return c.z + e.z >= -shadowBack_ && c.z - e.z <= shadowRadius_;
}

void GLBackend::ShadowPass(RenderStats& stats) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_.id());
  glViewport(0, 0, kShadowSize, kShadowSize);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Faces turned towards the sun are enough for the map, and culling the rest halves what the
  // rasteriser has to set up.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(shadow_.id);
  SetMat4(shadow_.viewProj, shadowViewProj_);
  const auto& casters = casters_;
  for (std::size_t i = 0; i < casters.size();) {
    std::size_t j = i + 1;
    while (j < casters.size() && casters[j].mesh == casters[i].mesh && casters[j].subMesh == casters[i].subMesh) ++j;
    const GpuMesh& g = MeshFor(*casters[i].mesh);
    BindInstances(g, i);
    const auto& sub = g.subs[static_cast<std::size_t>(casters[i].subMesh)];
    DrawInstanced(sub.first, sub.second, i, j - i);
    ++stats.drawCalls;
    i = j;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  shadowValid_ = true;
  shadowMapDrawn_ = true;
}

bool GLBackend::ShadowMapHolds() {
  // Exact bits of everything the map depends on: its projection, then per caster the geometry
  // (id and version) and the pose. Compared whole, so no hash collision can keep a stale map.
  shadowKeyNext_.clear();
  auto bits = [this](const float* f, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      std::uint32_t u;
      std::memcpy(&u, &f[i], sizeof u);
      shadowKeyNext_.push_back(u);
    }
  };
  bits(&shadowViewProj_.m[0][0], 16);
  for (const DrawItem& it : casters_) {
    const std::uint64_t id = it.mesh->id();
    shadowKeyNext_.push_back(static_cast<std::uint32_t>(id));
    shadowKeyNext_.push_back(static_cast<std::uint32_t>(id >> 32));
    shadowKeyNext_.push_back(it.mesh->version());
    shadowKeyNext_.push_back(static_cast<std::uint32_t>(it.subMesh));
    bits(&it.model.m[0][0], 16);
  }
  const bool same = shadowMapDrawn_ && shadowKeyNext_ == shadowKey_;
  if (!same) {
    shadowKey_.swap(shadowKeyNext_);
    shadowMapDrawn_ = false;  // until ShadowPass has drawn it
  }
  return same;
}


}  // namespace qm::glb
