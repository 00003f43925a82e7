// Fetchor: the reciprocal-space volume, its console dialogue and its file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <sstream>

#include "lib/instrument/numor_records.h"
#include "lib/instrument/sxtal_settings.h"
#include "tools/fetchor/z_hkl_volume.h"

namespace fs = std::filesystem;

namespace {

// Feeds small synthetic numors and scripted console answers to the volume builder, then checks the
// warnings printed, the file name and the header bytes. The fixture sets the detector geometry and
// UB matrix that the builder reads as shared state. It also moves into its own directory, because
// the builder writes under a relative name.
gemlat::SXTAL_Numor_Type Numor(int number) {
  gemlat::SXTAL_Numor_Type r;
  r.numor = number;
  r.n_frames = 2;
  r.scan_type = "omega   ";
  r.hkl_min = {-5, -5, -5};
  r.hkl_max = {5, 5, 5};
  gemlat::Allocate_Frame_Values(r, 7, 2);
  // The 16 rows match the 4 by 4 pixels set in SetUp and the 2 columns match n_frames; the builder
  // skips pixels and frames outside these sizes.
  gemlat::Allocate_Counts(r, 16, 2);
  for (int f = 1; f <= 2; ++f) {
    r.fv(4, f) = 10.0f + f;   // the scanned angle
    for (int p = 1; p <= 16; ++p) r.cnt(p, f) = 7.9f;
  }
  return r;
}

class Volume : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    // The process id keeps test processes running side by side out of each other's directory.
    dir_ = fs::temp_directory_path() / ("z_hkl_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    fs::current_path(dir_);
    const float dist = 100, px = 2, pz = 2;
    const int nx = 4, nz = 4, type = 2;
    gemlat::Set_Detector_Geometry(&dist, &px, &pz, &nx, &nz, &type);
    gemlat::Set_Current_UB_Matrix(1.0f, gemlat::Mat3f{{{0.2f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.2f}}});
  }
  void TearDown() override {
    // Leave first, so that the directory being removed is not the current one.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  std::string Run(const std::string& answers, std::string& console) {
    std::istringstream in(answers);
    std::ostringstream out;
    const std::string name = fetchor::Build_Z_hkl_Volume({Numor(12345), Numor(12350)}, 2, in, out);
    console = out.str();
    return name;
  }
  fs::path dir_, old_;
};

TEST_F(Volume, DialogueAndFile) {
  std::string console;
  // A rejected box is asked again from its minimum, so each retry repeats both lines. Divisions
  // are asked again alone: 4 * 501 * 500 * 500 is 501000000 bytes, above the limit of 500000000.
  const std::string name = Run("0 0 0\n2 2 9\n"          // beyond the range
                               "0 0 0\n2 0 2\n"          // flat along k
                               "0 0 0\n2 2 2\n"
                               "501 500 500\n"           // more than 0.5 GB
                               "two numbers\n"
                               "2 2 2\n",
                               console);
  EXPECT_EQ(name, "Z_hkl_012345_012350.bin");
  EXPECT_NE(console.find(" => Cell parameters:     5.0000    5.0000    5.0000   90.00   90.00   90.00"), std::string::npos)
      << console;
  EXPECT_NE(console.find(" => Warning! given hmin,hmax out of range!"), std::string::npos);
  EXPECT_NE(console.find(" => Warning! All hmin components have to be lower than hmax components!"), std::string::npos);
  EXPECT_NE(console.find(" => Warning! More than 0.5 GigaBytes!, reduce the number of divisions ..."), std::string::npos);
  std::ifstream in(dir_ / name, std::ios::binary);
  std::stringstream b;
  b << in.rdbuf();
  const std::string bytes = b.str();
  // 80 title bytes, 5 floats and 3 integers make 112; then come 2 * 2 * 2 voxels of 4 bytes.
  ASSERT_EQ(bytes.size(), 112u + 4u * 8u);
  EXPECT_EQ(bytes.substr(0, 17), "Z_HKL Binary File");
  float astar = 0;
  std::memcpy(&astar, bytes.data() + 80, 4);
  EXPECT_NEAR(astar, 20.0f, 1e-4);   // 100 a*, a* = 0.2
  int n1 = 0;
  std::memcpy(&n1, bytes.data() + 100, 4);
  EXPECT_EQ(n1, 2);
}

TEST_F(Volume, InputEndingWritesNothing) {
  std::string console;
  // The minimum is answered, but the input ends at the prompt for the maximum.
  EXPECT_EQ(Run("0 0 0\n", console), "");
  EXPECT_NE(console.find("no volume is built"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "Z_hkl_012345_012350.bin"));
}

}  // namespace
