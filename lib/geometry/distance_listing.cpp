/*
 * Finds the neighbours of the atoms in a structure and writes their distances and angles, either
 * as plain numbers or with standard deviations, CIF loops and candidate restraints. Both listings
 * check the distance limit, build the symmetry images and let Image_Search propose candidates,
 * which a callback filters by lattice planes, repeated positions and true distance. Accepted
 * neighbours go to Neighbour_Table, while a local vector with the same numbering keeps their
 * coordinates for the angle loop of that central atom. CIF rows and the DFIX and AFIX lists wait
 * in memory until the last atom is done. Too many neighbours sets the module error and ends the
 * listing.
 */
#include "lib/geometry/distance_listing.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lib/cell/cell_conversions.h"
#include "lib/geometry/distances.h"
#include "lib/geometry/geometry_state.h"
#include "lib/geometry/listing_support.h"
#include "lib/geometry/pair_search.h"
#include "lib/math/general_maths.h"
#include "lib/symmetry/standard_rotations.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

namespace {

constexpr const char* kDashes58 = "   -------------------------------------------------------";
constexpr const char* kColumn_Head =
    " Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.";
constexpr const char* kCif_Rule =
    "#=============================================================================#";

using listing::Line;
using listing::Put;
using listing::Triplet_Text;

Vec3f Add(const Vec3f& a, const Vec3f& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

// Compares fractional coordinates as they stand, without folding by whole cells, so (0,0,0) and
// (1,0,0) are two positions. The tolerance applies to the sum of the three differences: offsets of
// 0.0004 on two axes add up to 0.0008 and still count as the same place.
bool Same_Position(const std::vector<Vec3f>& list, const Vec3f& x) {
  for (const Vec3f& q : list)
    if (std::fabs(q[0] - x[0]) + std::fabs(q[1] - x[1]) + std::fabs(q[2] - x[2]) <= 0.001f) return true;
  return false;
}

// Cheap rejection before the metric distance is worked out. A coordinate difference times the
// plane spacing is the separation along the plane normal, which cannot exceed the true distance,
// so no neighbour is lost. With spacing 5 and dmax 3, a difference of 0.7 gives 3.5 and is
// rejected.
bool Outside_Planes(const Vec3f& x, const Vec3f& x0, const Vec3f& spacing, float dmax) {
  for (int m = 0; m < 3; ++m)
    if (std::fabs(x[m] - x0[m]) * spacing[m] > dmax) return true;
  return false;
}

std::string Value_Sigma(float value, float sigma) {
  // Format_Value_Sigma writes into the string it is given, so the 20 blanks set the room for the
  // text.
  std::string t(20, ' ');
  Format_Value_Sigma(value, sigma, t);
  return t;
}

// Appends piece right after the last non-blank character of line (a blank piece adds nothing).
void Append_After_Text(std::string& line, std::string_view piece) {
  if (ftext::Len_Trim(piece) == 0) return;
  line = ftext::Trimmed(line) + std::string(piece);
}

int Nint(float x) { return static_cast<int>(std::lround(x)); }

// The images of every atom by the first nops operators, in the order of the search.
std::vector<Vec3f> Symmetry_Images(const Space_Group_Type& spg, const Atom_List_Type& a, int natoms, int nops) {
  std::vector<Vec3f> images;
  images.reserve(static_cast<std::size_t>(std::max(natoms, 0)) * static_cast<std::size_t>(std::max(nops, 0)));
  // Atoms form the outer loop and operators the inner one, so the image of atom k by operator s
  // sits at (k - 1) * nops + s - 1. With 4 operators, atom 2 and operator 3 are at index 6.
  // Image_Search must be given the same natoms and nops as this function.
  for (int k = 1; k <= natoms; ++k)
    for (int s = 1; s <= nops; ++s) images.push_back(Apply_Symop(spg.Operators[s - 1], a.Atoms[k - 1].X));
  return images;
}

// The spacing of the lattice planes equals the cell edge only where that edge is perpendicular to
// the other two, so the reciprocal lengths are used instead of the edges.
Vec3f Plane_Spacings(const Cell_Type& cell) {
  return {1.0f / cell.Recip_Lengths[0], 1.0f / cell.Recip_Lengths[1], 1.0f / cell.Recip_Lengths[2]};
}

}  // namespace

void Translation_Range(float x0, float y, float dmax, float spacing, int& lo, int& hi, bool centring) {
  // |y + t + v - x0| * spacing <= dmax, with v in [0, 1) when centring vectors are added;
  // a small margin keeps every candidate that the plane test itself, in single
  // precision, would accept.
  const double reach = spacing > 0.0f ? static_cast<double>(dmax) / spacing : 0.0;
  // Example with x0 = 0.1, y = 0.9, dmax = 3, spacing = 5 and centring on: reach is 0.6, d is -0.8
  // and margin is 0.0024. The lower end is floor(-2.4024) = -3 and the upper end is ceil(-0.1976)
  // = 0.
  const double d = static_cast<double>(x0) - y;
  const double margin = 1.0e-3 * (1.0 + std::fabs(d) + reach);
  // A centring component adds between 0 and 1 to the position, so the translation may have to be
  // up to one cell lower. The upper end needs no such allowance, because the component is never
  // negative.
  double l = std::floor(d - reach - (centring ? 1.0 : 0.0) - margin), h = std::ceil(d + reach + margin);
  // An infinite or undefined limit or coordinate gives lo > hi, an empty range over which a
  // caller's loop does nothing.
  if (!std::isfinite(l) || !std::isfinite(h)) {
    lo = 0;
    hi = -1;
    return;
  }
  // The bounds are still doubles here; clamping them first keeps the conversion to int within its
  // range.
  l = std::clamp(l, -1.0e6, 1.0e6);
  h = std::clamp(h, -1.0e6, 1.0e6);
  lo = static_cast<int>(l);
  hi = static_cast<int>(h);
}

bool Distance_Limit_Ok(const Cell_Type& cell, float dmax) {
  double boxes = 1.0;
  // Estimates the translations tried per image as the product of about 2 * dmax * a* + 3 steps per
  // axis. A cubic cell of 5 with dmax 3 gives 4.2 per axis and about 74 in all. A limit that is
  // not a number fails the isfinite test and so is refused as well.
  for (int m = 0; m < 3; ++m) boxes *= 2.0 * static_cast<double>(dmax) * cell.Recip_Lengths[m] + 3.0;
  if (std::isfinite(boxes) && boxes <= 1.0e6) return true;
  Set_Geometry_Error(" => Distance limit too large for the cell: " + fortio::Format("(g12.4)", dmax));
  return false;
}

std::string Padded_Name(std::string_view label) {
  const std::string six = ftext::Fixed(label.substr(0, std::min<std::size_t>(6, label.size())), 6);
  // The length is taken after cutting to six characters. "O" becomes "  O   " and "Fe1" becomes "
  // Fe1  "; a five-character label exactly fills the field after its one blank. Blank labels and
  // six-character ones are returned unshifted.
  const std::size_t n = ftext::Len_Trim(six);
  if (n == 1) return ftext::Fixed("  " + six, 6);
  if (n >= 2 && n <= 5) return ftext::Fixed(" " + six, 6);
  return six;
}

// ======================================================================== plain listing

void Calc_Distance_Angle_List(float dmax, float dangl, const Cell_Type& cell,
                              const Space_Group_Type& spg, const Atom_List_Type& a, const int* lun) {
  Reset_Geometry_Error();
  const int natoms = std::min<int>(a.N_Atoms, static_cast<int>(a.Atoms.size()));
  int capacity = 0;
  Allocate_Coordination_Arrays(a.N_Atoms, spg.Multiplicity, dmax, capacity);
  // Tested before the images are built and the search starts, so a refused limit leaves just the
  // error message and no listing.
  if (!Distance_Limit_Ok(cell, dmax)) return;
  const bool print = lun != nullptr && *lun > 0;
  const int unit = print ? *lun : 0;
  const Vec3f spacing = Plane_Spacings(cell);
  // This listing works with the reduced operators, doubled when Centred is 2, and hands the
  // centring vectors to the search separately. The restraints listing instead runs over the full
  // multiplicity and passes no centring.
  int nops = spg.Num_Reduced_Ops;
  if (spg.Centred == 2) {
    nops *= 2;
    if (print) {
      Line(unit, "");
      Line(unit, " => Symmetry operators combined with inversion centre:");
      listing::Write_Inversion_Operators(unit, spg);
    }
  }
  nops = std::min<int>(nops, static_cast<int>(spg.Operators.size()));
  std::vector<Vec3f> centring = spg.Lattice_Vectors;
  // At least one vector must remain, since the search combines every image with a centring vector;
  // the zero vector stands for the primitive case.
  if (centring.empty()) centring.push_back(Vec3f{});
  centring.resize(std::max(1, std::min<int>(spg.Num_Lattice, static_cast<int>(centring.size()))));

  // Takes atom numbers counted from 1, as the table and the search do, and gives exactly five
  // characters so that the columns line up.
  auto five = [&](int i) { return ftext::Fixed(std::string_view(a.Atoms[i - 1].Label).substr(0, 5), 5); };
  std::vector<Vec3f> accepted, positions;
  const Image_Search search(cell, dmax, natoms, nops, Symmetry_Images(spg, a, natoms, nops), centring,
                            centring.size() > 1);
  for (int i = 1; i <= natoms; ++i) {
    const Vec3f x0 = a.Atoms[i - 1].X;
    const std::string ni = five(i);
    if (print) listing::Distance_Header(unit, dmax, ni, x0, kColumn_Head);
    int c = 0;
    positions.clear();
    int atom = 0;
    bool too_many = false;
    search.For_Each(x0, [&](const Image_Candidate& cand) {
      const int k = cand.Atom, p = cand.Operator;
      if (k != atom) {
        // The list restarts for each neighbour atom and begins with the central position. That
        // drops the central atom itself and counts an atom on a symmetry element once, although
        // several operators lead to the same place. Two different atoms sharing a site are both
        // kept. It relies on candidates arriving grouped by atom.
        accepted.assign(1, x0);
        atom = k;
      }
      const Vec3f& y = search.Image(k, p);
      const Vec3f& v = search.Centring(cand.Centring);
      // The centring vector is part of the stored and printed translation, which may therefore be
      // fractional: v = (0.5,0.5,0) with T = (0,-1,0) gives (0.5,-0.5,0).
      const Vec3f t = Add(v, Vec3f{static_cast<float>(cand.T[0]), static_cast<float>(cand.T[1]),
                                   static_cast<float>(cand.T[2])});
      const Vec3f x = Add(y, t);
      if (Outside_Planes(x, x0, spacing, dmax)) return true;
      if (Same_Position(accepted, x)) return true;
      const float d = listing::Cart_Length(cell, x0, x);
      if (d > dmax || d < 0.001f) return true;
      ++c;
      // Checked before storing, so the table is never written beyond its limit. The return after
      // the search then leaves the count of this atom and of later ones unset by this call.
      if (c > Neighbour_Table.Max_Neighbours) {
        Set_Geometry_Error(" => Too many distances around atom: " + ni);
        too_many = true;
        return false;
      }
      accepted.push_back(x);
      Neighbour_Entry e;
      e.Atom = k;
      e.Distance = d;
      e.Translation = t;
      Neighbour_Table.Store(c, i, e);
      // Must grow in step with the table: positions[j - 1] belongs to neighbour j, and the angle
      // loop below depends on that pairing.
      positions.push_back(x);
      if (print) {
        Put(unit, "(a,3I4,a,a,a,a,a,f9.4,a,3F8.4,a,t85,a)", " ", i, k, p, "  (", ni, ")-(", five(k), "):", d,
            "   ", x, "  " + Triplet_Text(t), ftext::Trimmed(spg.Operator_Texts[p - 1]));
      }
      return true;
    });
    if (too_many) return;
    // Set before the angle test, so the table is complete even when no angles are wanted.
    Neighbour_Table.Set_Count(i, c);
    if (dangl <= 0.001f) continue;
    if (print) {
      Put(unit, "(/,/,a)", kDashes58);
      Put(unit, "(a,a,3f8.4)", "   -  Angles around atom: ", ni, x0);
      Put(unit, "(a,/)", kDashes58);
    }
    for (int j = 1; j <= c; ++j) {
      const float dj = Neighbour_Table.Neighbour_Distance(j, i);
      // dangl limits the two legs from the central atom, not the side between the neighbours.
      // Neighbours beyond dmax were never stored, so a larger dangl adds nothing.
      if (dj < 0.001f || dj > dangl) continue;
      for (int k = j + 1; k <= c; ++k) {
        const float dk = Neighbour_Table.Neighbour_Distance(k, i);
        if (dk < 0.001f || dk > dangl) continue;
        const float d13 = listing::Cart_Length(cell, positions[j - 1], positions[k - 1]);
        // Cosine rule written with ratios. For dj = 3, dk = 4 and d13 = 5 the cosine at the
        // central atom is 0, so a1 = 90; at neighbour k it is 0.8, so a2 = 36.87; the angle sum
        // leaves a3 = 53.13 at neighbour j.
        const float a1 = Acosd_sp((dj / dk + dk / dj - d13 * d13 / dj / dk) * 0.5f);
        const float a2 = Acosd_sp((d13 / dk + dk / d13 - dj * dj / d13 / dk) * 0.5f);
        const float a3 = 180.0f - a1 - a2;
        if (!print) continue;
        const std::string nj = five(Neighbour_Table.Neighbour_Atom(j, i));
        const std::string nk = five(Neighbour_Table.Neighbour_Atom(k, i));
        Put(unit, "(/,a,f8.4,a,f8.4,a,f8.4)", "     Atm-1   Atm-2   Atm-3            d12 =", dj, "  d23 =", dk,
            "   d13 =", d13);
        Put(unit, "(7a,f8.3)", "    (", nj, ")-(", ni, ")-(", nk, "):", a1);
        Put(unit, "(7a,f8.3)", "    (", ni, ")-(", nk, ")-(", nj, "):", a2);
        Put(unit, "(7a,f8.3)", "    (", ni, ")-(", nj, ")-(", nk, "):", a3);
        Put(unit, "(3a,3f8.4,3a,3f8.4)", "         (", nj, ") :", positions[j - 1], "  (", nk, ") :",
            positions[k - 1]);
      }
    }
  }
}

// ======================================================================== restraints file

namespace {

// Gathers and writes the restraints. Open and Operator_Numbers come before any step, because the
// steps need the unit and the rotation numbers. Angle lines are written as they are found, while
// the distance and AFIX lists are kept for Closing, which prints their totals ahead of them.
struct Restraints_File {
  int unit = 0;
  bool open = false;
  // rdmax is tested by the caller before Distance_Step, whereas ramin is applied inside
  // Angle_Step.
  float rdmax = 0.0f, ramin = 45.0f;
  int identity = 1;
  std::vector<int> itnum;
  // Stored distance restraints: the control-file line, its DFIX line, and the two full
  // labels, which the repetition test compares (the control-file line holds only four
  // characters of each).
  struct Distance { std::string pcr, dfix, label1, label2; };
  std::vector<Distance> distances;
  std::vector<std::string> afix;

