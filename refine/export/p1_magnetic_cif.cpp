/*
 * Expands one phase into a list of all atoms and moments of its magnetic cell and writes it as a
 * magnetic CIF in P1. The propagation vectors fix a multiplier for each axis, from which the
 * lattice translations follow. Operators, inversion and translations then generate positions and
 * moments, which are reduced into the larger cell and stripped of repeated sites before the rows
 * are formed. The phase data come from the shared model state, where atoms are addressed by an
 * offset plus their number in the phase. When no multiplier fits, a message takes the place of the
 * file.
 */
#include "refine/export/p1_magnetic_cif.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "lib/math/general_maths.h"
#include "lib/math/system_utilities.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/record_file.h"
#include "refine/output/cif_values.h"
#include "refine/export/moment_routines.h"
#include "refine/export/structure_cif.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_symmetry.h"

namespace rivano {

namespace {

constexpr float Two_Pi = 6.28318530717958647692f;

using V3 = std::array<float, 3>;

// Takes a matrix indexed as [row][column], unlike Moment_Matrix, which is a flat array in column
// order.
V3 Mat_Vec(const gemlat::Mat3i& r, const V3& v) {
  V3 o{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) o[static_cast<std::size_t>(i)] += static_cast<float>(r[i][j]) * v[static_cast<std::size_t>(j)];
  return o;
}

// One image of an atom. x is first in units of the chemical cell and is later rescaled to the
// magnetic cell; m is fixed at generation. source counts within the phase, so the offset must be
// added before it indexes the model arrays.
struct Generated {
  V3 x{}, m{};
  int source = 0;   // atom of the phase, 1-based
  bool keep = true;
};

// Each generated atom is kept unless an earlier kept copy of the same atom of the phase lies
// within 0.001 (|dx| + |dy| + |dz|): the atoms of a mixed site (Fe and Co on one position)
// are all kept, each with its own occupancy. The kept atoms are found through a grid of that
// size, so large cells stay fast.
void Keep_First_Copies(std::vector<Generated>& g) {
  constexpr float tol = 0.001f;
  std::unordered_map<std::int64_t, std::vector<std::size_t>> grid;
  grid.reserve(g.size() * 2 + 16);
  auto cell_of = [](float v) { return static_cast<std::int64_t>(std::floor(v / tol)); };
  // For positions inside one cell the indices stay near 0 to 999, so the factor 4001 keeps the
  // keys apart. Keys that did coincide would only cost time, because the real distance is tested
  // below.
  auto key = [](std::int64_t i, std::int64_t j, std::int64_t k) { return (i * 4001 + j) * 4001 + k; };
  for (std::size_t b = 0; b < g.size(); ++b) {
    const std::int64_t ci = cell_of(g[b].x[0]), cj = cell_of(g[b].x[1]), ck = cell_of(g[b].x[2]);
    bool near = false;
    // Two positions within tol lie in the same or in adjoining grid cells, so the 27 cells around
    // the point are enough. The near tests in the loop conditions end the search at the first
    // match.
    for (std::int64_t di = -1; di <= 1 && !near; ++di)
      for (std::int64_t dj = -1; dj <= 1 && !near; ++dj)
        for (std::int64_t dk = -1; dk <= 1 && !near; ++dk) {
          const auto it = grid.find(key(ci + di, cj + dj, ck + dk));
          if (it == grid.end()) continue;
          for (const std::size_t a : it->second) {
            if (g[a].source != g[b].source) continue;
            const float d = std::abs(g[a].x[0] - g[b].x[0]) + std::abs(g[a].x[1] - g[b].x[1]) +
                            std::abs(g[a].x[2] - g[b].x[2]);
            if (d <= tol) {
              near = true;
              break;
            }
          }
        }
    g[b].keep = !near;
    // Only kept copies enter the grid, so a removed one cannot remove others. With x at 0, 0.0008
    // and 0.0016 the second goes and the third stays, being 0.0016 from the first.
    if (!near) grid[key(ci, cj, ck)].push_back(b);
  }
}

// The smallest multiplier 1..8 that makes k an integer; 0 when none does.
int Multiplier_Of(float k) {
  // An integer component, zero included, gives 1; 0.5 gives 2 and 0.375 gives 8, while 0.1 would
  // need 10 and gives 0.
  for (int i = 1; i <= 8; ++i)
    if (gemlat::Is_Integer_Real(static_cast<float>(i) * k)) return i;
  return 0;
}

}  // namespace

// Finds the cell multipliers and the vectors they come from. A phase number out of range returns
// the default P1_Cell, and the first component without a multiplier ends the search.
P1_Cell P1_Magnetic_Cell(int p) {
  P1_Cell c;
  if (p < 1 || p > NPHT) return c;
  const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)];
  // Nvk is held between 0 and the stored number of vectors, so the copy below cannot run past the
  // list. With Minus_K 'Y' only the first half is used: Nvk = 4 leaves two vectors.
  int nk = std::min<int>(std::max(ph.Nvk, 0), static_cast<int>(ph.Propagation_Vectors.size()));
  if (ph.Minus_K == 'Y') nk /= 2;
  c.Vectors.assign(ph.Propagation_Vectors.begin(), ph.Propagation_Vectors.begin() + nk);
  // The integer tests use the default tolerance of the maths library, and leave it as
  // they found it.
  const float saved = gemlat::Math_Tolerance;
  gemlat::Set_Math_Tolerance_Default();
  for (const auto& k : c.Vectors)
    for (int a = 0; a < 3; ++a) {
      const int m = Multiplier_Of(k[static_cast<std::size_t>(a)]);
      if (m == 0) {
        c.Commensurate = false;
        c.Axis = a + 1;
        c.Component = k[static_cast<std::size_t>(a)];
        // The tolerance is global to the maths library, so this early return has to restore it as
        // well. Axis and Component, set just above, supply the message of Write_P1_Mcif.
        gemlat::Math_Tolerance = saved;
        return c;
      }
      c.M[static_cast<std::size_t>(a)] = std::max(c.M[static_cast<std::size_t>(a)], m);
    }
  gemlat::Math_Tolerance = saved;
  return c;
}

