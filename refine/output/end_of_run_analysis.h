// What the end of a run takes from the refined model for its outputs: the analysis of each
// refined pattern (built from the final points, reflections and per-phase sums), the
// microstructure models with their refined values, and the data kind of a phase's
// integrated intensities. The refined cell and its volume are in lsq/refined_cell.h.
#pragma once

#include <array>

#include "refine/profile/size_broadening.h"
#include "refine/profile/size_strain_files.h"
#include "refine/profile/strain_broadening.h"

namespace rivano {

struct Pattern_Header;
struct Pattern_Instrument;
struct Observed_Pattern_Values;
struct Pattern_Arrays_Type;
struct Reflection_Arrays_Type;

// What the end-of-run outputs of pattern n read: its header and instrument lines, its
// observed values, the run's pattern and reflection arrays, and the number of phases
// (the control file's, within the phase slots).
struct End_Of_Run_Pattern {
  const Pattern_Header& pat;
  const Pattern_Instrument& inst;
  const Observed_Pattern_Values& obs;
  Pattern_Arrays_Type& pa;
  Reflection_Arrays_Type& ra;
  int nph;
};
End_Of_Run_Pattern End_Of_Run_Pattern_Of(int n);

// The closing analysis of pattern n in the summary (Write_Refinement_Analysis and the
// blocks that follow it), from the end-of-run result tables.
// background: the backgrounds of the pattern's points when the caller has them.
void Write_End_Of_Run_Analysis(int n, int npar, const std::vector<float>* background = nullptr);

// The contribution of phase k to pattern n (code -1: the magnetic part).
void Write_End_Of_Run_Phase_Contributions(int n, int k, int code);

// The points, reflections and phase values of pattern n as the end of the run holds them, in
// the record of the profile services (an empty record, Number 0, when the arrays are not
// there).
struct Rf_Pattern;
Rf_Pattern End_Of_Run_Rf_Pattern(int n);

// The strain and size models of phase p in pattern n, with the refined values.
void Fill_Microstructure_Models(int p, int n, Strain_Model_Data& strain, Size_Model_Data& size);

// What the size and strain files of phase p in pattern n show (gr: the phase's reciprocal
// metric), with the deviations and names of the refined parameters.
Size_Strain_Phase_Data Size_Strain_Data_Of(int p, int n, const Metric_Matrix& gr);

// The refined shift of the special reflection j of phase p in pattern n (its third slot).
float Special_Reflection_Shift(int p, int n, int j);

// The data kind of phase k's integrated intensities in pattern n (2: flipping ratios).
int Integrated_Data_Kind(int k, int n);

}  // namespace rivano
