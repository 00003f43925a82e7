// The per-pattern block of a phase: scale and profile (or scale and extinction) lines,
// cell, preferred orientation, asymmetry and shifts, the Laue-class shift terms, the
// size and strain lines, the TLS lines and special reflections; after the last pattern
// the propagation vectors and the chiral fraction. The cell read for a pattern ends in
// Constrained_Cell (Phase_Record), from which the cell line is written: the shift routines
// of the refinement update that same storage.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

// The cell of a reflection file named by FILE_HKL: the six numbers after "CELL:" on its
// second line. False when the file cannot be opened (an error is set); true otherwise,
// with found telling whether a cell was read (a cell that does not read whole is said,
// naming the file and its line 2, and leaves the control file's cell).
bool Hkl_File_Cell(const std::string& name, std::array<float, 6>& cell, bool& found);

// The floor of the r of a multi-axial March-Dollase direction that the cycles keep, and that a
// refined r read below it starts from. The texture of a reflection along the direction is r^-3
// times the mean, its derivative 3 r^-4: at 0.1 a thousand times, which the single-precision
// sums of the cycles hold with its change; far below, the sums of the normal equations
// overflow, and an r below 5e-5 is written 0.0000, which the reading takes for none given.
inline constexpr float Multi_Axial_R_Floor = 0.1f;

// One selective size condition: signs s1..s3 of h, k, l and n1..n5 of
// n1.h + n2.k + n3.l = n.n4 +/- n5; its size parameter is slot 50 + i.
struct Size_Condition_Line {
  std::array<int, 3> s{};
  std::array<float, 5> n{};
};

// What the per-pattern block holds of a phase beyond the refinable slots.
struct Phase_Profile_Record {
  int Strain_Model = 0, Size_Model = 0, Ext_Model = 0;
  int ModS = 0;                                    // peak-shift model
  std::string Cell_Info;                           // "#..." text of the cell line of pattern 1
  std::array<float, 4> Shift_Axis{}, Size_Axis{}, Strain_Axis{};   // element 4: squared length
  std::array<std::array<int, 5>, 10> Shift_Conditions{};
  std::array<Size_Condition_Line, 10> Size_Conditions{};
  int Null_Size_Conditions = 0;
  std::vector<std::string> Further_Names;          // TLS names (Furth)
  bool Chirality_Flag = false;
  struct Per_Pattern {
    int Num_ScaleFact = 0;
    int naxes = 0, N_Int_steps = 0;
    std::array<std::array<float, 4>, 5> Pref_hkl{};   // direction and squared length
    float Pr_Length = 0;                               // squared length of Pr1-Pr3
    int Cell_Line = 0;                                 // the line of the cell values
    std::vector<std::array<int, 4>> Special_Hkl;       // h, k, l, nvk per special reflection
  };
  std::array<Per_Pattern, lim::NPATT> Pp{};
};

struct Phase_Profile_State {
  // The record of each phase, made at its defaults when first reached (Profile_Of).
  std::array<std::unique_ptr<Phase_Profile_Record>, lim::NPHT> Phases;
  // The special-reflection index table is counted once in the run's memory total.
  bool Special_Table_Counted = false;
};
Phase_Profile_State& Phase_Profile();
inline Phase_Profile_Record& Profile_Of(int phase) {
  std::unique_ptr<Phase_Profile_Record>& r = Phase_Profile().Phases[static_cast<std::size_t>(phase - 1)];
  if (!r) r = std::make_unique<Phase_Profile_Record>();
  return *r;
}

// Back to the defaults before a control file is read.
void Reset_Phase_Pattern_Lines();

// Reads the per-pattern blocks of phase iph, then its propagation vectors and chiral block.
bool Read_Phase_Pattern_Parameters(int iph);
// Reads the special reflections of phase iph in pattern q (after the cell of that block).
bool Read_Special_Reflections(int iph, int q);
void Write_Phase_Pattern_Parameters(Pcr_Text& out, int iph);
// Why the cell values that the Laue class of their phase made otherwise than the file gave
// them, and that the run does not refine (after the codes are constrained), are written so:
// the closing lines name them with it.
void Note_Fitted_Cell_Values();

// The first slot (minus one) of the special reflections of phase iph in pattern q.
int Special_Reflection_Base(int iph, int q);

// Lines for the run listing when a coefficient read from a control file multiplies a term
// whose form changed so that equivalent reflections are broadened and shifted alike: the
// fourth trigonal quartic term (S_211 of strain models 6 and 7 with Str 1, D4_211 of shift
// models 106 and 107) gained -k^3l/1.5, and the cubic second-order shift term (D2_200 of
// shift models 113 and 114) lost hk + hl + kl. A coefficient refined with the old form
// keeps its number but not quite its meaning. None when the coefficient is zero.
std::vector<std::string> Changed_Term_Warnings(int phase, int str, int strain_model, float s_211, int mods,
                                               float d2_200, float d4_211);

}  // namespace rivano
