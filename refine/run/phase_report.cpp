/*
 * Reports one phase on unit 7, with selected lines repeated on unit 8, and fills run-wide tables
 * of covalent radii, site multiplicities and occupations on the way, so the report is more than
 * output. The phase is found by its 1-based number in the shared model, which the helpers read for
 * themselves. Control goes from the banner through one block per contributing pattern to the
 * counts, the symmetry, the radii and finally the atom table. The kind of refinement, mostly the
 * absolute value of Jbt, chooses the symmetry text and the table.
 */
#include "refine/run/phase_report.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "lib/math/general_maths.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/space_group_report.h"
#include "lib/tables/chemical_tables.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/run/atom_extra_lines.h"
#include "refine/model/atom_sites.h"
#include "refine/run/atom_tables.h"
#include "refine/model/atomic_masses.h"
#include "refine/model/magnetic_domain_file.h"
#include "refine/run/pattern_texts.h"
#include "refine/run/phase_refinement_kind.h"
#include "refine/run/phase_symmetry_report.h"
#include "refine/pcr/run_files.h"
#include "refine/run/scattering_kind_texts.h"
#include "refine/run/site_symmetry_report.h"
#include "refine/run/symmetry_mode_report.h"

namespace rivano {

namespace {

constexpr int kOut = 7;
constexpr int kSum = 8;

void Out(const std::string& line) { units::Write_Record(kOut, line); }
void Both(const std::string& line) {
  units::Write_Record(kOut, line);
  units::Write_Record(kSum, line);
}

template <class... A>
std::string F(std::string_view fmt, const A&... a) {
  return fortio::Format(fmt, a...);
}

// Sets an exact width: a short text gets trailing blanks and a longer one loses its end, so the
// columns after it stay in place.
std::string Padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// The default table of initial atom parameters, with the site multiplicities and
// occupations the later stages read and, with Sym 1, each atom's site in the .sym file.
void Atom_Table(int p) {
  Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
  auto& ap = m.Atom_Parameters;
  Site_Occupation_State& so = Site_Occupations();
  const float M = static_cast<float>(ph.Space_Group.Multiplicity);
  const int first = m.Atom_Offset(p) + 1;
  // Sized for this phase alone and cleared at each call, so the values of a phase reported earlier
  // are gone. A negative Nat gives an empty table.
  Atom_Site_Data().Normalised_Occupation.assign(static_cast<std::size_t>(std::max(ph.Nat, 0)), 0.0f);
  Out(" => Initial parameters ==>");
  Out(" Atom    Ntyp                  X         Y         Z         B         occ.         in  fin  Spc  Mult");
  Out("                             B11       B22       B33       B12       B13       B23");
  // a counts atoms through the whole model, not within the phase; a - first + 1 is the number
  // within the phase. The second test keeps a inside the atom arrays.
  for (int a = first; a < first + ph.Nat && a <= lim::NATS; ++a) {
    const Atom_Record& at = m.Atoms[static_cast<std::size_t>(a - 1)];
    const gemlat::Vec3f x{ap.V(a, atom_slot::X), ap.V(a, atom_slot::Y), ap.V(a, atom_slot::Z)};
    // The stored multiplicity is the site's own when the group has operators.
    const int stored = Store_Site_Multiplicity(p, a, a - first + 1, true);
    const int mult = ph.Space_Group.Multiplicity > 0 ? stored : gemlat::Get_Site_Multiplicity(x, ph.Space_Group);
    so.Mult[static_cast<std::size_t>(a - 1)] = mult;
    // Divides the refined occupation by the site's share of the general multiplicity. With Occ
    // 0.5, mult 4 and M 8 the share is 0.5 and the result 1.0, a full site. A zero mult or M gives
    // 0 instead of a division by zero.
    so.Occupation[static_cast<std::size_t>(a - 1)] =
        mult > 0 && M > 0.0f ? ap.V(a, atom_slot::Occ) / (static_cast<float>(mult) / M) : 0.0f;
    if (pcr::H().Sym == 1) Write_Atom_Site_Symmetry(p, a);
    Out(F("(A,A,A,A,A,5F10.5,A,4I5)", " ", Padded(at.Label, 6), " ", Padded(at.Type, 4), std::string(12, ' '),
          ap.V(a, atom_slot::X), ap.V(a, atom_slot::Y), ap.V(a, atom_slot::Z), ap.V(a, atom_slot::Biso),
          ap.V(a, atom_slot::Occ), std::string(7, ' '), at.In, at.Fin, at.Spc, mult));
    // 17 blanks and the 7 characters of the label make 24, the width of the text before X in the
    // line above (1 + 6 + 1 + 4 + 12), so each code stands under its value.
    Out(F("(A,A,5F10.5)", std::string(17, ' '), "Codes: ", ap.C(a, atom_slot::X), ap.C(a, atom_slot::Y),
          ap.C(a, atom_slot::Z), ap.C(a, atom_slot::Biso), ap.C(a, atom_slot::Occ)));
    Write_Atom_Extra_Lines(a, Atom_Table_Model::Default);
  }
}

// The magnetic domains of phase p in pattern n; with Hkl 10 the domain-contributions file
// is started.
void Magnetic_Domains(int p, int n) {
  const Pcr_Model& m = Pcr_Model_State();
  const int b = m.Phases[static_cast<std::size_t>(p - 1)].Domain_Set_Of_Phase;
  // Set numbers are 1-based; a phase whose number is 0 or beyond the limit gets no domain lines.
  if (b < 1 || b > lim::N_DOMAIN_SETS) return;
  const Magnetic_Domain_Set& set = m.Domain_Sets[static_cast<std::size_t>(b - 1)];
  Both(F("(A,I3)", " => Magnetic Domains read for phase:", p));
  if (set.chirality) Out("    Chirality domains are included for this phase");
  for (std::size_t d = 0; d < set.domains.size(); ++d) {
    const Magnetic_Domain& dom = set.domains[d];
    // With chirality each domain has two populations and two codes; without it only the first of
    // each is printed.
    if (set.chirality)
      Out(F("(A,I2,A,2F12.4,A,2F12.4)", "      Matrix of Magnetic Domain #:", static_cast<int>(d + 1),
            " -> Populations: ", dom.population[0], dom.population[1], "  Codes:", dom.code[0], dom.code[1]));
    else
      Out(F("(A,I2,A,F12.4,A,F12.4)", "      Matrix of Magnetic Domain #:", static_cast<int>(d + 1), " -> Population: ",
            dom.population[0], "  Code:", dom.code[0]));
    for (const auto& r : dom.rotation) Out(std::string(20, ' ') + F("(3I4)", r[0], r[1], r[2]));
  }
  if (pcr::Pat(n).Hkl == 10) Write_Magnetic_Domain_File(p, Run_File_Code());
}

}  // namespace

// One table for the whole run, indexed by model-wide atom number minus 1. A phase report sets only
// the entries of its own atoms, and only for the Jbt kinds tested there.
Per_Atom_Table<float>& Covalent_Radii() {
  static Per_Atom_Table<float> r;
  return r;
}

void Write_Phase_Report(int p) {
  Pcr_Model& m = Pcr_Model_State();
  const Run_Header& h = pcr::H();
  if (p < 1 || p > lim::NPHT) return;
  const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
  const std::string dashes = " " + std::string(80, '-');
  Out(dashes);
  Out(F("(A,I3,A,A)", " => Phase  No.", p, "      ", std::string(ftext::Trim(ph.Phase_Name))));
  Out(dashes);
  Write_Phase_Output_Request(p);

  for (int n = 1; n <= h.NPATT; ++n) {
    if (ph.Phase_Contribution[static_cast<std::size_t>(n - 1)] == 0) continue;
    const Pattern_Header& pat = pcr::Pat(n);
    const auto& pp = ph.Pp[static_cast<std::size_t>(n - 1)];
    Both(F("(A,I3)", " =>-------> Pattern#", n));
    if (pp.Jtyp != pat.Job) {
      Both(F("(A,I3)", " => Different job for phase: ", p));
      Write_Phase_Job_Title(p, n);
    }
    Write_Integrated_Intensity_Lines(p, n);
    Write_Refinement_Kind_Lines(p);
    // Comes before the test of Int, so integrated-intensity patterns get their domain lines too.
    Magnetic_Domains(p, n);
    // Patterns with Int set end here, which is why the next call can pass a constant false.
    if (pat.Int) continue;
    Write_Profile_Matching_Lines(p, n, false);
    const int irf = ph.Irf[static_cast<std::size_t>(n - 1)];
    // The profile function is named only where it differs from the pattern's own; 12 and 7 also
    // get their descriptive text.
    if (pp.Npr != pat.Npr && std::abs(irf) != 4 && h.Cry != 4) {
      Both(F("(A,I3,A,I3)", " => The ", pp.Npr, "th profile function was selected for phase no. ", p));
      if (pp.Npr == 12 || pp.Npr == 7) Write_Profile_Function_Text(n, pp.Npr);
    }
    Out(F("(A,3F10.5)", " => Preferred orientation vector: ", pp.Pr[0], pp.Pr[1], pp.Pr[2]));
  }

  Write_Phase_Counts(p);

  Write_Phase_Symmetry_Info(p, kOut);
  const int ajbt = std::abs(ph.Jbt);
  if (ajbt == 1) {
    Write_Magnetic_Generated_Group(p);
  } else {
    // The sign counts for 6 but not for 10: Jbt -6 takes the magnetic group and 6 the ordinary
    // one, while 10 and -10 both depend on Isy being 2.
    const bool magnetic_group = (ajbt == 10 && ph.Isy == 2) || ph.Jbt == -6;
    if (magnetic_group)
      gemlat::Write_Magnetic_SpaceGroup_Info(Symmetry_Of(p).Magnetic_Group, kOut);
    else
      gemlat::Write_SpaceGroup_Info(ph.Space_Group, kOut);
  }
  // Has to precede the atom table, which adds the site symmetry of each atom under the same Sym
  // setting.
  if (h.Sym == 1) Write_Phase_Site_Symmetry_Header(p);

  const int offset = m.Atom_Offset(p);
  const int first = offset + 1;
  if (ph.Jbt == 0 || ajbt == 4 || ajbt == 10) {
    for (int a = first; a < first + ph.Nat && a <= lim::NATS; ++a) {
      const Atom_Record& at = m.Atoms[static_cast<std::size_t>(a - 1)];
      const int nt = at.N_t;
      float r = 0.0f;
      gemlat::Get_Covalent_Radius(nt == 1 || nt == 4 || nt == 5 ? Padded(at.Label, 6) : Padded(at.Type, 4), r);
      Covalent_Radii()[static_cast<std::size_t>(a - 1)] = r;
    }
  }
  // The earlier tolerance is not put back at the end of this function.
  gemlat::Set_Math_Tolerance(0.001f);
  switch (Atom_Table_Of_Phase(p)) {
    case Atom_Table_Kind::None:
      break;
    case Atom_Table_Kind::Default:
      Atom_Table(p);
      if (ajbt == 6) Write_Symmetry_Mode_Report(p, offset);
      // Called separately because Atom_Table writes no multiple-cell lines itself.
      Write_Multiple_Cell_Transformation(p);
      break;
    default:
      Write_Atom_Table(p);   // with its multiple-cell lines
      break;
  }
}

}  // namespace rivano
