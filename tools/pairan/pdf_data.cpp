/*
 * Holds the single instance of the tables and switches that the rest of the program shares, and
 * returns them to their start values. They are plain globals without locking, so a process can
 * have one run in progress at a time.
 */
#include "tools/pairan/pdf_data.h"

namespace pairan {

int NPatt = 0, NPhase = 0;
std::vector<PDF_Pattern> Patterns;
std::vector<PDF_Phase_Type> Phases;
std::vector<gemlat::Cell_Type> Cells;
std::vector<gemlat::Space_Group_Type> Space_Groups;
std::vector<gemlat::Atom_List_Type> Asym_Atoms;
std::vector<gemlat::Atom_List_Type> Cell_Atoms;
std::vector<std::vector<int>> Atom_Op_Index;
std::vector<std::vector<int>> Atom_Parent_Index;
std::vector<gemlat::Cell_Type> Unit_Cells;
std::vector<bool> Pattern_Active;
std::vector<std::vector<Pair_Table_Type>> Pair_Tables;
Pair_Histogram_Type Pairs_PDF;

// The start values are repeated in Reset_PDF_Data and must agree with it. refinement starts true:
// if the reset left it out, a "calc" run would turn the next run in the process into a calculation
// as well.
bool refinement = true, Just_Calc = false, New_Copies = false, Exp_Data = false,
     No_Write_Sigma = false;
int Global_Iterations = 1, N_Obs = 0, N_Gauss = 0;
float RMin_All = 0.0f, RMax_All = 0.0f;
int Lun_Out = 1;
bool List_Cell_Atoms = false;
bool Write_Sharp_List = false;

std::array<std::string, kMax_Phases + 1> Restraint_File;
std::array<gemlat::File_Line_List_Type, kMax_Phases + 1> Restraint_Lines;
std::array<bool, kMax_Phases + 1> Restraints_On{}, NoRest_Dist{}, NoRest_Angl{};
std::array<int, kMax_Phases + 1> NDist_Phase{}, NAng_Phase{};
std::array<bool, kMax_Phases + 1> Sharp_Active{};
std::array<std::string, kMax_Phases + 1> Sharp_Model;
std::array<int, kMax_Phases + 1> Sharp_Dist_Mode{};
// The extra element holds the entry after the last block even when all 20 phases are in use, at
// index 20.
std::array<int, kMax_Phases + 1> Phase_Start{};
std::array<int, kMax_Patterns + 1> Pattern_Start{};
std::vector<std::vector<std::vector<bool>>> Sharp_Pairs;

gemlat::File_Line_List_Type Input_Lines;
std::vector<std::string> Lmv_Commands;
std::string File_Code, Gmx_File, Out_Code, Second_Arg, Info_Msg, Time_Unit = " seconds";

// A new shared variable needs a line here as well as its definition, or its value carries over
// into the next run. The vectors end up without elements, so nothing may index them until the
// input is read.
void Reset_PDF_Data() {
  NPatt = NPhase = 0;
  Patterns.clear();
  Phases.clear();
  Cells.clear();
  Space_Groups.clear();
  Asym_Atoms.clear();
  Cell_Atoms.clear();
  Atom_Op_Index.clear();
  Atom_Parent_Index.clear();
  Unit_Cells.clear();
  Pattern_Active.clear();
  Pair_Tables.clear();
  // Assigning a fresh object resets NKinds together with the vectors it counts.
  Pairs_PDF = {};
  refinement = true;
  Just_Calc = New_Copies = Exp_Data = No_Write_Sigma = false;
  Global_Iterations = 1;
  N_Obs = N_Gauss = 0;
  RMin_All = RMax_All = 0.0f;
  Lun_Out = 1;
  List_Cell_Atoms = Write_Sharp_List = false;
  for (auto& s : Restraint_File) s.clear();
  for (auto& l : Restraint_Lines) l = {};
  Restraints_On.fill(false);
  NoRest_Dist.fill(false);
  NoRest_Angl.fill(false);
  NDist_Phase.fill(0);
  NAng_Phase.fill(0);
  Sharp_Active.fill(false);
  for (auto& s : Sharp_Model) s.clear();
  Sharp_Dist_Mode.fill(0);
  Phase_Start.fill(0);
  Pattern_Start.fill(0);
  Sharp_Pairs.clear();
  Input_Lines = {};
  Lmv_Commands.clear();
  File_Code.clear();
  Gmx_File.clear();
  Out_Code.clear();
  Second_Arg.clear();
  Info_Msg.clear();
  Time_Unit = " seconds";
}

}  // namespace pairan
