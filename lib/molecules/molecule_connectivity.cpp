#include "lib/molecules/molecule_connectivity.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "lib/geometry/distances.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

namespace {

// Room for the bonds of one molecule: atoms packed closer than any chemistry (or limits
// that make every pair a bond) are refused instead of exhausting the memory.
constexpr std::size_t kMax_Bonds = 2000000;

bool Is_Hydrogen(const Molecule_Type& m, int atom) {
  if (static_cast<std::size_t>(atom) > m.Atom_Species.size()) return false;
  return ftext::Trim(ftext::Adjustl(m.Atom_Species[atom - 1])) == "H";
}

// The bonds of atoms 1..n: for every atom its partners (ascending) with their distance.
// This holds what an n x n distance table and bond table would hold, in the room of the
// bonds alone (a bond cell (a, b) would hold the lower index of the pair).
struct Bond_Tables {
  struct Partner {
    int atom;
    float dist;
  };
  int n = 0;
  std::vector<std::vector<Partner>> partners;   // partners[a-1]
  std::size_t bonds = 0;

  // False when the bonds would not fit the room allowed for them.
  bool Build(const Molecule_Type& m, float dmin, float dmax) {
    partners.assign(static_cast<std::size_t>(n), {});
    bonds = 0;
    for (int a = 1; a < n; ++a)
      for (int b = a + 1; b <= n; ++b) {
        const float d = Calc_Distance_Cart_Sph(m.Atom_Coords[a - 1], m.Atom_Coords[b - 1]);
        if (d < dmin || d > dmax) continue;
        if (Is_Hydrogen(m, a) && Is_Hydrogen(m, b)) continue;
        if (++bonds > kMax_Bonds) return false;
        partners[a - 1].push_back({b, d});
        partners[b - 1].push_back({a, d});
      }
    // Partners of b were appended in the order of a, then those after b: ascending.
    return true;
  }

  // Nearest bonded atom k < i of row r at a positive distance, not ex1 or ex2 (0 entries
  // exclude nothing); the lowest index among equal distances; 0 when there is none.
  int Nearest(int r, int i, int ex1 = 0, int ex2 = 0) const {
    int best = 0;
    float dbest = 0.0f;
    for (const Partner& p : partners[r - 1]) {
      if (p.atom >= i) break;
      if (!(p.dist > 0.0f) || p.atom == ex1 || p.atom == ex2) continue;
      if (best == 0 || p.dist < dbest) {
        best = p.atom;
        dbest = p.dist;
      }
    }
    return best;
  }

  // Number of partners k < i of r whose bond cell, the lower index of r and k, differs
  // from v1 and v2.
  int Count(int r, int i, int v1, int v2 = -1) const {
    int c = 0;
    for (const Partner& p : partners[r - 1]) {
      if (p.atom >= i) break;
      const int cell = std::min(r, p.atom);
      if (cell != v1 && cell != v2) ++c;
    }
    return c;
  }

  bool Has_Earlier_Partner(int m) const { return !partners[m - 1].empty() && partners[m - 1][0].atom < m; }
};

int Lowest_Free(int i, int ex1, int ex2 = 0) {
  for (int k = 1; k < i; ++k)
    if (k != ex1 && k != ex2) return k;
  return 0;
}

}  // namespace

void Connectivity(Molecule_Type& molecule, std::optional<float> dmin_arg, std::optional<float> dmax_arg) {
  const float dmin = dmin_arg.value_or(0.6f), dmax = dmax_arg.value_or(3.0f);
  if (molecule.Coordinates_Type != "C") {
    Set_Molecules_Error("Error in Connectivity: the input molecule is not in Cartesian coordinates");
    return;
  }
  const int n = molecule.N_Atoms;
  if (n <= 0) return;
  if (!Molecule_Arrays_Hold(molecule, n) || molecule.Conn.size() < static_cast<std::size_t>(n)) {
    Set_Molecules_Error("Error in Connectivity: the atom arrays hold fewer atoms than the molecule");
    return;
  }

  Bond_Tables t;
  t.n = n;
  std::vector<Vec3i> ref(static_cast<std::size_t>(n), Vec3i{});

  const char* crowded = "Error in Connectivity: too many bonds in the molecule for the distance limits";
  if (n > 1) {
    if (!t.Build(molecule, dmin, dmax)) {
      Set_Molecules_Error(crowded);
      return;
    }
    bool ordered = true;
    for (int m = 2; m <= n && ordered; ++m) ordered = t.Has_Earlier_Partner(m);

    if (!ordered) {
      std::vector<int> order{1};
      std::vector<bool> listed(static_cast<std::size_t>(n) + 1, false);
      listed[1] = true;
      for (int a = 1; a <= n; ++a)
        for (const auto& p : t.partners[a - 1])
          if (!listed[p.atom]) {
            order.push_back(p.atom);
            listed[p.atom] = true;
          }
      // Atoms without any bond are never reached above: they follow in their old order.
      for (int b = 2; b <= n; ++b)
        if (!listed[b]) order.push_back(b);
      Molecule_Type work = molecule;
      for (int k = 2; k <= n; ++k) Copy_Molecule_Atom(molecule, order[k - 1], work, k);
      molecule = std::move(work);
      if (!t.Build(molecule, dmin, dmax)) {
        Set_Molecules_Error(crowded);
        return;
      }
    }

    for (int i = 2; i <= n; ++i) {
      const int n1 = t.Nearest(i, i);
      if (n1 == 0) {
        Set_Molecules_Error("Error in Connectivity: Some Index are zeros");
        return;
      }
      ref[i - 1][0] = n1;
      if (i < 3) continue;
      int n2 = 0;
      if (t.Count(n1, i, n1) >= 1)
        n2 = t.Nearest(n1, i, n1);
      else if (t.Count(i, i, n1) >= 1)
        n2 = t.Nearest(i, i, n1);
      if (n2 == 0) n2 = Lowest_Free(i, n1);
      ref[i - 1][1] = n2;
      if (i < 4) continue;
      int n3 = 0;
      if (t.Count(n2, i, n1, n2) >= 1)
        n3 = t.Nearest(n2, i, n1, n2);
      else if (t.Count(n1, i, n1, n2) >= 1)
        n3 = t.Nearest(n1, i, n1, n2);
      else if (t.Count(i, i, n1, n2) >= 1)
        n3 = t.Nearest(i, i, n1, n2);
      if (n3 == 0) n3 = Lowest_Free(i, n1, n2);
      ref[i - 1][2] = n3;
    }
  }
  for (int i = 0; i < n; ++i) molecule.Conn[static_cast<std::size_t>(i)] = ref[static_cast<std::size_t>(i)];
}

}  // namespace gemlat
