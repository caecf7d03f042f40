#include "level/ghost.h"

#include <optional>
#include <string>

#include "game/keys.h"
#include "level/replays.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "platform/scene/resources.h"
#include "vehicle/vehicle_controller.h"

namespace Quillmoor::Game {

namespace {

// Copies every drawn part of `from` (a template's object and its children) under `to`, with
// the same pose relative to the template's root, painted see-through.
void CopyParts(const qm::Transform* from, const qm::Transform* root, qm::Transform* to, float alpha) {
  const qm::GameObject* go = from->gameObject();
  const auto* filter = go->GetComponent<qm::MeshFilter>();
  const auto* renderer = go->GetComponent<qm::MeshRenderer>();
  if (filter && renderer) {
    qm::GameObject* part = qm::GameObject::Create("Ghost " + go->name(), to);
    part->transform()->SetLocalPosition(root->InverseTransformPoint(from->position()));
    part->transform()->SetLocalRotation(qm::Quaternion::Inverse(root->rotation()) * from->rotation());
    part->transform()->SetLocalScale(from->lossyScale());
    auto* f = part->AddComponent<qm::MeshFilter>();
    f->mesh = filter->mesh;
    f->primitive = filter->primitive;
    f->shape = filter->shape;
    auto* r = part->AddComponent<qm::MeshRenderer>();
    std::vector<qm::Asset<qm::Material>> paints;
    for (const auto& m : renderer->sharedMaterials()) {
      auto paint = std::make_shared<qm::Material>("standard");
      qm::Color c = m ? m->color() : qm::Color{1, 1, 1, 1};
      // Pale and cool, so it never reads as a second real car.
      c = {0.55f + 0.45f * c.r, 0.6f + 0.4f * c.g, 0.75f + 0.25f * c.b, alpha};
      paint->SetColorMain(c);
      paint->renderQueue = 3000;
      paints.emplace_back(std::move(paint));
    }
    r->SetSharedMaterials(std::move(paints));
    r->castShadows = false;
    r->receiveShadows = false;
  }
  for (int i = 0; i < from->childCount(); ++i) CopyParts(from->GetChild(i), root, to, alpha);
}

}  // namespace

void ReplayGhost::PoseAt(const Replay::Tape& tape, double seconds, qm::Vector3& position, float& yaw) {
  const auto& cps = tape.checkpoints;
  if (cps.empty()) return;
  // The frame (and the part of it) that game time reaches: on the fixed clock one length for
  // all, on the real clock each frame's own.
  double frame = 0;
  if (tape.frameDt > 0) {
    frame = seconds / tape.frameDt;
  } else {
    double t = 0;
    std::size_t i = 0;
    while (i < tape.frames.size() && t + tape.frames[i].dt <= seconds) t += tape.frames[i++].dt;
    frame = static_cast<double>(i) + (i < tape.frames.size() ? (seconds - t) / tape.frames[i].dt : 0.0);
  }
  std::size_t i = 0;
  while (i + 1 < cps.size() && cps[i + 1].frame <= frame) ++i;
  const Replay::Checkpoint& a = cps[i];
  const Replay::Checkpoint& b = i + 1 < cps.size() ? cps[i + 1] : a;
  const float t = b.frame > a.frame ? static_cast<float>((frame - a.frame) / (b.frame - a.frame)) : 0.0f;
  const float k = qm::Mathf::Clamp01(t);
  position = {a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, a.z + (b.z - a.z) * k};
  yaw = qm::Mathf::LerpAngle(a.yaw, b.yaw, k);
}

bool ReplayGhost::Show(std::shared_ptr<const Replay::Tape> tape) {
  // The first checkpoints come before the car is spawned (a zero pose): the ghost starts at the
  // first real one.
  if (!tape || tape->checkpoints.size() < 2) return false;
  std::vector<qm::GameObject*> cars;
  for (qm::GameObject* t : qm::Resources::LoadAll("Prefabs/Cars"))
    if (t && t->GetComponent<VehicleController2017>()) cars.push_back(t);
  if (tape->car < 0 || tape->car >= static_cast<int>(cars.size())) return false;
  const qm::Transform* root = cars[static_cast<std::size_t>(tape->car)]->transform();
  CopyParts(root, root, transform(), alpha);
  tape_ = std::move(tape);
  seconds_ = 0;
  Update();
  return true;
}

void ReplayGhost::Update() {
  if (!tape_) return;
  qm::Vector3 p;
  float yaw = 0;
  PoseAt(*tape_, seconds_, p, yaw);
  // Until the recorded car was spawned its checkpoints hold no pose: stay out of sight.
  const bool placed = p.x != 0 || p.y != 0 || p.z != 0;
  for (int i = 0; i < transform()->childCount(); ++i) transform()->GetChild(i)->gameObject()->SetActive(placed);
  transform()->SetPositionAndRotation(p, qm::Quaternion::Euler(0, yaw, 0));
  seconds_ += qm::Time::deltaTime();
}

void SpawnGhost(const std::string& dataDir, int level) {
  if (Keys::Get(Keys::kGhost) != Keys::kSwitchOn) return;
  std::string why;
  std::optional<Replay::Tape> best = Replays::Load(Replays::BestFile(dataDir, level), why);
  if (!best) return;
  qm::GameObject* go = qm::GameObject::Create("Ghost");
  auto* ghost = go->AddComponent<ReplayGhost>();
  if (!ghost->Show(std::make_shared<const Replay::Tape>(std::move(*best)))) qm::Destroy(go);
}

QM_REGISTER_COMPONENT(ReplayGhost);

}  // namespace Quillmoor::Game
