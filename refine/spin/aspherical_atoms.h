// The magnetic atoms whose form factor is a density model rather than a tabulated <j0>:
// the four-character keyword of the atom row (MULT, DIPO, QUAD, HXAP, DISP: aspherical
// models evaluated per symmetry operator; MPOL: the <j> expansion; OCTU: accepted, no model),
// its coefficients in values 19..64 of the atom's parameters, its radial integers and local
// frame (the record the control-file reader keeps after the atom row, its matrix built by
// the run set-up), and the direction of a scattering vector in that frame.
//
// Form factors and their derivatives leave the models in units of 1e-12 cm. A derivative
// array has one element per atom value: element i (from 1) is held at index i - 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/cell/cell_types.h"
#include "lib/math/math_types.h"

namespace rivano {

using Ff_Derivatives = std::array<float, 64>;

// 1e-12 cm per Bohr magneton.
inline constexpr float Magnetic_Length_Factor = 0.269542f;

// The atom's keyword, four characters blank-padded ("    " for an atom outside the table).
std::string Form_Factor_Keyword(int atom);

// True for the keywords evaluated per symmetry operator (MULT, DIPO, QUAD, HXAP, DISP).
bool Is_Aspherical_Keyword(std::string_view keyword);

// The model that the atom's keyword names, read straight from its type (no keyword string
// is formed): None for any other keyword and for an atom outside the table. The five
// aspherical models come first.
enum class Form_Factor_Model : std::uint8_t { None, Mult, Dipo, Quad, Hxap, Disp, Mpol, Octu };
Form_Factor_Model Form_Factor_Model_Of(int atom);
inline bool Is_Aspherical(Form_Factor_Model m) { return m >= Form_Factor_Model::Mult && m <= Form_Factor_Model::Disp; }

// The radial parts of an atom's MULT terms at one s2 (Calc_Multipole_Terms keeps them).
struct Slater_Radial_Terms {
  int Key = -1;     // the derivatives they were formed with (re 1, im 2); -1: none formed
  float S2 = 0;
  std::array<bool, 6> Used{};
  std::array<double, 6> J{}, Jp{};
};

// The atom's model with the radial integers and local frame of its record, decoded once
// for the many evaluations of one atom (one per reflection and symmetry operator): each
// reading of the atom table costs more than the arithmetic of a term.
struct Density_Model_Atom {
  int Atom = 0;
  Form_Factor_Model Model = Form_Factor_Model::None;
  std::array<int, 6> Radial{};                         // Radial_Integers(Atom)
  gemlat::Mat3f Frame{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};   // the atom's local frame
  // The radial parts of the last MULT evaluation, shared by the next direction at the same
  // s2: a record serves one thread.
  mutable Slater_Radial_Terms Slater;
};
Density_Model_Atom Density_Model_Of(int atom);

// The radial integers of the atom's record (MULT: ns1, ns2, n1..n4; DIPO, QUAD, HXAP: n and
// the radial model; DISP: np, ns and the radial model); zeros when it has no record.
std::array<int, 6> Radial_Integers(int atom);

// The unit vector that the aspherical models take for reflection h seen through the
// operator of integer rotation r is u = Cr_Orth . r . Orth_Cr . frame . u0, u0 the unit
// vector of the reciprocal-lattice vector of h (the reflection itself, not the rotated
// indices). Its two parts, for a reflection seen through many operators: the part of the
// reflection alone, Orth_Cr . frame . u0, and u from it and an operator's rotation.
gemlat::Vec3f Local_Direction_Base(const gemlat::Vec3f& h, const gemlat::Cell_Type& cell, const gemlat::Mat3f& frame);
gemlat::Vec3f Local_Direction_Through(const gemlat::Vec3f& base, const gemlat::Mat3i& r, const gemlat::Cell_Type& cell);

}  // namespace rivano
