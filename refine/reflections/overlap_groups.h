// Clusters of overlapped reflections of a profile-matching phase at the end of a run, and
// the files that hand the extracted intensities on: a cluster file in the integrated-
// intensity form, or a reflection list (.pow) with a template control file (.cdr) for a
// structure-solution program.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "lib/symmetry/space_group_types.h"

namespace rivano {

struct Overlap_Export_Setup {
  int Jvi = 0;                 // 11, -11: cluster file; 12, -12: .pow and .cdr
  int Jtyp = 0, Uni = 0;
  std::string Code, Title, Phase_Name;
  int Patterns = 1;            // patterns of the run
  float Rmub = 0, Rmuc = 0;    // grouping parameters cw and ci
  std::vector<std::array<float, 3>> K;
  std::array<float, 6> Cell{};   // a, b, c, alpha, beta, gamma
  const gemlat::Space_Group_Type* Group = nullptr;
  bool Has_Content = false;
  std::vector<std::pair<int, int>> Content;   // atomic number, number of atoms
  float Lambda1 = 0, muR = 0, Cthm = 0, Rpolarz = 0;
  float Tof_2SinTh = 0;        // pattern parameter 9 of a time-of-flight pattern
};

// Joins positions 1..n of the list (PHASEN: reflection numbers, FOBS: intensities, SIGM:
// standard deviations, of pattern p) into clusters, changes FOBS and SIGM as the clusters
// ask, and writes the files of setup.Jvi and the two listing lines of the conditions.
void Group_Overlapped_Reflections(int n, int phase, int pattern, const Overlap_Export_Setup& setup);

// The name of the cluster file of a phase in a pattern.
std::string Cluster_File_Name(const std::string& code, int phase, int pattern, int patterns);

}  // namespace rivano
