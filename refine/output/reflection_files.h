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
inline constexpr int Save_File_Unit = 11;
inline constexpr int Phase_Reflection_Unit = 16;
inline constexpr int Microstructure_Unit = 29;

// What the files show of one phase.
struct Reflection_File_Phase {
  int Number = 1;
  std::string Name, Space_Group;
  std::array<float, 6> Cell{};
  int Reflections = 0;
  int Numor = 0;
  float Tsamp = 0;
  float Lambda1 = 0;
  int Pattern = 1;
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

// The per-phase reflection file of a profile-matching phase: its head, and the row of a
// reflection of code 1 with the extracted value Q and its deviation.
std::vector<std::string> Phase_Reflection_Head(const Reflection_File_Phase& ph);
std::vector<std::string> Phase_Reflection_Row(const Reflection_File_Phase& ph, const Reflection_File_Row& r, float Q,
                                              float sigma_Q);
// The save-file line of a reflection.
std::vector<std::string> Save_File_Line(const Reflection_File_Row& r);

// The time-of-flight resolution template ("TOF_irf_file.irf") of the banks that have no
// resolution file: opened once on a free unit with its two head lines, a bank block and a
// tail per flagged pattern, one line per listed reflection whose d exceeds the last
// written one by more than 0.001, closed after the last pattern.
void Open_Tof_Template();
void Write_Tof_Bank_Block(int n);
void Write_Tof_Template_Line(float d, float sigma2, float gamma, float alpha, float beta, float shift);
void Write_Tof_Bank_Tail(int n);
void Close_Tof_Template();
int Tof_Template_Unit();   // 0 when the template is not open

// The head of the micro-structure file of phase p in pattern n for the data kind uni.
void Write_Microstructure_Head(int unit, int uni, int n, int p, const std::string& name);

// The d-spacing of reflection W of pattern n: column 4 of REFS holds sin^2(theta) (at the
// reflection's own wavelength) in a 2theta pattern and d in the others. 0 when unknown.
float Reflection_D_Spacing(int W, int n);

// Writes lines to a unit (nothing when the unit is not open).
void Write_Lines(int unit, const std::vector<std::string>& lines);

}  // namespace rivano
