// A small model for the structure-writer tests: a run in its own directory with one
// orthorhombic phase, its cell record and a few atoms set directly in the model.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

#include "lib/cell/cell_types.h"
#include "refine/lsq/tests/model_run_test.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/pcr/phase_symmetry.h"

namespace rivano::export_test {

inline std::vector<std::string> Lines_Of(const std::string& name) {
  std::vector<std::string> out;
  std::ifstream f(name);
  for (std::string l; std::getline(f, l);) out.push_back(l);
  return out;
}

// Up to count lines after the first line equal to head (none when it is missing).
inline std::vector<std::string> After(const std::vector<std::string>& l, const std::string& head, std::size_t count) {
  const auto it = std::find(l.begin(), l.end(), head);
  if (it == l.end()) return {};
  const auto left = static_cast<std::size_t>(l.end() - it - 1);
  return std::vector<std::string>(it + 1, it + 1 + static_cast<std::ptrdiff_t>(std::min(count, left)));
}

class Export_Test : public Model_Run_Test {
 protected:
  Export_Test() : Model_Run_Test("rvs_export_") {}
  void SetUp() override {
    Model_Run_Test::SetUp();
    Reset_Phase_Pattern_Lines();
    Reset_Phase_Symmetry();
    Reset_Mode_Blocks();
    Pcr_Context().Code = "job";
    H().Title = "COMMTest structure";
    H().NPATT = 1;
    H().Nph = 1;
  }
  static Phase_Record& Ph(int k = 1) { return Pcr_Model_State().Phases[static_cast<std::size_t>(k - 1)]; }
  static Atom_Record& At(int i) { return Pcr_Model_State().Atoms[static_cast<std::size_t>(i - 1)]; }
  static float& P(int i, int slot) { return Pcr_Model_State().Atom_Parameters.V(i, slot); }
  static void Set_Cell(int k, std::array<float, 6> c) {
    Ph(k).Constrained_Cell[0] = c;
    gemlat::Set_Cell_From_Params({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, Ph(k).Cell);
    Ph(k).Cell_Stored = true;
  }
  // Atom i of the global list.
  static void Set_Atom(int i, const std::string& label, const std::string& species, std::array<float, 3> x,
                       const std::string& comment = "", int nt = 0) {
    At(i).Label = label;
    At(i).Type = species;
    At(i).Comment = comment;
    At(i).N_t = nt;
    for (int j = 0; j < 3; ++j) P(i, j + 1) = x[static_cast<std::size_t>(j)];
    P(i, 5) = 1.0f;
  }
  // Phase 1 of the examples: P n m a with two atoms.
  void Orthorhombic_Phase() {
    Ph().Phase_Name = "LaMnO3";
    Ph().Space_Group_Symbol = "P n m a";
    Ph().Nat = 2;
    Symmetry_Of(1).Cen = 2;
    Set_Cell(1, {5.4f, 7.6f, 5.5f, 90.0f, 90.0f, 90.0f});
    Set_Atom(1, "La", "LA", {0.05f, 0.25f, 0.99f});
    Set_Atom(2, "O1", "O-2", {0.49f, 0.25f, 0.07f});
  }
};

}  // namespace rivano::export_test
