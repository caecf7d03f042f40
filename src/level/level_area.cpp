#include "level/level_area.h"

#include <cmath>

#include "camera/smooth_follow.h"
#include "level/parking.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace Quillmoor::Game {

QM_REGISTER_COMPONENT(LevelArea);

namespace {
// Metres above the start pose the car is put back at, so it settles on its wheels.
constexpr float kDropHeight = 0.3f;
}  // namespace

bool LevelArea::Contains(const qm::Vector3& world) const {
  const qm::Vector3 local = transform()->InverseTransformPoint(world);
  return std::fabs(local.x) <= halfSize.x && std::fabs(local.z) <= halfSize.y;
}

void LevelArea::Update() {
  if (!car_) car_ = qm::GameObject::FindWithTag("Player");
  qm::GameObject* car = car_.get();
  if (!car) return;
  ParkingManager* referee = FindLevelManager(this);
  if (!referee || referee->over() || !referee->enabled()) return;
  if (Contains(car->transform()->position())) return;
  if (onLeave == LeaveRule::Lose) {
    referee->Fail(LevelLoss::LeftArea);
    return;
  }
  PutBack(car);
}

void LevelArea::PutBack(qm::GameObject* car) {
  if (transform()->childCount() == 0) return;
  const qm::Transform* start = transform()->GetChild(0);
  ++resets_;
  qm::Log::Info("LevelArea '" + name() + "': the car left the level; back to the start");
  const qm::Vector3 at = start->position() + qm::Vector3{0, kDropHeight, 0};
  car->transform()->SetPositionAndRotation(at, start->rotation());
  if (auto* body = car->GetComponent<qm::Rigidbody>()) {
    // The body too, or the frame's interpolation would draw the car where it was.
    body->MovePosition(at);
    body->MoveRotation(start->rotation());
    body->SetVelocity({});
    body->SetAngularVelocity({});
  }
  // The chase camera swings round only as fast as the car moves: put it behind the car now.
  if (auto* follow = qm::FindObjectOfType<SmoothFollow>()) follow->SetInitialRotation();
  if (_notice && !noticeUp_) StartRoutine("Notice", ShowNotice());
}

qm::Routine LevelArea::ShowNotice() {
  qm::Text* label = _notice.get();
  if (!label) co_return;
  noticeUp_ = true;
  hint_ = label->text;
  label->text = _noticeText;
  co_await qm::Wait::Seconds(_noticeSeconds);
  if (qm::Text* l = _notice.get()) l->text = hint_;
  noticeUp_ = false;
}

}  // namespace Quillmoor::Game
