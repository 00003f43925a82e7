/*
 * Shifts the magnetic parameters of a phase and reports the new values on the listing (unit 7),
 * the summary (unit 8) and, on a final run that asks for them, the records of unit 2. The layout
 * follows the description of the moments: user-defined, helix, basis coefficients, modes,
 * spherical or Cartesian. Entries for modes, final spherical moments and Cartesian moments go to a
 * file-wide store that outlives the call, and at the end the final report sums them into the
 * magnetisation of the cell. Deviations come from the solution carried by the shift pass.
 */
#include "refine/lsq/magnetic_results.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "lib/math/general_maths.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/lsq/magnetic_derived.h"
#include "refine/lsq/normal_equations.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_symmetry.h"

namespace rivano {
namespace {

// Converts only the type; callers subtract 1 themselves where a number starts at 1.
std::size_t Z(int i) { return static_cast<std::size_t>(i); }

// One row for each phase, addressed through Magnetisation_Store with numbers that start at 1. It
// keeps its contents between calls until overwritten or reset.
std::array<std::array<Magnetisation_Entry, Max_Magnetisation_Atoms>, lim::NPHT> store;
Magnetic_Report_Hooks hooks;

// Nearest integer, halves away from zero, kept inside the integer range.
int Nint(float v) {
  const double r = std::round(static_cast<double>(v));
  // Written as a negated comparison so that NaN, for which every ordering test is false, also ends
  // here and never reaches the integer cast.
  if (!(r > -2.0e9)) return -2000000000;
  if (r > 2.0e9) return 2000000000;
  return static_cast<int>(r);
}

// A fixed width keeps the columns of the tables aligned.
std::string Label6(const std::string& s) { return ftext::Fixed(s, 6); }

void Domains(const Magnetic_Domain_Set& ds, const Magnetic_Shifts& sh, bool listing, bool final) {
  // Only domains that have both a population and a shift are listed. The deviations are indexed
  // with the same number, so they must be at least as many as the shifts.
  const std::size_t nd = std::min(ds.domains.size(), sh.Domain_Shift.size());
  if (listing) units::Write(7, "(/,/,A,/)", " ==>  MAGNETIC DOMAIN POPULATIONS (value, shift, sigma): ");
  if (final) units::Write(8, "(/,/,A,/)", " ==>  MAGNETIC DOMAIN POPULATIONS (value, sigma): ");
  if (listing) {
    for (std::size_t d = 0; d < nd; ++d) {
      const int dn = static_cast<int>(d + 1);
      units::Write(7, "(A,I2,A,3F12.5)", "      Domain #", dn, " Pop:", ds.domains[d].population[0],
                   sh.Domain_Shift[d][0], sh.Domain_Deviation[d][0]);
      // With chirality a domain has a second population, index 1, printed on its own line.
      if (ds.chirality)
        units::Write(7, "(A,I2,A,3F12.5)", " Chir-Domain #", dn, " Pop:", ds.domains[d].population[1],
                     sh.Domain_Shift[d][1], sh.Domain_Deviation[d][1]);
    }
    units::Write(7, "(A)", " ");
  }
  // The summary leaves out the shift, hence two numbers here against three on the listing.
  if (final) {
    for (std::size_t d = 0; d < nd; ++d) {
      const int dn = static_cast<int>(d + 1);
      units::Write(8, "(A,I2,A,2F12.5)", "      Domain #", dn, " Pop:", ds.domains[d].population[0],
                   sh.Domain_Deviation[d][0]);
      if (ds.chirality)
        units::Write(8, "(A,I2,A,2F12.5)", " Chir-Domain #", dn, " Pop:", ds.domains[d].population[1],
                     sh.Domain_Deviation[d][1]);
    }
    units::Write(8, "(A)", " ");
  }
}

void Table_Header(int phase, Moment_Description desc, bool listing, bool final) {
  const Phase_Record& ph = Pcr_Model_State().Phases[Z(phase - 1)];
  // The headings must stay in step with the row formats in Write_Magnetic_Cycle_Results: a column
  // added to one has to be added to the other.
  switch (desc) {
    case Moment_Description::User:
      if (listing)
        units::Write(7, "(/,5(A,/))", " =>   User-defined Magnetic Parameters :",
                     " Atom          P6       dP6       sp6        P7       dP7       sp7        P8       dP8       sp8",
                     "               P9       dP9       sp9       P10      dP10      sP10       P11      dP11      sP11",
                     "              P12      dP12      sP12       P13      dP13      sP13       P14      dP14      sP14",
                     "              P15      dP15      sP15");
      if (final)
        units::Write(8, "(/,A,/,/,4(A,/))", " ==>  User-defined Magnetic Parameters",
                     " Name       P6       P7        P8        P9       P10       P11",
                     "           sP6      sP7       sP8       sP9      sP10      sP11",
                     "           P12      P13       P14       P15                    ",
                     "          sP12     sP13      sP14      sP15     ");
      break;
    case Moment_Description::Basis: {
      if (listing)
        units::Write(7, "(/,5(A,/))", " =>   Coefficients of basis vectors, shifts, and standard deviations:",
                     " Atom        C1       dC1       sC1       C2       dC2       sC2        C3       dC3       sC3",
                     "             C4       dC4       sC4       C5       dC5       sC5        C6       dC6       sC6",
                     "             C7       dC7       sC7       C8       dC8       sC8        C9       dC9       sC9",
                     "          MPhas     dMPhas   sMPhas");
      if (final) {
        units::Write(8, "(/,/,A,/)", " ==>  COEFFICIENTS OF BASIS VECTORS: ");
        units::Write(8, "(A)", "  =>  Real(0)-Imaginary(1) indicators of basis functions coefficients");
        const Phase_Symmetry& sym = Symmetry_Of(phase);
        // The count is held to the indicators that exist, so the loop cannot read past them.
        const int nbas = std::clamp(sym.N_Bas, 0, static_cast<int>(sym.Ci_Indicators.size()));
        fortio::Items it;
        // Five items for each coefficient, matching the five descriptors of the repeated group in
        // the format.
        for (int c = 1; c <= nbas; ++c) it.Add("  C").Add(c).Add(":").Add(sym.Ci_Indicators[Z(c - 1)]).Add("  ");
        // Without coefficients an empty record is written, which keeps the line count of the
        // block.
        if (nbas == 0) units::Write_Record(8, "");
        else units::Write_Items(8, "(6X,9(A,I1,A,I1,A))", it.view());
        units::Write(8, "(A)", " ");
      }
      break;
    }
    case Moment_Description::Modes:
      if (listing)
        units::Write(7, "(2(/,/,A))", " => Magnetic Moment Components and Standard Deviations",
                     " Atom        Mx     sMx       My     sMy       Mz     sMz       M        sM");
      if (final)
        units::Write(8, "(/,A,/,/,A,/)", " => Magnetic Moment Components and Standard Deviations",
                     " Atom        Mx     sMx       My     sMy       Mz     sMz       M        sM");
      break;
    case Moment_Description::Cartesian:
      if (listing)
        units::Write(7, "(2(/,/,A))", " => Magnetic moment parameters, shifts, and standard deviations",
                     " Atom        Mx     dMx    sMx     My     dMy    sMy     Mz     dMz    sMz      M         sM   MPhas dMPhas sMPhas");
      if (final)
        units::Write(8, "(/,A,/,/,A,/)", " ==> MAGNETIC MOMENT PARAMETERS:",
                     "  Name     Mx   sMx    My    sMy    Mz    sMz       M    sM     MPhas   sMPhas");
      break;
    case Moment_Description::Helix:
      if (listing)
        units::Write(7, "(/,/,A,/,A,/,A)", " => Magnetic moment parameters, shifts, and standard deviations",
                     "  Atom     Mr       dMr       sMr        Mi       dMi       sMi       Chi      dChi      sChi",
                     "          Phi      dPhi      sPhi      Theta     dThet    sTheta      Phas    dPhas     sPhas");
      if (final)
        units::Write(8, "(/,/,A,/,A,/,A)", " => Magnetic moment parameters and standard deviations",
                     "   Atom       Mr        Mi       Chi       Phi     Theta      Phas",
                     "             sMr       sMi      sChi      sPhi    sTheta     sPhas");
      break;
    case Moment_Description::Spherical:
      if (listing)
        units::Write(7, "(/,/,A,/,/,A)", " => Magnetic moment parameters, shifts, and standard deviations",
                     " Atom         Mom     dMo     sMo      Ph      dPh     sPh     Tet      dTe     sTe   MPhas dMPhas sMPhas ");
      if (final)
        units::Write(8, "(/,A,/,/,A,/,A,/)", " ==> MAGNETIC MOMENT PARAMETERS:",
                     "  Name        Mom     sMo     Phi     sPhi     Tet     sTet     MPhas   sMPhas",
                     "          Mx      sMx      My      sMy      Mz      sMz");
      break;
  }
  (void)ph;
}

}  // namespace

Magnetisation_Entry& Magnetisation_Store(int phase, int m) {
  // Numbers out of range are clamped, not refused: a write past the end would land on the last
  // entry and replace it. Code that stores entries therefore has to check the atom number first,
  // as keep does below.
  return store[Z(std::clamp(phase, 1, lim::NPHT) - 1)][Z(std::clamp(m, 1, Max_Magnetisation_Atoms) - 1)];
}

void Reset_Magnetisation_Store() {
  // Clears all phases at once, derivatives and occupancies included.
  for (auto& p : store) p.fill(Magnetisation_Entry{});
}

// Returns the file's own object, so a caller installs a hook by assigning to its member.
Magnetic_Report_Hooks& Magnetic_Hooks() { return hooks; }

void Moment_Modulus(const gemlat::Cell_Type& cell, const std::array<float, 3>& angles, const std::array<float, 3>& r,
                    const std::array<float, 9>& cov, float& modulus, float& sigma, bool& negative_variance) {
  negative_variance = false;
  // Fractional components of the moment, ready for the Cartesian matrix; a zero cell length gives
  // 0 instead of a division by zero.
  std::array<float, 3> f{};
  for (int i = 0; i < 3; ++i) {
    const float len = cell.Lengths[Z(i)];
    f[Z(i)] = len != 0.0f ? r[Z(i)] / len : 0.0f;
  }
  float sq = 0.0f;
  for (int i = 0; i < 3; ++i) {
    float c = 0.0f;
    for (int j = 0; j < 3; ++j) c += cell.Cr_Orth_cel[Z(i)][Z(j)] * f[Z(j)];
    sq += c * c;
  }
  modulus = std::sqrt(sq);
  // The angles are in degrees.
  const float ca = gemlat::Cosd_sp(angles[0]), cb = gemlat::Cosd_sp(angles[1]), cg = gemlat::Cosd_sp(angles[2]);
  // Half the gradient of the squared modulus, that is the metric of the unit axes times r. For
  // gamma = 120 and r = (1, 1, 0) it is (0.5, 0.5, 0), and its product with r gives the squared
  // modulus 1.
  const std::array<float, 3> d{r[0] + r[1] * cg + r[2] * cb, r[0] * cg + r[1] + r[2] * ca, r[0] * cb + r[1] * ca + r[2]};
  // The gradient of the modulus is d / modulus, so the deviation is the root of d^T cov d over the
  // modulus. On orthogonal axes, r = (0, 0, 2) with variance 0.0025 on c gives v = 0.01 and 0.1 /
  // 2 = 0.05.
  float v = 0.0f;
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 3; ++q) v += d[Z(p)] * cov[Z(3 * p + q)] * d[Z(q)];
  // A negative value is reported through the flag and its magnitude is used, so the root below
  // does not become NaN.
  if (v < 0.0f) {
    negative_variance = true;
    v = std::fabs(v);
  }
  // A zero moment has no direction to carry a deviation of its length.
  sigma = modulus < 1.0e-12f ? 0.0f : std::sqrt(v) / modulus;
  // Set to exactly 0 only after sigma has been decided from the computed modulus.
  if (modulus < 1.0e-12f) modulus = 0.0f;
}

