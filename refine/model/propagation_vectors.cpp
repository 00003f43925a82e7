/*
 * Reports the propagation vectors and the soft constraints of a phase, and keeps a table that
 * marks the vectors equivalent to their own opposite. The table is one static array with a list
 * per phase; Refresh_K_Equiv_Flags recomputes a list from the current vectors, and the report
 * refreshes it before reading it. Constraint lines go to both the listing (unit 7) and the summary
 * (unit 8), while vectors and symmetry operators go to the listing only.
 */
#include "refine/model/propagation_vectors.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "lib/magnetic/kvector_groups.h"
#include "lib/symmetry/standard_rotations.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/restraints_tail.h"

namespace rivano {

namespace {

constexpr int kListing = 7;
constexpr int kSummary = 8;

template <class... A>
std::string F(std::string_view fmt, const A&... a) {
  return fortio::Format(fmt, a...);
}
void Out(const std::string& line) { units::Write_Record(kListing, line); }
void Sum(const std::string& line) { units::Write_Record(kSummary, line); }

// Trims first, then fills on the left: "x,y,z" at width 14 gets nine blanks in front. Text that is
// too long loses its end, so the column keeps its width.
std::string Right(std::string_view s, std::size_t width) {
  std::string t = ftext::Trimmed_Both(s);
  if (t.size() >= width) return t.substr(0, width);
  return std::string(width - t.size(), ' ') + t;
}

// Operator line of a constraint. The table is the one of the operator that chooses it (the
// second atom's for angles); a number the table does not hold is shown as such.
std::string Operator_Line(int n, bool hexagonal_table, const std::array<float, 3>& t, int p) {
  int printed = 0;
  std::string symbol;
  bool ok = false;
  // Zero and numbers beyond 36 in size skip both tables and end in the warning below.
  if (n != 0 && std::abs(n) <= 36) {
    const int a = std::abs(n);
    if (hexagonal_table) {
      // Hexagonal operators can come as 25 to 36 or as 1 to 12. A negative number means the second
      // half of the table: 26 gives row 2 and -26 gives row 14. Numbers 13 to 24 match no row
      // here.
      const int base = a >= 25 ? a - 24 : a;
      if (base <= 12) {
        printed = n < 0 ? base + 12 : base;
        symbol = gemlat::Hexagonal_Xyz_Texts()[static_cast<std::size_t>(printed - 1)];
        ok = true;
      }
    } else if (a <= 24) {
      // The cubic table has its negative operators after the first 24, so -3 gives row 27. Numbers
      // 25 to 36 are refused when this table is in use.
      printed = n < 0 ? a + 24 : a;
      symbol = gemlat::Cubic_Xyz_Texts()[static_cast<std::size_t>(printed - 1)];
      ok = true;
    }
  }
  if (!ok) {
    // The warning goes to the screen, and the line returned still shows the number and the
    // translation, so the report goes on.
    Write_Screen_Line(F("(A,I6,A,I3)", " => Warning: constraint operator ", n, " is not a valid operator number, phase",
                        p));
    return F("(A,I6,A,3F8.4,A)", "     (", n, ") -> not a valid operator number + {", t[0], t[1], t[2], "}");
  }
  return F("(A,I2,A,A,A,3F8.4,A)", "     (", printed, ") ", Right(symbol, 14), " + {", t[0], t[1], t[2], "}");
}

// The array is created at the first call, with an empty list for each phase until a refresh fills
// it.
std::array<std::vector<int>, lim::NPHT>& K_Flags() {
  static std::array<std::vector<int>, lim::NPHT> flags;
  return flags;
}

}  // namespace

// A phase number out of range is moved to the nearest valid one, so 0 gives the list of phase 1.
// The reference stays valid, but a refresh replaces the contents behind it.
std::vector<int>& K_Equiv_Minus_K_Flags(int p) {
  return K_Flags()[static_cast<std::size_t>(std::clamp(p, 1, lim::NPHT) - 1)];
}

// The new list is built aside and stored only when it differs, so the return value tells callers
// whether anything that depends on the flags must be redone. A changed number of vectors counts as
// a difference too.
bool Refresh_K_Equiv_Flags(int p) {
  if (p < 1 || p > lim::NPHT) return false;
  const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)];
  // A negative Nvk becomes 0, and a count above the stored vectors is cut to them.
  const int nvk = std::clamp(ph.Nvk, 0, static_cast<int>(ph.Propagation_Vectors.size()));
  std::vector<int> now(static_cast<std::size_t>(nvk), 0);
  // A space group without a lattice letter is tested as primitive.
  const std::string latt = ph.Space_Group.Lattice_Letter.empty() ? std::string("P") : ph.Space_Group.Lattice_Letter;
  for (int j = 0; j < nvk; ++j) {
    const auto& k = ph.Propagation_Vectors[static_cast<std::size_t>(j)];
    now[static_cast<std::size_t>(j)] = gemlat::Is_K_Equiv_Minus_K({k[0], k[1], k[2]}, latt) ? 1 : 0;
  }
  std::vector<int>& flag = K_Equiv_Minus_K_Flags(p);
  if (flag == now) return false;
  flag = std::move(now);
  return true;
}

