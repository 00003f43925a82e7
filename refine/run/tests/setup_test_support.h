// The fixture of the run set-up stages under the name their tests use.
#pragma once

#include "refine/run/tests/stage_test_support.h"

namespace rivano::setup_test {

using Stopped = stage_test::Stopped;

class Setup_Test : public stage_test::Stage_Test {
 protected:
  Setup_Test() : Stage_Test("rvs_setup_") {}
};

}  // namespace rivano::setup_test
