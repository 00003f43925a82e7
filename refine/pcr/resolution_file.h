// The instrumental resolution file (.irf): one section per pattern, read in pattern order
// from the file each pattern names (consecutive patterns naming one file read its sections
// one after the other), and the report of what was read on the run listing.
//
// A section sets the pattern's resolution data (formulas or tables of the instrumental
// widths, time-of-flight conversion and decay coefficients) and may set instrument items of
// the control-file model (Job, Npr, Ilo, wavelengths, range, Cthm, Rpolarz, PSD and the
// shape values of the phases).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace rivano {

// The time-of-flight (and energy) conversion and width coefficients of a resolution file.
struct Tof_Resolution {
  float Dtt1_i = 0, Dtt2_i = 0, Zero_i = 0;   // energy patterns: StE1, StE2, Zero
  float TwoThetaBank = 0;
  float Zerot_i = 0, Dtt1t_i = 0, Dtt2t_i = 0, xcross_i = 0, wcross_i = 0;
  float Sig2_i = 0, Sig1_i = 0, Sig0_i = 0;
  float Gamma2_i = 0, Gamma1_i = 0, Gamma0_i = 0;
  float Alpha0_i = 0, Beta0_i = 0, Alpha1_i = 0, Beta1_i = 0;
  float Alpha0t_i = 0, Beta0t_i = 0, Alpha1t_i = 0, Beta1t_i = 0;
  float Tof_min = 0, Tof_max = 0;
};

// What the resolution file gives for one pattern.
struct Resolution_Data {
  int Res = 0;                       // resolution kind
  std::array<std::array<float, 6>, 2> UVWXYZ{};   // U_inst .. Z_inst per wavelength index
  Tof_Resolution Tof;
  bool Res_Has_Wave = false, Res_Has_Rpolarz = false, Res_Has_Range = false, Res_Has_Cthm = false;
  bool Res_Has_Asym = false;
  // Tables on one abscissa (2theta, energy or d): Res_Npoints rows, every column as long
  // as the abscissa (row 1 of S_L and D_L also holds the "ASYM" values).
  std::vector<float> Res_Tab_X, Res_Tab_G, Res_Tab_L, Res_Tab_SL, Res_Tab_DL;
  std::vector<float> Res_Tab_Alpha, Res_Tab_Beta, Res_Tab_Shift;
  bool Res_List_SigGam = false, Res_List_AlfBet = false, Res_List_Shift = false;
  std::string File_Name;             // named in warnings
  int Res_Npoints() const { return static_cast<int>(Res_Tab_X.size()); }
};


inline constexpr int Res_Max_Patterns = 80;
inline constexpr int Res_Max_Rows = 400;
inline constexpr int Res_Unit = 13;
inline constexpr int Res_Line_Length = 132;

struct Resolution_File_State {
  std::array<Resolution_Data, Res_Max_Patterns> Pat{};
  std::string Res_Title = std::string(Res_Line_Length, ' ');   // first line of the file opened last
  bool Res_File_Open = false;   // unit 13 holds the file the next pattern continues
  std::string Open_File;        // the name unit 13 was opened with
  int Last_Pattern = 0;         // the pattern read last (a lower one starts a new reading)
  Resolution_Data& operator()(int p) { return Pat[static_cast<std::size_t>(p - 1)]; }
};

Resolution_File_State& Resolution_Files();
// A new run: closes unit 13 when it holds a resolution file and clears every pattern.
void Reset_Resolution_Files();

// Reads the section of pattern p (1..80) from the file named by the control-file model.
// Errors set Run_Error_Flag and Run_Error_Text (Run_Errors()) and leave unit 13 closed; a
// lookup table that ends before its last row is reported on unit 7 and in the stop box, and
// ends the program.
void Read_Resolution_File(int pattern);

// Items of text separated by sep (a blank by default): runs of separators count once.
int Count_Items(std::string_view text, char sep = ' ');

// What the section of pattern p gave, on the run listing (unit 7). For time-of-flight
// patterns of kind 5 whose tables replace the parametric coefficients, those coefficients
// are set to zero here.
void Write_Resolution_Report(int pattern);

}  // namespace rivano
