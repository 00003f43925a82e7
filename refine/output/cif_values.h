// The values the CIF writers share: value(deviation) texts, the refined values and
// deviations of the parameters, the six cell texts of a phase, the coordinates of an atom
// and its displacement parameters as U.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "lib/cell/cell_conversions.h"
#include "lib/cell/cell_types.h"

namespace rivano {

struct Atom_Record;

// The 6-character type symbol of an atom in a CIF: its species, the element of its label
// for a density model (MULT, DIPO, ...), and in a magnetic phase for a magnetic atom the
// element of its form-factor name; first letter upper case, second lower case.
std::string Cif_Type_Symbol(const Atom_Record& a, bool magnetic_phase);
// The species names of the density models, whose atoms are named by their labels.
bool Cif_Density_Model(std::string_view type);

// value(sigma) with one leading blank, none before a minus sign; a deviation of zero (or
// not finite) gives the value alone.
std::string Cif_Value_Text(float value, float sigma);

// VALX(k) and SVALX(k); 0 outside the run's parameters.
float Cif_Valx(int k);
float Cif_Svalx(int k);
// The deviation of a value of refined parameter k whose code cell holds code (its multiplier,
// or its code word once the codes are encoded again): SVALX(k) is the deviation of the value
// the cycles recorded, and the values of one parameter move by their multipliers (the
// recorded multiplier is taken as 1 where none is known).
float Cif_Item_Sigma(int k, float code);

// a, b, c, alpha, beta, gamma of phase p in pattern n: the refined values with deviations
// when refined (and `refined` allows it), the stored ones otherwise; on hexagonal axes b
// repeats the text of a and the angles are written without deviations.
std::array<std::string, 6> Cif_Cell_Texts(int p, int n, bool refined);

// The standard deviations of a, b, c, alpha, beta, gamma of phase p in pattern n: those of
// the refined cell parameters, 0 for a parameter not refined (on hexagonal axes b takes the
// deviation of a, and the angles 0).
std::array<float, 6> Cif_Cell_Sigmas(int p, int n);

// The cell of phase p in pattern n as a cell record (the phase's record when the pattern
// has no usable cell).
gemlat::Cell_Type Cif_Cell(int p, int n);

// x, y, z of atom i of phase p as texts: with their refined deviations, or for a phase
// described by symmetry modes (|Jbt| 6) the deviations from the refined amplitudes. The
// values are those of the model: at the end of a run the positions the modes displaced
// (the mode structures put them there), so no writer adds the displacements again.
std::array<std::string, 3> Cif_Coordinate_Texts(int p, int i);

// The displacement of atom i: its adp type ("Uiso", "Uani" or "." for an unknown kind), the
// U (iso, or the U_eq of the metric) with its deviation, and the U tensor with deviations.
struct Cif_Displacement {
  std::string Adp = ".";
  float U = 0, Sigma = 0;
  gemlat::Tensor6 Uij{}, Sij{};
};
// An atom of a TLS group of phase p (when p is given) has the anisotropic U the group's T, L
// and S tensors give it at its place, without deviations. An anisotropic atom keeps its Biso
// in the model (its structure factor applies exp(-B s^2) besides the betas): its U tensor is
// that of the betas plus Biso/8pi^2 times the metric (U_iso cos of the reciprocal angles off
// the diagonal), the whole displacement of the model, and so is its U_eq; a refined Biso adds
// its deviation in quadrature. The Biso is the atom's own, with its own deviation, also where
// atoms share its code.
Cif_Displacement Cif_Atom_Displacement(int i, const gemlat::Cell_Type& cell, int p = 0);

// The occupancy of a site as a CIF gives it, the chemical occupancy that CIF readers take:
// the control file's value (the site's share of the general position) times the
// multiplicity of the group over that of the site, with its deviation scaled alike: a
// refined value as value(deviation), another with the digits it has in five decimals
// (0.02083 on a site of 1 in a group of 48 is 0.99984, as the magnetic CIF has it); the
// rounding of the five typed decimals through the factor never takes a site over 1 (0.16667
// on a site of 2 in a group of 12 is 1.00000, not 1.00002).
std::string Cif_Occupancy_Text(float value, float sigma, int site_multiplicity, int group_multiplicity);
// The chemical occupancy of atom i (and its deviation when the occupancy is refined) in a
// group of group_multiplicity operators: the value Cif_Occupancy_Text writes, unrounded.
struct Cif_Site_Occupancy {
  float Value = 0, Sigma = 0;
};
Cif_Site_Occupancy Cif_Chemical_Occupancy(int i, int group_multiplicity);

// The Hermann-Mauguin name of a tabulated setting as the CIF dictionaries write it: the
// lattice letter in capitals, the symmetry elements in small letters (the setting tables
// hold them in capitals), the axes after ":" in capitals (R -3 m:R), and the origin choice
// after " :" when the group has two (its setting code begins with the origin, "2" or
// "2a-cb"), since a reader takes the bare name as the first origin.
std::string Cif_HM_Name(const std::string& hm, const std::string& setting);

// The Fw.d field of a value, as the formatted writer gives it (asterisks when it does not
// fit), appended to text; for the long loops of points and atoms.
void Append_F_Field(std::string& text, float value, int w, int d);

// A loop row that is longer than 132 columns continues on the next lines (CIF lets the
// values of a loop row run over several lines), broken between values.
std::vector<std::string> Cif_Row_Lines(const std::string& row);

}  // namespace rivano
