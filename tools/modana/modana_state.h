// The state of one representation analysis: run files and options, the space group and
// the propagation vector, the little group Gk with the matrices of its irreps, the sites
// with their sublattices, and the per-site results of the analysis steps. Every step of
// the run reads and writes this one record, reached through Analysis().
#pragma once

#include <array>
#include <complex>
#include <string>
#include <string_view>
#include <vector>

#include "lib/magnetic/kvector_groups.h"
#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"

namespace modana {

// Fixed limits of the analysis.
inline constexpr int Max_Sites = 250;
inline constexpr int Max_Site_Atoms = 48;
inline constexpr int Max_Gk_Ops = 48;
inline constexpr int Max_Irreps = 24;
inline constexpr int Max_Irrep_Dim = 48;
inline constexpr int Max_Line_Length = 2530;
inline constexpr int Max_Split_Messages = 10;
inline constexpr int Max_Functions = 36;      // basis functions of one irrep (coefficient letters)
inline constexpr int Max_Real_Consts = 50;    // named real constants of one irrep
inline constexpr int Max_Phase_Consts = 50;   // named phase constants of the irreps table
inline constexpr int Max_Phase_Letters = 20;  // letters for the phase constants

// Units of the run's files.
inline constexpr int Listing_Unit = 2;
inline constexpr int Block_Unit = 4;

struct Analysis_State {
  // run files and options
  std::string Input_Code, Input_File, Output_File, Block_File;
  std::string Text_Line;
  std::string Title = std::string(132, ' ');
  bool Full_Output = true;
  // reader flags
  bool Spgr_Given = false, Generators_Given = false, Kvec_Given = false, Basir_Given = false,
       Atoms_Given = false, Too_Many_Sites = false, Irreps_From_Input = false,
       Full_Group_Irreps = false, Extended_Group_Irreps = false;
  bool Cell_Option = false;
  // space group and propagation vector
  std::string Spgr_Symbol = std::string(20, ' ');
  std::string Generators_Text = std::string(120, ' ');
  gemlat::Space_Group_Type SpG;
  gemlat::Vec3f Kvec{};
  std::string Kvec_Label = std::string(5, ' ');
  gemlat::Kvector_Group_Type Kvec_Group;
  bool K_Equiv_Minus_K = false;
  // the Gk list (operators and irreps), 1-based accessors below
  int Num_Gk_Ops = 0, Num_Irreps = 0;
  std::array<int, Max_Irreps> Irrep_Dim{};
  std::array<gemlat::Mat3i, Max_Gk_Ops> Gk_Rot{};
  std::array<gemlat::Vec3f, Max_Gk_Ops> Gk_Trans{};
  std::array<std::string, Max_Gk_Ops> Gk_Symbol, Gk_Op_Name, Gk_Int_Symbol, Gk_Seitz_Text;
  std::string Gk_Lattice = std::string(20, ' ');
  std::vector<float> Irrep_Mod_Store, Irrep_Phase_Store;
  // results of the standard form of Gk
  std::array<float, Max_Gk_Ops> Phase_Correction{};
  std::array<int, Max_Gk_Ops> Op_Det{};
  std::array<std::array<float, Max_Gk_Ops>, Max_Irreps> Irrep_Char_Re{}, Irrep_Char_Im{};
  std::array<float, Max_Phase_Consts> Phase_Constant{};
  std::array<std::string, Max_Phase_Consts> Phase_Constant_Name;
  int Num_Phase_Constants = 0;
  // sites
  int Num_Sites = 0;
  int Polar_Vectors = 1;
  std::array<int, Max_Sites> Site_Natoms{};
  std::vector<std::string> Site_Label_Store, Site_Op_Text_Store, Site_Op_Symbol_Store;
  std::vector<gemlat::Vec3f> Site_Xyz_Store;
  std::vector<std::string> Split_Messages;
  // per-site results of the site analysis and the decomposition
  std::array<gemlat::Mat3i, Max_Gk_Ops> Vec_Rep_Matrix{};
  std::array<int, Max_Gk_Ops> Chi_Vec{};
  std::array<float, Max_Gk_Ops> Chi_Perm_Re{}, Chi_Perm_Im{};
  std::array<std::array<int, Max_Site_Atoms>, Max_Gk_Ops> Atom_Map{};
  std::array<std::array<gemlat::Vec3f, Max_Site_Atoms>, Max_Gk_Ops> Return_Vec{};
  std::array<std::array<float, Max_Site_Atoms>, Max_Gk_Ops> Atom_Phase{};
  std::array<int, Max_Irreps> Mult_Gamma{}, Mult_Perm{};
  std::array<char, Max_Site_Atoms> Phase_Sign{};

  Analysis_State();
  // Room for irreps of dimension up to dim (at most Max_Irrep_Dim), all elements zero.
  void Size_Irrep_Store(int dim);
  int Store_Dim = 6;
  // 1-based accessors: element (p, q) of irrep j for operator op
  float& Irrep_Mod(int p, int q, int j, int op) { return Irrep_Mod_Store[Index(p, q, j, op)]; }
  float& Irrep_Phase(int p, int q, int j, int op) { return Irrep_Phase_Store[Index(p, q, j, op)]; }
  std::string& Site_Label(int s, int j) { return Site_Label_Store[(s - 1) * Max_Site_Atoms + (j - 1)]; }
  std::string& Site_Op_Text(int s, int j) { return Site_Op_Text_Store[(s - 1) * Max_Site_Atoms + (j - 1)]; }
  std::string& Site_Op_Symbol(int s, int j) { return Site_Op_Symbol_Store[(s - 1) * Max_Site_Atoms + (j - 1)]; }
  gemlat::Vec3f& Site_Xyz(int s, int j) { return Site_Xyz_Store[(s - 1) * Max_Site_Atoms + (j - 1)]; }

 private:
  std::size_t Index(int p, int q, int j, int op) const {
    return ((static_cast<std::size_t>(op - 1) * Max_Irreps + (j - 1)) * Store_Dim + (q - 1)) * Store_Dim + (p - 1);
  }
};

Analysis_State& Analysis();
// Back to the start-up state (a run begins here).
void Reset_Analysis();

// A run that cannot go on: the message goes to the console and the listing, and the run
// ends with a non-zero status (the listing is kept, the block file is not written).
[[noreturn]] void Fatal_Stop(std::string_view message);
// One record to the console and the listing.
void Both(std::string_view record);

// What ends a run early; caught by the run driver only.
struct Run_Stopped {
  int status = 1;
};

// The steps of the run.
void Read_Modana_Input(const std::vector<std::string>& lines);
void Add_Site_Orbit(int keep_images, std::string_view label, const gemlat::Vec3f& xyz, int s);

// The tolerance at which the atoms of a site are told apart: the input builds every orbit at
// it, and the analysis of every site finds the images of its atoms at it, so that a site's
// permutation characters are those of the atoms it lists, whichever site it is.
constexpr float Orbit_Tolerance = 0.001f;
void Check_Sublattice(int s);
void Find_Returning_Atom(int s, const gemlat::Vec3f& v, int& j, gemlat::Vec3f& r);
void Write_Gk_Irreps();
void Analyse_Site(int site);
void Decompose_Representations();
void Project_Basis_Functions(int site);

// The whole program: arguments (at most the first is used), exit status.
int Run_Modana(const std::vector<std::string>& args);

}  // namespace modana
