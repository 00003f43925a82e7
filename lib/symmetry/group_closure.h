// Closure of a set of Seitz operators modulo a lattice, with translations held exactly as
// integers in twelfths of the cell. Shared by the Hall-symbol interpreter and the
// generator route (internal to the space-group module).
#pragma once

#include <string>
#include <vector>

#include "lib/math/math_types.h"

namespace gemlat::symdetail {

struct Seitz12 {
  Mat3i R{};
  Vec3i t{};   // 0..11
};

// A lattice in twelfths: letter P A B C I R F, or Z with its explicit (closed) vectors.
struct Lattice12 {
  char letter = 'P';
  std::vector<Vec3i> vecs;   // non-null centring vectors, components 0..11
};

Lattice12 Standard_Lattice12(char letter);
Vec3i Mod12(const Vec3i& t);
// d (mod 12) is the null vector or a centring vector.
bool Is_Lattice12(const Vec3i& d, const Lattice12& L);
// Representative of t modulo the lattice: one standard centring vector subtracted as the
// interpreters do for P..F, the smallest component sum for Z.
Vec3i Canonical12(const Vec3i& t, const Lattice12& L);
Seitz12 Product12(const Seitz12& a, const Seitz12& b);   // b first, then a; reduced mod 12

// Completes table (entry 0 the identity, then the generators) into the group modulo the
// lattice: first the powers of each generator, then products pass by pass. An element equal
// to a listed one modulo the lattice is not stored again. When allow_new is true, a pure
// translation that is not a lattice vector (two elements with one rotation) is added to the
// lattice and the closure starts again; otherwise it is treated as a repeat. Returns false
// with a message when more than max_size elements arise, or as soon as the elements times
// the lattice points pass max_operators (the most a space-group record holds).
bool Close_Group12(std::vector<Seitz12>& table, Lattice12& L, bool allow_new, int max_size,
                   std::string& message, int max_operators = 192);

// When the table holds minus the identity, keeps one element of each pair {W, -1.W} (the
// first met in table order) and reports the centre: centred 2 at the origin, 0 elsewhere
// with the centre in twelfths halved (centre24, in 24ths). Returns false when no inversion.
bool Split_Inversion12(std::vector<Seitz12>& table, const Lattice12& L, int& centred,
                       Vec3i& centre24);

}  // namespace gemlat::symdetail
