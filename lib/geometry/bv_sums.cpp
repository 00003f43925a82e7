// Bond-valence sums, the distortion report and the figures of merit.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "lib/geometry/bond_valence.h"
#include "lib/geometry/geometry_state.h"
#include "lib/tables/bond_valence_tables.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

namespace {

void Line(int unit, std::string_view s) { units::Write_Record(unit, s); }

template <class... A>
void Put(int unit, std::string_view fmt, const A&... a) {
  units::Write(unit, fmt, a...);
}

// 1 + Tol/100, or 1.2 when Tol is not above 0.1 percent.
float Tolerance_Factor(float tol) {
  float t = tol * 0.01f;
  // The negated test also catches NaN and negative tolerances, so they take 0.2 as zero does. A
  // Tol of 15 gives a factor of 1.15, and a Tol of 0 gives 1.2.
  if (!(t > 0.001f)) t = 0.2f;
  return 1.0f + t;
}

// A charge of exactly zero counts as positive, so a neutral atom can bond to an anion but not to a
// cation or to another neutral atom.
int Sign(float q) { return q < 0.0f ? -1 : 1; }

// Whether the species numbers and the pair arrays allow reading pair (s1, s2).
bool Pair_Ok(const BVS_Atom_Set_Type& a, int s1, int s2) {
  // Species numbers are 1-based while the arrays are read at s - 1, hence the lower bound of 1 and
  // the inclusive upper bounds. Tables or radii smaller than the species count make the answer
  // false, so callers test this before they index.
  return s1 >= 1 && s2 >= 1 && s1 <= a.N_Species && s2 <= a.N_Species &&
         s1 <= static_cast<int>(BVS_d0.rows()) && s2 <= static_cast<int>(BVS_d0.cols()) &&
         s1 <= static_cast<int>(BVS_B0.rows()) && s2 <= static_cast<int>(BVS_B0.cols()) &&
         s1 <= static_cast<int>(a.Radius.size()) && s2 <= static_cast<int>(a.Radius.size());
}

// The radius the bond rule takes for each atom (index i - 1). Atoms of one sign given at one
// site share it (Fe and Mg on one cation site), and a site has one list of bonds: its atoms
// take the largest of their radii, so that a neighbour bonded to one of them is bonded to
// every one. Two atoms share a site when one stands on an image of the other under an operator
// of the group (the identity alone without one), each fractional coordinate agreeing within
// 1.0E-4, whole translations apart: one structure gives one answer whichever of the
// equivalent positions a file names. The images are sorted into cells of that size, so that a
// large set costs no more than its atoms times the operators.
std::vector<float> Site_Radii(const BVS_Atom_Set_Type& a, int natoms, const Space_Group_Type* spg) {
  constexpr double tol = 1.0e-4;
  // Has to stay the reciprocal of tol. The wrap in pack counts on exactly this many cells spanning
  // one lattice period.
  constexpr std::int64_t cells = 10000;   // 1 / tol
  const std::size_t n = static_cast<std::size_t>(std::max(natoms, 0));
  std::vector<float> own(n, 0.0f);
  using Point = std::array<double, 3>;
  // Folds each coordinate into one unit cell, for example -0.25 to 0.75. A non-finite coordinate
  // becomes 0, because converting it to an integer cell index in cell_of would be undefined.
  auto reduced = [](const Point& x) {
    Point r{};
    for (int c = 0; c < 3; ++c) r[static_cast<std::size_t>(c)] = std::isfinite(x[c]) ? x[c] - std::floor(x[c]) : 0.0;
    return r;
  };
  auto cell_of = [&](const Point& x) {
    std::array<std::int64_t, 3> k{};
    for (int c = 0; c < 3; ++c) k[static_cast<std::size_t>(c)] = static_cast<std::int64_t>(std::floor(x[c] / tol));
    return k;
  };
  // Makes one key from three cell indices, wrapping each into 0 to 9999 first. Index -1 becomes
  // 9999 and 10000 becomes 0, so cells on opposite faces of the unit cell are neighbours. The
  // largest key is just under 1.0E12, which is why 64-bit integers are used.
  auto pack = [&](std::int64_t x, std::int64_t y, std::int64_t z) {
    auto w = [&](std::int64_t c) { return ((c % cells) + cells) % cells; };
    return (w(x) * cells + w(y)) * cells + w(z);
  };
  // The operators (rotation, translation) the images are made with.
  std::vector<std::pair<Mat3i, Vec3f>> ops;
  if (spg != nullptr)
    for (const Sym_Oper_Type& o : spg->Operators) ops.emplace_back(o.Rot, o.Tr);
  // With no group, or a group without operators, the identity still files each atom under its own
  // position, so atoms listed at the same coordinates are found.
  if (ops.empty()) ops.emplace_back(Mat3i{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, Vec3f{});
  std::vector<Point> position(n);
  struct Image {
    int atom;
    Point x;
  };
  std::unordered_map<std::int64_t, std::vector<Image>> at;
  for (std::size_t i = 0; i < n; ++i) {
    const Atom_Type& ai = a.Atom[i];
    const int s = ai.Indices[0];
    // A species number outside the radius list gives a radius of 0 instead of a read out of range.
    // Such an atom cannot enlarge the radius of its site.
    own[i] = s >= 1 && s <= static_cast<int>(a.Radius.size()) ? a.Radius[static_cast<std::size_t>(s - 1)] : 0.0f;
    position[i] = reduced({ai.X[0], ai.X[1], ai.X[2]});
    for (const auto& [rot, tr] : ops) {
      Point y{};
      for (int r = 0; r < 3; ++r)
        y[static_cast<std::size_t>(r)] = rot[r][0] * static_cast<double>(ai.X[0]) + rot[r][1] * static_cast<double>(ai.X[1]) +
                                         rot[r][2] * static_cast<double>(ai.X[2]) + tr[r];
      y = reduced(y);
      const auto k = cell_of(y);
      // Images are stored with the zero-based atom number. All images of all atoms must be filed
      // before the search below, since an atom may share its site with one that comes later in the
      // list.
      at[pack(k[0], k[1], k[2])].push_back({static_cast<int>(i), y});
    }
  }
  // Removing the nearest whole number makes the comparison periodic. For 0.99998 and 0.00002 the
  // difference is 0.99996, which leaves 0.00004 after rounding and passes the limit.
  auto same_position = [&](const Point& p, const Point& q) {
    for (int c = 0; c < 3; ++c) {
      const double d = p[c] - q[c];
      if (!(std::fabs(d - std::round(d)) <= tol)) return false;
    }
    return true;
  };
  std::vector<float> site = own;
  for (std::size_t i = 0; i < n; ++i) {
    const Atom_Type& ai = a.Atom[i];
    const auto k = cell_of(position[i]);
    // Two positions within tol of each other can fall on either side of a cell border, so the 26
    // surrounding cells are searched as well as the atom's own.
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          const auto it = at.find(pack(k[0] + dx, k[1] + dy, k[2] + dz));
          if (it == at.end()) continue;
          for (const Image& img : it->second) {
            const std::size_t p = static_cast<std::size_t>(img.atom);
            // The maximum is taken over the radii in own, not over values already raised in site,
            // so the result does not depend on the order of the atoms. Atoms of opposite sign at
            // one position do not affect each other.
            if (p != i && Sign(a.Atom[p].Charge) == Sign(ai.Charge) && same_position(position[i], img.x))
              site[i] = std::max(site[i], own[p]);
          }
        }
  }
  return site;
}

// Whether neighbour k of atom i at distance d is bonded: opposite signs, within the sum
// of the radii of their sites times the tolerance factor.
bool Bonded(const std::vector<float>& site_radius, const Atom_Type& ai, int i, const Atom_Type& ak, int k, float d,
            float factor) {
  // Atoms i and k are 1-based here, while site_radius is zero-based. With site radii of 0.7 and
  // 1.4 and a factor of 1.2 the limit is 2.52, and a distance equal to the limit still counts as
  // bonded.
  if (Sign(ai.Charge) == Sign(ak.Charge)) return false;
  return d <= (site_radius[static_cast<std::size_t>(i - 1)] + site_radius[static_cast<std::size_t>(k - 1)]) * factor;
}

// Rounds to nearest, halves away from zero. Non-finite input gives 0, and the clamp keeps the
// result within int.
int Nint(double x) {
  if (!std::isfinite(x)) return 0;
  return static_cast<int>(std::lround(std::clamp(x, -2.0e9, 2.0e9)));
}
// Adds a half and truncates toward zero, which matches Nint for non-negative values but not for
// negative ones: -0.7 gives 0 here and -1 in Nint.
int Int_Half(double x) {
  if (!std::isfinite(x)) return 0;
  return static_cast<int>(std::clamp(x + 0.5, -2.0e9, 2.0e9));
}

constexpr const char* kRule71 = "    -------------------------------------------------------------------";

// The index n runs from 0 to 3, in the same order as values and unit_text in Calc_BVS. The three
// lists must be changed together.
std::string Index_Line(int n) {
  static const char* texts[4] = {
      " =>  Old Global Instability Index (  GII=SQRT{SUM{|BVS-abs(q)|^2}/Num_Atoms} ) =",
      " =>  Normalized   GII(a)=       SUM {|BVS-abs(q)|  *mult}       /N_Atoms_UCell =",
      " =>  Normalized   GII(b)=       SUM {|BVS-abs(q)|  *mult/abs(q)}/N_Atoms_UCell =",
      " =>  Normalized   GII(c)= SQRT{ SUM {|BVS-abs(q)|^2*mult}       /N_Atoms_UCell}="};
  return ftext::Fixed(texts[n], 80);
}

}  // namespace

