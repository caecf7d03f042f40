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

void GLBackend::PickLamps(const Camera& cam) {
  // The candidates for the draws: of the lamps whose reach is in view, those that come closest
  // to the camera, in a fixed-size insertion list. Each draw then takes those that touch it
  // (LampsTouching).
  const Transform* ct = cam.transform();
  const Vector3 camPos = ct->position();
  const Quaternion camInv = Quaternion::Inverse(ct->rotation());
  const float tanV = std::tan(cam.fieldOfView * 0.5f * Mathf::Deg2Rad), tanH = tanV * cam.aspect();
  // The reach as a box in camera space (x right, y up, z forward) against the view's planes.
  auto inView = [&](Vector3 p, float r) {
    const Vector3 c = camInv * (p - camPos);
    if (c.z + r < cam.nearClipPlane || c.z - r > cam.farClipPlane) return false;
    const float slackH = r + r * tanH, slackV = r + r * tanV;
    return -c.x + c.z * tanH + slackH >= 0 && c.x + c.z * tanH + slackH >= 0 && -c.y + c.z * tanV + slackV >= 0 &&
           c.y + c.z * tanV + slackV >= 0;
  };
  std::array<const Light*, kLampCandidates> pick{};
  std::array<float, kLampCandidates> score{};
  int n = 0;
  for (const Light* l : Light::allLights()) {
    if (l->type == LightType::Directional || l->intensity <= 0 || l->range <= 0) continue;
    const Vector3 lp = l->transform()->position();
    if (!inView(lp, l->range)) continue;
    float s = Vector3::Distance(lp, camPos) - l->range;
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
  // A box around the near part of the view, where shadows matter. It moves in steps of
  // kShadowStep texels (whole texels, so shadows do not crawl), and stands still in between,
  // so the map can be kept and only mended where casters move (DiffShadowCasters). It is a
  // little larger than the part of the view it must cover, by the half step it may lag.
  constexpr int kShadowStep = 128;
  Vector3 centre = ct->position() + ct->forward() * (dist * 0.4f);
  const float radius = dist * 0.6f / (1.0f - 0.5f * kShadowStep / kShadowSize);
  Quaternion rot = Quaternion::LookRotation(-sun.towards, std::fabs(sun.towards.y) > 0.99f ? Vector3::forward() : Vector3::up());
  const Quaternion inv = Quaternion::Inverse(rot);
  Vector3 local = inv * centre;
  const float step = 2.0f * radius / kShadowSize * kShadowStep;
  local.x = std::round(local.x / step) * step;
  local.y = std::round(local.y / step) * step;
  local.z = std::round(local.z / step) * step;
  centre = rot * local;
  const float back = radius + 200.0f;  // tall casters behind the box still cast into it
  Matrix4x4 view = GlView(centre - rot * Vector3::forward() * back, rot);
  shadowViewProj_ = Ortho(radius, radius, 0.1f, back + radius) * view;
  Matrix4x4 bias;
  bias.m[0][0] = bias.m[1][1] = bias.m[2][2] = 0.5f;
  bias.m[3][0] = bias.m[3][1] = bias.m[3][2] = 0.5f;
  shadowMat_ = bias * shadowViewProj_;

  // Only casters whose box reaches the shadow box (seen along the light) draw into the map. A
  // flat caster at the floor (ground, roads, lots) has nothing below it to shadow, yet it would
  // cover most of the map: on a software rasteriser its fill cost more than the lit pass.
  shadowInv_ = inv;
  shadowToLight_ = Matrix4x4::TRS({}, inv, Vector3::one());
  shadowCentre_ = centre;
  shadowRadius_ = radius;
  shadowBack_ = back;
  for (const DrawItem& it : list.casters) {
    if (AtFloor(it.worldBounds)) continue;
    if (InShadowBox(it.worldBounds)) casters_.push_back(it);
  }
  return !casters_.empty();
}

void GLBackend::FindFloor(const DrawList& list) {
  // The lowest flat item, lowered by anything that reaches well below it. Things that dip only
  // a little below the ground do not count: the box of a turning wheel grows by up to a third
  // of its radius below the tyre, kerbs and poles are set into the ground. Letting them decide
  // made the ground planes join and leave the casters as the wheels turned, and each time the
  // whole shadow map was drawn again, the ground covering all of it.
  constexpr float kSunk = 0.5f;  // metres
  float flat = std::numeric_limits<float>::infinity(), other = flat;
  for (const auto* items : {&list.opaque, &list.casters})
    for (const DrawItem& it : *items) {
      const float bottom = it.worldBounds.center.y - it.worldBounds.extents.y;
      float& lowest = it.worldBounds.extents.y < kFlat ? flat : other;
      lowest = std::min(lowest, bottom);
    }
  floorY_ = std::min(flat, other + kSunk);
}

bool GLBackend::AtFloor(const Bounds& b) const {
  constexpr float kFloorTolerance = 0.05f;  // metres
  return b.extents.y < kFlat && b.center.y <= floorY_ + kFloorTolerance;
}

bool GLBackend::InShadowBox(const Bounds& b) const {
  const Vector3 c = shadowInv_ * (b.center - shadowCentre_);
  const Vector3 e = TransformBounds({{}, b.extents}, shadowToLight_).extents;
  if (std::fabs(c.x) - e.x > shadowRadius_ || std::fabs(c.y) - e.y > shadowRadius_) return false;
  return c.z + e.z >= -shadowBack_ && c.z - e.z <= shadowRadius_;
}

void GLBackend::ShadowPass(bool partial, RenderStats& stats) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_.id());
  glViewport(0, 0, kShadowSize, kShadowSize);
  glDepthMask(GL_TRUE);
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
  // Draws the casters [i, end) that `inside` accepts, equal neighbours as one instanced draw.
  auto draw = [&](auto inside) {
    for (std::size_t i = 0; i < casters.size();) {
      if (!inside(i)) {
        ++i;
        continue;
      }
      std::size_t j = i + 1;
      while (j < casters.size() && casters[j].mesh == casters[i].mesh && casters[j].subMesh == casters[i].subMesh &&
             inside(j))
        ++j;
      const GpuMesh& g = MeshFor(*casters[i].mesh);
      BindInstances(g, i);
      const auto& sub = g.subs[static_cast<std::size_t>(casters[i].subMesh)];
      DrawInstanced(sub.first, sub.second, i, j - i);
      ++stats.drawCalls;
      i = j;
    }
  };
  if (!partial) {
    stats.shadowTexels += static_cast<std::int64_t>(kShadowSize) * kShadowSize;
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
    draw([](std::size_t) { return true; });
  } else {
    // Each rectangle is cleared and drawn again from the casters that reach into it; the
    // scissor keeps every other texel as it was.
    glEnable(GL_SCISSOR_TEST);
    for (const Rect& r : dirty_) {
      stats.shadowTexels += r.Area();
      glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
      glClear(GL_DEPTH_BUFFER_BIT);
      draw([&](std::size_t i) {
        const Rect& q = casterRects_[i];
        return r.x0 < q.x1 && q.x0 < r.x1 && r.y0 < q.y1 && q.y0 < r.y1;
      });
    }
    glDisable(GL_SCISSOR_TEST);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  shadowValid_ = true;
  shadowMapDrawn_ = true;
}

