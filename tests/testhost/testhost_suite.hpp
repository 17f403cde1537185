// A test suite whose tests share one test host: started before the suite's first test, stopped
// after its last.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "testhost_process.hpp"

namespace mervane::testing {

class TestHostSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { host_ = std::make_unique<TestHostProcess>(); }
  static void TearDownTestSuite() { host_.reset(); }

  static inline std::unique_ptr<TestHostProcess> host_;
};

}  // namespace mervane::testing
