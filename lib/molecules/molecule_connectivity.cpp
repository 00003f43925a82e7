#include "lib/molecules/molecule_connectivity.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "lib/geometry/distances.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

namespace {

bool Is_Hydrogen(const Molecule_Type& m, int atom) {
  if (static_cast<std::size_t>(atom) > m.Atom_Species.size()) return false;
  return ftext::Trim(ftext::Adjustl(m.Atom_Species[atom - 1])) == "H";
}

// Distance and bond tables of atoms 1..n, element (a, b) at (a-1)*n + (b-1).
struct Bond_Tables {
  int n = 0;
  std::vector<float> dist;
  std::vector<int> bond;
  float& D(int a, int b) { return dist[static_cast<std::size_t>(a - 1) * n + (b - 1)]; }
  int& B(int a, int b) { return bond[static_cast<std::size_t>(a - 1) * n + (b - 1)]; }

  void Build(const Molecule_Type& m, float dmin, float dmax) {
    std::fill(dist.begin(), dist.end(), 0.0f);
    std::fill(bond.begin(), bond.end(), 0);
    for (int a = 1; a < n; ++a)
      for (int b = a + 1; b <= n; ++b) {
        const float d = Calc_Distance_Cart_Sph(m.Atom_Coords[a - 1], m.Atom_Coords[b - 1]);
        if (d < dmin || d > dmax) continue;
        if (Is_Hydrogen(m, a) && Is_Hydrogen(m, b)) continue;
        B(a, b) = B(b, a) = a;
        D(a, b) = D(b, a) = d;
      }
  }

  // Nearest bonded atom k < i of row r, not in the excluded set (0 entries ignored);
  // the lowest index among equal distances; 0 when there is none.
  int Nearest(int r, int i, int ex1 = 0, int ex2 = 0) {
    int best = 0;
    float dbest = 0.0f;
    for (int k = 1; k < i; ++k) {
      const float d = D(r, k);
      if (!(d > 0.0f) || k == ex1 || k == ex2) continue;
      if (best == 0 || d < dbest) {
        best = k;
        dbest = d;
      }
    }
    return best;
  }

  // Number of k < i whose bond cell (r, k) is non-zero and differs from v1 and v2.
  int Count(int r, int i, int v1, int v2 = -1) {
    int c = 0;
    for (int k = 1; k < i; ++k) {
      const int b = B(r, k);
      if (b != 0 && b != v1 && b != v2) ++c;
    }
    return c;
  }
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
  try {
    t.dist.assign(static_cast<std::size_t>(n) * n, 0.0f);
    t.bond.assign(static_cast<std::size_t>(n) * n, 0);
  } catch (const std::bad_alloc&) {
    Set_Molecules_Error("Error in Connectivity: no memory for the distance tables of the molecule");
    return;
  }
  std::vector<Vec3i> ref(static_cast<std::size_t>(n), Vec3i{});

  if (n > 1) {
    t.Build(molecule, dmin, dmax);

    bool ordered = true;
    for (int m = 2; m <= n && ordered; ++m) {
      bool found = false;
      for (int k = 1; k < m && !found; ++k) found = t.B(m, k) != 0;
      ordered = found;
    }

    if (!ordered) {
      std::vector<int> order{1};
      std::vector<bool> listed(static_cast<std::size_t>(n) + 1, false);
      listed[1] = true;
      for (int a = 1; a <= n; ++a)
        for (int b = 1; b <= n; ++b)
          if (t.B(a, b) != 0 && !listed[b]) {
            order.push_back(b);
            listed[b] = true;
          }
      // Atoms without any bond are never reached above: they follow in their old order.
      for (int b = 2; b <= n; ++b)
        if (!listed[b]) order.push_back(b);
      Molecule_Type work = molecule;
      for (int k = 2; k <= n; ++k) Copy_Molecule_Atom(molecule, order[k - 1], work, k);
      molecule = std::move(work);
      t.Build(molecule, dmin, dmax);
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