// Writes the full report to lun and one line per coordinated atom to a separate summary file.
// Neighbour_Table is read but not filled here, so it must already hold the neighbours of this atom
// set. The site radii are worked out once, then each atom's bonds are summed, and the four
// instability indices follow from totals kept over the atoms.
void Calc_BVS(const BVS_Atom_Set_Type& a, int lun, std::optional<int> n_user, std::span<const std::string> lines,
              std::optional<std::string_view> file_code, const Space_Group_Type* spg) {
  Reset_Bond_Valence_Error();
  const float factor = Tolerance_Factor(a.Tol);
  const int natoms = std::min<int>(a.Natoms, static_cast<int>(a.Atom.size()));
  const std::vector<float> site_radius = Site_Radii(a, natoms, spg);

  Line(lun, "");
  Line(lun, "  ------------------------------------------------");
  Line(lun, "  {--- BOND-VALENCE AND POLYHEDRA DISTORTIONS ---}");
  Line(lun, "  ------------------------------------------------");
  Line(lun, "");
  Line(lun, " Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}");
  if (n_user) {
    Line(lun, "   (read from external conditions)");
    // Runs before BVS_d0 and BVS_B0 are read, so that the check, the listing and the sums below
    // all see the tables as this call leaves them.
    if (!lines.empty()) Set_BVS_User_Params(a, *n_user, lines);
  } else {
    Line(lun, "   (data read from internal table)");
  }
  Line(lun, "");
  // Testing the highest species number against itself covers every cation-anion pair in the
  // listing, as the other numbers are smaller. On failure the routine returns after the heading,
  // before the summary file is opened.
  if (!Pair_Ok(a, a.N_Species, a.N_Species) && a.N_Species > 0) {
    Set_Bond_Valence_Error(" The bond-valence parameters of the species are not set");
    return;
  }
  for (int i = 1; i <= a.N_Cations; ++i)
    for (int n = a.N_Cations + 1; n <= a.N_Species; ++n) {
      Put(lun, "(a,i3,a,a4,a,i3,a,a4,a,f6.3,a,f6.3,a)", "   Type", i, ": ", a.Species[i - 1], " with type", n, ": ",
          a.Species[n - 1], " d0=", BVS_d0(i - 1, n - 1), "    B0=", BVS_B0(i - 1, n - 1),
          "   => Reference: " + BV_Reference_Text(BV_Pair_Ref(i - 1, n - 1)));
      Put(lun, "(a,a4,a,f6.3,a,a,a4,a,f6.3,a)", "   Cation (Eff. radius): ", a.Species[i - 1], "(", a.Radius[i - 1],
          ")   ", "   Anion  (Eff. radius): ", a.Species[n - 1], "(", a.Radius[n - 1], ")");
      Line(lun, "");
    }

  const std::string sum_name =
      file_code ? std::string(ftext::Trim(*file_code)) + "_sum.bvs" : std::string("summary.bvs");
  int sum_unit = -1;
  Get_Free_Logical_Unit(sum_unit);
  // Opening is tried only with a positive unit number. A failure does not stop the report: the
  // output to lun is completed and the error is set at the end.
  bool sum_open = sum_unit > 0 && units::Open(sum_unit, sum_name, {.status = "replace", .action = "write"}) == 0;
  if (sum_open) {
    Line(sum_unit, "  Subroutine Calc_BVS (version: March-2005)");
    if (file_code)
      Line(sum_unit, "  Title: Summary of Bond-Valence calculations for file: " + std::string(ftext::Trim(*file_code)) +
                         ".gmx");
    else
      Line(sum_unit, "  Title: Summary of Bond-Valence calculations ");
    Line(sum_unit, "   Atom      Coord  D_aver Sigm   Distort(x10-4)    Valence    BVSum(Sigma)");
  }

  // Running totals for the four indices in the order of Index_Line: squared deviations, then
  // absolute, percentage and squared deviations weighted by site content.
  float g0 = 0.0f, ga = 0.0f, gb = 0.0f, gc = 0.0f;
  for (int i = 1; i <= natoms; ++i) {
    const Atom_Type& ai = a.Atom[i - 1];
    Line(lun, "");
    Line(lun, "");
    Line(lun, kRule71);
    Put(lun, "(a,a4,a,f6.3,a,i3,a)", " => Bond-valence and coordination of atom: ", ai.Label, " occupancy: ",
        ai.Vars[0], "(", Int_Half(1000.0 * ai.Vars[1]), ")");
    Line(lun, kRule71);
    Line(lun, "");
    int nb = 0, last = 0;
    float econ = 0.0f, sd = 0.0f, sd2 = 0.0f, ssd = 0.0f, bvs = 0.0f, s2 = 0.0f, ss = 0.0f;
    const int si = ai.Indices[0];
    for (int j = 1; j <= Neighbour_Table.Count(i); ++j) {
      const int k = Neighbour_Table.Neighbour_Atom(j, i);
      // Skips entries that point outside the atoms in use, since k indexes both the atom list and
      // site_radius.
      if (k < 1 || k > natoms) continue;
      const Atom_Type& ak = a.Atom[k - 1];
      const int sk = ak.Indices[0];
      if (!Pair_Ok(a, si, sk)) continue;
      const float d = Neighbour_Table.Neighbour_Distance(j, i);
      const float dsig = Neighbour_Table.Neighbour_Sigma(j, i);
      if (!Bonded(site_radius, ai, i, ak, k, d, factor)) continue;
      const float d0 = BVS_d0(si - 1, sk - 1), b0 = BVS_B0(si - 1, sk - 1);
      // The valence is 1 when d equals d0 and falls as the bond lengthens. With d0 = 2.0, B0 =
      // 0.37 and d = 2.1 it is exp(-0.1/0.37), about 0.763.
      const float s0 = std::exp((d0 - d) / b0);
      const float occ = ak.Vars[0];
      const float s = occ * s0;
      // Error propagation through the exponential: the derivative of s with respect to d has the
      // size s/B0. For s = 0.763, dsig = 0.01 and B0 = 0.37 this gives about 0.021.
      const float sigma_s = occ * s0 * dsig / b0;
      // The sigmas are scaled to units of the last printed decimal, so 0.0012 beside a distance
      // with four decimals appears as (12).
      Put(lun, "(a,a4,a,a4,a,f8.4,a,i4,a,f6.3,a,i3,a)", " (", ai.Label, ")-(", ak.Label, ") :", d, "(",
          Nint(10000.0 * dsig), ")  ", s, "(", Nint(1000.0 * sigma_s), ")");
      ++nb;
      // Partly occupied neighbours count by their occupancy here, while nb counts them as whole.
      // The two coordination numbers differ when a site is not full.
      econ += occ;
      last = sk;
      sd += d;
      sd2 += d * d;
      ssd += dsig * dsig;
      bvs += s;
      s2 += s * s;
      ss += sigma_s * sigma_s;
    }
    // Leaving here keeps the divisions by fn below from dividing by zero. Such an atom adds
    // nothing to the index totals and has no line in the summary file.
    if (nb == 0) {
      Line(lun, "  => Warning!! atom: " + ftext::Fixed(ai.Label, 20) + " is non-coordinated");
      Line(lun, "     Increase the tolerance factor for ionic radii");
      continue;
    }
    const float q = ai.Charge;
    const float fn = static_cast<float>(nb);
    const float mean = sd / fn;
    // Sigma of a mean of independent distances. Four bonds with sigma 0.002 give 0.004/4 = 0.001.
    const float mean_sigma = std::sqrt(ssd) / fn;
    // The mean square over the squared mean, less one. Distances 2.0 and 2.2 give 4.42/4.41 - 1,
    // printed as about 22.7 in units of 1.0E-4.
    const float distortion = (sd2 / fn / (mean * mean) - 1.0f) * 10000.0f;
    const float bvs_sigma = std::sqrt(ss);
    const float mean_s = bvs / fn;
    // Sums are compared with the size of the charge, so cations and anions are treated alike. A
    // sum of 1.9 for a charge of -2 gives r1 = -0.1 and dev = 5 percent.
    const float r1 = bvs - std::fabs(q);
    const float dev = q != 0.0f ? 100.0f * std::fabs(r1 / q) : 0.0f;
    // The spread of the valences as the mean square less the squared mean. For equal valences
    // rounding can make that difference slightly negative, and fabs keeps the square root defined.
    const float r2 = std::sqrt(std::fabs(s2 / fn - mean_s * mean_s));
    // Neighbours that are all empty sites leave no regular-polyhedron values.
    const float single = econ > 0.0f ? std::fabs(q) / econ : 0.0f;
    // The valence formula solved for distance, d = d0 - B0*ln(S). A charge of 4 shared over 6
    // neighbours gives S = 0.667, which is d0 + 0.15 for B0 = 0.37. The parameters are those of
    // the last bonded neighbour's species, so the value describes an atom whose neighbours are all
    // of one species.
    const float predicted =
        single > 0.0f ? BVS_d0(si - 1, last - 1) - BVS_B0(si - 1, last - 1) * std::log(single) : 0.0f;
    // Multiplicity times occupancy, the number of such atoms in the unit cell when Mult counts the
    // whole site. It matches the division by N_Atoms_UCell below.
    const float w = static_cast<float>(ai.Mult) * ai.Vars[0];
    g0 += r1 * r1;
    ga += std::fabs(r1) * w;
    gb += dev * w;
    gc += r1 * r1 * w;
    Line(lun, "");
    Put(lun, "(a,i5,a,f5.2,a,a4)", " Coordination number: ", nb, "      Eff.Coor. number: ", econ, "  for atom: ",
        ai.Label);
    Put(lun, "(a,f8.4,a,i4,a,f8.3,a)", " Average distance  :", mean, "(", Int_Half(10000.0 * mean_sigma),
        ")  Distortion:  ", distortion, " xE-04");
    Put(lun, "(a,f8.4,a,f6.3)", " Predicted distance:", predicted, "        Single bond-valence S=", single);
    Put(lun, "(a,f8.3)", "                                      Valence: ", q);
    Put(lun, "(a,f8.3,a,i3,a)", "                                         Sums: ", bvs, "(",
        Int_Half(1000.0 * bvs_sigma), ")");
    Put(lun, "(a,2f8.3)", " Deviation from the Valence Sum Rule (r1,%dev):", r1, dev);
    Line(lun, " {r1=Sumj(sij)-Vi, %dev=100abs(r1)/Vi} ");
    Put(lun, "(a,f8.3)", " Deviation from the Equal Valence Rule    (r2):", r2);
    Line(lun, " {r2=<sij-<sij>>rms}");
    if (sum_open)
      Put(sum_unit, "(4x,a4,4x,f6.2,f8.4,a,i4,a,f14.3,f12.3,f12.3,a,i3,a)", ai.Label, econ, mean, "(",
          Int_Half(10000.0 * mean_sigma), ")", distortion, q, bvs, "(", Int_Half(1000.0 * bvs_sigma), ")");
  }

  // Empty sets give indices of 0 rather than a division by zero.
  const float old_gii = natoms > 0 && a.Natoms > 0 ? 100.0f * std::sqrt(g0 / static_cast<float>(a.Natoms)) : 0.0f;
  const float nuc = a.N_Atoms_UCell;
  const float gii_a = nuc > 0.0f ? 100.0f * ga / nuc : 0.0f;
  // No factor of 100 here, because dev was already a percentage when it was added to gb.
  const float gii_b = nuc > 0.0f ? gb / nuc : 0.0f;
  const float gii_c = nuc > 0.0f ? 100.0f * std::sqrt(gc / nuc) : 0.0f;

  Line(lun, "");
  for (const char* s : {" => Lines concerning predicted average distances and single",
                        "    bond-valence values, as well as the deviations from the",
                        "    Equal Valence Rule,  apply only to those central atoms",
                        "    having N coordination-atoms of the same chemical species. ",
                        "    (The term 'single bond-valence' refers to the valence value",
                        "    of a single bond for a regular polyhedron, so S=Valence/N)", "", "",
                        " => The Old Global Instability Index (GII) is calculated with the atoms of the asymetric unit "
                        "(Num_Atoms).",
                        "    The normalized GII(a,b,c) below are calculated using the sum over asymmetric unit but "
                        "multiplying ",
                        "    differences by the multiplicity of the site. N_Atoms_UCell is the total number of atoms in "
                        "the ",
                        "    conventional unit cell. In all cases the result of the different expressions is multiplied "
                        "by 100.0",
                        ""})
    Line(lun, s);
  const float values[4] = {old_gii, gii_a, gii_b, gii_c};
  const char* unit_text[4] = {" /100", " /100", " %", " /100"};
  for (int n = 0; n < 4; ++n) {
    Put(lun, "(a,f7.2,a)", Index_Line(n), values[n], unit_text[n]);
    if (sum_open) Put(sum_unit, "(a,f7.2,a)", Index_Line(n), values[n], unit_text[n]);
  }
  if (sum_open) {
    units::Flush(sum_unit);
    units::Close(sum_unit);
  } else {
    Set_Bond_Valence_Error(" The summary file cannot be opened: " + sum_name);
  }
}