  void Open(int lun, const std::string& name) {
    unit = lun;
    // On failure the member open stays false, and the caller then skips the restraint steps but
    // carries on with the listing and the CIF output.
    if (units::Open(unit, name, {.status = "replace", .action = "write"}) != 0) {
      Set_Geometry_Error("Error opening the restraints file: " + name);
      return;
    }
    open = true;
    Line(unit, " FILE with lines for soft distance and angle constraints (restraints).");
    Line(unit, " It is intended to help editing PCR files with restraints by pasting, ");
    Line(unit, " after correcting the values as wished, to the appropriate lines.  ");
    Line(unit, " Lines with repeated identical distances have been excluded because symmetry ");
    Line(unit, " already force a hard constraint.");
    Line(unit, " Accidental coincidences have also been excluded, check that in list of distances! ");
    Put(unit, "(/,a)", " Warning! ");
    Put(unit, "(a,/,a,/)", " Symmetry constrained angles have not been eliminated,", " this has to be performed by hand!");
  }

  void Operator_Numbers(const Space_Group_Type& spg) {
    // Standard rotations are looked up among numbers 25 to 36 for hexagonal axes and 1 to 24
    // otherwise. The first number of the range is taken as the identity, which Angle_Step uses to
    // recognise untransformed neighbours.
    const int first = spg.Hexagonal_Axes ? 25 : 1, last = spg.Hexagonal_Axes ? 36 : 24;
    identity = first;
    itnum.assign(spg.Operators.size(), 0);
    for (std::size_t j = 0; j < spg.Operators.size(); ++j)
      itnum[j] = Find_Standard_Rotation(spg.Operators[j].Rot, first, last);
  }

