// Merging of equivalent integrated-intensity reflections at the end of a run: the
// data-reduction file (.mrg) with every group of equivalents, the unique reflections
// written back to the run's Fourier file, and, for magnetic phases, the merged
// integrated-intensity file that the integrated-intensity reader takes again.
//
// Both merges work on their own copies of the values; the model is not changed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_group_types.h"

namespace rivano {

// One reflection of a merge, and the groups formed from a list sorted by s.
struct Merge_Reflection {
  int h = 0, k = 0, l = 0, ivk = 0, cod = 0;
  float Fcalc = 0, Phase = 0, Fobs = 0, Sigma = 0, S = 0;
  float Icalc = 0;
  int Label = 0;
};

struct Merge_Group {
  int NEqv = 1, Ini = 0, Fin = 0;   // positions 1-based in the sorted list
  float M = 0, Sigma = 0;
};

struct Merge_Statistics {
  int Groups = 0, Equivalent = 0;
  double R_Internal = 0, R_Weighted = 0, Average_Sigma = 0;
};

// Sorts the list by s with the library's index sort.
void Sort_Merge_List(std::vector<Merge_Reflection>& r);

// Groups the sorted list: reflection j joins the group of i when its s lies within 1e-5 of
// s(i) and same(i, j) holds (0-based indices); member and group lines go to `line` as they
// are formed. A standard deviation of 0 or less weighs as 1e-6.
std::vector<Merge_Group> Form_Merge_Groups(std::vector<Merge_Reflection>& r,
                                           const std::function<bool(const Merge_Reflection&, const Merge_Reflection&)>& same,
                                           const std::function<void(const std::string&)>& line, bool with_ivk);

Merge_Statistics Merge_Agreement(const std::vector<Merge_Reflection>& r, const std::vector<Merge_Group>& g);

// The Fourier file on `unit` (open for reading and writing): its lines are grouped by the
// group's symmetry (Friedel pairs when friedel is true), the data-reduction file
// code + ".mrg" is written with the group's and the cell's reports, and the file is
// rewritten with the unique reflections. False (with a screen line) when the file holds a
// line that is not reflection data or the .mrg file cannot be created.
bool Merge_Equivalent_Reflections(int unit, const std::string& code, const gemlat::Space_Group_Type& group,
                                  const gemlat::Cell_Type& cell, bool friedel);

// What the merged file of a magnetic phase needs besides the reflection arrays and the
// values left by the integrated-intensity reader.
struct Merged_Int_Setup {
  std::string Code;                       // the run's code of files
  std::string Title;                      // the run's title
  std::vector<std::array<float, 3>> K;    // the phase's propagation vectors
  bool Has_UB = false;
  // The values of Phase_Pattern_Parameters of the phase in the pattern at index cod
  // (1..24); an excluded reflection (cod 0) has a calculated intensity of 0.
  std::function<float(int)> Domain_Value;
};

// Writes code_<phase>_<pattern>_merged.int and code_<phase>_<pattern>.mrg and returns the
// R-factor (percent) of the merged observations against the calculated intensities. The
// phase and pattern numbers are written without blanks or leading zeros.
float Write_Merged_Int_File(int pattern, int phase, const Merged_Int_Setup& setup);

}  // namespace rivano
