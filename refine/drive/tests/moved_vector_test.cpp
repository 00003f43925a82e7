// A propagation vector that the cycles move: the intensity pass of the single-crystal
// satellites gives, after the move, what a fresh set-up at the moved vector gives (which
// vectors are their own opposites, sin(theta)/lambda and the Becker-Coppens terms of each
// satellite, its squared structure factor and its extinction), whether the move takes the
// vector off a half of a lattice vector or onto one.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fortio/fortio.h"
#include "refine/dims/dims_state.h"
#include "refine/drive/cycle_driver.h"
#include "refine/rules/bounds.h"
#include "refine/rules/claims.h"
#include "refine/rules/objective.h"
#include "refine/model/propagation_vectors.h"
#include "refine/run/tests/sxtal_test_support.h"

namespace rivano {
namespace {

using sxtal_test::Sxtal_Test;

constexpr const char* kCode = "sx_moved_vector";

// What the pass leaves of each satellite: REFS 1 to 4, FF and CORR.
struct Pass_Values {
  std::vector<std::array<float, 6>> Rows;
  std::vector<int> Flags;
};

class Moved_Vector_Test : public Sxtal_Test {
 protected:
  // The fixture's control file with the vector k, read and set up from the working folder.
  void Set_Up_At(const std::array<float, 3>& k) {
    std::ifstream in(sxtal_test::Data_Path(std::string(kCode) + ".pcr"));
    std::stringstream text;
    text << in.rdbuf();
    std::string pcr = text.str();
    const std::string line = " 0.5 0.0 0.0\n";
    const std::size_t at = pcr.rfind(line);
    ASSERT_NE(at, std::string::npos);
    pcr.replace(at, line.size(), fortio::Format("(3F10.5)", k[0], k[1], k[2]) + "\n");
    std::ofstream(std::string(kCode) + ".pcr", std::ios::trunc) << pcr;
    if (!std::filesystem::exists(std::string(kCode) + ".int"))
      std::filesystem::copy_file(sxtal_test::Data_Path(std::string(kCode) + ".int"), std::string(kCode) + ".int");
    ASSERT_NO_FATAL_FAILURE(Read_Control(kCode, ".int"));
    Setup_Run_Conditions();
    ASSERT_EQ(gemlat::FindFMT_Error_Code, 0) << Messages();
  }
  static Pass_Values Pass() {
    Cycle_Pattern p;
    p.Number = 1;
    p.Integrated = true;
    EXPECT_TRUE(Calc_Integrated_Pattern_Cycle(p, 0, nullptr, 1, 2));
    Pass_Values v;
    const Sc_Block b = Sc_Phase_Block(1, 1);
    for (int i = b.First; i <= b.Last; ++i)
      v.Rows.push_back({A().REFS(i, 1, 1), A().REFS(i, 2, 1), A().REFS(i, 3, 1), A().REFS(i, 4, 1), A().FF(i, 1),
                        A().CORR(i, 1)});
    v.Flags = K_Equiv_Minus_K_Flags(1);
    return v;
  }
};

TEST_F(Moved_Vector_Test, PassAfterAMoveIsThatOfAFreshSetUp) {
  struct Case {
    std::array<float, 3> from, to;
    int flag_from, flag_to;
  };
  const std::vector<Case> cases = {{{0.5f, 0.0f, 0.0f}, {0.48f, 0.0f, 0.03f}, 1, 0},
                                   {{0.48f, 0.0f, 0.03f}, {0.5f, 0.0f, 0.0f}, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fortio::Format("(A,3F6.2,A,3F6.2)", "from", c.from[0], c.from[1], c.from[2], " to", c.to[0], c.to[1],
                                c.to[2]));
    ASSERT_NO_FATAL_FAILURE(Set_Up_At(c.from));
    EXPECT_EQ(K_Equiv_Minus_K_Flags(1), std::vector<int>{c.flag_from});
    const Pass_Values before = Pass();
    // The cycles' shift of the vector.
    M().Phases[0].Propagation_Vectors[0] = c.to;
    const Pass_Values moved = Pass();
    ASSERT_NO_FATAL_FAILURE(Set_Up_At(c.to));
    const Pass_Values fresh = Pass();
    EXPECT_EQ(moved.Flags, std::vector<int>{c.flag_to});
    EXPECT_EQ(moved.Flags, fresh.Flags);
    ASSERT_EQ(moved.Rows.size(), fresh.Rows.size());
    ASSERT_EQ(moved.Rows.size(), 10u);
    const char* names[6] = {"Q", "A", "B", "sin(theta)/lambda", "F2", "extinction"};
    for (std::size_t j = 0; j < fresh.Rows.size(); ++j)
      for (std::size_t col = 0; col < 6; ++col)
        EXPECT_NEAR(moved.Rows[j][col], fresh.Rows[j][col], 2e-6f * std::max(1.0f, std::fabs(fresh.Rows[j][col])))
            << names[col] << " of satellite " << j + 1;
    EXPECT_NE(before.Rows, fresh.Rows);   // the move changes what the pass gives
  }
}

}  // namespace
}  // namespace rivano