GLBackend::Rect GLBackend::TexelRect(const Bounds& b) const {
  // The box seen along the light, in texels of the map, with a texel to spare on each side.
  const Vector3 c = shadowInv_ * (b.center - shadowCentre_);
  const Vector3 e = TransformBounds({{}, b.extents}, shadowToLight_).extents;
  const float scale = kShadowSize / (2.0f * shadowRadius_);
  auto texel = [&](float v, float pad) {
    return std::clamp(static_cast<int>(std::floor((v + shadowRadius_) * scale + pad)), 0, kShadowSize);
  };
  return {texel(c.x - e.x, -1.0f), texel(c.y - e.y, -1.0f), texel(c.x + e.x, 2.0f), texel(c.y + e.y, 2.0f)};
}

void GLBackend::AddDirty(const Rect& r) {
  if (r.Area() > 0) dirty_.push_back(r);
}

GLBackend::ShadowUpdate GLBackend::DiffShadowCasters() {
  casterRects_.clear();
  casterStateNext_.clear();
  for (const DrawItem& it : casters_) {
    const Rect r = TexelRect(it.worldBounds);
    casterRects_.push_back(r);
    casterStateNext_.push_back({it.source, it.subMesh, it.mesh->id(), it.mesh->version(), it.model, r});
  }
  auto before = [](const CasterState& a, const CasterState& b) {
    if (a.source.index != b.source.index) return a.source.index < b.source.index;
    if (a.source.generation != b.source.generation) return a.source.generation < b.source.generation;
    return a.subMesh < b.subMesh;
  };
  std::sort(casterStateNext_.begin(), casterStateNext_.end(), before);
  // Exact bits are compared, so nothing that changed can keep a stale map.
  const bool sameBox = shadowMapDrawn_ && std::memcmp(&shadowMapViewProj_, &shadowViewProj_, sizeof(Matrix4x4)) == 0;
  dirty_.clear();
  if (sameBox) {
    // Walk both sorted lists: a caster that moved or changed dirties where it was and where it
    // is; one that came or went, where it is or was.
    std::size_t i = 0, j = 0;
    const auto& was = casterState_;
    const auto& now = casterStateNext_;
    while (i < was.size() || j < now.size()) {
      if (j == now.size() || (i < was.size() && before(was[i], now[j]))) {
        AddDirty(was[i++].rect);
      } else if (i == was.size() || before(now[j], was[i])) {
        AddDirty(now[j++].rect);
      } else {
        const CasterState &a = was[i++], &b = now[j++];
        if (a.meshId != b.meshId || a.meshVersion != b.meshVersion ||
            std::memcmp(&a.model, &b.model, sizeof(Matrix4x4)) != 0) {
          AddDirty(a.rect);
          AddDirty(b.rect);
        }
      }
    }
  }
  casterState_.swap(casterStateNext_);
  shadowMapViewProj_ = shadowViewProj_;
  if (sameBox && dirty_.empty()) return ShadowUpdate::None;
  shadowMapDrawn_ = false;  // until ShadowPass has drawn it
  if (!sameBox) return ShadowUpdate::Full;
  // Overlapping rectangles are joined (each one costs a clear and its draws); past a handful,
  // or when they cover much of the map, drawing it whole is as cheap.
  if (dirty_.size() > 256) return ShadowUpdate::Full;
  auto overlap = [](const Rect& r, const Rect& q) { return r.x0 < q.x1 && q.x0 < r.x1 && r.y0 < q.y1 && q.y0 < r.y1; };
  for (bool joined = true; joined;) {
    joined = false;
    for (std::size_t a = 0; a < dirty_.size(); ++a)
      for (std::size_t b = a + 1; b < dirty_.size();) {
        Rect& r = dirty_[a];
        const Rect& q = dirty_[b];
        if (!overlap(r, q)) {
          ++b;
          continue;
        }
        r = {std::min(r.x0, q.x0), std::min(r.y0, q.y0), std::max(r.x1, q.x1), std::max(r.y1, q.y1)};
        dirty_.erase(dirty_.begin() + static_cast<std::ptrdiff_t>(b));
        joined = true;
      }
  }
  long area = 0;
  for (const Rect& r : dirty_) area += r.Area();
  if (dirty_.size() > 24 || area > static_cast<long>(kShadowSize) * kShadowSize / 3) return ShadowUpdate::Full;
  return ShadowUpdate::Partial;
}

}  // namespace qm::glb
