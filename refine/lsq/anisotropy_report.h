// The report of the anisotropic peak-shift, strain and size models of a phase in a
// pattern after a cycle: additional shifts (by Laue class or by hkl conditions),
// additional strain, selective, quadratic-form and spherical-harmonics size, quartic and
// general strain forms, the Lorentzian mixing of anisotropic strain and the generalised
// size, with the GSTR and generalised-size records of the run-parameter file.
#pragma once

#include <array>
#include <vector>

#include "refine/lsq/report_common.h"

namespace rivano {

struct Anisotropy_Report_Input {
  Slot_Source Slots;                                  // the slots of the pattern and phase
  int ModS = 0, Strain_Model = 0, Size_Model = 0, Str = 0, Npr = 0, Rpa = 0;
  bool Additional_Shift = false;
  std::vector<std::array<int, 5>> Shift_Conditions;   // n1 h + n2 k + n3 l = n4 n +/- n5
  std::vector<std::array<float, 5>> Size_Conditions;
};

// A label line of the Laue-class tables and the slots whose values follow it.
struct Label_Row {
  const char* Label;
  const char* Label2;      // second piece written on the same line ("" when none)
  int First, Count;
  const char* Summary = "";
};
// The rows of the shift models 101-114 and -102, and of the quartic strain form by
// Strain-Model; empty for a model outside the tables.
const std::vector<Label_Row>& Shift_Rows(int mods);
const std::vector<Label_Row>& Strain_Rows(int model);

void Write_Anisotropy_Report(const Anisotropy_Report_Input& in, const Report_Switches& sw);

}  // namespace rivano
