// The tables every routine of Pairan shares: the observed or calculated patterns, the
// phases with their crystal structures, the pair tables and pair histogram of the last
// calculation, and the run's names and switches. Filled by the input reader, updated by
// the main program and the calculation.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/io/structure_io.h"
#include "lib/symmetry/space_group_types.h"

namespace pairan {

inline constexpr int kMax_Patterns = 10;
inline constexpr int kMax_Phases = 20;

struct PDF_Pattern {
  std::string Title;            // 180
  std::string Data_File;        // 140
  std::string Data_Format;      // 140
  int NPoints = 0;
  int Radiation = 0;            // 0 X-rays, 1 neutrons
  float Weight = 1.0f;
  std::array<float, 3> Modif{0.95f, 10.0f, 0.0f};
  float QBroad = 0.0f, QDamp = 0.0f;
  float QBroad_Sigma = 0.0f, QDamp_Sigma = 0.0f;
  float QMax = 0.0f;
  float RMin = 0.0f, RMax = 0.0f, DR = 0.0f;
  float GMin = 0.0f, GMax = 0.0f;
  float Scale = 1.0f, Scale_Sigma = 0.0f;
  float Sum_Abs_G = 0.0f;
  std::vector<float> R, G_Obs, G_Calc, Sigma;
  std::vector<int> Line;        // the line of each point in its file (none for a calculation)
  bool Termination = false;
  bool Modif_On = false;
};

struct PDF_Phase_Type {
  std::string Title;            // 140
  std::string Pairs_File;       // 140
  std::string Debug_File;       // 140
  std::string Formula;          // 140
  int NPairs = 0;
  int Lun_Debug = 6;
  int NSize = 0;
  std::array<int, 3> Supercell{1, 1, 1};
  float Concentration = 1.0f, Conc_Sigma = 0.0f;
  float Mass_Density = -1.0f;
  float Number_Density = 0.0f;
  std::vector<float> Mean_Scatt;
  float Delta1 = 0.0f, Delta2 = 0.0f;
  float RCut = 0.0f, SRatio = 1.0f;
  float Delta1_Sigma = 0.0f, Delta2_Sigma = 0.0f;
  float Diameter = 0.0f, Diameter_Sigma = 0.0f;
  float Sharp_Factor = 1.0f, Sharp_Sigma = 0.0f;
  bool Write_Pairs = false;
  bool Debug_On = false;
};

// One pair kind of the histogram of a calculation: the distinct distances of the kind.
struct Pair_Kind_Type {
  int NDist = 0;
  int Kind = 0;
  std::vector<int> Mult;
  std::vector<std::int64_t> Words;
  std::vector<float> Dist;
  std::vector<float> FWHM;
};

struct Pair_Histogram_Type {
  int NKinds = 0;
  std::vector<std::int64_t> Words;
  std::vector<Pair_Kind_Type> Kinds;
};

// Pair kinds of one pattern and phase: names, weights, the kind of every atom pair
// (Index[i][j], atoms from 0, kinds from 1), pair tensors and the two scattering factors.
struct Pair_Table_Type {
  std::vector<std::string> Names;
  std::vector<float> Weights;
  std::vector<std::vector<int>> Index;
  std::vector<std::array<float, 6>> Tensors;
  std::vector<std::array<float, 2>> Factors;
};

// ------------------------------------------------------------------ module tables
extern int NPatt, NPhase;
extern std::vector<PDF_Pattern> Patterns;          // 0..NPatt-1
extern std::vector<PDF_Phase_Type> Phases;         // 0..NPhase-1
extern std::vector<gemlat::Cell_Type> Cells;
extern std::vector<gemlat::Space_Group_Type> Space_Groups;
extern std::vector<gemlat::Atom_List_Type> Asym_Atoms;
extern std::vector<gemlat::Atom_List_Type> Cell_Atoms;
// Operator that generated each cell atom ([phase][atom], operators from 1) and the
// asymmetric atom it came from ([phase][atom], atoms from 0).
extern std::vector<std::vector<int>> Atom_Op_Index;
extern std::vector<std::vector<int>> Atom_Parent_Index;
// The unit cell as read, before a super-cell replaced it in Cells.
extern std::vector<gemlat::Cell_Type> Unit_Cells;
extern std::vector<bool> Pattern_Active;
extern std::vector<std::vector<Pair_Table_Type>> Pair_Tables;   // [pattern][phase]
extern Pair_Histogram_Type Pairs_PDF;

extern bool refinement, Just_Calc, New_Copies, Exp_Data, No_Write_Sigma;
extern int Global_Iterations, N_Obs, N_Gauss;
extern float RMin_All, RMax_All;
extern int Lun_Out;
extern bool List_Cell_Atoms;
extern bool Write_Sharp_List;

// Per-phase arrays (index 0..NPhase-1, room for kMax_Phases + 1).
extern std::array<std::string, kMax_Phases + 1> Restraint_File;
extern std::array<gemlat::File_Line_List_Type, kMax_Phases + 1> Restraint_Lines;
extern std::array<bool, kMax_Phases + 1> Restraints_On, NoRest_Dist, NoRest_Angl;
extern std::array<int, kMax_Phases + 1> NDist_Phase, NAng_Phase;
extern std::array<bool, kMax_Phases + 1> Sharp_Active;
extern std::array<std::string, kMax_Phases + 1> Sharp_Model;
extern std::array<int, kMax_Phases + 1> Sharp_Dist_Mode;
// Line numbers (from 1) where each block starts; the entry after the last block holds the
// number of lines.
extern std::array<int, kMax_Phases + 1> Phase_Start;
extern std::array<int, kMax_Patterns + 1> Pattern_Start;
// Sharpened pairs: [phase][cell atom][asymmetric atom].
extern std::vector<std::vector<std::vector<bool>>> Sharp_Pairs;

extern gemlat::File_Line_List_Type Input_Lines;
extern std::vector<std::string> Lmv_Commands;      // at most 15
extern std::string File_Code, Gmx_File, Out_Code, Second_Arg, Info_Msg, Time_Unit;

// Everything back to the state at program start.
void Reset_PDF_Data();

}  // namespace pairan
