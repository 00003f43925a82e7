// Ondara's density map in memory: the binary map (.bin) the Fourier engine writes, read
// and checked, its copy over the display box (Rho_Ext) sampled periodically from the cell,
// and the GMX map (.map with a DENSITY_MAP block) converted into a binary map.
#pragma once

#include <array>
#include <string>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/math/array3.h"
#include "lib/symmetry/space_group_types.h"

namespace ondara {

struct Map_State {
  std::string Map_Title;     // 80
  std::string Map_Version;   // 5
  gemlat::Cell_Type Map_Cell;
  gemlat::Space_Group_Type Map_SpG;
  gemlat::Atom_List_Type Map_Atoms;
  std::string Inp_File, Bin_File, Fou_File, Atm_File;   // 150 each, kept trimmed
  std::array<int, 9> Column_Order{};
  int List_Code = 0;
  float Dist_Min = 0, Dist_Max = 0, Angle_Dmax = 0;
  float F000 = 0, Fourier_Scale = 1;
  int Fourier_Kind = 1;
  float S_Min = 0, S_Max = 0, Sigma_Cut = 0;
  int Npeaks = 0;
  std::array<int, 3> Ngrid{};
  float Rho_Min = 0, Rho_Max = 0;
  std::array<std::array<float, 2>, 3> Map_Limits{};
  std::array<float, 3> Grid_Step{};
  float Rho_Mean = 0, Rho_Sigma = 0;
  gemlat::Array3<float> Rho;       // nx, ny, nz
  gemlat::Array3<float> Rho_Ext;   // nx+1, ny+1, nz+1
  std::array<int, 3> Oblique_View{};
};

Map_State& Map();

// Largest grid extent along one axis that a map may have.
inline constexpr int kMax_Grid = 2048;

// Reads the binary map file into the map state (header, density, peaks). False with the
// message of the first failing record; an allocation is made only for a grid that the
// file's size can hold. A map whose peak count is positive but whose file ends before
// the peak list has no peaks (the engine writes the list only when it found some).
bool Read_Binary_Map(const std::string& path, std::string& message);
// Writes the map state as a binary map (temporary file renamed over path).
bool Write_Binary_Map(const std::string& path, std::string& message);
// Rho_Ext from Rho over Map_Limits with Grid_Step, Rho_Min, Rho_Max and Oblique_View.
void Build_Extended_Map();
// The density at a fractional point, trilinear in Rho taken as periodic over the cell.
float Interpolate_Rho(float u, float v, float w);
// A GMX structure file with a GRID line and a DENSITY_MAP block into the binary map
// bin_path (and the map state). False with the message; notes receives what the structure
// reader made of the file otherwise than it stands.
bool Convert_Gmx_Map(const std::string& map_path, const std::string& bin_path, std::string& message,
                     std::vector<std::string>* notes = nullptr);

}  // namespace ondara
