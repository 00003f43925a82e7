// The apparent size and the maximum strain of a phase along every direction of space: the
// size (.siz) and strain (.str) files, one line per direction of a 1-degree grid of polar
// angle 0..90 and azimuth 0..360 in the Cartesian frame of the cell, and the 3D diagrams
// drawn from them (.bin density map, .vts and .ggrid grids).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_group_types.h"
#include "refine/profile/size_broadening.h"
#include "refine/profile/strain_broadening.h"

namespace rivano {

// A refined value with its standard deviation (0 when not refined) and, when refined, its
// 20-character parameter name.
struct Sigma_Value {
  float Value = 0, Sigma = 0;
  std::string Name;   // empty when the parameter is not refined
};

// What the two files read of a phase in a pattern; the caller fills it from the model. The
// values of Q1..Q9 and P1..P15 are those of the size and strain records.
struct Size_Strain_Phase_Data {
  std::array<float, 6> Cell_Constants{};   // a, b, c, alpha, beta, gamma
  gemlat::Cell_Type Cell{};                // GD and Orth_Cr_cel of the phase's cell
  Metric_Matrix GR{};                      // from Cell_A .. Cell_F
  int Uni = 0;
  float Lambda1 = 0;
  Sigma_Value GauSiz, Y, U, P4, X, P47, P49, Xi;
  std::array<Sigma_Value, 9> Q;            // sigmas and names of Q1..Q9
  std::array<Sigma_Value, 15> P;           // sigmas and names of P1..P15
  Size_Model_Data Size;
  Strain_Model_Data Strain;
  gemlat::Space_Group_Type Space_Group{};  // copied into the .bin diagram
};

inline constexpr int Direction_Theta = 91, Direction_Phi = 361;
// Table (theta 0..90 fastest, phi 0..360) of the value along each direction.
using Direction_Table = std::vector<float>;

struct Value_Sigma {
  float Value = 0, Sigma = 0;
};

// The matrix taking a Cartesian unit vector to the reciprocal components of the vector of
// length 1/angstrom along it.
std::array<std::array<float, 3>, 3> Cartesian_To_Reciprocal(const gemlat::Cell_Type& cell);

// Apparent size (angstroms) and its deviation along the reciprocal vector H (|H| = 1/A);
// last_f carries the last non-negative anisotropic size term from one direction to the next.
Value_Sigma Size_Along(const Size_Strain_Phase_Data& d, const std::array<float, 3>& H, float& last_f);
// Maximum strain and its deviation along H.
Value_Sigma Strain_Along(const Size_Strain_Phase_Data& d, const std::array<float, 3>& H);

// The files <code>_size_<phase>.siz and <code>_strain_<phase>.str on unit, and their
// diagrams (title: the run's 150-character title). cap bounds the apparent size.
void Write_Size_File(int unit, const Size_Strain_Phase_Data& d, std::string_view code, int phase, float cap,
                     std::string_view run_title);
void Write_Strain_File(int unit, const Size_Strain_Phase_Data& d, std::string_view code, int phase,
                       std::string_view run_title);

// The closed body r(theta, phi) <= table value as a 61^3 grid (20 inside, 0 outside) in
// base.bin, base.vts and base.ggrid; kind "size" or "strain".
void Write_Size_Strain_Diagram(int unit, const gemlat::Space_Group_Type& spg, const Direction_Table& table,
                               std::string_view base, std::string_view kind, std::string_view run_title);

}  // namespace rivano
