#pragma once
// Component-wise closeness of vectors, for the math and transform tests.

#include <gtest/gtest.h>

#include "platform/core/math.h"

namespace qm::test {
inline void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace qm::test
