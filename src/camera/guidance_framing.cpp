#include "camera/guidance_framing.h"

#include <algorithm>
#include <cmath>

namespace Quillmoor {

namespace {
// The angle (degrees) off the view axis of a viewport coordinate `v` (0..1), for a half field
// of view of `half` degrees.
float AngleOf(float v, float half) {
  return std::atan((2.0f * v - 1.0f) * std::tan(half * qm::Mathf::Deg2Rad)) * qm::Mathf::Rad2Deg;
}
}  // namespace

// A search by tag reads only the tagged objects, so it runs every frame: a target that
// appears or is switched on is framed from its first frame.
const std::vector<qm::GameObject*>& GuidanceFraming::Targets() {
  qm::GameObject::FindGameObjectsWithTag(kTag, live_);
  return live_;
}

void GuidanceFraming::Apply(qm::Transform& self, const qm::Camera& camera, float dt) {
  float needYaw = 0.0f, needPitch = 0.0f;
  const std::vector<qm::GameObject*>& targets = Targets();
  if (!targets.empty()) {
    // Each target, and the ground under it (the arrow hovers over a gate or the trailer), in
    // the box when all fit; the highest point first when they do not.
    const qm::Quaternion inv = qm::Quaternion::Inverse(self.rotation());
    const float vHalf = camera.fieldOfView * 0.5f;
    const float hHalf = std::atan(std::tan(vHalf * qm::Mathf::Deg2Rad) * camera.aspect()) * qm::Mathf::Rad2Deg;
    float xLo = 1e9f, xHi = -1e9f, yLo = 1e9f, yHi = -1e9f;
    bool inFront = true;
    for (const qm::GameObject* target : targets) {
      const qm::Vector3 w = target->transform()->position();
      for (const qm::Vector3& p : {w, qm::Vector3{w.x, std::min(groundY, w.y), w.z}}) {
        const qm::Vector3 l = inv * (p - self.position());
        if (l.z <= 0.1f) {
          inFront = false;
          break;
        }
        const float ax = std::atan2(l.x, l.z) * qm::Mathf::Rad2Deg, ay = std::atan2(l.y, l.z) * qm::Mathf::Rad2Deg;
        xLo = std::min(xLo, ax), xHi = std::max(xHi, ax), yLo = std::min(yLo, ay), yHi = std::max(yHi, ay);
      }
    }
    if (inFront) {
      // The turn that brings the angle range [lo, hi] inside [min, max]; none when it is.
      auto need = [](float lo, float hi, float min, float max) {
        const float atLeast = hi - max, atMost = lo - min;
        return atLeast <= atMost ? std::clamp(0.0f, atLeast, atMost) : atLeast;
      };
      needYaw = std::clamp(need(xLo, xHi, AngleOf(safeX, hHalf), AngleOf(safeX + safeW, hHalf)), -maxTurn, maxTurn);
      needPitch = std::clamp(need(yLo, yHi, AngleOf(safeY, vHalf), AngleOf(safeY + safeH, vHalf)), -maxTurn, maxTurn);
    }
  }
  const float k = std::min(1.0f, dt * rate);
  yaw_ += (needYaw - yaw_) * k;
  pitch_ += (needPitch - pitch_) * k;
  if (std::fabs(yaw_) < 1e-4f && std::fabs(pitch_) < 1e-4f) return;
  // In the camera's own frame: a positive x turn pitches down, so "up" is negative.
  self.SetRotation(self.rotation() * qm::Quaternion::Euler(-pitch_, yaw_, 0.0f));
}

}  // namespace Quillmoor
