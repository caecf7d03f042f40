// Camera projection in the engine's frame: screen origin at the bottom left, z forward.

#include <gtest/gtest.h>

#include "platform/core/gameobject.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/render_subsystem.h"
#include "platform/render/settings.h"

namespace qm {
namespace {

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::Reset();  // 1280 x 720
    go = GameObject::Create("Main Camera");
    go->SetTag("MainCamera");
    cam = go->AddComponent<Camera>();
  }
  void TearDown() override { Screen::Reset(); }
  World world;
  GameObject* go = nullptr;
  Camera* cam = nullptr;
};

TEST_F(CameraTest, FrustumEdgesLandOnScreenEdgesWithOriginBottomLeft) {
  const float t = std::tan(30.0f * Mathf::Deg2Rad);  // half of the 60 degree vertical view
  const float a = 1280.0f / 720.0f;
  struct Case {
    Vector3 world;
    Vector3 screen;
  };
  const Case cases[] = {
      {{0, 0, 10}, {640, 360, 10}},             // straight ahead: the centre
      {{0, 10 * t, 10}, {640, 720, 10}},        // up is +y on screen: the top edge
      {{0, -10 * t, 10}, {640, 0, 10}},         // bottom edge
      {{10 * t * a, 0, 10}, {1280, 360, 10}},   // +x is the right edge
      {{-10 * t * a, -10 * t, 10}, {0, 0, 10}}, // bottom-left corner is the origin
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.world.x);
    ExpectNear(cam->WorldToScreenPoint(c.world), c.screen, 0.05f);
    ExpectNear(cam->ScreenToWorldPoint(c.screen), c.world, 1e-3f);
  }
}

TEST_F(CameraTest, RoundTripsUnderAnyPose) {
  struct Pose {
    Vector3 pos;
    Vector3 euler;
  };
  const Pose poses[] = {{{0, 0, 0}, {0, 0, 0}}, {{5, 2, -3}, {20, 45, 0}}, {{-4, 10, 7}, {60, 200, 10}},
                        {{0, 1, 0}, {-30, 90, 0}}};
  const Vector3 points[] = {{0, 0, 0}, {1, 2, 3}, {-5, 1, 8}, {10, -3, 2}};
  for (const Pose& p : poses) {
    go->transform()->SetPosition(p.pos);
    go->transform()->SetEulerAngles(p.euler);
    for (Vector3 w : points) {
      Vector3 s = cam->WorldToScreenPoint(w);
      if (s.z <= cam->nearClipPlane) continue;  // behind the camera
      ExpectNear(cam->ScreenToWorldPoint(s), w, 2e-3f);
      // The ray through the point's pixel passes through the point.
      Ray r = cam->ScreenPointToRay(s);
      EXPECT_NEAR(r.direction.magnitude(), 1.0f, 1e-4f);
      Vector3 toPoint = w - r.origin;
      EXPECT_NEAR(Vector3::Angle(r.direction, toPoint), 0.0f, 0.05f);
    }
  }
}

TEST_F(CameraTest, RayFollowsTheCameraTurn) {
  // Yawed 90 degrees right, the camera looks along +x; the screen's right edge then points
  // towards -z (a right turn seen from above turns +z towards +x).
  go->transform()->SetEulerAngles({0, 90, 0});
  Ray centre = cam->ScreenPointToRay({640, 360, 0});
  ExpectNear(centre.direction, {1, 0, 0});
  ExpectNear(centre.origin, {0.3f, 0, 0});  // starts on the near plane
  Ray right = cam->ScreenPointToRay({1280, 360, 0});
  EXPECT_LT(right.direction.z, -0.5f);
  Ray bottom = cam->ScreenPointToRay({640, 0, 0});
  EXPECT_LT(bottom.direction.y, -0.4f);
}

TEST_F(CameraTest, AspectFollowsTheScreenUntilSet) {
  EXPECT_NEAR(cam->aspect(), 1280.0f / 720.0f, 1e-5f);
  Screen::SetCurrentSize(1000, 1000);
  EXPECT_NEAR(cam->aspect(), 1.0f, 1e-5f);
  cam->SetAspect(1.7777778f);
  Screen::SetCurrentSize(800, 600);
  EXPECT_NEAR(cam->aspect(), 1.7777778f, 1e-5f);
  // The forced aspect is what the projection uses: the right edge of the view moves.
  float t = std::tan(30.0f * Mathf::Deg2Rad);
  EXPECT_NEAR(cam->WorldToViewportPoint({10 * t * 1.7777778f, 0, 10}).x, 1.0f, 1e-4f);
  cam->ResetAspect();
  EXPECT_NEAR(cam->aspect(), 800.0f / 600.0f, 1e-5f);
}

TEST_F(CameraTest, MainIsTheEnabledTaggedCameraAndAllCamerasSortByDepth) {
  GameObject* other = GameObject::Create("Other");
  Camera* b = other->AddComponent<Camera>();
  b->depth = -1;
  cam->depth = 2;
  GameObject* third = GameObject::Create("Third");
  Camera* c = third->AddComponent<Camera>();
  c->depth = 0;

  EXPECT_EQ(Camera::main(), cam);
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{b, c, cam}));

  cam->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_EQ(Camera::allCamerasCount(), 2);
  cam->SetEnabled(true);
  third->SetActive(false);
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{b, cam}));

  world.DestroyImmediate(go);
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{b}));
}

TEST_F(CameraTest, ViewportRectMapsScreenPointsIntoItsPart) {
  cam->rect = {0.5f, 0.0f, 0.5f, 1.0f};  // right half of the screen
  ExpectNear(cam->WorldToScreenPoint({0, 0, 10}), {960, 360, 10}, 0.05f);
  ExpectNear(cam->ScreenToViewportPoint({960, 360, 4}), {0.5f, 0.5f, 4});
}

}  // namespace
}  // namespace qm
