// The soft distance, angle and moment restraints that close each phase block, and the
// run tail after the last phase: limits of selected parameters, Monte Carlo, simulated
// annealing and single-crystal settings, linear restraints and the plot range.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lib/math/math_types.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

struct Distance_Restraint {
  std::array<std::string, 2> Labels;
  int Operator = 0;
  std::array<float, 3> Translation{};
  float Distance = 0, Sigma = 0;
  std::array<int, 2> Atoms{};     // run-wide atom numbers, 0 when a label matches no atom
};

struct Angle_Restraint {
  std::array<std::string, 3> Labels;
  std::array<int, 2> Operators{};
  std::array<std::array<float, 3>, 2> Translations{};
  float Angle = 0, Sigma = 0;
  std::array<int, 3> Atoms{};
};

struct Moment_Restraint {
  std::string Label;
  float Moment = 0, Sigma = 0;
};

struct Phase_Restraints {
  std::vector<Distance_Restraint> Distances;
  std::vector<Angle_Restraint> Angles;
  std::vector<Moment_Restraint> Moments;
};

struct Linear_Restraint {
  std::string Identifier;
  float Value = 0, Sigma = 0;
  float Linear_Restraint_Value = 0;     // current calculated value
  std::vector<float> Coefficients;
  std::vector<int> Parameters;
};

struct Run_Tail {
  // Monte Carlo (NCyclM of simulated annealing shares Nconfg).
  int Nconfg = 0, Nsolu = 0, Num_Ref = 0, Nscalef = 0;
  // Simulated annealing.
  float T_ini = 0, Anneal = 0, Accept = 0;
  bool Accept_Negative = false;
  int NumTemps = 0, NumThCyc = 0, InitConf = 0, NAlgor = 0;
  // The step of each limits line as the file gave it (its magnitude): a search adapts DVX,
  // and where it starts from the given steps the control file keeps these.
  std::vector<float> Given_Steps;
  std::array<int, 8> Seed_Random{};
  int ISwap = 0, Var_Real_Imag = 0;
  std::vector<int> Switch_Coefficients;
  // Single-crystal calculation.
  float Lambda = 0, Polarp = 0, Polarm = 0;
  int itypd = 0, ipow = 0, UB_Flag = 0;
  bool UB_Given = false;
  gemlat::Mat3f UB{};
  std::vector<Linear_Restraint> Linear;
  // Plot range, and whether the file gave its line (it is then written back whatever the
  // switches of the plotted pattern).
  int Plot_Pattern = 1;
  bool Plot_Line_Given = false;
  std::array<std::array<float, 2>, lim::NPATT> Plot_Range{};
};

// Why a search writes the count of reflections it scored in place of the file's Num_Ref.
inline constexpr const char* kAll_Reflections_Why = "a Num_Ref of 0, or of more than the phase has, scores all its reflections";

struct Restraints_Tail_State {
  std::array<Phase_Restraints, lim::NPHT> Phases{};
  Run_Tail Tail;
};
Restraints_Tail_State& Restraints_Tail();
inline Phase_Restraints& Restraints_Of(int phase) {
  return Restraints_Tail().Phases[static_cast<std::size_t>(phase - 1)];
}

// Back to the defaults before a control file is read.
void Reset_Restraints_Tail();

bool Read_Distance_Angle_Restraints(int iph);
void Write_Restraints(Pcr_Text& out, int iph);

// The run tail after the last phase (limits, search and single-crystal settings, linear
// restraints), and the plot range that the driver looks for in the rest of the file.
bool Read_Run_Tail();
void Read_Plot_Range();
void Write_Run_Tail(Pcr_Text& out);

// Before the limits block is written: a limited parameter that is a cell parameter of some
// phase in a pattern of the run gets back the direct-cell limits that Cell_Limit_Table
// holds for it (pairs the run set-up has not given stay as they are).
void Refresh_Cell_Parameter_Limits();

}  // namespace rivano
