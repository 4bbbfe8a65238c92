#pragma once

// A result in an assertion, with its reason in the failure message:
// ASSERT_TRUE(succeeded(file.write(...))).

#include <gtest/gtest.h>

#include "platform/Result.h"

template <class Checked>
::testing::AssertionResult succeeded(const Checked& result) {
  if (result) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "failed: " << result.reason();
}
