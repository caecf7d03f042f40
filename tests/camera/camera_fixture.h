#pragma once
// A headless world for the camera tests: manual clock, scripted input, real physics, and a
// car (tagged "Player", with its controller and a weightless body) built in code.

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/scripted_input.h"
#include "platform/physics/physics.h"
#include "vehicle/vehicle_controller.h"

namespace Quillmoor::testing {

inline constexpr double kFrame = 0.02;

class CameraWorld : public ::testing::Test {
 protected:
  CameraWorld() {
    qm::Input::Reset();
    world.AddSubsystem(std::make_unique<qm::InputSubsystem>());
    world.AddSubsystem(std::make_unique<qm::PhysicsSubsystem>());
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(kFrame);
  }

  // A car that only coasts: no gravity, no drag, no wheels (the controller's engine step is
  // off), so its velocity is exactly what the test sets.
  VehicleController2017* MakeCar(qm::Vector3 position = {}, float yaw = 0.0f) {
    qm::GameObject* go = qm::GameObject::Create("Car");
    go->SetTag("Player");
    go->transform()->SetPositionAndRotation(position, qm::Quaternion::Euler(0, yaw, 0));
    go->AddComponent<qm::BoxCollider>();
    qm::Rigidbody* body = go->AddComponent<qm::Rigidbody>();
    body->useGravity = false;
    auto* car = go->AddComponent<VehicleController2017>();
    car->canControll = false;
    return car;
  }

  qm::LogCapture log;  // what the components warned about
  qm::World world;
  qm::ScriptedInput input;
};

}  // namespace Quillmoor::testing
