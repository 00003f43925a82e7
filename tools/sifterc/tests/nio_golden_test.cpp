// sifterc on the NiO data of make_nio.py: the listing, the integrated-intensity file and
// the reject file of each reflection-file kind, of a propagation vector and of a twin law,
// against the committed files (RVS_UPDATE_GOLDEN=1 writes them anew).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/units/units.h"
#include "tools/sifterc/sifterc.h"

namespace fs = std::filesystem;

namespace {

// Runs each case in a scratch folder that is made the working directory, so the control file, the
// copied data and the outputs go by bare relative names. Each output is then read back as raw
// bytes and either compared with its golden file or written over it. A file that cannot be opened
// reads as an empty string, so a missing golden shows up as a mismatch against any non-empty
// output.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Case {
  const char* name;
  const char* data;
  const char* keys;
};

// twin1 reuses the kind1 data; its second matrix halves the indices, so 2 0 0 becomes the integral
// 1 0 0, while 1 1 1 becomes 0.5 0.5 0.5 and has no contribution from domain 2.
const Case kCases[] = {
    {"kind0", "nio_kind0.hkl", "SPGR F m -3 m\nCELL 4.17 4.17 4.17 90 90 90\nWAVE 1.2\nHKL_T 0\n"},
    {"kind1", "nio_kind1.hkl", "SPGR F m -3 m\nCELL 4.17 4.17 4.17 90 90 90\nWAVE 1.2\nHKL_T 1\nSCALE 0.5\nSTATI\n"},
    {"kind4", "nio_kind4.col", "SPGR F m -3 m\nHKL_T 4\nWARN 0.05\n"},
    {"kind7", "nio_kind7.sxd", "SPGR F m -3 m\nCELL 4.17 4.17 4.17 90 90 90\nHKL_T 7\n"},
    {"kvec", "nio_kvec.hkl", "SPGR F m -3 m\nCELL 4.17 4.17 4.17 90 90 90\nWAVE 1.2\nHKL_T 1\nKVEC 0.5 0.5 0.5\n"},
    {"twin1", "nio_kind1.hkl",
     "SPGR F m -3 m\nCELL 4.17 4.17 4.17 90 90 90\nWAVE 1.2\nHKL_T 1\nTWIN\nTWIN_nam two halves\nTWIN_typ 1\n"
     "TWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 0.5 0 0 0 0.5 0 0 0 0.5\nTWIN_end\n"},
};

TEST(Nio_Golden, EveryKindKvecAndTwin) {
  const fs::path data = SIFTERC_TEST_DATA;
  const fs::path dir = fs::temp_directory_path() / ("sifterc_nio_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  // Only the presence of the variable counts: an empty value or 0 also turns on rewriting.
  const bool update = std::getenv("RVS_UPDATE_GOLDEN") != nullptr;
  for (const Case& c : kCases) {
    fs::copy_file(data / c.data, c.data, fs::copy_options::overwrite_existing);
    // The temporary stream closes at the end of this statement, so the control file is complete
    // before the run opens it.
    std::ofstream("nio.red") << "NiO reduction: " << c.name << "\nINPFIL" << c.data << "\nOUTFIL nio\n" << c.keys;
    std::istringstream in("\n");
    std::ostringstream screen;
    units::Reset_All();
    ASSERT_EQ(sifterc::Run_Sifterc("nio", in, screen), 0) << c.name << "\n" << screen.str();
    for (const char* ext : {".out", ".int", ".rej"}) {
      const fs::path golden = data / "golden" / (std::string(c.name) + ext);
      // Every case writes the same three names, so they must be read before the next case runs.
      const std::string got = Slurp(std::string("nio") + ext);
      if (update) {
        fs::create_directories(golden.parent_path());
        std::ofstream(golden, std::ios::binary) << got;
      } else {
        EXPECT_EQ(got, Slurp(golden)) << c.name << ext;
      }
    }
  }
  fs::current_path(old);
  fs::remove_all(dir);
}

}  // namespace
