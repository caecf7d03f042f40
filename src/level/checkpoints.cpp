#include "level/checkpoints.h"

#include <algorithm>

#include "level/coins.h"
#include "level/displays.h"
#include "platform/core/registration.h"

QM_REGISTER_COMPONENT(CheckpointManager);
QM_REGISTER_COMPONENT(Checkpoint);

// ---- CheckpointManager -------------------------------------------------------------------------

void CheckpointManager::HideAll() {
  for (const auto& c : checkpoints)
    if (c) c->SetActive(false);
}

void CheckpointManager::PointArrow() {
  qm::Transform* a = arrow.get();
  if (!a) return;
  qm::GameObject* next = currentCheckpoint >= 0 && currentCheckpoint < static_cast<int>(checkpoints.size())
                             ? checkpoints[static_cast<std::size_t>(currentCheckpoint)].get()
                             : nullptr;
  if (!next) {
    a->gameObject()->SetActive(false);
    return;
  }
  const qm::Vector3 p = next->transform()->position() + qm::Vector3{0, arrowHeight, 0};
  a->SetPosition(p);
  // The bob is about its start point: move that too (also before the arrow's first frame).
  if (auto* bob = a->GetComponent<ArrowPointer>()) bob->StartPos = p;
  a->gameObject()->SetActive(true);
}

void CheckpointManager::Start() {
  HideAll();
  if (!checkpoints.empty() && checkpoints[0]) checkpoints[0]->SetActive(true);
  PointArrow();
}

void CheckpointManager::NextCheckpoint() {
  currentCheckpoint += 1;
  HideAll();
  if (currentCheckpoint >= 0 && currentCheckpoint < static_cast<int>(checkpoints.size()))
    if (qm::GameObject* next = checkpoints[static_cast<std::size_t>(currentCheckpoint)].get()) next->SetActive(true);
  PointArrow();
}

// ---- Checkpoint --------------------------------------------------------------------------------

void Checkpoint::Awake() { man = GetComponentInParent<CheckpointManager>(); }

void Checkpoint::Start() {
  trans = transform();
  sizeTemp = transform()->localScale().y;
  Update();
  started_ = true;
  StartRoutine("ScaleChange", ScaleChange());
}

void Checkpoint::OnEnable() {
  // Hiding a checkpoint stops its pulse; shown again (the manager hides and shows the first
  // one when it starts) it pulses again.
  if (started_) StartRoutine("ScaleChange", ScaleChange());
}

void Checkpoint::Update() {
  qm::Vector3 s = transform()->localScale();
  const float t = std::clamp(qm::Time::deltaTime() * speed, 0.0f, 1.0f);
  s.y += (sizeTemp - s.y) * t;
  transform()->SetLocalScale(s);
}

qm::Routine Checkpoint::ScaleChange() {
  co_await qm::Wait::Seconds(delayTime);
  for (;;) {
    const bool was = state;
    state = !state;
    sizeTemp = was ? minSize : maxSize;
    co_await qm::Wait::Seconds(delayTime);
  }
}

void Checkpoint::OnTriggerEnter(qm::Collider* other) {
  // The car's colliders enter together: only the first moves the chain on.
  if (!gameObject()->activeInHierarchy() || !IsPlayerCarCollider(other)) return;
  if (CheckpointManager* m = man.get()) m->NextCheckpoint();
  gameObject()->SetActive(false);
}
