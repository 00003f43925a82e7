// The final reflection files written while the reflection lists of a pattern run through
// its reflections: the Fourier file (unit 9, chosen by Fou) and the reflection file (unit
// 10, chosen by Hkl). The end-of-run driver opens and closes both units.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace rivano {

inline constexpr int Fourier_Unit = 9;
inline constexpr int Reflection_File_Unit = 10;

// What the files show of one phase.
struct Reflection_File_Phase {
  int Number = 1;
  std::string Name, Space_Group;
  std::array<float, 6> Cell{};
  int Reflections = 0;
  int Numor = 0;
  float Tsamp = 0;
  float Lambda1 = 0;
  float ATZ = 0;
  int Jbt = 0;
  float G = 1;                                  // structure-factor normalisation
  std::vector<std::array<float, 3>> Kvec;       // propagation vectors
};

// What the files show of one reflection.
struct Reflection_File_Row {
  int h = 0, k = 0, l = 0, c = 1, Ivk = 0, Mult = 0, Icod = 0;
  std::array<float, 3> Hr{};                    // real indices
  float Two_Theta = 0, Hw = 0, d = 0;
  float FF = 0, Asfa = 0, Bsfa = 0, Phi = 0;
  float Icalc = 0, Iobs = 0, Sigma = 0, Fcalc = 0, Fobs = 0, Sigma_F = 0;
  float D = 1, s = 0, LSK = 1;
};

// The lines of each file, kept apart from the unit so that they can be checked alone.
std::vector<std::string> Fourier_Phase_Lines(int fou, const Reflection_File_Phase& ph);
std::vector<std::string> Fourier_Row_Lines(int fou, const Reflection_File_Phase& ph, const Reflection_File_Row& r);
std::vector<std::string> Reflection_File_Head(int hkl, bool refined, const Reflection_File_Phase& ph);
std::vector<std::string> Reflection_File_Rows(int hkl, bool refined, bool tof, const Reflection_File_Phase& ph,
                                              const Reflection_File_Row& r);

// Writes lines to a unit (nothing when the unit is not open).
void Write_Lines(int unit, const std::vector<std::string>& lines);

}  // namespace rivano
