// The report of the restraints after a cycle: the distance and angle restraints of a phase
// and the linear restraints of the run, each restraint with its observed and calculated
// value, then the weighted sums against those of the profiles. The restraints were
// computed and added to the normal equations by the restraint step of the cycle; these
// routines only write the listing (unit 7) and the summary (unit 8).
#pragma once

#include <string>
#include <vector>

#include "refine/lsq/report_common.h"

namespace rivano {

struct Cycle_Shift_Pass;
struct Phase_Restraints;
struct Phase_Restraint_Results;
struct Linear_Restraint;

struct Restraint_Line {
  std::vector<std::string> Labels;   // two atoms for a distance, three for an angle
  float Obs = 0.0f, Calc = 0.0f, Sigma = 0.0f;
};

// The restraints of one kind in a phase: the count of the control file (Dis or Ang; a
// negative count writes the sums only), and the number N that entered the sum, their mean
// weighted square M and their r.m.s. deviation.
struct Restraint_Block {
  int Count = 0;
  std::vector<Restraint_Line> Lines;
  int N = 0;
  float M = 0.0f, Rms = 0.0f;
};

// chi2: the global user-weighted chi-square of the cycle; s2: the weighted residual sum of
// the powder patterns.
void Write_Distance_Restraints(const Restraint_Block& b, float chi2, float s2, const Report_Switches& sw);
void Write_Angle_Restraints(const Restraint_Block& b, float chi2, float s2, const Report_Switches& sw);

struct Linear_Restraint_Term {
  float Coefficient = 0.0f;
  float Value_Before = 0.0f;   // the parameter before this cycle's shift
};
struct Linear_Restraint_Line {
  std::string Identifier;      // 8 characters
  float Obs = 0.0f, Calc = 0.0f, Sigma = 0.0f;
  std::vector<Linear_Restraint_Term> Terms;
};
// lr: the sum of (chi2 / sigma^2)(obs - calc)^2 over the linear restraints.
void Write_Linear_Restraints(const std::vector<Linear_Restraint_Line>& lines, float lr, float chi2, float s2,
                             const Report_Switches& sw);

// The equation line of linear restraint r.
std::string Linear_Restraint_Equation(int r, const Linear_Restraint_Line& line);

// The value of refined parameter k before this cycle's shift: the recorded value less the
// recorded shift.
float Value_Before_Cycle(const Cycle_Shift_Pass& pass, int k);

// The blocks from the control-file restraints of a phase (count Dis or Ang) and what the
// restraint step of the cycle computed for them.
Restraint_Block Distance_Report_Block(int dis, const Phase_Restraints& r, const Phase_Restraint_Results& res);
Restraint_Block Angle_Report_Block(int ang, const Phase_Restraints& r, const Phase_Restraint_Results& res);
// The linear restraints with the values of their parameters before this cycle's shift.
std::vector<Linear_Restraint_Line> Linear_Report_Lines(const std::vector<Linear_Restraint>& lr,
                                                       const Cycle_Shift_Pass& pass);

}  // namespace rivano