namespace {

// One atom of the figures of merit: the effective coordination number and the sum of the
// bonded neighbours, and like(neighbour, distance, sum of radii) for every neighbour of
// the same sign.
template <class Like>
void Merit_Of_Atom(const BVS_Atom_Set_Type& a, const std::vector<float>& site_radius, int i, float factor, float& econ,
                   float& bvs, Like like) {
  const int natoms = std::min<int>(a.Natoms, static_cast<int>(a.Atom.size()));
  const Atom_Type& ai = a.Atom[i - 1];
  econ = 0.0f;
  bvs = 0.0f;
  // Uses the same bond test and valence formula as Calc_BVS, without the sigmas. A change to the
  // bond rule in one has to be made in the other, or the fitted figure and the report will
  // disagree.
  for (int j = 1; j <= Neighbour_Table.Count(i); ++j) {
    const int k = Neighbour_Table.Neighbour_Atom(j, i);
    if (k < 1 || k > natoms) continue;
    const Atom_Type& ak = a.Atom[k - 1];
    if (!Pair_Ok(a, ai.Indices[0], ak.Indices[0])) continue;
    const float d = Neighbour_Table.Neighbour_Distance(j, i);
    if (Sign(ai.Charge) == Sign(ak.Charge)) {
      // Passes the radii of the two species themselves, not the enlarged site radii, and applies
      // no distance limit. Pair_Ok has already shown that both indices lie within Radius.
      like(ak, d, a.Radius[ai.Indices[0] - 1] + a.Radius[ak.Indices[0] - 1]);
      continue;
    }
    if (!Bonded(site_radius, ai, i, ak, k, d, factor)) continue;
    const int p = ai.Indices[0] - 1, q = ak.Indices[0] - 1;
    econ += ak.Vars[0];
    bvs += ak.Vars[0] * std::exp((BVS_d0(p, q) - d) / BVS_B0(p, q));
  }
}

// The same rule as Tolerance_Factor, but carried in double and rounded once at the end, so the
// last bit of the factor may differ.
float Merit_Factor(float tol) {
  double t = static_cast<double>(tol) * 0.01;
  if (t <= 0.001) t = 0.2;
  return static_cast<float>(1.0 + t);
}

}  // namespace

