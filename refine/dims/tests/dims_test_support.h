// Shared pieces of the sizing tests: a temporary working directory with a clean unit
// table and environment, captured screen lines, and a stop routine that throws.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/os/stop.h"
#include "platform/units/tests/temp_dir.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"

namespace dims_test {

// Thrown by the stop hook in place of ending the process, so a test can catch it and look at the
// status and the state left behind.
struct Stopped {
  int status;
};

// Limits, memory total, sink and hook are shared by the whole process, so they are reset both
// before and after each test. The sink is detached in TearDown because sink_ is destroyed with the
// fixture.
class Dims_Test : public units_test::Temp_Dir_Test {
 protected:
  Dims_Test() : Temp_Dir_Test("rvs_dims_") {}
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    // The text is copied before unsetenv, which may invalidate the pointer. The separate flag
    // tells a variable set to nothing from one not set.
    const char* env = ::getenv("RIVANO");
    had_env_ = env != nullptr;
    if (env) old_env_ = env;
    ::unsetenv("RIVANO");
    rivano::Set_Message_Sink(&sink_);
    osys::Set_Stop_Hook([](int status) { throw Stopped{status}; });
    rivano::Deallocate_Dynamic_Arrays();
    rivano::Dims().Dimension_Limits = rivano::Dimension_Limits_Type{};
    rivano::Dims().Array_Memory_Total = rivano::Static_Array_Memory;
  }
  void TearDown() override {
    rivano::Set_Allocation_Limit(0);
    rivano::Set_Machine_Memory(0);
    rivano::Deallocate_Dynamic_Arrays();
    rivano::Dims().Dimension_Limits = rivano::Dimension_Limits_Type{};
    rivano::Dims().Array_Memory_Total = rivano::Static_Array_Memory;
    osys::Set_Stop_Hook(nullptr);
    rivano::Set_Message_Sink(nullptr);
    if (had_env_) ::setenv("RIVANO", old_env_.c_str(), 1);
    else ::unsetenv("RIVANO");
    Temp_Dir_Test::TearDown();
  }
  const std::vector<std::string>& Lines() const { return sink_.lines; }
  void Clear_Lines() { sink_.lines.clear(); }

  rivano::Capture_Sink sink_;

 private:
  bool had_env_ = false;
  std::string old_env_;
};

}  // namespace dims_test
