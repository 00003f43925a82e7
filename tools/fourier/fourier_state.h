// The state of one run of the Fourier-map engine: names, step flags, the crystal data, the
// reflection list, the grid and the map, the peaks. Every step of the run reads and writes
// this one record, reached through State().
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/math/array3.h"
#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"

namespace fourier {

constexpr int kMax_Atoms = 800;
constexpr int kMax_Reflections = 100000;
// The largest grid the engine transforms: every axis a power of two up to 2^20, and the
// map with its coefficient grid (12 bytes a point) within 1.5 GiB.
constexpr int kMax_Axis_Points = 1 << 20;
constexpr long long kMax_Grid_Points = 1LL << 27;

// Units of the run's files.
constexpr int kInput_Unit = 21;
constexpr int kListing_Unit = 22;
constexpr int kRefl_Unit = 23;
constexpr int kAtom_Unit = 24;
constexpr int kPeaks_Unit = 25;
constexpr int kBin_Unit = 26;
constexpr int kMem_Unit = 27;

struct Fourier_Reflection {
  std::array<int, 3> H{};
  int Mult = 0;
  float Fobs = 0, Fcalc = 0, Sigma_Fobs = 0, S = 0, Weight = 1.0f, Phase = 0, A = 0, B = 0;
  float Coef_Re = 0, Coef_Im = 0;
};

struct Fourier_State {
  bool Fourier_Error = false;
  std::string Input_File, Output_File = "fourier.out", Refl_File, Atom_File, Peaks_File, Bin_File, Mem_File;
  std::string Code;
  std::string Title, Short_Title;
  // step flags
  bool Cell_Given = false, SpG_Given = false, Grid_Given = false, Atoms_Given = false, Type_Given = false,
       Limits_Given = false, Scan_Given = false, Bin_Given = false, Form_Given = false;
  bool Smin_Given = false, Smax_Given = false;
  int File_State = 0;   // 1 reflection file, 2 atom file, 3 both
  int List_State = 0;   // 1 LIST ATOM, 2 LIST DIST, 3 both
  bool Listing_Open = false;
  double Cpu_Start = 0, Cpu_End = 0;
  std::string Version_Text = "(Version: Linux)                ";
  std::string Release = "04.06";

  gemlat::Cell_Type Cell;
  gemlat::Space_Group_Type SpG;
  std::string SpG_Symbol;
  gemlat::Atom_List_Type Atoms;

  int Synthesis_Type = 1;
  bool Msf_Mode = false, List_Sfac = false, Mem_Mode = false;
  float F000 = 0.0f, Scale = 1.0f;
  float Smin = 0, Smax = 0, Sigma_Cut = 0;
  std::array<int, 3> Grid_N{};
  std::array<int, 9> Form_Columns{};   // h k l Fobs Fcalc sigma phase A B
  int Npeaks_Wanted = 0;
  float Dist_Min = 1.0f, Dist_Max = 2.5f, Angle_Dist_Max = 0.0f;

  std::vector<Fourier_Reflection> Refl_List;
  std::array<int, 6> Hkl_Limits{};
  int Nref_Used = 0;

  bool Rho_Made = false;
  gemlat::Array3<float> RHO;
  std::array<float, 6> Map_Limits{};
  std::array<float, 3> Map_Step{};
  float Rho_Max = 0, Rho_Min = 0, Rho_Mean = 0, Rho_Sigma = 0;

  gemlat::Matrix<float> PEAKS;   // 5 rows x Npeaks_Wanted
  int Npeaks_Found = 0;
};

Fourier_State& State();
// The largest grid (points) a run accepts: kMax_Grid_Points unless a caller (a fuzz run)
// lowers it. Kept across Init_Fourier_State.
extern long long Max_Grid_Points;
// A fresh state with the initial values of a run.
void Init_Fourier_State();

// Messages of the run: to the listing once it is open, to the screen before.
int Message_Unit();
// Writes the error, sets Fourier_Error.
void Fourier_Fail(std::string_view text);
void Fourier_Info(std::string_view text);

// The 15-character name of a synthesis type.
std::string Synthesis_Name(int type);

// ------------------------------------------------------------ steps of the run
// Command line (args without the program name); false when the run cannot start.
bool Get_Fourier_Arguments(const std::vector<std::string>& args);
void Open_Fourier_Files();
void Write_Fourier_Banner(int unit);
void Write_Fourier_Finish(int unit);
void Close_Fourier_Files();
void Read_Fourier_Instructions();
void Read_Reflections_And_Atoms();
void Calc_Fourier_Coefficients();
// Why the reflections selected give a map of nothing (none selected, or every amplitude the
// synthesis takes is zero); empty when the map has something to show.
std::string Empty_Map_Reason();
void Calc_Fourier_Map();
void Read_Mem_Density();
void Search_Map_Peaks();
void Write_Peak_List(int unit);
void Write_Fourier_Listing(int unit);
void Write_FFT_Info(int unit);
void Write_Binary_Map();
void Write_Fourier_Exports();

// The whole run; returns the exit status (0 when the run ended OK).
int Run_Fourier(const std::vector<std::string>& args);

}  // namespace fourier