Magnetic_Report Write_Magnetic_Cycle_Results(Cycle_Shift_Pass& pass, int phase, int spherical, bool listing,
                                             bool final) {
  Pcr_Model& md = Pcr_Model_State();
  const Run_Header& h = md.Head;
  const Phase_Record& ph = md.Phases[Z(phase - 1)];
  auto& ap = md.Atom_Parameters;
  // Unit 2 gets records only on the final report and when the header asks for them.
  const bool records = final && h.Rpa > 0;
  Magnetic_Report rep;
  // This must come before any printing: the rows read the values back from the model, which have
  // to be the shifted ones beside the shifts and deviations in rep.Shifts.
  Shift_Magnetic_Parameters(pass, phase, spherical, rep.Shifts);
  const Magnetic_Shifts& sh = rep.Shifts;

  // A set number outside the valid range means that no domain table is written.
  const int set = ph.Domain_Set_Of_Phase;
  if (set >= 1 && set <= lim::N_DOMAIN_SETS) Domains(md.Domain_Sets[Z(set - 1)], sh, listing, final);

  const Moment_Description desc = Magnetic_Description(phase, spherical);
  Table_Header(phase, desc, listing, final);
  const Magnetic_Phase_Flags& fl = Magnetic_Flags(phase);
  // The positions of the atoms of the symmetry-mode phase this phase follows, if any.
  const std::vector<Displaced_Atom> displaced = fl.Mode_Block ? Displaced_Positions_For_Phase(phase)
                                                              : std::vector<Displaced_Atom>{};
  // The same switches, packed for the functions of magnetic_derived and for the hook.
  Report_Switches sw;
  sw.Listing = listing;
  sw.Final = final;
  sw.Records = records;
  // The magnetic atoms counted in this call: the entries of the store the magnetisation sums.
  int counted = 0;
  if (desc == Moment_Description::Modes) {
    // The deviations of the modes need the covariance, so without a solution no rows are written
    // and counted stays 0.
    if (pass.Solution != nullptr) {
      const std::vector<Magnetisation_Entry> e = Write_Mode_Moments_Of_Phase(phase, *pass.Solution, sw);
      // The copy stops at the capacity of the store, although all atoms have been printed. counted
      // may be larger and is limited again before the sum.
      for (std::size_t i = 0; i < e.size() && i < static_cast<std::size_t>(Max_Magnetisation_Atoms); ++i)
        Magnetisation_Store(phase, static_cast<int>(i + 1)) = e[i];
      counted = static_cast<int>(e.size());
    }
  } else {
    // The atoms of a symmetry-mode phase sit where its displacive modes put them.
    for (const Magnetic_Atom_Shifts& a : sh.Atoms) {
      // The displaced positions are written into the model itself, so later readers of the atom
      // parameters see them. Atoms whose label is not in the list keep their positions. The loop
      // runs before the rows are written.
      std::array<float, 3> pos{};
      if (!displaced.empty() && Displaced_Position_Of(displaced, md.Atoms[Z(a.Atom - 1)].Label, pos))
        for (int c = 0; c < 3; ++c) ap.V(a.Atom, atom_slot::X + c) = pos[Z(c)];
    }
    // Crystallographic components of a spherical moment (real or imaginary part).
    auto components = [&](int g, bool imaginary, Magnetisation_Entry& e) {
      // A false result means there is no covariance; the entry stays as it was, and the caller
      // neither prints nor stores it.
      if (pass.Solution == nullptr) return false;
      // The real part occupies slots 6 to 8 and the imaginary part 9 to 11, in the order modulus,
      // phi, theta.
      const int s0 = imaginary ? 9 : 6;
      std::array<Refined_Slot, 3> p{};
      // V is the value, C the multiplier and N the parameter number, the field order of
      // Refined_Slot.
      for (int c = 0; c < 3; ++c) p[Z(c)] = {ap.V(g, s0 + c), ap.C(g, s0 + c), ap.N(g, s0 + c)};
      const Moment_Components mc = Spherical_Moment_Components(ph.Cell, p, *pass.Solution);
      e.M = mc.M;
      e.Sigma = mc.Sigma;
      e.Derivatives = mc.Derivatives;
      return true;
    };
    const std::array<float, 3> angles = Magnetic_Phase_Angles(phase);
    const int level = Atom_Parameter_Level(phase);
    // Lets the warning about a full store appear once in a call instead of once for each surplus
    // atom.
    bool full_store = false;
    for (const Magnetic_Atom_Shifts& a : sh.Atoms) {
      const int g = a.Atom;
      // The highest number seen tells the sum at the end how many entries belong to this call.
      counted = std::max(counted, a.Counted);
      // The descriptions that give no components along the axes leave a zero entry, never
      // the components of an earlier run.
      if (a.Counted >= 1 && a.Counted <= Max_Magnetisation_Atoms) Magnetisation_Store(phase, a.Counted) = {};
      const std::string label = Label6(md.Atoms[Z(g - 1)].Label);
      auto v = [&](int s) { return ap.V(g, s); };
      auto d = [&](int s) { return a.Slots.Deviation[Z(s)]; };
      auto t = [&](int s) { return a.Slots.Shift[Z(s)]; };
      // Value, shift, deviation: the column order of the listing tables.
      auto vsd = [&](fortio::Items& it, int s) { it.Add(v(s)).Add(t(s)).Add(d(s)); };
      // One occupancy for each atom, whichever branch follows, whereas Modulus and Modulus_Sigma
      // grow only in the Cartesian branch. Their indices agree only when all atoms take that
      // branch.
      rep.Occupancy.push_back(v(5));
      auto keep = [&](const Magnetisation_Entry& e) {
        // Surplus atoms are still printed in full; only the magnetisation goes without them.
        if (a.Counted > Max_Magnetisation_Atoms) {
          if (!full_store)
            Safeguard_Warning({" WARNING, more than 48 magnetic atoms in a phase: the magnetisation keeps the first 48"},
                              " WARNING, more than 48 magnetic atoms in a phase: the magnetisation keeps the first 48");
          full_store = true;
          return;
        }
        Magnetisation_Store(phase, a.Counted) = e;
      };

      // This and the next two tests read the phase flags, while the heading came from desc, so
      // both have to select the same layout. Each of these branches ends with continue and leaves
      // the zero entry in the store.
      if (std::abs(ph.Jbt) == 5) {
        if (listing) {
          fortio::Items it(label);
          for (int s = 6; s <= 15; ++s) vsd(it, s);
          units::Write_Items(7, "(1X,A,9F10.6,/,9X,9F10.6,/,9X,9F10.6,/,9X,9F10.6)", it.view());
        }
        if (final) {
          fortio::Items it(label);
          // Values and deviations alternate by line: 6 to 11, their deviations, then 12 to 15 and
          // theirs. The format breaks its lines after 6, 6, 4 and 4 numbers.
          for (int s = 6; s <= 11; ++s) it.Add(v(s));
          for (int s = 6; s <= 11; ++s) it.Add(d(s));
          for (int s = 12; s <= 15; ++s) it.Add(v(s));
          for (int s = 12; s <= 15; ++s) it.Add(d(s));
          units::Write_Items(8, "(1X,A,6(1X,F9.4),/,9X,6(1X,F9.4),/,9X,4(1X,F9.4),/,9X,4(1X,F9.4))", it.view());
        }
        continue;
      }
      if (ph.Hel == 2) {
        // The phase is in slot 12, and slot 11 is not printed for a helix.
        static constexpr int slots[6] = {6, 7, 8, 9, 10, 12};
        if (listing) {
          fortio::Items it(label);
          for (int s : slots) vsd(it, s);
          units::Write_Items(7, "(1X,A,9F10.6,/,9X,9F10.6,/,9X,9F10.6,/,9X,9F10.6)", it.view());
        }
        if (final) {
          fortio::Items it(label);
          for (int s : slots) it.Add(v(s));
          for (int s : slots) it.Add(d(s));
          units::Write_Items(8, "(1X,A,6(1X,F9.4),/,9X,6(1X,F9.4))", it.view());
        }
        continue;
      }
      if (std::abs(ph.Jbt) == 1 && ph.Isy == -2) {
        // Slot 12 holds the phase, so the coefficients jump over it: C6 is slot 11 and C7 is slot
        // 13.
        static constexpr int coeff[9] = {6, 7, 8, 9, 10, 11, 13, 14, 15};
        if (listing) {
          fortio::Items it(label);
          for (int s : coeff) vsd(it, s);
          vsd(it, 12);
          units::Write_Items(7, "(3X,A,9F10.6,/,9X,9F10.6,/,9X,9F10.6,/,9X,9F10.6)", it.view());
        }
        if (final) {
          fortio::Items it(label);
          // The deviation is printed in units of the last of four decimals: 0.0023 appears as
          // (23).
          for (int c = 1; c <= 9; ++c)
            it.Add("C").Add(c).Add("=").Add(v(coeff[c - 1])).Add("(").Add(Nint(10000.0f * d(coeff[c - 1]))).Add(")");
          it.Add("Phase/2pi=").Add(v(12)).Add("(").Add(Nint(10000.0f * d(12))).Add(")");
          units::Write_Items(8,
                             "(3X,A,3(1X,A,I1,A,F9.4,A,I4,A),/,9X,3(1X,A,I1,A,F9.4,A,I4,A),/,9X,"
                             "3(1X,A,I1,A,F9.4,A,I4,A),/,10X,A,F9.4,A,I4,A)",
                             it.view());
        }
        continue;
      }

      // Both conditions are needed: the phase must have two parameter levels and the atom must not
      // be marked as real only.
      const bool imaginary = !a.Real_Only && level == 2;
      if (spherical == 1) {
        if (listing) {
          fortio::Items it(label);
          for (int s : {6, 7, 8, 12}) vsd(it, s);
          units::Write_Items(7, "(1X,A,2X,3(3F8.3,1X),3F7.4)", it.view());
        }
        if (final)
          units::Write_Record(8, " " + label + " " + Value_With_Deviation(v(6), d(6), 8, 3, 3) + " " +
                                     Value_With_Deviation(v(7), d(7), 8, 3, 3) + " " + Value_With_Deviation(v(8), d(8), 8, 3, 3) +
                                     "   " + Value_With_Deviation(v(12), d(12), 7, 4, 4));
        if (records) {
          units::Write(2, "(A,A,4F10.5)", "SPHR ", label, v(6), v(7), v(8), v(12));
          units::Write(2, "(A,4F10.5)", "SIGM     ", d(6), d(7), d(8), d(12));
        }
        // The occupancy is filled in first because components sets only the moment, its deviations
        // and the derivatives.
        Magnetisation_Entry e;
        e.Occupancy = v(5);
        e.Occupancy_Code = ap.N(g, 5);
        e.Occupancy_Multiplier = ap.C(g, 5);
        // The test of final comes first, so on other cycles nothing is derived and the zero entry
        // written above remains in the store.
        if (final && components(g, false, e)) {
          units::Write(8, "(1X,A,1X,3(F8.3,'(',F6.3,')',1X))", "    ", e.M[0], e.Sigma[0], e.M[1], e.Sigma[1], e.M[2],
                       e.Sigma[2]);
          keep(e);
        }
        if (imaginary) {
          if (listing) {
            fortio::Items it;
            for (int s : {9, 10, 11}) vsd(it, s);
            it.Add("-> Imaginary components");
            units::Write_Items(7, "(9X,3(3F8.3,1X),A)", it.view());
          }
          if (final)
            units::Write(8, "(8X,3(F8.3,'(',F6.3,')',1X),'-> Imag. components')", v(9), d(9), v(10), d(10), v(11), d(11));
          if (records) {
            units::Write(2, "(A,A,3F10.5)", "SPHI ", label, v(9), v(10), v(11));
            units::Write(2, "(A,3F10.5)", "SIGM     ", d(9), d(10), d(11));
          }
          // The imaginary components are printed but not passed to keep, so the magnetisation of
          // the cell is built from the real part alone.
          Magnetisation_Entry ei;
          if (final && components(g, true, ei))
            units::Write(8, "(6X,3(F8.3,'(',F6.3,')',1X),'-> Imag. components',/)", ei.M[0], ei.Sigma[0], ei.M[1],
                         ei.Sigma[1], ei.M[2], ei.Sigma[2]);
        }
        continue;
      }

      // Cartesian components along a, b, c.
      auto covariance = [&](int s0) {
        std::array<float, 9> c{};
        if (pass.Solution == nullptr) return c;
        for (int p = 0; p < 3; ++p)
          for (int q = 0; q < 3; ++q) {
            const int kp = ap.N(g, s0 + p), kq = ap.N(g, s0 + q);
            if (kp <= 0 || kq <= 0 || kp > pass.Solution->npar || kq > pass.Solution->npar) continue;
            c[Z(3 * p + q)] = ap.C(g, s0 + p) * ap.C(g, s0 + q) * pass.Solution->A(kp, kq);
          }
        return c;
      };
      float mod = 0.0f, sm = 0.0f;
      bool negative = false;
      Moment_Modulus(ph.Cell, angles, {v(6), v(7), v(8)}, covariance(6), mod, sm, negative);
      // The message goes to the screen and the row is still written, with the deviation taken from
      // the magnitude of the variance.
      if (negative) Write_Screen_Line(" Something is going wrong in magnetic moment!");
      rep.Modulus.push_back(mod);
      rep.Modulus_Sigma.push_back(sm);
      if (final)
        units::Write_Record(8, " " + label + " " + Value_With_Deviation(v(6), d(6), 7, 3, 3) + " " +
                                   Value_With_Deviation(v(7), d(7), 7, 3, 3) + " " + Value_With_Deviation(v(8), d(8), 7, 3, 3) +
                                   "   " + Value_With_Deviation(mod, sm, 7, 4, 4) + "   " +
                                   Value_With_Deviation(v(12), d(12), 7, 4, 4));
      if (records) {
        // Each MOMR record is followed by a SIGM record whose numbers stand in the same columns.
        units::Write(2, "(A,A,5F10.5)", "MOMR ", label, v(6), v(7), v(8), mod, v(12));
        units::Write(2, "(A,5F10.5)", "SIGM     ", d(6), d(7), d(8), sm, d(12));
      }
      if (listing) {
        fortio::Items it(label);
        for (int s : {6, 7, 8}) vsd(it, s);
        it.Add(mod).Add(sm);
        vsd(it, 12);
        units::Write_Items(7, "(1X,A,2X,3(3F7.3,1X),2(F8.4,1X),3F7.4)", it.view());
      }
      // Positional initialisation in the field order of Magnetisation_Entry; the empty braces are
      // the derivatives, filled by the loop below.
      Magnetisation_Entry e{{v(6), v(7), v(8)}, {d(6), d(7), d(8)}, v(5), {}, ap.N(g, 5), ap.C(g, 5)};
      for (int c = 0; c < 3; ++c) {
        // Each component depends on its own slot only, so the derivative is the multiplier on that
        // one axis. Inside this loop md hides the model reference of the same name.
        Moment_Derivative md{ap.N(g, 6 + c), {}};
        md.D[Z(c)] = ap.C(g, 6 + c);
        if (md.Code > 0) e.Derivatives.push_back(md);
      }
      // Unlike a spherical moment, a Cartesian one is stored on every cycle, since it needs no
      // solution to be expressed along the axes.
      keep(e);
      if (imaginary) {
        float imod = 0.0f, si = 0.0f;
        bool ignored = false;
        // The flag for a negative variance is dropped here, so only the real part can raise the
        // screen message.
        Moment_Modulus(ph.Cell, angles, {v(9), v(10), v(11)}, covariance(9), imod, si, ignored);
        if (final)
          units::Write_Record(8, "      " + Value_With_Deviation(v(9), d(9), 7, 3, 3) + " " +
                                     Value_With_Deviation(v(10), d(10), 7, 3, 3) + " " +
                                     Value_With_Deviation(v(11), d(11), 7, 3, 3) + "   " +
                                     Value_With_Deviation(imod, si, 7, 4, 4) + "-> Imag. components");
        if (records) {
          units::Write(2, "(A,A,4F10.5)", "MOMI ", label, v(9), v(10), v(11), imod);
          units::Write(2, "(A,4F10.5)", "SIGM     ", d(9), d(10), d(11), si);
        }
        if (listing) {
          fortio::Items it;
          for (int s : {9, 10, 11}) vsd(it, s);
          it.Add(imod).Add(si);
          vsd(it, 12);
          it.Add("-> Imaginary components");
          units::Write_Items(7, "(9X,3(3F7.3,1X),2(F8.4,1X),3F7.4,A)", it.view());
        }
      }
    }
  }
  // The hook is optional: a phase with restraints but no installed function simply prints no
  // restraint block.
  if (ph.Mom != 0 && hooks.Moment_Restraints) hooks.Moment_Restraints(phase, sw);
  // The sum comes last because it needs the entries of all atoms of the phase. Atoms whose
  // description gives no components along the axes have zero entries and add nothing.
  if (fl.Magnetic_Space_Group && final) {
    std::vector<Magnetisation_Entry> atoms;
    // counted can exceed the capacity; without the limit the clamped access would add the last
    // entry again for every surplus atom.
    for (int m = 1; m <= std::min(counted, Max_Magnetisation_Atoms); ++m) atoms.push_back(Magnetisation_Store(phase, m));
    Write_Cell_Magnetisation_Of_Phase(phase, atoms, pass.Solution, sw);
  }
  return rep;
}

}  // namespace rivano