// Translations are in units of the chemical cell and are not reduced, because the caller needs
// their full length for the phase k.t. Lattice 'I' with m = (2, 1, 1) gives (0,0,0),
// (0.5,0.5,0.5), (1,0,0) and (1.5,0.5,0.5).
std::vector<std::array<float, 3>> P1_Translations(char lattice, const std::array<int, 3>& m) {
  std::vector<V3> centring;
  switch (lattice) {
    case 'A': centring = {{0.0f, 0.5f, 0.5f}}; break;
    case 'B': centring = {{0.5f, 0.0f, 0.5f}}; break;
    case 'C': centring = {{0.5f, 0.5f, 0.0f}}; break;
    case 'I': centring = {{0.5f, 0.5f, 0.5f}}; break;
    case 'R': centring = {{2.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f}, {1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f}}; break;
    case 'F': centring = {{0.5f, 0.5f, 0.0f}, {0.5f, 0.0f, 0.5f}, {0.0f, 0.5f, 0.5f}}; break;
    // 'P' and letters not listed add no centring, which leaves one translation for each chemical
    // cell.
    default: break;
  }
  std::vector<V3> t;
  for (int na = 0; na < m[0]; ++na)
    for (int nb = 0; nb < m[1]; ++nb)
      for (int nc = 0; nc < m[2]; ++nc) {
        const V3 base = {static_cast<float>(na), static_cast<float>(nb), static_cast<float>(nc)};
        t.push_back(base);
        for (const V3& c : centring) t.push_back({base[0] + c[0], base[1] + c[1], base[2] + c[2]});
      }
  return t;
}

