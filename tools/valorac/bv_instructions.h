// The instructions of the bond-valence program carried by a structure file: distances and
// restraints to list, user bond-valence and Morse parameters, the map of a test ion, the
// percolation search and the commands of the 3D-viewer file.
#pragma once

#include <string>
#include <vector>

namespace valorac {

inline constexpr int Max_Instruction_Lines = 15;

struct BV_Instructions {
  bool Distan = false, Restr = false, Restr_File = false, SoftBVS = false, OutMap = false, Onda = false,
       Percolation = false, VDist = false, BVPar = false, BVELPar = false, Sum_Map = false, BVEL_Map = false;
  std::string Title = std::string(256, ' ');
  // The defaults taken for values left out or that do not read, one line each, for the
  // screen and the listing.
  std::vector<std::string> Notes;
  std::vector<std::string> BVPar_Lines, BVELPar_Lines, LMV_Lines;   // 80 characters each
  std::vector<std::size_t> BVPar_At, BVELPar_At;   // the lines of the file they stand on (1-based)
  std::string Restraints_File = std::string(256, ' ');
  float Dmax = 3.2f, Dangl = 0.0f, Rdmax = 2.5f, Ramin = 45.0f, Tol = 30.0f, Emax = 3.0f;
  int Na = 0, Nb = 0, Nc = 0;
  std::string Species = std::string(4, ' ');
  std::string Chem_Symbol = std::string(2, ' ');
  float Charge = 0.0f;
  float Dd = 0.0f, Delta = 0.0f;
};

// Reads the instructions from the lines of a structure file into ins (which starts from
// its initial values). false, with message, when more than 15 BVPAR, BVELPAR or LMV_CMD
// lines are given: the lists hold 15 each and a further parameter line would be lost.
bool Read_BV_Instructions(const std::vector<std::string>& lines, BV_Instructions& ins, std::string& message,
                          const std::string& file = "the file");

}  // namespace valorac
