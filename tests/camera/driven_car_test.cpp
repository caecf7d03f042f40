// The chase camera behind the real car prefab on the real physics: it finds the car, keeps
// behind it through a turn, and its field of view rises with speed.

#include <cmath>

#include "camera/smooth_follow.h"
#include "camera_fixture.h"
#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/scene/resources.h"
#include "platform/store/store.h"

namespace Quillmoor::testing {
namespace {

using qm::Vector3;

class DrivenCar : public CameraWorld {
 protected:
  DrivenCar() {
    qm::Assets::SetContentRoot(QM_CONTENT_DIR);
    qm::RegisterAudioClipLoader();
    qm::Material::RegisterLoaders();
    world.AddSubsystem(std::make_unique<qm::AudioSubsystem>());
    qm::Prefs::Install(&store);
  }
  ~DrivenCar() override { qm::Prefs::Install(nullptr); }

  qm::MemoryStore store;
};

TEST_F(DrivenCar, ChaseCameraStaysBehindThroughATurn) {
  qm::GameObject* ground = qm::GameObject::Create("Ground");
  ground->AddComponent<qm::MeshCollider>()->SetTriangles(
      {{-500, 0, -500}, {-500, 0, 500}, {500, 0, 500}, {500, 0, -500}}, {0, 1, 2, 0, 2, 3});
  qm::GameObject* cameraGo = qm::GameObject::Create("Main Camera");
  cameraGo->SetTag("MainCamera");
  auto* cam = cameraGo->AddComponent<qm::Camera>();
  auto* follow = cameraGo->AddComponent<SmoothFollow>();

  qm::GameObject* prefab = qm::Resources::Load("Prefabs/Cars/Hatchback");
  ASSERT_NE(prefab, nullptr);
  auto* car = qm::Instantiate(prefab, {0, 0.05f, 0}, qm::Quaternion::Euler(0, 30, 0))
                  ->GetComponent<VehicleController2017>();
  ASSERT_NE(car, nullptr);
  Frames(1);
  ASSERT_TRUE(follow->initialRotationSet());
  EXPECT_NEAR(qm::Mathf::DeltaAngle(cameraGo->transform()->eulerAngles().y, 30.0f), 0.0f, 0.5f);

  Frames(100);  // onto its springs; at rest the field of view stays at its floor
  EXPECT_NEAR(cam->fieldOfView, 60.0f, 0.5f);

  car->Move(1, 0.6f, false);  // a full-throttle right turn
  float widest = 0;
  auto drive = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      widest = std::max(widest, cam->fieldOfView);
    }
  };
  drive(100);
  const float carYaw = car->transform()->eulerAngles().y;
  const float camYaw = cameraGo->transform()->eulerAngles().y;
  EXPECT_GT(qm::Mathf::DeltaAngle(30.0f, carYaw), 30.0f) << "the car turned right";
  // The camera swings the same way, lagging behind the car (slowly at low speed).
  EXPECT_GT(qm::Mathf::DeltaAngle(30.0f, camYaw), 10.0f);
  EXPECT_GT(qm::Mathf::DeltaAngle(camYaw, carYaw), 0.0f);

  car->Move(1, 0, false);  // straight on: the camera settles right behind
  drive(200);
  const float heading = car->transform()->eulerAngles().y;
  EXPECT_LT(std::fabs(qm::Mathf::DeltaAngle(cameraGo->transform()->eulerAngles().y, heading)), 2.0f);
  EXPECT_GT(follow->speed(), 20.0f);
  EXPECT_GT(widest, 64.0f);
  EXPECT_LE(widest, 74.0f);
  // 10 m back horizontally; the car's transform is interpolated after the cameras have run,
  // so the camera sits one frame's travel short of that.
  const Vector3 toCam = cameraGo->transform()->position() - car->transform()->position();
  EXPECT_NEAR(std::hypot(toCam.x, toCam.z), 10.0f, 0.5f);
  EXPECT_GT(toCam.y, 4.0f);
}

}  // namespace
}  // namespace Quillmoor::testing