// Builds the whole text of the file, or an empty list when no commensurate cell is found. p must
// lie in 1..NPHT, since it indexes the phases directly.
std::vector<std::string> P1_Mcif_Lines(int p, int offset) {
  std::vector<std::string> o;
  const P1_Cell pc = P1_Magnetic_Cell(p);
  if (!pc.Commensurate) return o;
  Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)];
  const Phase_Symmetry& sy = Symmetry_Of(p);
  auto& ap = Pcr_Model_State().Atom_Parameters;
  // offset is the number of atoms stored ahead of this phase. Both it and nat are clamped so that
  // offset + j never passes NATS in the loops below.
  offset = std::clamp(offset, 0, NATS.Value());
  const int nat = std::clamp(ph.Nat, 0, NATS - offset);
  const std::string symbol = ftext::Trimmed(ftext::Adjustl(ph.Space_Group_Symbol));
  // The lattice letter is the first character of the space group symbol; an empty symbol counts as
  // primitive.
  const char lattice = symbol.empty() ? 'P' : symbol[0];
  const auto& m = pc.M;

  o.push_back("#  ---------------------------------------------");
  o.push_back("#  Magnetic CIF file generated by Rivano in P1");
  o.push_back("#  ---------------------------------------------");
  o.push_back("# This is a simple mCIF in P1 in the magnetic unit cell");
  o.push_back("# This is valid only for simple commensurate structures");
  o.push_back("# (waiting for a more appropriate tool in the future...)");
  o.push_back("# MagCIF file for: " + ftext::Trimmed(ph.Phase_Name));
  std::string date(80, ' ');
  gemlat::Write_Date_Time(std::nullopt, &date);
  o.push_back(ftext::Trimmed(date));
  o.push_back(" ");
  o.push_back("data_" + Cif_Block_Codes(p).back());
  for (const char* s : {"_citation_journal_abbrev ?", "_citation_journal_volume ?", "_citation_page_first     ?",
                        "_citation_page_last      ?", "_citation_article_id     ?", "_citation_year           ?", "loop_",
                        "_citation_author_name", "?", "", "_atomic_positions_source_database_code_ICSD  ?",
                        "_atomic_positions_source_other    .  ", "", "_Neel_temperature  ?", "_magn_diffrn_temperature  ?",
                        "_exptl_crystal_magnetic_properties_details", ";", ";", " ",
                        "_magnetic_space_group_standard_setting  'no'"})
    o.push_back(s);
  o.push_back("_parent_space_group.name_H-M  \"" + symbol + "\"");
  for (const char* s : {"", "_space_group.magn_number_BNS  ?", "_space_group.magn_name_BNS    ?",
                        "_space_group.magn_number_OG   ?", "_space_group.magn_name_OG     ?", "", ""})
    o.push_back(s);

  // The magnetic cell: the refined cell of pattern 1 with each length multiplied, and
  // its deviations the same way.
  const gemlat::Cell_Type cell = Cif_Cell(p, 1);
  const std::array<float, 6> cv = {cell.Lengths[0], cell.Lengths[1], cell.Lengths[2],
                                   cell.Angles[0],  cell.Angles[1],  cell.Angles[2]};
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  const bool refined = std::abs(pcr::Pat(1).Job) < 2;
  const char* cell_names[6] = {"_cell_length_a    ", "_cell_length_b    ", "_cell_length_c    ",
                               "_cell_angle_alpha ", "_cell_angle_beta  ", "_cell_angle_gamma "};
  for (int j = 0; j < 6; ++j) {
    const int code = 1 <= pp.patterns ? pp.N(p, phase_slot::Cell + j, 1) : 0;
    // Only the three lengths are multiplied; the angles keep the factor 1. A length of 5 with
    // deviation 0.001 and multiplier 2 is passed on as 10 and 0.002.
    const float f = j < 3 ? static_cast<float>(m[static_cast<std::size_t>(j)]) : 1.0f;
    // The deviation stays 0 for a parameter without a positive code, or when the Job test on
    // pattern 1 fails.
    const float s = code > 0 && refined ? Cif_Svalx(code) : 0.0f;
    o.push_back(cell_names[j] +
                ftext::Trimmed(ftext::Adjustl(Cif_Value_Text(f * cv[static_cast<std::size_t>(j)], f * s))));
  }
  o.push_back("");

  // The loop is left out when there are no vectors, since a CIF loop needs at least one row of
  // values.
  if (!pc.Vectors.empty()) {
    o.push_back("loop_");
    o.push_back("_magnetic_propagation_vector_seq_id");
    o.push_back("_magnetic_propagation_vector_kxkykz");
    for (std::size_t n = 0; n < pc.Vectors.size(); ++n) {
      std::string t;
      gemlat::Get_Fraction_Vector_Text({pc.Vectors[n][0], pc.Vectors[n][1], pc.Vectors[n][2]}, t);
      t = ftext::Trimmed(t);
      // One enclosing bracket at each end is dropped, because the value is put in quotes instead.
      if (!t.empty() && t.front() == '(') t.erase(0, 1);
      if (!t.empty() && t.back() == ')') t.pop_back();
      o.push_back("Kv_" + std::to_string(n + 1) + "  '" + t + "'");
    }
  }
  // The identity is the one operator listed, so a reader generates nothing and each atom of the
  // magnetic cell needs its own row.
  for (const char* s : {"", "loop_", "_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.xyz",
                        "1   x,y,z,+1", "", "loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
                        "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_occupancy"})
    o.push_back(s);

  // Generation over the operators and the translations of the magnetic cell.
  const std::vector<V3> trans = P1_Translations(lattice, m);
  // The phases below use the first propagation vector. Without one, k1 is zero and a translation
  // leaves the moment unchanged.
  const V3 k1 = ph.Propagation_Vectors.empty() ? V3{} : ph.Propagation_Vectors[0];
  const bool centric = sy.Cen == 2;
  const int nsym = static_cast<int>(sy.Ops.size());
  // The conversion from spherical values uses the chemical cell, not the multiplied one: orth
  // gives the components and abc scales each by its cell length.
  const Moment_Matrix orth = Moment_Matrix_From_Rows(cell.Orth_Cr_cel);
  const Moment_Vector abc = {cell.Lengths[0], cell.Lengths[1], cell.Lengths[2]};
  // Set when entry 0 is 1 and entry nsym is -1; the index is checked before the read. It makes
  // partner below change the sign of the moment of an inverted copy.
  const bool reversed = sy.Time_Reversal[0] == 1 && nsym >= 0 && nsym < kMaxTimeReversal && sy.Time_Reversal[static_cast<std::size_t>(nsym)] == -1;
  std::vector<Generated> g;
  // An upper bound on the images: 10 atoms, 4 operators, 4 translations and a centre give 320.
  g.reserve(static_cast<std::size_t>(nat) * static_cast<std::size_t>(std::max(nsym, 1)) * trans.size() * (centric ? 2u : 1u));
  for (int j = 1; j <= nat; ++j) {
    const int i = offset + j;
    const Atom_Record& a = Pcr_Model_State().Atoms[static_cast<std::size_t>(i - 1)];
    // Atoms skipped here generate no images, so they appear in neither the position rows nor the
    // moment rows.
    if (ph.Isy == -2 && (a.N_t == 0 || a.N_t == 2)) continue;
    const V3 x = {ap.V(i, atom_slot::X), ap.V(i, atom_slot::Y), ap.V(i, atom_slot::Z)};
    const float magph = ap.V(i, atom_slot::Mag_Phase);
    V3 re = {ap.V(i, atom_slot::Moment), ap.V(i, atom_slot::Moment + 1), ap.V(i, atom_slot::Moment + 2)},
       im = {ap.V(i, atom_slot::Moment + 3), ap.V(i, atom_slot::Moment + 4), ap.V(i, atom_slot::Moment + 5)};
    // For these values of Jbt each triple holds a modulus, phi and theta rather than components,
    // so the real and imaginary parts are converted separately before any operator acts on them.
    if (ph.Jbt == -1 || ph.Jbt == -10) {
      Moment_Vector r{}, s{};
      Get_Moment_From_Spherical(re[0], re[1], re[2], orth, abc, r);
      Get_Moment_From_Spherical(im[0], im[1], im[2], orth, abc, s);
      re = r;
      im = s;
    }
    for (int so = 0; so < nsym; ++so) {
      const Phase_Operator& op = sy.Ops[static_cast<std::size_t>(so)];
      V3 xs = Mat_Vec(op.Rot, x);
      for (int q = 0; q < 3; ++q) xs[static_cast<std::size_t>(q)] += op.Tr[static_cast<std::size_t>(q)];
      // The moment of this operator at phase phi: m(phi) = Re cos phi + Im sin phi.
      V3 rs{}, is{};
      float psi = 0.0f;
      if (ph.Isy == -2) {
        // Mag counts from 1. A value outside the stored basis sets leaves rs and is at zero, and
        // the atom is still written, with a zero moment.
        const int rep = a.Mag - 1;
        if (rep >= 0 && static_cast<std::size_t>(rep) < op.Basis_Real.size() &&
            static_cast<std::size_t>(rep) < op.Basis_Imaginary.size()) {
          // The numbering passes over 12, so the seventh coefficient is read from slot 13. A slot
          // beyond NAT_P counts as 0.
          static constexpr int Slots[kMaxBasisFunctions] = {6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18};
          const auto& br = op.Basis_Real[static_cast<std::size_t>(rep)];
          const auto& bi = op.Basis_Imaginary[static_cast<std::size_t>(rep)];
          const int nb = std::min({std::clamp(sy.N_Bas, 0, kMaxBasisFunctions), static_cast<int>(br.size()), static_cast<int>(bi.size())});
          for (int b = 0; b < nb; ++b) {
            const float cb = Slots[b] <= lim::NAT_P ? ap.V(i, Slots[b]) : 0.0f;
            const bool imag = sy.Ci_Indicators[static_cast<std::size_t>(b)] == 1;
            for (std::size_t q = 0; q < 3; ++q) {
              // (u C)(B + iB'), u = i for an imaginary coefficient.
              const float r = cb * br[static_cast<std::size_t>(b)][q], s = cb * bi[static_cast<std::size_t>(b)][q];
              // Multiplying by i turns C(B + iB') into -CB' + iCB. With C = 2, B = 1 and B' = 0 an
              // imaginary coefficient adds 0 to rs and 2 to is.
              rs[q] += imag ? -s : r;
              is[q] += imag ? r : s;
            }
          }
        }
      } else {
        // The matrix starts at zero, so an atom with no usable operator of its set gets a zero
        // moment. Mag = 0 takes the identity, which leaves the stored components unrotated.
        gemlat::Mat3i ms{};
        if (a.Mag == 0) {
          ms = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        } else {
          // A negative Mag wraps to a very large index, which the size tests reject.
          const std::size_t set = static_cast<std::size_t>(a.Mag - 1);
          const int code = set < op.Magnetic_Rotation.size() ? op.Magnetic_Rotation[set] : 0;
          if (code != 0 && set < op.Magnetic.size()) ms = op.Magnetic[set];
        }
        rs = Mat_Vec(ms, re);
        is = Mat_Vec(ms, im);
        // Mag = 0 has no set of its own and takes the phase of the first one.
        const std::size_t set = static_cast<std::size_t>(std::max(a.Mag, 1) - 1);
        psi = set < op.Magnetic_Phase.size() ? op.Magnetic_Phase[set] : 0.0f;
      }
      auto moment = [&](float phi) {
        const float c = std::cos(phi), s = std::sin(phi);
        return V3{rs[0] * c + is[0] * s, rs[1] * c + is[1] * s, rs[2] * c + is[2] * s};
      };
      auto phase_at = [&](const V3& t) {
        // magph, psi and kt are in turns and become radians only here. For k = (0.5, 0, 0) and t =
        // (1, 0, 0), with the other terms zero, the phase is pi and the moment is -Re. psi is not
        // used when Isy is -2, where the basis functions carry the operator's part.
        const float kt = k1[0] * t[0] + k1[1] * t[1] + k1[2] * t[2];
        return ph.Isy == -2 ? Two_Pi * (kt + magph) : Two_Pi * (magph + psi + kt);
      };
      auto partner = [&](const V3& mm) {
        if (ph.Isy != -2 && reversed) return V3{-mm[0], -mm[1], -mm[2]};
        return mm;
      };
      for (std::size_t t = 0; t < trans.size(); ++t) {
        const V3& T = trans[t];
        // The moment is worked out from the unreduced translation. Once positions are folded into
        // the magnetic cell, the number of cells crossed can no longer be recovered.
        const V3 mt = moment(phase_at(T));
        g.push_back({{xs[0] + T[0], xs[1] + T[1], xs[2] + T[2]}, mt, j, true});
        // The inverted copy takes the moment of its direct copy, with the sign changed if partner
        // asks for it.
        if (centric) g.push_back({{-xs[0] + T[0], -xs[1] + T[1], -xs[2] + T[2]}, partner(mt), j, true});
      }
    }
  }
  // Positions in the magnetic cell; later copies of a kept site are removed.
  for (Generated& e : g) {
    // Fractions of the chemical cell become fractions of the magnetic one: x = 1.25 with
    // multiplier 2 becomes 0.625. This has to precede the search for copies, which compares
    // reduced positions.
    for (std::size_t q = 0; q < 3; ++q) e.x[q] /= static_cast<float>(m[q]);
    const gemlat::Vec3f r = gemlat::Reduce_Modulo_Lattice(gemlat::Vec3f{e.x[0], e.x[1], e.x[2]});
    e.x = {r[0], r[1], r[2]};
  }
  // Among equal sites the first generated stays, together with its moment, so the order of
  // operators and translations decides which moment is written.
  Keep_First_Copies(g);
  // Labels: the source label, "_" and a counter that restarts with each source label; cut
  // to the 8 columns of the rows without losing the counter, and never used twice.
  std::unordered_set<std::string> used;
  used.reserve(g.size() * 2 + 16);
  std::vector<std::string> moments;
  moments.reserve(g.size());
  o.reserve(o.size() + 2 * g.size() + 16);
  int counter = 0, serial = 0;
  std::string previous;
  // Each image keeps the chemical occupancy of its atom (a half occupied site is half
  // occupied in every cell).
  const int multip = std::max(ph.Space_Group.Multiplicity, 1);
  for (const Generated& e : g) {
    if (!e.keep) continue;
    const Atom_Record& a = Pcr_Model_State().Atoms[static_cast<std::size_t>(offset + e.source - 1)];
    const std::string src = ftext::Trimmed(ftext::Adjustl(a.Label));
    // Images of one atom are consecutive in g, so comparing with the previous label is enough. A
    // label that returns later starts again at 1 and may clash, which the fallbacks below resolve.
    counter = src == previous ? counter + 1 : 1;
    previous = src;
    ++serial;
    auto form = [&src](int number) {
      const std::string tail = "_" + std::to_string(number);
      // The source label is shortened, not the number: "Fe1234" with 100 becomes "Fe12_100".
      return src.substr(0, tail.size() < 8 ? 8 - tail.size() : 0) + tail;
    };
    std::string label = form(counter);
    // Cutting can make different sources agree. If "Fe1234" and "Fe1256" each keep 200 images,
    // number 100 of the second clashes and takes the running number, "Fe12_300". Should that be
    // taken too, numbers from serial + 10001 upwards are tried until one is free.
    if (used.count(label) != 0) label = form(serial);
    for (int extra = serial; used.count(label) != 0;) label = form(++extra + 10000);
    used.insert(label);
    std::string sp = ftext::Trimmed(ftext::Fixed(a.Type, 4));
    // Types such as "MFE3" or "JTB3" lose the leading letter and the last digit, leaving "FE" or
    // "TB", which the next steps write as "Fe" or "Tb". "MN" does not end in a digit and is kept
    // whole.
    if (Cif_Density_Model(sp)) sp = ftext::Trimmed(Cif_Type_Symbol(a, false));
    else if (sp.size() >= 2 && (std::toupper(static_cast<unsigned char>(sp[0])) == 'M' || std::toupper(static_cast<unsigned char>(sp[0])) == 'J') &&
        std::isdigit(static_cast<unsigned char>(sp.back())))
      sp = sp.substr(1, sp.size() - 2);
    if (!sp.empty()) sp[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sp[0])));
    if (sp.size() > 1) sp[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(sp[1])));
    // (A8,A6,3F14.5,F8.4) and (A8,3F14.5), formed directly: the cells of large magnetic
    // cells hold hundreds of thousands of atoms.
    const std::string l8 = ftext::Fixed(label, 8);
    std::string row = l8 + "  " + ftext::Fixed(sp, 4);
    for (int q = 0; q < 3; ++q) Append_F_Field(row, e.x[static_cast<std::size_t>(q)], 14, 5);
    Append_F_Field(row, Cif_Chemical_Occupancy(offset + e.source, multip).Value, 8, 4);
    o.push_back(std::move(row));
    std::string mrow = l8;
    for (int q = 0; q < 3; ++q) Append_F_Field(mrow, e.m[static_cast<std::size_t>(q)], 14, 5);
    // Moment rows are held back because the rows of the position loop must end before a new loop
    // can begin. Forming both in one pass keeps their order and labels equal.
    moments.push_back(std::move(mrow));
  }
  for (const char* s : {"", "loop_", "_atom_site_moment.label", "_atom_site_moment.crystalaxis_x",
                        "_atom_site_moment.crystalaxis_y", "_atom_site_moment.crystalaxis_z"})
    o.push_back(s);
  for (std::string& s : moments) o.push_back(std::move(s));
  o.push_back("");
  return o;
}