// Tests the vector itself and not the stored flag, so it needs no refresh beforehand and leaves
// the table alone.
bool Holds_Single_Own_Opposite_Vector(int p) {
  if (p < 1 || p > lim::NPHT) return false;
  const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)];
  if (std::abs(ph.Jbt) != 1 || ph.Nvk != 1 || ph.Minus_K == 'Y' || ph.Propagation_Vectors.empty()) return false;
  const std::string latt = ph.Space_Group.Lattice_Letter.empty() ? std::string("P") : ph.Space_Group.Lattice_Letter;
  const auto& k = ph.Propagation_Vectors[0];
  return gemlat::Is_K_Equiv_Minus_K({k[0], k[1], k[2]}, latt);
}

void Write_Propagation_Vectors(int p) {
  if (p < 1 || p > lim::NPHT) return;
  Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)];
  const int nvk = std::clamp(ph.Nvk, 0, static_cast<int>(ph.Propagation_Vectors.size()));
  // The refresh uses the same limited count as nvk above, so the flag list has exactly nvk entries
  // and the indexing below stays in range.
  Refresh_K_Equiv_Flags(p);
  const std::vector<int>& flag = K_Equiv_Minus_K_Flags(p);
  if (nvk > 0) {
    std::vector<bool> used(static_cast<std::size_t>(nvk), true);
    const bool augmented = ph.Minus_K == 'Y';
    // In an augmented list the second half holds the [-K] vectors: with nvk 4 these are indices 2
    // and 3. One that is equivalent to its opposite repeats a vector of the first half and is
    // marked as not used.
    if (augmented)
      for (int j = nvk / 2; j < nvk; ++j)
        if (flag[static_cast<std::size_t>(j)] == 1) used[static_cast<std::size_t>(j)] = false;
    Out("");
    if (!augmented) {
      Out(F("(A,I3)", " => Number of propagation vectors [K] = ", nvk));
    } else {
      Out(" => The list of [K] vectors has been augmented with [-K]");
      Out("");
      Out("");
      Out(F("(A,I3,A)", " => Number of propagation vectors [K]+[-K] = ", nvk,
            " -> The effective number may be lower if some Ks are equivalent to -K"));
    }
    for (int j = 0; j < nvk; ++j) {
      const auto& k = ph.Propagation_Vectors[static_cast<std::size_t>(j)];
      // Vectors without stored codes are printed with zeros.
      std::array<float, 3> code{};
      if (static_cast<std::size_t>(j) < ph.Propagation_Vector_Codes.size())
        code = ph.Propagation_Vector_Codes[static_cast<std::size_t>(j)];
      std::string line = F("(A,I3,3F8.4)", " => Vector [K]: ", j + 1, k[0], k[1], k[2]);
      if (!used[static_cast<std::size_t>(j)]) line += " -> Not used (eq. to a previous k-vector)";
      Out(line);
      Out(F("(A,I3,3F8.2)", "          Code: ", j + 1, code[0], code[1], code[2]));
    }
  }
  // Runs outside the test on nvk, so a phase without propagation vectors still gets its
  // constraints reported.
  Write_Soft_Constraints(p);
}

