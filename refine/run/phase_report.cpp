#include "refine/run/phase_report.h"

#include <cstdlib>
#include <string>

#include "lib/math/general_maths.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/space_group_report.h"
#include "lib/tables/chemical_tables.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/run/atomic_masses.h"
#include "refine/run/phase_symmetry_report.h"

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

std::string Padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

bool Default_Table(const Phase_Record& ph) {
  const int a = std::abs(ph.Jbt);
  return ph.Jbt == 0 || a == 2 || a == 6 || ph.Isy == 2;
}

void Atom_Table(int p) {
  Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
  auto& ap = m.Atom_Parameters;
  Site_Occupation_State& so = Site_Occupations();
  const float M = static_cast<float>(ph.Space_Group.Multiplicity);
  const int first = m.Atom_Offset(p) + 1;
  Out(" => Initial parameters ==>");
  Out(" Atom    Ntyp                  X         Y         Z         B         occ.         in  fin  Spc  Mult");
  Out("                             B11       B22       B33       B12       B13       B23");
  for (int a = first; a < first + ph.Nat && a <= lim::NATS; ++a) {
    const Atom_Record& at = m.Atoms[static_cast<std::size_t>(a - 1)];
    const gemlat::Vec3f x{ap.V(a, 1), ap.V(a, 2), ap.V(a, 3)};
    const int mult = gemlat::Get_Site_Multiplicity(x, ph.Space_Group);
    so.Mult[static_cast<std::size_t>(a - 1)] = mult;
    so.Occupation[static_cast<std::size_t>(a - 1)] =
        mult > 0 && M > 0.0f ? ap.V(a, 5) / (static_cast<float>(mult) / M) : 0.0f;
    Out(F("(A,A,A,A,A,5F10.5,A,4I5)", " ", Padded(at.Label, 6), " ", Padded(at.Type, 4), std::string(12, ' '),
          ap.V(a, 1), ap.V(a, 2), ap.V(a, 3), ap.V(a, 4), ap.V(a, 5), std::string(7, ' '), at.In, at.Fin, at.Spc,
          mult));
    Out(F("(A,A,5F10.5)", std::string(17, ' '), "Codes: ", ap.C(a, 1), ap.C(a, 2), ap.C(a, 3), ap.C(a, 4),
          ap.C(a, 5)));
    const int nt = std::abs(at.N_t);
    if (nt == 2 || nt == 5)
      Out(F("(A,6F10.5)", std::string(23, ' '), ap.V(a, 13), ap.V(a, 14), ap.V(a, 15), ap.V(a, 16), ap.V(a, 17),
            ap.V(a, 18)));
  }
}

}  // namespace

std::array<float, lim::NATS>& Covalent_Radii() {
  static std::array<float, lim::NATS> r{};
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

  for (int n = 1; n <= h.NPATT; ++n) {
    if (ph.Phase_Contribution[static_cast<std::size_t>(n - 1)] == 0) continue;
    const Pattern_Header& pat = pcr::Pat(n);
    const auto& pp = ph.Pp[static_cast<std::size_t>(n - 1)];
    Both(F("(A,I3)", " =>-------> Pattern#", n));
    if (pp.Jtyp != pat.Job) Both(F("(A,I3)", " => Different job for phase: ", p));
    if (ph.Jbt == 0) {
      Out(" => Crystal Structure Refinement");
      units::Write_Record(kSum, F("(A,I3)", " => Crystal Structure Refinement for phase:", p));
    }
    if (pat.Int) continue;
    const int irf = ph.Irf[static_cast<std::size_t>(n - 1)];
    if (pp.Npr != pat.Npr && std::abs(irf) != 4 && h.Cry != 4)
      Both(F("(A,I3,A,I3)", " => The ", pp.Npr, "th profile function was selected for phase no. ", p));
    Out(F("(A,3F10.5)", " => Preferred orientation vector: ", pp.Pr[0], pp.Pr[1], pp.Pr[2]));
  }

  Out(F("(A,I3)", " =>-------> Data for PHASE:", p));
  const int ajbt = std::abs(ph.Jbt);
  if (ajbt != 1 && ajbt != 5)
    Out(F("(A,I5,A,I5,A,I5)", " => Number of atoms: ", ph.Nat, " => Number of distance  constraints: ", ph.Dis,
          " => Number of angle     constraints: ", ph.Ang));

  Write_Phase_Symmetry_Info(p, kOut);
  if (ajbt != 1) {
    const bool magnetic_group = (ajbt == 10 && ph.Isy == 2) || ph.Jbt == -6;
    if (magnetic_group)
      gemlat::Write_Magnetic_SpaceGroup_Info(Symmetry_Of(p).Magnetic_Group, kOut);
    else
      gemlat::Write_SpaceGroup_Info(ph.Space_Group, kOut);
  }

  const int first = m.Atom_Offset(p) + 1;
  if (ph.Jbt == 0 || ajbt == 4 || ajbt == 10) {
    for (int a = first; a < first + ph.Nat && a <= lim::NATS; ++a) {
      const Atom_Record& at = m.Atoms[static_cast<std::size_t>(a - 1)];
      const int nt = at.N_t;
      float r = 0.0f;
      gemlat::Get_Covalent_Radius(nt == 1 || nt == 4 || nt == 5 ? Padded(at.Label, 6) : Padded(at.Type, 4), r);
      Covalent_Radii()[static_cast<std::size_t>(a - 1)] = r;
    }
  }
  gemlat::Set_Math_Tolerance(0.001f);
  if (Default_Table(ph)) Atom_Table(p);
}

}  // namespace rivano