// Returns GII(a), or GII(c) when switch4 is set. One atom with deviation 0.1 and weight 4 in a
// cell of 8 atoms gives 100*0.4/8 = 5 for the first and 100*sqrt(0.04/8), about 7.07, for the
// second. An atom without bonds has a sum of 0 and so counts with its full charge, whereas
// Calc_BVS leaves it out.
void Cost_BVS(BVS_Atom_Set_Type& a, float& gii, float* rep, bool switch4, const Space_Group_Type* spg) {
  const float factor = Merit_Factor(a.Tol);
  const int natoms = std::min<int>(a.Natoms, static_cast<int>(a.Atom.size()));
  const std::vector<float> site_radius = Site_Radii(a, natoms, spg);
  float repulsion = 0.0f, sa = 0.0f, sc = 0.0f;
  for (int i = 1; i <= natoms; ++i) {
    Atom_Type& ai = a.Atom[i - 1];
    // Such an atom is passed over as a centre and its Vars[2] keeps its old value, but it still
    // serves as a neighbour of the others.
    if (ai.Vars[4] > 0.01f) continue;
    float econ, bvs;
    Merit_Of_Atom(a, site_radius, i, factor, econ, bvs,
                  [&](const Atom_Type&, float d, float radii) { repulsion += std::pow(0.8f * radii / d, 18.0f); });
    // Stores the effective coordination number in the atom itself, which is why the set is not
    // const.
    ai.Vars[2] = econ;
    const float r = bvs - std::fabs(ai.Charge);
    const float w = static_cast<float>(ai.Mult) * ai.Vars[0];
    sa += std::fabs(r) * w;
    sc += r * r * w;
  }
  // The repulsion is optional, and a null pointer means the caller does not want it.
  if (rep) *rep = repulsion;
  const float nuc = a.N_Atoms_UCell;
  if (nuc <= 0.0f)
    gii = 0.0f;
  else
    gii = switch4 ? 100.0f * std::sqrt(sc / nuc) : 100.0f * sa / nuc;
}

