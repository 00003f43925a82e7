#include "refine/export/fourier_template.h"

#include <algorithm>
#include <cmath>

#include "lib/symmetry/site_symmetry.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/output/cif_values.h"
#include "refine/output/end_of_run.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/run_files.h"
#include "refine/output/end_of_run_analysis.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

namespace {
constexpr int Template_Unit = 21;
}  // namespace

std::vector<std::string> Fourier_Template_Lines(int n) {
  std::vector<std::string> o;
  n = std::clamp(n, 1, NPATT);
  const auto& h = pcr::H();
  const Phase_Record& ph = Pcr_Model_State().Phases[0];
  auto& ap = Pcr_Model_State().Atom_Parameters;
  const int nat = std::clamp(ph.Nat, 0, NATS.Value());
  const int fou = pcr::Pat(n).Fou;
  std::string title = h.Title;
  if (title.rfind("COMM", 0) == 0) title = title.substr(4);
  o.push_back("  ! Template file to be used with the program FOURIER");
  o.push_back("  ! Title of the job");
  o.push_back("Titl  " + ftext::Trimmed(title));
  o.emplace_back();
  o.push_back("  ! Cell parameters");
  const gemlat::Cell_Type cell = Cif_Cell(1, n);
  o.push_back(fortio::Format("(A,6F10.4)", "Cell  ", cell.Lengths[0], cell.Lengths[1], cell.Lengths[2], cell.Angles[0],
                             cell.Angles[1], cell.Angles[2]));
  o.emplace_back();
  if (nat >= 1) {
    const int multip = std::max(ph.Space_Group.Multiplicity, 1);
    std::vector<float> occ(static_cast<std::size_t>(nat));
    for (int i = 1; i <= nat; ++i) {
      const int m = gemlat::Get_Site_Multiplicity({ap.V(i, atom_slot::X), ap.V(i, atom_slot::Y), ap.V(i, atom_slot::Z)},
                                                  ph.Space_Group);
      occ[static_cast<std::size_t>(i - 1)] =
          m > 0 ? ap.V(i, atom_slot::Occ) / (static_cast<float>(m) / static_cast<float>(multip))
                : ap.V(i, atom_slot::Occ);
    }
    float e = occ[0];
    if (nat >= 2 && std::abs(ap.V(1, atom_slot::X) - ap.V(2, atom_slot::X)) +
                            std::abs(ap.V(1, atom_slot::Y) - ap.V(2, atom_slot::Y)) +
                            std::abs(ap.V(1, atom_slot::Z) - ap.V(2, atom_slot::Z)) <
                        0.001f)
      e = occ[0] + occ[1];
    if (!(e > 0.0f) || !std::isfinite(e)) {
      // An empty first site cannot normalise the others: they are written as they are.
      if (units::Inquire_Unit(7).opened)
        units::Write_Record(7, " => Fourier template: the first site of phase 1 has no occupancy; the occupancies are not scaled");
      e = 1.0f;
    }
    o.push_back("  ! Atoms in the asymmetric unit ");
    for (int i = 1; i <= nat; ++i) {
      const Atom_Record& a = Pcr_Model_State().Atoms[static_cast<std::size_t>(i - 1)];
      o.push_back(fortio::Format("(A,A6,4F10.5)", "Atom  ", ftext::Fixed(a.Label, 6), ap.V(i, atom_slot::X),
                                 ap.V(i, atom_slot::Y), ap.V(i, atom_slot::Z),
                                 occ[static_cast<std::size_t>(i - 1)] / e));
    }
  }
  o.emplace_back();
  o.push_back("  ! Space group symbol");
  o.push_back("Spgr " + ftext::Fixed(ph.Space_Group_Symbol, 20));
  o.emplace_back();
  o.push_back("  ! Type of Fourier synthesis ");
  const bool flipping = fou == 6 && Integrated_Data_Kind(1, n) == 2;
  const int jbt = std::abs(ph.Jbt);
  o.push_back(jbt == 2 || jbt == 3 ? "Fourier Patt FOSQ" : fou < 0 ? "Fourier Diff " : flipping ? "Fourier Fobs msf" : "Fourier Fobs ");
  o.emplace_back();
  o.push_back("  ! Name of the Fourier-reflection file");
  std::string file = ftext::Trimmed(Pcr_Context().Code);
  if (h.NPATT > 1) file += "_" + std::to_string(n);
  file += flipping ? ".msf" : ".fou";
  o.push_back("File  fou " + file);
  o.emplace_back();
  o.push_back("  ! Format of the Fourier-reflection file");
  const int af = std::abs(fou);
  if (af == 3) {
    o.push_back("Form    h k l   A  B  fo ");
    o.emplace_back();
  } else if (af == 4 || fou == -6) {
    o.push_back("Form    h k l fo fc phase");
    o.emplace_back();
  } else if (fou == 6) {
    o.push_back("Form    h k l fo sfo");
    o.emplace_back();
  }
  o.push_back("  ! List distances");
  o.push_back("List   dist  0.6  2.6");
  o.emplace_back();
  o.push_back("  ! Standard output binary file");
  o.push_back("File   bin");
  o.emplace_back();
  o.push_back("  ! Peak search ");
  o.push_back(fortio::Format("(A,I3)", "Scan ", std::max(nat, 5)));
  o.emplace_back();
  o.push_back("  ! End of file");
  o.push_back("End ");
  return o;
}

void Write_Fourier_Template(int n) {
  const std::vector<std::string> lines = Fourier_Template_Lines(n);
  if (!Open_End_Of_Run_File(17, n)) return;
  units::Write_Records(Template_Unit, lines);
  units::Close(Template_Unit);
}

}  // namespace rivano
