#pragma once
// Floats compared within a few units in the last place of the expected one.
#include <cmath>

#include <gtest/gtest.h>

namespace proc_test {

inline ::testing::AssertionResult near_ulps(float got, float want, int n = 4) {
  const float tol = n * std::fabs(std::nextafter(want, INFINITY) - want);
  if (std::fabs(got - want) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << " is not within " << n << " ulps of " << want;
}

}  // namespace proc_test