  // Takes an operator number counted from 1 and gives 0 for one outside the table.
  int It(int op) const { return op >= 1 && op <= static_cast<int>(itnum.size()) ? itnum[op - 1] : 0; }

  void Distance_Step(const Space_Group_Type& spg, const Atom_Type& ai, const Atom_Type& ak, int op,
                     const Vec3f& t, float d, float sd) {
    // The control-file line names only the rotation, so its translation must include the
    // operator's own part. The DFIX line instead gets a symmetry code built from op and t, where
    // op already implies that part.
    const Vec3f whole = Add(t, spg.Operators[op - 1].Tr);
    const std::string line = ftext::Fixed(
        fortio::Format("(a4,2x,a4,i5,3f10.5,5x,2f7.4)", ai.Label, ak.Label, It(op), whole, d, sd), 132);
    const std::string l1 = ftext::Trimmed(ai.Label), l2 = ftext::Trimmed(ak.Label);
    for (auto r = distances.rbegin(); r != distances.rend(); ++r) {
      const bool same_atoms = (r->label1 == l1 && r->label2 == l2) || (r->label1 == l2 && r->label2 == l1);
      // The fields before the distance fill 4 + 2 + 4 + 5 + 30 + 5 = 50 columns, so comparing from
      // index 50 covers just the printed distance and sigma. Two contacts between the same labels,
      // in either order, that both print 1.9534 with equal sigmas become one restraint, whatever
      // their operators.
      if (same_atoms && r->pcr.compare(50, std::string::npos, line, 50, std::string::npos) == 0) return;
    }
    std::string dfix = fortio::Format("(a,2f9.5,a)", "DFIX ", d, sd, "  " + l1 + "  " + l2);
    Append_After_Text(dfix, ftext::Trimmed(Get_Symmetry_Code(op, t)));
    distances.push_back({line, dfix, l1, l2});
  }

