// Form factors of atoms that are not point scatterers: atoms with a density in symmetry-
// adapted spherical harmonics ("SASH"), atoms with refinable anomalous terms, spherical
// shells and spheres, and oriented objects (cylinders, boxes, ellipsoids of revolution).
// Each gives the complex g at a rotated reflection h' and its derivatives with respect to
// the atom's 64 slots, as the structure-factor routines use them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lib/cell/cell_types.h"
#include "refine/sfac/magnetic_structure_factor.h"
#include "refine/sfac/nuclear_structure_factor.h"

namespace rivano {

// One SASH definition: "ylmp" real spherical harmonics Y(l,m,p), otherwise cubic
// harmonics K(l,j); at most 12 terms; M turns the crystal's Cartesian frame into the
// local axes.
struct Sash_Definition {
  bool Ylmp = true;
  int N = 0;
  std::array<std::array<int, 3>, 12> Index{};
  M3 M{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};

// The form-factor model of one phase: per atom its kind and (for SASH atoms) the
// definition it uses, with the species list of the pattern and the phase's cell.
struct Form_Factor_Atom {
  std::string Typ;   // the atom's 4-character type ("SASH", "ANOM", "SPHS", ...)
  int Species = 0;   // |J|: the species whose amplitude scales the form factor
  int Sash = 0;      // definition (1-based) of a SASH atom
};

struct Strf_Form_Factors {
  std::vector<Form_Factor_Atom> Atoms;        // index as the phase's atoms
  std::vector<Sash_Definition> Sash;
  gemlat::Cell_Type Cell;                     // for the Cartesian direction of h' (SASH)
  M3 Orth_Cr{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};   // Cartesian to crystallographic
  int Jtyp = 0;                               // |Jtyp| = 4: electron amplitudes
};

using Slot_Array = std::array<double, Atom_Slots>;

// The SASH form factor of an atom with slots `slot` (19 radial r, 20 scale S, 21.. the
// coefficients).
Form_Factor_Value Calc_Sash_Form_Factor(const Sash_Definition& def, const Strf_Species& sp, int Jtyp,
                                        const gemlat::Cell_Type& cell, const Slot_Array& slot,
                                        double ss, const std::array<double, 3>& h_rot,
                                        Slot_Array* dg_re, Slot_Array* dg_im);

// The form factor of an object of type `typ` (species sp scales ANOM and SPHS).
Form_Factor_Value Calc_Object_Form_Factor(const std::string& typ, const Strf_Species& sp, int Jtyp,
                                          const M3& orth_cr, const Slot_Array& slot, double ss,
                                          const std::array<double, 3>& h_rot, Slot_Array* dg_re,
                                          Slot_Array* dg_im);

// The listing of an oriented object's set-up ("CYLI", "PARA", "ELLI"): the heading, and
// the object's label, position, sizes, angles and densities with their names. Other
// types give no lines.
std::vector<std::string> Object_Setup_Listing(const std::string& label, const std::string& typ,
                                              const Slot_Array& slot);

// The form-factor function of a phase for Strf_Phase::Form_Factor. It reads the slots of
// ph's atoms at each call, so ph must stay where it is while the function is used.
Form_Factor_Fn Make_Form_Factor(const Strf_Phase& ph, Strf_Form_Factors model);

}  // namespace rivano
