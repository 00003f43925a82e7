// The Gaussian kernel of the G(r) and the operations on a current-PDF state filled by their
// caller: a G(r) recomputed from the pair histogram of the last calculation, Gaussians added
// for tables of distances and widths, pair tensors, packed pair words decoded, and the sine
// transform of total-scattering data onto the current r grid.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "tools/pairan/pdf_data.h"

namespace pairan {

struct Current_PDF {
  int Npts = 0;
  std::vector<float> R, G_Calc, G_Data;
  float RMin = 0, DR = 0, QMax = 0, QDamp = 0, QBroad = 0, Scale = 1;
  float Delta1 = 0, Delta2 = 0, RCut = 0, SRatio = 1, Number_Density = 0;
  int N_Cell_Atoms = 0;   // the N that divides the pair sum
  int N_Kinds = 0;
  std::vector<float> Kind_Weights;
  std::vector<std::array<float, 6>> Kind_Tensors;
  gemlat::Mat3f Cr_Orth{};
  const gemlat::Atom_List_Type* Atoms_A = nullptr;   // bits 0-9 of a pair word
  const gemlat::Atom_List_Type* Atoms_B = nullptr;   // bits 10-19
  bool Termination = false, Modif_On = false;
  std::array<float, 3> Modif{0.95f, 10.0f, 0.0f};
  bool Timing = false;
};
Current_PDF& Cur();
extern int N_Window;

// g(x; H) = (2/H) sqrt(ln2/pi) exp(-4 ln2 x^2 / H^2) for every offset; N_Window = its length.
std::vector<float> Gaussian_Profile(std::span<const float> x, float h);
void Calc_Gaussian_Profile(std::span<const float> x, float h, std::vector<float>& g);

void Update_PDF();
void Set_Pair_Tensors(const gemlat::Atom_List_Type& atoms, const gemlat::Cell_Type& cell, Pair_Table_Type& table);
// dist, width, mult: [type][k]; adds to Cur().G_Calc.
void Calc_All_Gaussians(const std::vector<std::vector<float>>& dist, const std::vector<std::vector<float>>& width,
                        std::span<const float> type_weight, const std::vector<std::vector<int>>& mult,
                        std::span<const int> count);
std::array<int, 4> Unpack_Pair(std::int64_t word);
std::vector<std::array<int, 4>> Unpack_Pair_List(std::span<const std::int64_t> words);

// G(r) on the current grid from f(Q) (rows: Q, f(Q)...), into Cur().G_Data.
void Fourier_Transform_Data(const std::vector<std::vector<float>>& data);
void Fourier_Transform_Data_Matrix(const std::vector<std::vector<float>>& data);
std::vector<std::vector<float>> Outer_Product(std::span<const float> a, std::span<const float> b);

}  // namespace pairan