  void Angle_Heading(const Atom_Type& ai) {
    Put(unit, "(a,a)", "=> Help for possible angle restraints around atom ", ftext::Fixed(ai.Label, 20));
  }

  // One neighbour of the central atom as the restraint lines need it. t is the translation found
  // by the search, and whole adds the translation of the operator to it.
  struct Leg {
    std::string name;   // padded name
    // op counts from 1 in the operator list of the space group; it is the standard rotation number
    // given by It.
    int op = 0, it = 0;
    Vec3f t{}, whole{};
    float angle = 0.0f, sigma = 0.0f;   // angle at this neighbour
  };

  // Angle lines and AFIX lines of one pair of neighbours j and k around the central atom.
  void Angle_Step(const std::string& label_i, const Leg& j, const Leg& k, float ang_i, float sig_i) {
    const std::string li6 = ftext::Fixed(label_i, 20);
    auto angle_line = [&](const std::string& n1, const std::string& n2, const std::string& n3, const Leg& b,
                          const Leg& c, float ang, float sig) {
      Put(unit, "(3(a6,1x),i3,i4,1x,3f8.4,1x,3f8.4,2f7.2)", n1, n2, n3, b.it, c.it, b.whole, c.whole, ang, sig);
    };
    // Up to four lines come from one triangle: w1 and w2 for the angles at the neighbours j and k,
    // w3 and w4 for the angle at the central atom, started from j or from k. In each line the atom
    // at the apex stands in the middle.
    const bool w1 = j.angle >= ramin, w2 = k.angle >= ramin;
    auto untransformed = [&](const Leg& l) {
      // The translation test uses whole, so an identity rotation combined with a centring
      // translation does not count as untransformed.
      return l.it == identity && std::fabs(l.whole[0]) + std::fabs(l.whole[1]) + std::fabs(l.whole[2]) < 0.001f;
    };
    // A line carries operators for two atoms only, so its first atom must be untransformed. For
    // the central angle that atom is a neighbour, and its identity entry then serves equally for
    // the central atom. If both neighbours qualify, the angle is written in both directions.
    const bool w3 = ang_i >= ramin && untransformed(j);
    const bool w4 = ang_i >= ramin && untransformed(k);
    if (w1) angle_line(li6, j.name, k.name, j, k, j.angle, j.sigma);
    if (w2) angle_line(li6, k.name, j.name, k, j, k.angle, k.sigma);
    if (w3) angle_line(ftext::Adjustl(j.name), li6, k.name, j, k, ang_i, sig_i);
    if (w4) angle_line(ftext::Adjustl(k.name), " " + li6, j.name, k, j, ang_i, sig_i);

    const std::string lt = ftext::Trimmed(label_i);
    const std::string code_j = ftext::Trimmed(Get_Symmetry_Code(j.op, j.t));
    const std::string code_k = ftext::Trimmed(Get_Symmetry_Code(k.op, k.t));
    const std::string nj = ftext::Trimmed(j.name), nk = ftext::Trimmed(k.name);
    std::vector<std::string> cand;
    // Pieces are joined after the last visible character, so a blank symmetry code leaves no gap
    // in the line.
    auto make_afix = [&](float ang, float sig, const std::string& first, std::initializer_list<std::string> pieces) {
      std::string l = fortio::Format("(a,2f9.3,a)", "AFIX ", ang, sig, first);
      for (const auto& p : pieces) Append_After_Text(l, p);
      cand.push_back(l);
    };
    if (w1) make_afix(j.angle, j.sigma, "  " + lt + " " + nj, {code_j, " " + nk, code_k});
    if (w2) make_afix(k.angle, k.sigma, "  " + lt + " " + nk, {code_k, " " + nj, code_j});
    // The first neighbour gets no symmetry code here, because w3 and w4 hold only when it is
    // untransformed.
    if (w3) make_afix(ang_i, sig_i, " " + nj + "  " + lt, {" " + nk, code_k});
    if (w4) make_afix(ang_i, sig_i, " " + nk + "  " + lt, {" " + nj, code_j});
    // Two lines that agree up to their first symmetry code count as the same restraint.
    const bool test = !afix.empty();
    for (const auto& c : cand) {
      if (test) {
        const std::size_t us = c.find('_');
        // The compared head ends with the underscore itself, or is the whole line if there is
        // none. Angle and sigma stand at the start of the line, so lines that differ in either are
        // kept apart.
        const std::size_t n = us == std::string::npos ? ftext::Len_Trim(c) : us + 1;
        const std::string head = ftext::Fixed(c, n);
        bool repeated = false;
        for (auto r = afix.rbegin(); r != afix.rend() && !repeated; ++r) repeated = ftext::Fixed(*r, n) == head;
        if (repeated) continue;
      }
      afix.push_back(c);
    }
  }

