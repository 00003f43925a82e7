// Closure of a set of Seitz operators modulo a lattice, with translations held exactly as
// integers in units of 1/den of the cell (den 12 for the Hall symbols; the generator route
// takes the common denominator of the translations it is given, so that eighths and fifths
// stay what they are). Shared by the Hall-symbol interpreter and the generator route
// (internal to the space-group module).
#pragma once

#include <string>
#include <vector>

#include "lib/math/math_types.h"

namespace gemlat::symdetail {

struct Seitz_Exact {
  Mat3i R{};
  Vec3i t{};   // 0..den-1
};

// A lattice in units of 1/den (den a multiple of 6, so that the halves and thirds of the
// centring letters are whole): letter P A B C I R F, or Z with its explicit (closed) vectors.
struct Exact_Lattice {
  char letter = 'P';
  std::vector<Vec3i> vecs;   // non-null centring vectors, components 0..den-1
  int den = 12;
};

Exact_Lattice Standard_Lattice(char letter, int den = 12);
Vec3i Reduce_Mod(const Vec3i& t, int den);
// d (mod den) is the null vector or a centring vector.
bool Is_Lattice_Translation(const Vec3i& d, const Exact_Lattice& L);
// Representative of t modulo the lattice: one standard centring vector subtracted as the
// interpreters do for P..F, the smallest component sum for Z.
Vec3i Canonical_Translation(const Vec3i& t, const Exact_Lattice& L);
// b first, then a; reduced mod den.
Seitz_Exact Seitz_Product(const Seitz_Exact& a, const Seitz_Exact& b, int den);

// Completes table (entry 0 the identity, then the generators) into the group modulo the
// lattice: first the powers of each generator, then products pass by pass. An element equal
// to a listed one modulo the lattice is not stored again. When allow_new is true, a pure
// translation that is not a lattice vector (two elements with one rotation) is added to the
// lattice and the closure starts again; otherwise it is treated as a repeat. Returns false
// with a message when more than max_size elements arise, or as soon as the elements times
// the lattice points pass max_operators (the most a space-group record holds).
bool Close_Group(std::vector<Seitz_Exact>& table, Exact_Lattice& L, bool allow_new, int max_size,
                 std::string& message, int max_operators = 192);

// When the table holds minus the identity, keeps one element of each pair {W, -1.W} (the
// first met in table order) and reports the centre: centred 2 at the origin, 0 elsewhere
// with the centre in units of 1/(2 den) (twice the translation of the inversion halved).
// Returns false when no inversion.
bool Split_Inversion(std::vector<Seitz_Exact>& table, const Exact_Lattice& L, int& centred,
                     Vec3i& centre_2den);

}  // namespace gemlat::symdetail