std::string P1_Mcif_Name(int p) {
  // The I2 field pads a one-digit number with a blank, which is removed with any others: code
  // "abc" and phase 3 give "abc3.mcif".
  return gemlat::Remove_Blanks(ftext::Trimmed(Pcr_Context().Code) + fortio::Format("(I2)", p) + ".mcif");
}

void Write_P1_Mcif(int p, int offset) {
  if (p < 1 || p > NPHT) return;
  // The cell is worked out here as well as in P1_Mcif_Lines, since an empty list of lines would
  // not tell which component failed.
  const P1_Cell pc = P1_Magnetic_Cell(p);
  if (!pc.Commensurate) {
    // No file: say why, so that a missing file is not taken for a success.
    Write_Screen_Line(fortio::Format("(A,I0,A,I0,A,F10.5,A)", " => The P1 magnetic CIF of phase ", p,
                                     " is not written: the component ", pc.Axis, " of a propagation vector (", pc.Component,
                                     ") needs a cell multiplier above 8"));
    // The message is repeated on unit 7 only if that unit is already open.
    if (units::Inquire_Unit(7).opened)
      units::Write_Record(7, fortio::Format("(A,I0,A)", " => The P1 magnetic CIF of phase ", p,
                                            " is not written: a propagation vector needs a cell multiplier above 8"));
    return;
  }
  const std::vector<std::string> lines = P1_Mcif_Lines(p, offset);
  const std::string name = ftext::Trimmed(P1_Mcif_Name(p));
  Write_Record_File(name, lines, "P1 magnetic CIF");
}

}  // namespace rivano
