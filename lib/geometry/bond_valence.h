// Bond-valence module: the atom set with its species table, the pair parameters of the
// structure's cation-anion pairs, bond-valence sums with the distortion report and the
// global instability indices, and maps of the energy landscape and of the bond-valence
// sum of a test ion over the cell.
//
// A run goes: Allocate_BVS_Atom_Set, copy the atoms, Build_Species_Table (stop on
// Bond_Valence_Error), Set_BVS_Table or Set_BVEL_Table, a distance listing with standard
// deviations (which fills Neighbour_Table), then Calc_BVS or a map, and last
// Deallocate_BVS_Atom_Set.
//
// Fields of Atom_Type used here: Indices[0] the species number; Vars[0] the site
// occupancy, Vars[1] its standard deviation, Vars[2] the effective coordination number,
// Vars[4] an exclusion mark for Cost_BVS. Species and pair numbers count from 1.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/math/array3.h"
#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

constexpr int kMax_BV_Species = 50;
constexpr std::size_t kBond_Valence_Error_Message_Len = 150;
extern bool Bond_Valence_Error;
extern std::string Bond_Valence_Error_Message;   // 150 characters, blank-padded

void Reset_Bond_Valence_Error();
void Set_Bond_Valence_Error(std::string_view message);

struct BVS_Atom_Set_Type {
  int32_t Natoms = 0;
  int32_t N_Species = 0;
  int32_t N_Anions = 0;
  int32_t N_Cations = 0;
  float Tol = 20.0f;                 // percent on the sum of two radii
  float N_Atoms_UCell = 0.0f;        // sum of multiplicity times site occupancy
  std::vector<std::string> Species;  // 4-character keys, cations first, then anions
  std::vector<float> Radius;
  std::vector<Atom_Type> Atom;
};

void Allocate_BVS_Atom_Set(int n, BVS_Atom_Set_Type& a);
void Deallocate_BVS_Atom_Set(BVS_Atom_Set_Type& a);

// Species keys, radii, site occupancies, N_Atoms_UCell and each atom's species number.
// multip: the number of general positions of the group; the site occupancy of an atom is
// then its occupancy times multip over its multiplicity. switch4 / switch5 select the
// radii (see the routine); only their presence counts in the callers.
void Build_Species_Table(BVS_Atom_Set_Type& a, std::optional<int> multip = std::nullopt,
                         std::optional<float> tol = std::nullopt, bool switch4 = false,
                         bool switch5 = false);
// Radius of a species from BV_Ion_Table (which must be filled); 1.0 below 0.01 or absent.
void Get_Ion_Table_Radius(std::string_view key, float& r);
// The species key of an element symbol and an integer charge ("FE+3", "O-2 ").
std::string Species_Key(std::string_view chem_symbol, int charge);

// Pair parameters, (N_Species x N_Species), element (i, j) at (i-1, j-1).
extern Matrix<float> BVS_d0, BVS_B0;
extern Matrix<int32_t> BV_Pair_Ref;
extern Matrix<float> BVEL_Nc, BVEL_R0, BVEL_Rcut, BVEL_D0, BVEL_Rmin, BVEL_Alpha;

// User lines, without their keyword: "cation anion d0 [B0]" and
// "cation anion Nc R0 Rcut D0 Rmin alpha".
void Set_BVS_User_Params(const BVS_Atom_Set_Type& a, int n, std::span<const std::string> lines);
void Set_BVEL_User_Params(const BVS_Atom_Set_Type& a, int n, std::span<const std::string> lines);
// What the reading of a user's parameter line (bvel: of Set_BVEL_User_Params, else of
// Set_BVS_User_Params) refuses in it before any species is looked for: too few words, or a
// number word that does not read (its blank-separated words are the values: "1.81438,0.31"
// is one word); empty when it reads, or holds no word.
std::string BV_User_Line_Fault(const std::string& line, bool bvel);

// n_user: number of user lines (with lines); soft: take the soft bond-valence parameters.
// Every cation-anion pair of the structure must end with parameters: a pair that neither
// the tables nor the user lines give is reported (" Bond-Valence parameters not found for
// pair: ").
void Set_BVS_Table(const BVS_Atom_Set_Type& a, std::optional<int> n_user = std::nullopt,
                   std::span<const std::string> lines = {}, bool soft = false);
void Set_BVEL_Table(const BVS_Atom_Set_Type& a, std::optional<int> n_user = std::nullopt,
                    std::span<const std::string> lines = {}, bool soft = false);

// The line of the effective radii of cation i and anion j (species from 1) in the
// parameter tables of the listings and map files.
void Write_BV_Radius_Line(int unit, const BVS_Atom_Set_Type& a, int i, int j);

// Bond valence s = exp((d0 - d) / b0) with its standard deviation.
void Calc_Bond_Valence(float d0, float b0, float d, float sigma_d, float& s, float& sigma_s);

// Bond-valence sums of every atom from the coordination tables of the last listing with
// standard deviations; listing on lun, summary in <file_code>_sum.bvs (or summary.bvs).
// Atoms of one sign on one site share its list of bonds; with the structure's group spg a
// site is found under its operators, whichever equivalent position each atom is given at
// (without one, only where the positions agree up to whole translations).
void Calc_BVS(const BVS_Atom_Set_Type& a, int lun, std::optional<int> n_user = std::nullopt,
              std::span<const std::string> lines = {},
              std::optional<std::string_view> file_code = std::nullopt, const Space_Group_Type* spg = nullptr);

// Figures of merit over the coordination tables; both write Vars[2] of each atom visited.
// spg as for Calc_BVS.
void Cost_BVS(BVS_Atom_Set_Type& a, float& gii, float* rep = nullptr, bool switch4 = false,
              const Space_Group_Type* spg = nullptr);
void Cost_BVS_Coulomb(BVS_Atom_Set_Type& a, float& gii, float& energy, const Space_Group_Type* spg = nullptr);

// Number of threads of the two maps (0: one per processor). The maps give the same
// values, bit for bit, with any number of threads.
void Set_BV_Map_Threads(int n);

// Bond-valence energy landscape of the test ion over an ndimx x ndimy x ndimz grid; the
// window results (vol, emin, npix) only when delta, vol, emin and npix are all given; a
// .map file when map_density is given (true: density block, false: point list); a copy
// of the grid in energy_grid when given. Always writes <filename>_bvel.pgrid.
void Calc_BVEL_Map(const BVS_Atom_Set_Type& a, const Space_Group_Type& spg, const Cell_Type& cell,
                   std::string_view filename, int ndimx, int ndimy, int ndimz,
                   std::string_view test_ion, float drmax, const float* delta = nullptr,
                   float* vol = nullptr, float* emin = nullptr, int* npix = nullptr,
                   const bool* map_density = nullptr, Array3<float>* energy_grid = nullptr);

// Bond-valence sum map of the test ion; with delta only the points within the valence
// window (and not crowded by like-signed ions) keep their sum, and vol their volume;
// without it the favourable positions are listed. Writes <filename>.map and
// <filename>_bvs.pgrid.
void Calc_BVS_Map(const BVS_Atom_Set_Type& a, const Space_Group_Type& spg, const Cell_Type& cell,
                  std::string_view filename, int ndimx, int ndimy, int ndimz,
                  std::string_view test_ion, float drmax, const float* delta = nullptr,
                  float* vol = nullptr);

}  // namespace gemlat