// Each count from the control file is limited to the entries stored, and a block with no entries
// writes nothing, not even its title.
void Write_Soft_Constraints(int p) {
  if (p < 1 || p > lim::NPHT) return;
  const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)];
  const Phase_Restraints& r = Restraints_Of(p);
  const int ndis = std::clamp(ph.Dis, 0, static_cast<int>(r.Distances.size()));
  const int nang = std::clamp(ph.Ang, 0, static_cast<int>(r.Angles.size()));
  const int nmom = std::clamp(ph.Mom, 0, static_cast<int>(r.Moments.size()));
  const std::string heading = "    ITnum  Rotation part       Associated Translation";
  if (ndis > 0) {
    const std::string title = F("(A,I3)", " => Constraints on distances for phase", p);
    Out("");
    Out(title);
    Out("");
    Sum(title);
    for (int i = 0; i < ndis; ++i) {
      const Distance_Restraint& d = r.Distances[static_cast<std::size_t>(i)];
      const std::string line =
          F("(A,A,A,A,A,F9.5,A,F9.5)", "    Distance between ", ftext::Trimmed_Both(d.Labels[0]), " and ",
            ftext::Trimmed_Both(d.Labels[1]), " is ", d.Distance, " with standard error: ", d.Sigma);
      Out(line);
      Out(" -> The following operation will be applied to the second atom:");
      Out(heading);
      // The operator chooses its own table: 25 and above in size means hexagonal.
      Out(Operator_Line(d.Operator, std::abs(d.Operator) >= 25, d.Translation, p));
      Sum(line);
    }
    // The operators are not repeated in the summary, so this line sends the reader to the listing.
    Sum("    (See output file *.OUT for symmetry details)");
  }
  if (nang > 0) {
    const std::string title = F("(A,I3)", " => Constraints on angles for phase", p);
    Out("");
    Out(title);
    Out("");
    Sum(title);
    for (int i = 0; i < nang; ++i) {
      const Angle_Restraint& g = r.Angles[static_cast<std::size_t>(i)];
      const std::string line = F("(A,A,A,A,A,A,A,F9.5,A,F9.5)", "    Angle between atoms ",
                                 ftext::Trimmed_Both(g.Labels[0]), ", ", ftext::Trimmed_Both(g.Labels[1]), " and ",
                                 ftext::Trimmed_Both(g.Labels[2]), " is ", g.Angle, " with standard error: ", g.Sigma);
      Out(line);
      Out(" -> The following operation will be applied to the second and third atoms:");
      Out(heading);
      // The first operator decides the table for both lines. With 26 and 3, the 3 is read as
      // hexagonal row 3; with 3 and 26, the second is reported as not valid.
      const bool hex = std::abs(g.Operators[0]) >= 25;
      Out(Operator_Line(g.Operators[0], hex, g.Translations[0], p));
      Out(Operator_Line(g.Operators[1], hex, g.Translations[1], p));
      Sum(line);
    }
    Sum("    (See output file *.OUT for symmetry details)");
  }
  // A moment constraint concerns one atom, so there is no operator line.
  if (nmom > 0) {
    const std::string title = F("(A,I3)", " => Constraints on magnetic moments for phase", p);
    Out("");
    Out(title);
    Out("");
    Sum(title);
    for (int i = 0; i < nmom; ++i) {
      const Moment_Restraint& mr = r.Moments[static_cast<std::size_t>(i)];
      const std::string line = F("(A,A,A,F8.3,A,F8.5)", "    Moment of ", ftext::Trimmed_Both(mr.Label), " is ",
                                 mr.Moment, " with standard error: ", mr.Sigma);
      Out(line);
      Out("");
      Sum(line);
      Sum("");
    }
  }
}

}  // namespace rivano
