// Phase blocks read as far as their atoms: a short run header, a phase block builder and
// the read-write-read-write check.
#pragma once

#include <string>

#include "refine/pcr/tests/pcr_test_support.h"

namespace rivano::testing {

// The reading went past the atoms: read whole, or ended where the per-pattern lines begin.
inline bool After_Atoms() { return gemlat::FindFMT_Error_Code == 0 || gemlat::FindFMT_Error_Code == -1; }

// The per-pattern block that closes a one-phase fixture (constant wavelength, any Npr), with
// the cell values given: by default a cubic cell, which the operators of every group keep but
// those of hexagonal axes (kHexagonalPatternBlock).
inline std::string Pattern_Block(const std::string& cell = " 5 5 5 90 90 90") {
  return " 1.0 0.0 0.0 0 0 0 0\n 0 0 0 0 0 0\n 0.01 0 0.01 0 0 0 0 0\n 0 0 0 0 0 0 0\n" + cell +
         "\n 0 0 0 0 0 0\n 1 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0\n";
}
inline const std::string kPatternBlock = Pattern_Block();
inline const std::string kHexagonalPatternBlock = Pattern_Block(" 5 5 7 90 90 120");
// The block whose cell the operators of a text keep: the hexagonal one for operators on
// hexagonal axes (x-y or -x+y in a rotation), else the cubic one.
inline const std::string& Pattern_Block_For(const std::string& text) {
  return text.find("x-y") != std::string::npos || text.find("-x+y") != std::string::npos ? kHexagonalPatternBlock
                                                                                         : kPatternBlock;
}

inline const std::string kHead =
    "COMM atoms\n"
    " 0 7 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    " 0 0 1 0 1 0 0 0 0 1 0 0 0 0 0 0 0\n"
    " 1.54 1.54 0 40 8 0.91 0 0 0 0\n"
    " 1 0.1 1 1 1 1 10 0.02 120\n"
    " 0\n"
    " 0 0 0 0 0 0 1.54 0 0\n"
    " 0 0 0 0 0 0\n 0 0 0 0 0 0\n"
    "!-------\n";

// A phase block up to its atoms: name (with commands), codes line (Nat, Jbt, Isy, Nvk, More),
// More line (Jdi), symbol.
inline std::string Phase(const std::string& name, int nat, int jbt, int jdi, const std::string& symbol,
                         const std::string& commands = "", int isy = 0, int nvk = 0) {
  std::string s = name + "\n" + commands;
  s += " " + std::to_string(nat) + " 0 0 0 0 0 " + std::to_string(jbt) + " 0 " + std::to_string(isy) + " 0 0 0 " +
       std::to_string(nvk) + " 0 " + (jdi ? "1" : "0") + "\n";
  if (jdi) s += " 0 " + std::to_string(jdi) + " 0 0 0 0 0 0 0 0 0 0 0 0\n";
  return s + symbol + "\n";
}

class Phase_Block_Test : public Pcr_Dir_Test {
 protected:
  void SetUp() override {
    Pcr_Dir_Test::SetUp();
    Data_Files({"a.dat"});
  }
  static Atom_Record& A(int g) { return Pcr_Model_State().Atoms[static_cast<std::size_t>(g - 1)]; }
  static float V(int g, int s) { return Pcr_Model_State().Atom_Parameters.V(g, s); }
  static float C(int g, int s) { return Pcr_Model_State().Atom_Parameters.C(g, s); }
  // Reads, writes, reads the written text and writes again: the two texts must agree.
  std::string Round_Trip(const std::string& text) {
    EXPECT_EQ(Read_Text(text + Pattern_Block_For(text)), 0) << Msg(1) << "\n" << Msg(2) << "\n" << Msg(3);
    const std::string first = Text();
    EXPECT_EQ(Read_Text(first), 0) << first << Msg(1) << "\n" << Msg(2);
    EXPECT_EQ(Text(), first);
    return first;
  }
};

}  // namespace rivano::testing