  // Called once after the last atom; it writes the collected lists and then closes the file. When
  // a search is broken off, Close alone is called and these lists are not written.
  void Closing() {
    const int nd = static_cast<int>(distances.size());
    Put(unit, "(/,a,i5)", "=> Total number of independent distances: ", nd);
    Put(unit, "(a,/)", "   List of possible restraints: ");
    Line(unit, " At1   At2  ITnum     T1        T2        T3          DIST   SIGMA");
    for (const auto& d : distances) Line(unit, "  " + ftext::Trimmed(d.pcr));
    Put(unit, "(/,a)", "   ========================================= ");
    Line(unit, "   List of possible restraints in GMX format ");
    Put(unit, "(a,/)", "   ========================================= ");
    Put(unit, "(/,a,i5)", "=> Total number of independent distance restraints: ", nd);
    for (const auto& d : distances) Line(unit, ftext::Trimmed(d.dfix));
    Put(unit, "(/,a,i5)", "=> Total number of possible angle restraints: ", static_cast<int>(afix.size()));
    for (const auto& l : afix) Line(unit, ftext::Trimmed(l));
    Close();
  }

  void Close() {
    if (open) units::Close(unit);
    open = false;
  }
};

// CIF geometry loops, kept until the end of the search.
struct Cif_Output {
  // Bonds and angles turn up alternately as the search moves from atom to atom, but a CIF loop
  // needs its rows together, hence two lists that Loops writes one after the other.
  int unit = 0;
  std::vector<std::string> bonds, angles;

