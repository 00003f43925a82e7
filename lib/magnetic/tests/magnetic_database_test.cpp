// The database loader: the shipped file, the binary form, and damaged files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "lib/magnetic/magnetic_database.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"

using namespace gemlat;

namespace {

struct Database : ::testing::Test {
  void SetUp() override {
    osys::Set_Env("RIVANO", RVS_SUITE_DIR);
    Free_Magnetic_Database();
  }
  void TearDown() override { Free_Magnetic_Database(); }
};

TEST_F(Database, ReadsTheShippedFile) {
  const auto t0 = std::chrono::steady_clock::now();
  Read_Magnetic_Database();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_FALSE(Mag_Db_Error) << ftext::Trim(Mag_Db_Message);
  std::printf("read in %.1f ms\n", ms);
  const auto& g = Mag_Db_Group(448);
  EXPECT_EQ(ftext::Trim(g.Bns_Number_Label), "54.350");
}

}  // namespace
