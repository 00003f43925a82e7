// The Fourier input file (.inp): the keyword text of one Fourier job, written by Ondara and
// read back by it and by the Fourier engine.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lib/cell/atom_types.h"

namespace ondara {

struct Fourier_Job {
  std::string Map_Title;                 // 80
  std::array<float, 6> Cell{};           // a, b, c, alpha, beta, gamma
  std::string Spg_Symbol;                // 20, upper case
  gemlat::Atom_List_Type Map_Atoms;
  int Fourier_Kind = 1;
  std::array<int, 3> Ngrid{};
  float F000 = 0.0f, Fourier_Scale = 1.0f;
  float S_Min = 0.0f, S_Max = 0.0f, Sigma_Cut = 0.0f;
  std::string Fou_File, Atm_File, Bin_File;   // 150 each, kept trimmed
  bool Bin_Requested = false;
  std::array<int, 9> Column_Order{};     // h, k, l, Fo, Fc, SFo, phase, A, B
  int List_Code = 0;
  float Dist_Min = 0.0f, Dist_Max = 0.0f, Angle_Dmax = 0.0f;
  int Npeaks = 0;
  std::array<std::array<float, 3>, 3> Trans_Matrix{};
};

inline constexpr int kMax_Input_Atoms = 800;

// The lines of the job as the file holds them.
std::string Fourier_Input_Text(const Fourier_Job& job);
// Reads the file's lines into the job (the fields reset first, the title kept). False on a
// syntax error (reading stops there; what was read before stays).
// False on a line that cannot be read; why (when given) then names the line.
bool Read_Fourier_Input(const std::vector<std::string>& lines, Fourier_Job& job, std::string* why = nullptr);
// What the Fourier program needs of an input file that a job read from it lacks, in its own
// words ("You must provide cell parameters", ...); empty when nothing is missing.
std::string Missing_In_Fourier_Input(const Fourier_Job& job);

}  // namespace ondara