  void Head(const Space_Group_Type& spg) {
    Line(unit, " ");
    Line(unit, kCif_Rule);
    Line(unit, "#                      UNIT CELL INFORMATION                                  #");
    Line(unit, kCif_Rule);
    Line(unit, "_symmetry_cell_setting                " + ftext::Trimmed(spg.CrystalSys));
    Line(unit, "_symmetry_space_group_name_H-M       '" + ftext::Trimmed(spg.HM_Symbol) + "'");
    Line(unit, "_symmetry_space_group_name_Hall      '" + ftext::Trimmed(spg.Hall_Symbol) + "'");
    Line(unit, " ");
    Line(unit, "loop_");
    Line(unit, "    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'");
    // Bounded by the number of stored texts as well as by the multiplicity, so a short text list
    // is not read past its end.
    for (int j = 0; j < spg.Multiplicity && j < static_cast<int>(spg.Operator_Texts.size()); ++j)
      Line(unit, "'" + ftext::Trimmed(spg.Operator_Texts[j]) + "'");
    Line(unit, " ");
    Line(unit, kCif_Rule);
    Line(unit, "#                       MOLECULAR GEOMETRY                                    #");
    Line(unit, kCif_Rule);
  }

  // Builds the CIF site code: operator number, underscore and three digits in which 5 means no
  // translation. Operator 4 with t = (1,0,-1) gives 4_654. The flag adds the "?" of the
  // publication column, which must come last in a row, so Angle sets it for its second code only.
  static std::string Code(int op, const Vec3f& t, bool flag) {
    const std::string c = flag ? fortio::Format("(a,i3,a,3i1,a)", " ", op, "_", Nint(t[0]) + 5, Nint(t[1]) + 5,
                                                Nint(t[2]) + 5, " ?")
                               : fortio::Format("(a,i3,a,3i1)", " ", op, "_", Nint(t[0]) + 5, Nint(t[1]) + 5,
                                                Nint(t[2]) + 5);
    return ftext::Fixed(c, 12);
  }

  void Bond(const Atom_Type& ai, const Atom_Type& ak, const std::string& text, int op, const Vec3f& t) {
    // Bonds past 1500 are dropped without an error, and the same holds for angles past 6000.
    if (bonds.size() >= 1500) return;
    bonds.push_back(fortio::Format("(6a)", ftext::Fixed(ai.Label, 4), "  ", ftext::Fixed(ak.Label, 4), " ",
                                   ftext::Fixed(text, 12), Code(op, t, true)));
  }

  void Angle(const std::string& nj, const std::string& ni, const std::string& nk, const std::string& text,
             int opj, const Vec3f& tj, int opk, const Vec3f& tk) {
    if (angles.size() >= 6000) return;
    angles.push_back(fortio::Format("(10a)", ftext::Fixed(nj, 4), " ", ftext::Fixed(ni, 4), " ", nk,
                                    ftext::Fixed(text, 12), " ", ftext::Trimmed(Code(opj, tj, false)), " ",
                                    ftext::Trimmed(Code(opk, tk, true))));
  }

