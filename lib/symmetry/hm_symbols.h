// Hermann-Mauguin symbol analyser: reads "P 21/c", "F d -3 m", "P 42/n b c" ... into its
// crystal system, lattice and the reduced operator set (operators modulo the centring and,
// for a centric group, modulo the inversion at the origin; at most 24).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "lib/math/math_types.h"

namespace gemlat {

using HM_Direction_Table = std::array<std::array<char, 4>, 3>;   // [direction][position]

bool Is_Rotation_Digit(std::string_view c);
bool Is_Plane_Letter(std::string_view c);
bool Is_Decimal_Digit(std::string_view c);
bool Is_Axis_Letter(std::string_view c);

// The syntax checks of the analyser on a direction table; clears the error state first.
void Check_HM_Symbol_Syntax(const HM_Direction_Table& t);

// A full symbol whose directions hold "rotation/plane" where the short symbol has the plane
// alone ("I 4/m 2/c 2/m", "P 6/m 2/c 2/c", "F 4/m -3 2/m", "P 21/b 21/c 21/a") is given back
// in its short form ("I 4/m c m", "P 6/m c c", "F m -3 m", "P b c a"); any other text comes
// back unchanged. Letters are upper-cased.
std::string Reduce_Full_HM_Symbol(std::string_view symbol);

// The analyser. rot and tr are resized to at least 24 entries; n_ops of them are the reduced
// set (operator 1 the identity). Sets the current lattice. Failures through Symmetry_Error.
void Read_HM_Symbol(int& crystal_system, int& centred, int& lattice_index, int& n_ops,
                    std::vector<Mat3i>& rot, std::vector<Vec3f>& tr, std::string& bravais,
                    std::string_view symbol);

}  // namespace gemlat
