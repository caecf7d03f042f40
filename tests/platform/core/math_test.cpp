#include <gtest/gtest.h>

#include "expect_near.h"
#include "platform/core/math.h"
#include "platform/core/text.h"

namespace qm {
namespace {

using test::ExpectNear;

TEST(MathTest, RotationSignsFollowTheEngineConventions) {
  ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());  // right turn
  ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down());   // pitch down
  ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up());
  // z first, then x, then y.
  Quaternion q = Quaternion::Euler(30, 40, 50);
  Quaternion manual = Quaternion::AngleAxis(40, Vector3::up()) * Quaternion::AngleAxis(30, Vector3::right()) *
                      Quaternion::AngleAxis(50, Vector3::forward());
  ExpectNear(q * Vector3{1, 2, 3}, manual * Vector3{1, 2, 3});
}

TEST(MathTest, EulerRoundTripsIntoZeroTo360) {
  const Vector3 cases[] = {{10, 20, 30}, {-10, -20, -30}, {80, 350, 5}, {0, 270, 0}, {45, 180, 90}};
  for (Vector3 e : cases) {
    Vector3 back = Quaternion::Euler(e).eulerAngles();
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
    ExpectNear(Quaternion::Euler(back) * Vector3{1, 2, 3}, Quaternion::Euler(e) * Vector3{1, 2, 3}, 1e-3f);
  }
}

TEST(MathTest, LookRotationAnglesAndLerps) {
  ExpectNear(Quaternion::LookRotation({1, 0, 1}) * Vector3::forward(), Vector3{1, 0, 1}.normalized());
  EXPECT_NEAR(Quaternion::LookRotation({1, 0, 0}).eulerAngles().y, 90.0f, 1e-3f);
  EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {-1, 0, 0}), 180.0f, 1e-3f);
  EXPECT_NEAR(Mathf::LerpAngle(350, 10, 0.5f), 360.0f, 1e-4f);  // shorter way
  EXPECT_EQ(Mathf::Lerp(0, 10, 2), 10.0f);                        // clamped
  EXPECT_EQ(Mathf::LerpUnclamped(0, 10, 2), 20.0f);
  EXPECT_NEAR(Mathf::DeltaAngle(10, 350), -20.0f, 1e-4f);
}

TEST(MathTest, FloatTextIsShortestRoundTrip) {
  EXPECT_EQ(Strings::FromFloat(0.0f), "0");
  EXPECT_EQ(Strings::FromFloat(1.0f), "1");
  EXPECT_EQ(Strings::FromFloat(2.5f), "2.5");
  EXPECT_EQ(Strings::FromFloat(0.1f), "0.1");
  EXPECT_EQ(Strings::FromFloat(-3.25f), "-3.25");
  int i = 0;
  float f = 0;
  EXPECT_TRUE(Strings::ParseInt("42", i));
  EXPECT_EQ(i, 42);
  EXPECT_FALSE(Strings::ParseInt("42x", i));
  EXPECT_FALSE(Strings::ParseInt("", i));
  EXPECT_TRUE(Strings::ParseFloat("0.5", f));
  EXPECT_FALSE(Strings::ParseFloat("1,5", f));
}

}  // namespace
}  // namespace qm
