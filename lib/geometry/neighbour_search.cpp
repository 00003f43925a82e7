/*
 * Finds the atoms within dmax of a central atom by passing the candidates of an Image_Search
 * through one common test, Accept. Accepted neighbours go to the global Neighbour_Table, to the
 * caller's cell record or to a listing. The search object is built once per call and reused for
 * each centre. Duplicate images are recognised per atom, with a position list restarted when the
 * atom number changes, so the candidates of one atom must arrive together. When Distance_Limit_Ok
 * refuses the limit, no search is made.
 */
#include "lib/geometry/neighbour_search.h"

#include <algorithm>
#include <cmath>

#include "lib/cell/atom_types.h"
#include "lib/geometry/distance_listing.h"
#include "lib/geometry/geometry_state.h"
#include "lib/geometry/listing_support.h"
#include "lib/geometry/pair_search.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

namespace {

Vec3f Add(const Vec3f& a, const Vec3f& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

// The common distance test: the plane test, the same-position test against the pair's
// list, then the distance itself; an accepted candidate joins the list.
bool Accept(const Cell_Type& cell, float dmax, const Vec3f& xo, const Vec3f& xe, std::vector<Vec3f>& pair,
            float& d) {
  // A cheap rejection before the matrix product: the quotient is the separation across one set of
  // lattice planes, and the true distance cannot be smaller. A difference of 0.5 with a reciprocal
  // length of 0.1 gives 5, which fails a limit of 4.
  for (int c = 0; c < 3; ++c)
    if (std::fabs(xe[c] - xo[c]) / cell.Recip_Lengths[c] > dmax) return false;
  // The list starts with the centre, so an atom's image on the centre is dropped here, as is a
  // position already reached by another operator. Coordinates are compared without removing cell
  // translations, so images one cell apart stay distinct. Differences of 0.0004 on two axes sum to
  // 0.0008 and count as the same position.
  for (const Vec3f& q : pair)
    if (std::fabs(q[0] - xe[0]) + std::fabs(q[1] - xe[1]) + std::fabs(q[2] - xe[2]) <= 0.001f) return false;
  d = listing::Cart_Length(cell, xo, xe);
  // The output d may already be set when the candidate is refused, so it is meaningful only after
  // a true result.
  if (d > dmax || d < 0.001f) return false;
  pair.push_back(xe);
  return true;
}

// The images of every atom by the first nops operators, in the order of the search.
std::vector<Vec3f> Symmetry_Images(const Space_Group_Type& spg, const Atom_List_Type& a, int natoms, int nops) {
  std::vector<Vec3f> images;
  images.reserve(static_cast<std::size_t>(natoms) * static_cast<std::size_t>(nops));
  // Operators run fastest: the image of atom k by operator s lies at (k-1)*nops + s-1. The order
  // has to agree with the natoms and nops given to Image_Search.
  for (int k = 1; k <= natoms; ++k)
    for (int s = 1; s <= nops; ++s) images.push_back(Apply_Symop(spg.Operators[s - 1], a.Atoms[k - 1].X));
  return images;
}

Image_Search Coordination_Search(float dmax, const Cell_Type& cell, const Space_Group_Type& spg,
                                 const Atom_List_Type& a) {
  const int natoms = std::min<int>(a.N_Atoms, static_cast<int>(a.Atoms.size()));
  const int nops = std::min<int>(spg.Multiplicity, static_cast<int>(spg.Operators.size()));
  // Operators run up to Multiplicity here, so the only centring vector passed is zero.
  // Calc_Distance_List instead takes the reduced operators and passes the centring vectors
  // separately.
  return Image_Search(cell, dmax, natoms, nops, Symmetry_Images(spg, a, natoms, nops), {Vec3f{}}, false);
}

// Rewrites the list of atom i from its first entry. The count rises only after Store succeeds, so
// when the capacity runs out the neighbours stored so far remain counted and the module error is
// set.
void Coordination(int i, float dmax, const Cell_Type& cell, const Image_Search& search, const Atom_List_Type& a,
                  bool translations) {
  const Vec3f xo = a.Atoms[i - 1].X;
  int count = 0;
  std::vector<Vec3f> pair;
  int atom = 0;
  search.For_Each(xo, [&](const Image_Candidate& c) {
    // A new atom number restarts the list with the centre alone. Repeated images of one atom are
    // merged, while two different atoms sharing a site are both kept.
    if (c.Atom != atom) {
      pair.assign(1, xo);
      atom = c.Atom;
    }
    const Vec3f t{static_cast<float>(c.T[0]), static_cast<float>(c.T[1]), static_cast<float>(c.T[2])};
    float d = 0.0f;
    if (!Accept(cell, dmax, xo, Add(search.Image(c.Atom, c.Operator), t), pair, d)) return true;
    Neighbour_Entry e = Neighbour_Table.Entry(count + 1, i);
    e.Atom = c.Atom;
    e.Operator = c.Operator;
    e.Distance = d;
    if (translations) e.Translation = t;
    if (!Neighbour_Table.Store(count + 1, i, e)) {
      Set_Geometry_Error(" => Too many distances around atom: " +
                         ftext::Fixed(std::string_view(a.Atoms[i - 1].Label).substr(0, 5), 5));
      return false;
    }
    ++count;
    return true;
  });
  Neighbour_Table.Set_Count(i, count);
}

void Size_Tables(float dmax, const Space_Group_Type& spg, const Atom_List_Type& a) {
  // Allocation wipes every list, so it is skipped when the table already covers the atoms;
  // Update_Neighbour_Table needs the old neighbours.
  if (Neighbour_Table.Atom_Count >= a.N_Atoms && static_cast<int>(Neighbour_Table.Entries.size()) >= a.N_Atoms)
    return;
  int capacity = 0;
  Allocate_Coordination_Arrays(a.N_Atoms, spg.Multiplicity, dmax, capacity);
}

using listing::Line;
using listing::Put;
using listing::Triplet_Text;

}  // namespace

void Calc_Neighbour_Table(int /*max_pair*/, float dmax, const Cell_Type& cell, const Space_Group_Type& spg,
                          const Atom_List_Type& a) {
  Size_Tables(dmax, spg, a);
  if (!Distance_Limit_Ok(cell, dmax)) return;
  const int natoms = std::min<int>(a.N_Atoms, static_cast<int>(a.Atoms.size()));
  const Image_Search search = Coordination_Search(dmax, cell, spg, a);
  for (int i = 1; i <= natoms; ++i) Coordination(i, dmax, cell, search, a, true);
}

// A move changes the list of the atom itself and the lists of atoms that were its neighbours or
// have become so. Both groups are marked and rebuilt, and the others are left alone.
void Update_Neighbour_Table(int iat, int /*max_pair*/, float dmax, const Cell_Type& cell,
                            const Space_Group_Type& spg, const Atom_List_Type& a) {
  const int natoms = std::min<int>(a.N_Atoms, static_cast<int>(a.Atoms.size()));
  if (iat < 1 || iat > natoms) return;
  Size_Tables(dmax, spg, a);
  if (!Distance_Limit_Ok(cell, dmax)) return;
  std::vector<char> before(natoms + 1, 0), after(natoms + 1, 0);
  before[iat] = 1;
  // The old neighbours must be read before Coordination overwrites them. If atom 2 leaves atom 5
  // and approaches atom 7, before marks 5, after marks 7, and both lists are redone.
  for (int l = 1; l <= Neighbour_Table.Count(iat); ++l) {
    const int k = Neighbour_Table.Neighbour_Atom(l, iat);
    if (k >= 1 && k <= natoms) before[k] = 1;
  }
  const Image_Search search = Coordination_Search(dmax, cell, spg, a);
  Coordination(iat, dmax, cell, search, a, false);
  before[iat] = after[iat] = 0;
  for (int l = 1; l <= Neighbour_Table.Count(iat); ++l) {
    const int k = Neighbour_Table.Neighbour_Atom(l, iat);
    if (k >= 1 && k <= natoms) after[k] = 1;
  }
  for (int j = 1; j <= natoms; ++j)
    if (before[j] || after[j]) Coordination(j, dmax, cell, search, a, false);
}

int P1_Neighbour_Limit(float dmax) {
  const float q = dmax / 1.1f;
  const double v = 0.74048 * static_cast<double>(q * q * q);
  // Covers NaN, infinity and values whose triple would not fit an int, as 3 * 7.0e8 = 2.1e9 is
  // still just below the 32-bit maximum. For dmax = 3.3, q is about 3, v about 19.99, and the
  // limit 60.
  if (!std::isfinite(v) || v > 7.0e8) return 2100000000;
  return 3 * static_cast<int>(std::lround(v));
}

// Works from the identity image of each atom, so Position must already hold the whole cell apart
// from centring copies. The neighbour vectors grow but never shrink; after a successful call
// Neighbour_Count and Distinct_Count tell how many entries are current.
void P1_dist(float dmax, const Cell_Type& cell, const Space_Group_Type& spg, Cell_Atoms_Neighbours_Type& atoms,
             const int* lun) {
  Reset_Geometry_Error();
  if (!Distance_Limit_Ok(cell, dmax)) return;
  // The shortest of the three lengths bounds the atom loop, so a Count larger than the arrays
  // cannot index past them.
  const int n = std::min<int>({atoms.Count, static_cast<int>(atoms.Label.size()), static_cast<int>(atoms.Position.size())});
  const bool print = lun != nullptr && *lun > 0;
  const int unit = print ? *lun : 0;
  const int limit = P1_Neighbour_Limit(dmax);
  std::vector<int> matrix(static_cast<std::size_t>(std::max(n, 0)) * std::max(n, 0), 0);
  if (static_cast<int>(atoms.Neighbour_Count.size()) < n) atoms.Neighbour_Count.resize(n, 0);
  if (static_cast<int>(atoms.Neighbour_Atom.size()) < n) atoms.Neighbour_Atom.resize(n);
  if (static_cast<int>(atoms.Neighbour_Distance.size()) < n) atoms.Neighbour_Distance.resize(n);
  if (static_cast<int>(atoms.Neighbour_Translation.size()) < n) atoms.Neighbour_Translation.resize(n);
  std::vector<Vec3f> centring = spg.Lattice_Vectors;
  // At least one vector is kept, a zero one when the list is empty, so that plain cell
  // translations are still searched.
  centring.resize(std::max(1, std::min<int>(spg.Num_Lattice, static_cast<int>(centring.size()))));
  auto six = [&](int i) { return ftext::Fixed(std::string_view(atoms.Label[i - 1]).substr(0, 6), 6); };
  int e = 0;
  std::vector<Vec3f> pair;
  const Image_Search search(cell, dmax, n, 1,
                            std::vector<Vec3f>(atoms.Position.begin(), atoms.Position.begin() + std::max(n, 0)),
                            centring, centring.size() > 1);
  for (int j = 1; j <= n; ++j) {
    const Vec3f xo = atoms.Position[j - 1];
    const std::string lo_label = six(j);
    int l = 0;
    if (print)
      listing::Distance_Header(unit, dmax, lo_label, xo,
             " Orig. extr.                    Distance     tx   ty   tz       x_ext   y_ext   z_ext");
    int atom = 0;
    std::string far_label;
    bool too_many = false;
    search.For_Each(xo, [&](const Image_Candidate& c) {
      const int k = c.Atom;
      if (k != atom) {
        far_label = six(k);
        pair.assign(1, xo);
        atom = k;
      }
      const Vec3f& v = search.Centring(c.Centring);
      // The recorded translation is the sum of both parts: centring (0.5, 0.5, 0) with cell shift
      // (-1, 0, 0) gives (-0.5, 0.5, 0).
      const Vec3f t = Add(v, Vec3f{static_cast<float>(c.T[0]), static_cast<float>(c.T[1]), static_cast<float>(c.T[2])});
      const Vec3f xe = Add(search.Image(k, 1), t);
      float d = 0.0f;
      if (!Accept(cell, dmax, xo, xe, pair, d)) return true;
      if (print)
        Put(unit, "(a,2i4,a,a,a,a,a,f10.4,a,t62,3F8.4)", " ", j, k, "   (", lo_label, ")-(", far_label, "):", d,
            "  " + Triplet_Text(t), xe);
      // Counts contacts instead of flagging them: an atom k reached through two translations gives
      // 2 in row j, column k.
      ++matrix[static_cast<std::size_t>(j - 1) * n + (k - 1)];
      ++l;
      // Checked before storing, so a list never holds more than limit entries; the next accepted
      // neighbour ends the whole routine.
      if (l > limit) {
        Set_Geometry_Error("Too many connected atoms! in sub. P1_dist");
        too_many = true;
        return false;
      }
      auto& na = atoms.Neighbour_Atom[j - 1];
      auto& nd = atoms.Neighbour_Distance[j - 1];
      auto& nt = atoms.Neighbour_Translation[j - 1];
      // The length of the first vector decides for all three, so a caller that fills them
      // beforehand must keep them equally long.
      if (static_cast<int>(na.size()) < l) {
        na.resize(l, 0);
        nd.resize(l, 0.0f);
        nt.resize(l, Vec3f{});
      }
      na[l - 1] = k;
      nd[l - 1] = d;
      nt[l - 1] = t;
      bool known = false;
      // A distance is distinct unless an earlier one for the same species pair lies within 0.001.
      // The first value found stays as the reference: after 1.5400, 1.5408 is known but 1.5415 is
      // new.
      for (int q = 0; q < e && !known; ++q)
        known = std::fabs(d - atoms.Distinct_Distance[q]) <= 0.001f &&
                Equal_Species_Pair(lo_label, far_label, atoms.Distinct_Pair[q]);
      if (known) return true;
      ++e;
      if (static_cast<int>(atoms.Distinct_Distance.size()) < e) {
        atoms.Distinct_Distance.resize(e, 0.0f);
        atoms.Distinct_Pair.resize(e, std::string(20, ' '));
      }
      atoms.Distinct_Distance[e - 1] = d;
      atoms.Distinct_Pair[e - 1] = ftext::Fixed(Get_Species_Pair(lo_label, far_label), 20);
      return true;
    });
    // Leaves before this atom's count and Distinct_Count are written, so callers must test
    // Geometry_Error before using the record.
    if (too_many) return;
    atoms.Neighbour_Count[j - 1] = l;
  }
  atoms.Distinct_Count = e;
  if (!print) return;
  Put(unit, "(/,/,a)", " -------------------");
  Line(unit, " Neighbouring matrix");
  Line(unit, " -------------------");
  Line(unit, "");
  std::vector<int> numbers(n);
  for (int i = 0; i < n; ++i) numbers[i] = i + 1;
  // The atom count becomes the repeat factor, giving one column of width 3 per atom. For n = 4 the
  // text is (a,   4i3), whose inner blanks do not matter in a Fortran format.
  const std::string f1 = fortio::Format("(a,i4,a)", "(a,", n, "i3)");
  const std::string f2 = fortio::Format("(a,i4,a)", "(i3,a,", n, "i3)");
  Put(unit, f1, "     ", numbers);
  Line(unit, "");
  for (int j = 1; j <= n; ++j) {
    std::vector<int> row(matrix.begin() + static_cast<std::size_t>(j - 1) * n, matrix.begin() + static_cast<std::size_t>(j) * n);
    Put(unit, f2, j, "  ", row);
  }
  Line(unit, "");
}

void Calc_Distance_List(int lun, float dmax, const Cell_Type& cell, const Space_Group_Type& spg,
                        const Atom_List_Type& a) {
  if (!Distance_Limit_Ok(cell, dmax)) return;
  int nops = spg.Num_Reduced_Ops;
  // With an inversion centre the operators combined with it follow the reduced ones, so 4 reduced
  // operators become 8 searched.
  if (spg.Centred == 2) {
    nops *= 2;
    Line(lun, " => Symmetry operators combined with inversion centre:");
    listing::Write_Inversion_Operators(lun, spg);
  }
  nops = std::min<int>(nops, static_cast<int>(spg.Operators.size()));
  std::vector<Vec3f> centring = spg.Lattice_Vectors;
  centring.resize(std::max(1, std::min<int>(spg.Num_Lattice, static_cast<int>(centring.size()))));
  const int natoms = std::min<int>(a.N_Atoms, static_cast<int>(a.Atoms.size()));
  auto five = [&](int i) { return ftext::Fixed(std::string_view(a.Atoms[i - 1].Label).substr(0, 5), 5); };
  std::vector<Vec3f> pair;
  const Image_Search search(cell, dmax, natoms, nops, Symmetry_Images(spg, a, natoms, nops), centring,
                            centring.size() > 1);
  // Pairs already seen from the other end are not skipped, so a contact between atoms 1 and 2 is
  // listed under both.
  for (int i = 1; i <= natoms; ++i) {
    const Vec3f xo = a.Atoms[i - 1].X;
    listing::Distance_Header(lun, dmax, five(i), xo,
           " Orig. extr. p.equiv.           Distance     tx   ty   tz       x_ext   y_ext   z_ext");
    int atom = 0;
    search.For_Each(xo, [&](const Image_Candidate& c) {
      if (c.Atom != atom) {
        pair.assign(1, xo);
        atom = c.Atom;
      }
      const Vec3f& v = search.Centring(c.Centring);
      const Vec3f t = Add(v, Vec3f{static_cast<float>(c.T[0]), static_cast<float>(c.T[1]), static_cast<float>(c.T[2])});
      const Vec3f xe = Add(search.Image(c.Atom, c.Operator), t);
      float d = 0.0f;
      if (!Accept(cell, dmax, xo, xe, pair, d)) return true;
      Put(lun, "(a,3i4,a,a,a,a,a,f10.4,a,t66,3F8.4)", " ", i, c.Atom, c.Operator, "   (", five(i), ")-(",
          five(c.Atom), "):", d, "  " + Triplet_Text(t), xe);
      return true;
    });
  }
}

}  // namespace gemlat