  void Loops() {
    // An empty list writes no header, since a loop without rows is not valid CIF.
    if (!bonds.empty()) {
      for (const char* s : {"loop_", "   _geom_bond_atom_site_label_1", "   _geom_bond_atom_site_label_2",
                            "   _geom_bond_distance", "   _geom_bond_site_symmetry_2", "   _geom_bond_publ_flag"})
        Line(unit, s);
      for (const auto& b : bonds) Line(unit, ftext::Trimmed(b));
    }
    if (!angles.empty()) {
      for (const char* s : {"", "loop_", "   _geom_angle_atom_site_label_1", "   _geom_angle_atom_site_label_2",
                            "   _geom_angle_atom_site_label_3", "   _geom_angle", "   _geom_angle_site_symmetry_1",
                            "   _geom_angle_site_symmetry_3", "   _geom_angle_publ_flag"})
        Line(unit, s);
      for (const auto& l : angles) Line(unit, ftext::Trimmed(l));
    }
  }
};

}  // namespace

// ======================================================================== listing with sigmas

void Calc_Distance_Angle_Restraints(float dmax, float dangl, const Cell_Type& cell,
                                    const Space_Group_Type& spg, const Atom_List_Type& a,
                                    const Restraint_Options& options) {
  const bool print = options.Lun && *options.Lun >= 1;
  const int unit = print ? *options.Lun : 0;
  Reset_Geometry_Error();
  int capacity = 0;
  Allocate_Coordination_Arrays(a.N_Atoms, spg.Multiplicity, dmax, capacity);
  if (!Distance_Limit_Ok(cell, dmax)) return;
  const int natoms = std::min<int>(a.N_Atoms, static_cast<int>(a.Atoms.size()));
  const int nops = std::min<int>(spg.Multiplicity, static_cast<int>(spg.Operators.size()));
  Cr_Orth_Derivatives deriv{};
  // The derivatives in the frame of the cell's own matrix: D . (dM d) needs both in one frame.
  Get_Cr_Orth_Derivatives(cell, deriv, cell.Cartesian_Frame);

  Restraints_File rf;
  const bool restraints = options.Lun_Restraints.has_value();
  if (restraints) {
    rf.rdmax = options.Rdmax.value_or(dmax);
    rf.ramin = options.Ramin.value_or(45.0f);
    rf.Open(*options.Lun_Restraints,
            options.Restraints_File ? ftext::Trimmed(*options.Restraints_File) : std::string("GMLT_Restraints.tpcr"));
    rf.Operator_Numbers(spg);
  }
  // False both when no restraints file was asked for and when it could not be opened, so the steps
  // below need one test.
  const bool write_restraints = restraints && rf.open;
  Cif_Output cif;
  const bool with_cif = options.Lun_Cif.has_value();
  if (with_cif) {
    cif.unit = *options.Lun_Cif;
    cif.Head(spg);
  }
  const Vec3f spacing = Plane_Spacings(cell);

  struct Found {
    Vec3f x, s, t;
  };
  std::vector<Found> found;
  std::vector<Vec3f> accepted;
  std::vector<std::string> names(natoms);
  for (int i = 0; i < natoms; ++i) names[i] = Padded_Name(a.Atoms[i].Label);
  // The operators already run over the full multiplicity, so a single zero vector is passed and
  // the translations T are whole numbers, as the one-digit CIF codes require.
  const Image_Search search(cell, dmax, natoms, nops, Symmetry_Images(spg, a, natoms, nops), {Vec3f{}}, false);

  for (int i = 1; i <= natoms; ++i) {
    const Atom_Type& ai = a.Atoms[i - 1];
    const Vec3f xi = ai.X, si = ai.X_Std;
    const std::string& name_i = names[i - 1];
    if (print) listing::Distance_Header(unit, dmax, name_i, xi, kColumn_Head);
    int nc = 0;
    found.clear();
    int atom = 0;
    bool too_many = false;
    search.For_Each(xi, [&](const Image_Candidate& cand) {
      const int k = cand.Atom, j = cand.Operator;
      const Atom_Type& ak = a.Atoms[k - 1];
      if (k != atom) {
        accepted.assign(1, xi);
        atom = k;
      }
      const Vec3f t{static_cast<float>(cand.T[0]), static_cast<float>(cand.T[1]), static_cast<float>(cand.T[2])};
      const Vec3f x1 = Add(search.Image(k, j), t);
      if (Outside_Planes(x1, xi, spacing, dmax)) return true;
      if (Same_Position(accepted, x1)) return true;
      float d, sd;
      Calc_Distance_Sigma(cell, deriv, xi, x1, si, ak.X_Std, d, sd);
      // The distance is tested before sd is used, because sd has no meaning for coinciding points.
      if (d > dmax || d < 0.001f) return true;
      ++nc;
      if (nc > Neighbour_Table.Max_Neighbours) {
        Set_Geometry_Error(" => Too many distances around atom: " + name_i);
        too_many = true;
        return false;
      }
      accepted.push_back(x1);
      Neighbour_Table.Store(nc, i, Neighbour_Entry{k, j, d, sd, t});
      // Kept in step with the table, so found[j - 1] holds the position, coordinate sigmas and
      // translation of neighbour j.
      found.push_back({x1, ak.X_Std, t});
      // The text of the distance only where it is written.
      const std::string text = print || with_cif ? Value_Sigma(d, sd) : std::string();
      if (print)
        Put(unit, "(a,3i4,a,a,a,a,a,a12,3F8.4,a,t85,a)", " ", i, k, j, "  (", name_i, ")-(", names[k - 1],
            "):", text, x1, "  " + Triplet_Text(t), ftext::Trimmed(spg.Operator_Texts[j - 1]));
      if (write_restraints && d <= rf.rdmax) rf.Distance_Step(spg, ai, ak, j, t, d, sd);
      if (with_cif) cif.Bond(ai, ak, text, j, t);
      return true;
    });
    // The restraints file has to be closed on this early exit, since Closing is not reached.
    if (too_many) {
      rf.Close();
      return;
    }
    Neighbour_Table.Set_Count(i, nc);
    if (dangl <= 0.001f) continue;

    if (write_restraints) rf.Angle_Heading(ai);
    if (print) {
      Put(unit, "(/,/,a)", kDashes58);
      Put(unit, "(a,a,3f8.4)", "   -  Angles around atom: ", name_i, xi);
      Put(unit, "(a,/)", kDashes58);
    }
    for (int j = 1; j <= nc; ++j) {
      const float da = Neighbour_Table.Neighbour_Distance(j, i);
      if (da < 0.001f || da > dangl) continue;
      const float sa = Neighbour_Table.Neighbour_Sigma(j, i);
      const int atom_j = Neighbour_Table.Neighbour_Atom(j, i);
      for (int k = j + 1; k <= nc; ++k) {
        const float db = Neighbour_Table.Neighbour_Distance(k, i);
        if (db < 0.001f || db > dangl) continue;
        const float sb = Neighbour_Table.Neighbour_Sigma(k, i);
        const int atom_k = Neighbour_Table.Neighbour_Atom(k, i);
        float dc, sc;
        Calc_Distance_Sigma(cell, deriv, found[j - 1].x, found[k - 1].x, found[j - 1].s, found[k - 1].s, dc, sc);
        // Two different atoms may share a site, for example in mixed occupation; their separation
        // is zero and would be a divisor in the angles below.
        if (dc < 0.0001f) continue;
        const float th_i = Acosd_sp((da / db + db / da - dc * dc / (da * db)) * 0.5f);
        const float th_k = Acosd_sp((dc / db + db / dc - da * da / (dc * db)) * 0.5f);
        const float th_j = 180.0f - th_i - th_k;
        // The first two sides passed are those that meet at the angle and the third is the one
        // opposite, with the sigmas in the same order. Swapping them would weight the errors
        // wrongly.
        const float sg_i = Triangle_Angle_Sigma(da, db, dc, sa, sb, sc, th_i);
        const float sg_k = Triangle_Angle_Sigma(db, dc, da, sb, sc, sa, th_k);
        const float sg_j = Triangle_Angle_Sigma(da, dc, db, sa, sc, sb, th_j);
        const std::string& name_j = names[atom_j - 1];
        const std::string& name_k = names[atom_k - 1];
        const std::string text_i = Value_Sigma(th_i, sg_i);
        if (print) {
          Put(unit, "(/,a,3a21)", "     Atm-1   Atm-2   Atm-3           ", " d12 =" + Value_Sigma(da, sa),
              "  d23 =" + Value_Sigma(db, sb), "   d13 =" + Value_Sigma(dc, sc));
          Put(unit,
              "(\"    (\",a,\")-(\",a,\")-(\",a,\"):\",a12/\"    (\",a,\")-(\",a,\")-(\",a,\"):\",a12/"
              "\"    (\",a,\")-(\",a,\")-(\",a,\"):\",a12/\"         (\",a,\") :\",3f9.5,\"  (\",a,\") :\",3f9.5)",
              name_j, name_i, name_k, text_i, name_i, name_k, name_j, Value_Sigma(th_k, sg_k), name_i, name_j,
              name_k, Value_Sigma(th_j, sg_j), name_j, found[j - 1].x, name_k, found[k - 1].x);
        }
        const int op_j = Neighbour_Table.Neighbour_Operator(j, i);
        const int op_k = Neighbour_Table.Neighbour_Operator(k, i);
        if (write_restraints) {
          Restraints_File::Leg lj{name_j, op_j, rf.It(op_j), found[j - 1].t,
                                  Add(found[j - 1].t, spg.Operators[op_j - 1].Tr), th_j, sg_j};
          Restraints_File::Leg lk{name_k, op_k, rf.It(op_k), found[k - 1].t,
                                  Add(found[k - 1].t, spg.Operators[op_k - 1].Tr), th_k, sg_k};
          rf.Angle_Step(ai.Label, lj, lk, th_i, sg_i);
        }
        // This limit of 45 degrees is fixed for the CIF loop and does not follow Ramin.
        if (with_cif && th_i > 45.0f)
          cif.Angle(name_j, name_i, name_k, text_i, op_j, found[j - 1].t, op_k, found[k - 1].t);
      }
    }
  }
  if (write_restraints) rf.Closing();
  if (with_cif) cif.Loops();
}

}  // namespace gemlat
