// The fixture of the density-model tests: a fresh model, captured screen lines and boxes,
// a stop that throws, and helpers that give an atom a keyword, coefficients and a radial
// record.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/os/stop.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/pcr_model.h"
#include "refine/model/phase_profile_report.h"
#include "refine/model/scattering_tables.h"
#include "refine/spin/aspherical_atoms.h"
#include "refine/spin/radial_functions.h"

namespace rivano::spin_test {

struct Stopped {
  int status;
};

class Spin_Test : public ::testing::Test {
 protected:
  Capture_Sink screen;
  void SetUp() override {
    Set_Message_Sink(&screen);
    osys::Set_Stop_Hook([](int status) { throw Stopped{status}; });
    Init_Phase_Pattern_Defaults();
    Reset_Atom_Sections();
    Reset_Scattering_Species_Counts();
    Reset_Radial_Range_Error();
  }
  void TearDown() override {
    Reset_Atom_Sections();
    Reset_Radial_Range_Error();
    osys::Set_Stop_Hook(nullptr);
    Set_Message_Sink(nullptr);
  }
  static Atom_Parameter_Array& AP() { return Pcr_Model_State().Atom_Parameters; }
  // Atom `atom` gets the keyword and, for an aspherical keyword, a new radial record with
  // the given integers and the unit frame.
  static void Make_Atom(int atom, const std::string& keyword, std::array<int, 6> radial = {}) {
    Atom_Record& a = Pcr_Model_State().Atoms[static_cast<std::size_t>(atom - 1)];
    a.Label = "At" + std::to_string(atom);
    a.Type = keyword;
    if (Is_Aspherical_Keyword(Form_Factor_Keyword(atom))) {
      // The records of phase 1, the phase of every atom here.
      Pcr_Model_State().Head.Nph = std::max(Pcr_Model_State().Head.Nph, 1);
      auto& frames = Atom_Section_Data().Frames[0];
      frames.emplace_back();
      frames.back().Exponents = radial;
      a.Spc = static_cast<int>(frames.size());
      Local_Frame_Matrix(a.Spc) = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    }
  }
  // Values from slot `first` on.
  static void Set_Values(int atom, int first, std::initializer_list<float> values) {
    int s = first;
    for (float v : values) AP().V(atom, s++) = v;
  }
  // Every slot from 19 to 64 counts as refined (parameter numbers 1, 2, ...).
  static void Refine_All(int atom) {
    for (int s = 19; s <= 64; ++s) AP().N(atom, s) = s - 18;
  }
  // Entry 1 of pattern 1's species table: the four groups of seven coefficients.
  static void Set_Table_Entry(const std::array<float, 28>& coeff) {
    Scattering_Species_Pattern& t = Scattering_Species_Table()(1);
    t.Count = std::max(t.Count, 1);
    for (std::size_t i = 0; i < 28; ++i) t.Block[0][i] = coeff[i];
  }
  // The last stop box without leading blanks ("(no box)" when none).
  std::string Last_Box() const {
    if (screen.boxes.empty()) return "(no box)";
    const std::string& b = screen.boxes.back();
    const auto k = b.find_first_not_of(' ');
    return k == std::string::npos ? std::string() : b.substr(k);
  }
};

}  // namespace rivano::spin_test
