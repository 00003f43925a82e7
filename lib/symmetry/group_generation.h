// Operators of a group from its generators, and the lattice type, centre and Bravais
// symbol of a complete operator list.
#pragma once

#include <string>
#include <vector>

#include "lib/math/math_types.h"

namespace gemlat {

// Completes the n generators held in rot/tr into the reduced operator set (operators
// modulo the centring and, for a centric group, modulo the centre), in place; n becomes its
// size. Pure translations among the generators, or arising as products, become centring
// vectors; the inversion among them (given or generated) becomes the centre. Outputs as the
// Hall interpreter's, plus the lattice letter and, when wanted, the centring vectors. Sets
// the current lattice. Failures (" Dimension of Table exceeded (I)" / "(II): ...")
// through Symmetry_Error.
void Get_Group_Operators_From_Generators(int& crystal_system, int& centred, int& lattice_index,
                                         int& n, std::vector<Mat3i>& rot,
                                         std::vector<Vec3f>& tr, std::string& bravais,
                                         Vec3f& centre, int& n_gen, std::string& lattice_letter,
                                         int* n_centring = nullptr,
                                         std::vector<Vec3f>* centring = nullptr);

// The denominator q (up to 24) of the fraction p/q of the cell that a translation component
// stands for, as the generators are taken (0.33 is a third, 0.0625 a sixteenth); 0 when it
// stands for none (0.04 = 1/25, 0.002).
int Translation_Fraction_Denominator(float t);

// Lattice letter and number, centre and Bravais symbol of a complete list of n operators;
// sets the current lattice. With a hint the pure translations are taken as an explicit
// ("Z") lattice. Does not clear the error state.
void Get_Lattice_Type(int& crystal_system, int& centred, int& lattice_index, int n,
                      const std::vector<Mat3i>& rot, const std::vector<Vec3f>& tr,
                      std::string& bravais, Vec3f& centre, std::string& lattice_letter,
                      const std::string* hint = nullptr);

}  // namespace gemlat
