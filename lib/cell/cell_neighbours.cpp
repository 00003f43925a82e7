/*
 * Sizes, clears and releases the neighbour record, and copies atoms between that record and atom
 * lists. The two Fit overloads do the sizing for Allocate_Cell_Neighbours and never shrink an
 * array, so a record can be reused for a smaller cell. The two exchange functions resize no array:
 * they bound their loops by the smallest array involved, so the target has to be sized beforehand.
 */
#include "lib/cell/cell_neighbours.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "lib/cell/cell_conversions.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

namespace {

template <class T>
void Fit(std::vector<T>& v, std::size_t n, const T& blank) {
  if (v.size() < n) v.resize(n);
  // The fill covers the whole vector, so entries past n from a larger earlier use are cleared too.
  std::fill(v.begin(), v.end(), blank);
}

template <class T>
void Fit(Matrix<T>& m, std::size_t rows, std::size_t cols, const T& blank) {
  if (m.rows() < rows || m.cols() < cols) {
    // Takes the larger extent in both directions: a 10 x 4 matrix asked for 6 x 8 becomes 10 x 8.
    m.resize(std::max(rows, m.rows()), std::max(cols, m.cols()), blank);
    return;
  }
  for (std::size_t i = 0; i < m.rows(); ++i)
    for (std::size_t j = 0; j < m.cols(); ++j) m(i, j) = blank;
}

}  // namespace

void Allocate_Cell_Neighbours(int n_atoms, int multiplicity, float dmax, Cell_Neighbours_Type& r) {
  // Multiplied in 64 bits, since the product of two ints could overflow before the clamp sees it.
  const long long prod = static_cast<long long>(n_atoms) * multiplicity;
  const int nt = static_cast<int>(std::clamp<long long>(prod, 0, 1 << 24));
  const float x = dmax / 1.1f;
  const float packed = 0.74048f * x * x * x;
  // For dmax 11, x is 10 and packed 740.48, giving 740 slots; dmax 2.2 gives 6, which 8 atoms
  // raise to 8. An infinite or NaN value counts as 0, so the atom count becomes the capacity.
  const long long rounded = std::isfinite(packed) ? std::llround(std::min(packed, 1.0e7f)) : 0;
  const int max_coord = static_cast<int>(std::max<long long>(std::max(rounded, 0LL), nt));
  const std::size_t n = static_cast<std::size_t>(nt), m = static_cast<std::size_t>(max_coord);
  const std::string blank20(20, ' ');
  Fit(r.Labels, n, blank20);
  Fit(r.Xyz, n, Vec3f{});
  Fit(r.Charges, n, 0.0f);
  Fit(r.Moments, n, 0.0f);
  Fit(r.Free_Vars, n, std::array<float, 10>{});
  Fit(r.N_Neighbours, n, 0);
  Fit(r.Neighbour_Atoms, m, n, 0);
  Fit(r.Neighbour_Dist, m, n, 0.0f);
  Fit(r.Neighbour_Pos, m, n, Vec3f{});
  Fit(r.Dist_List, m * n, 0.0f);
  Fit(r.Dist_Labels, m * n, blank20);
  // Set last, so the old count stays if an allocation above throws.
  r.N_Atoms = nt;
}

void Deallocate_Cell_Neighbours(Cell_Neighbours_Type& r) {
  // Swapping with an empty vector gives the storage back; clear() would keep the capacity.
  std::vector<std::string>().swap(r.Labels);
  std::vector<Vec3f>().swap(r.Xyz);
  std::vector<float>().swap(r.Charges);
  std::vector<float>().swap(r.Moments);
  std::vector<std::array<float, 10>>().swap(r.Free_Vars);
  std::vector<int32_t>().swap(r.N_Neighbours);
  r.Neighbour_Atoms = Matrix<int32_t>();
  r.Neighbour_Dist = Matrix<float>();
  r.Neighbour_Pos = Matrix<Vec3f>();
  std::vector<float>().swap(r.Dist_List);
  std::vector<std::string>().swap(r.Dist_Labels);
}

void Cell_Neighbours_to_Atom_List(const Cell_Neighbours_Type& r, Atom_List_Type& atoms) {
  atoms.N_Atoms = r.N_Atoms;
  // A negative count is raised to 0 before the cast, which would otherwise make it a huge size.
  const std::size_t n = std::min({static_cast<std::size_t>(std::max(r.N_Atoms, 0)), atoms.Atoms.size(),
                                  r.Labels.size(), r.Xyz.size(), r.Free_Vars.size(), r.Charges.size(),
                                  r.Moments.size()});
  for (std::size_t i = 0; i < n; ++i) {
    Atom_Type& a = atoms.Atoms[i];
    a.Label = ftext::Fixed(r.Labels[i], 20);
    a.Chem_Symbol = ftext::Fixed(ftext::Sub(a.Label, 1, 2), 2);
    a.X = r.Xyz[i];
    a.Occ = 1.0f;
    a.Biso = 0.0f;
    a.Mult = 1;
    a.Int_Attr = 0;
    for (int k = 0; k < 10; ++k) a.Vars[k] = r.Free_Vars[i][k];
    a.Charge = r.Charges[i];
    a.Moment = r.Moments[i];
  }
}

void Atom_List_to_Cell_Neighbours(const Atom_List_Type& atoms, Cell_Neighbours_Type& r) {
  r.N_Atoms = atoms.N_Atoms;
  // Charges and Moments are not copied in this direction, so their sizes do not limit n.
  const std::size_t n = std::min({static_cast<std::size_t>(std::max(atoms.N_Atoms, 0)), atoms.Atoms.size(),
                                  r.Labels.size(), r.Xyz.size(), r.Free_Vars.size()});
  for (std::size_t i = 0; i < n; ++i) {
    const Atom_Type& a = atoms.Atoms[i];
    r.Labels[i] = ftext::Fixed(a.Label, 20);
    r.Xyz[i] = a.X;
    for (int k = 0; k < 10; ++k) r.Free_Vars[i][k] = a.Vars[k];
  }
}

void Calc_Atom_List_Ueq(const Cell_Type& cell, Atom_List_Type& atoms) {
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(atoms.N_Atoms, 0)), atoms.Atoms.size());
  for (std::size_t i = 0; i < n; ++i) atoms.Atoms[i].U_Eq = Calc_Ueq_From_U(cell, atoms.Atoms[i].U);
}

void Copy_Atom_List(const Atom_List_Type& source, Atom_List_Type& copy) {
  // The target is emptied first, which would destroy the source if both were the same list.
  if (&source == &copy) return;
  std::vector<Atom_Type>().swap(copy.Atoms);
  copy.Allocated = false;
  copy.N_Atoms = 0;
  const int n = std::max(source.N_Atoms, 0);
  try {
    copy.Atoms.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    // After a failed allocation the target stays empty, with Allocated false and N_Atoms 0.
    std::vector<Atom_Type>().swap(copy.Atoms);
    return;
  }
  copy.Allocated = true;
  copy.N_Atoms = source.N_Atoms;
  // The target is sized by N_Atoms, so source entries beyond that count are dropped and entries
  // the source lacks stay default-built.
  const std::size_t m = std::min(copy.Atoms.size(), source.Atoms.size());
  for (std::size_t i = 0; i < m; ++i) copy.Atoms[i] = source.Atoms[i];
}

}  // namespace gemlat