// Pairs the GII(a) form of the index with an energy built from like-signed neighbours. Every atom
// in use is taken as a centre, with no test of Vars[4].
void Cost_BVS_Coulomb(BVS_Atom_Set_Type& a, float& gii, float& energy, const Space_Group_Type* spg) {
  energy = 0.0f;
  const float factor = Merit_Factor(a.Tol);
  const int natoms = std::min<int>(a.Natoms, static_cast<int>(a.Atom.size()));
  const std::vector<float> site_radius = Site_Radii(a, natoms, spg);
  float sa = 0.0f;
  for (int i = 1; i <= natoms; ++i) {
    Atom_Type& ai = a.Atom[i - 1];
    float econ, bvs;
    Merit_Of_Atom(a, site_radius, i, factor, econ, bvs, [&](const Atom_Type& ak, float d, float radii) {
      // The callback sees only neighbours of the same sign, so the charge product is never
      // negative and both terms raise the energy. The second term reaches 1 at the full sum of
      // radii, without the 0.8 used in Cost_BVS.
      energy += ak.Charge * ai.Charge / d;
      energy += std::pow(radii / d, 18.0f);
    });
    ai.Vars[2] = econ;
    sa += std::fabs(bvs - std::fabs(ai.Charge)) * static_cast<float>(ai.Mult) * ai.Vars[0];
  }
  gii = a.N_Atoms_UCell > 0.0f ? 100.0f * sa / a.N_Atoms_UCell : 0.0f;
}

}  // namespace gemlat
