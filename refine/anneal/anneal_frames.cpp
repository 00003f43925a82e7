#include "refine/anneal/anneal_frames.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/symmetry/site_symmetry.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/anneal/anneal_listings.h"
#include "refine/export/structure_viewer_file.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/restraints_tail.h"

namespace rivano {

namespace {

std::size_t Z(int i) { return static_cast<std::size_t>(i - 1); }

// The labels of the .snl frames are written in the first frame of the program only.
bool& Snl_Labels_Written() {
  static bool done = false;
  return done;
}

}  // namespace

void Write_Snl_Header(int phase) {
  Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[Z(phase)];
  const Run_Tail& t = Restraints_Tail().Tail;
  Search_File_Line(Snl_Unit, "   Rivano Simulated Annealing for: " + std::string(ftext::Trim(m.Head.Title)));
  const long frames = std::min<long>(static_cast<long>(std::max(t.NumTemps, 0)) * std::max(t.Nconfg, 0), 9999L);
  Search_File_Line(Snl_Unit, fortio::Format("(A,I4)", "NFRAMES ", static_cast<int>(frames)));
  Search_File_Line(Snl_Unit, fortio::Format("(A,6F12.7)", "CELL ", ph.Cell.Lengths[0], ph.Cell.Lengths[1],
                                            ph.Cell.Lengths[2], ph.Cell.Angles[0], ph.Cell.Angles[1], ph.Cell.Angles[2]));
  const std::string latt = ph.Space_Group.Lattice_Letter.empty() ? std::string("P") : ph.Space_Group.Lattice_Letter;
  Search_File_Line(Snl_Unit, "LATT " + latt.substr(0, 1));
  const int a = std::abs(ph.Jbt);
  if (a == 0 || a == 4) {
    Search_File_Line(Snl_Unit, "Crystal Structure ");
  } else if (a == 1 || a == 5) {
    Search_File_Line(Snl_Unit, "Magnetic Structure ");
    int nk = std::abs(ph.Nvk);
    if (ph.Minus_K == 'Y') nk /= 2;
    nk = std::min(nk, static_cast<int>(ph.Propagation_Vectors.size()));
    Search_File_Line(Snl_Unit, fortio::Format("(A,I3)", "VECK ", nk));
    for (int k = 1; k <= nk; ++k) {
      const auto& v = ph.Propagation_Vectors[Z(k)];
      Search_File_Line(Snl_Unit, fortio::Format("(A,I1,A,3F9.5)", "Vk_", k, " ", v[0], v[1], v[2]));
    }
  }
}

void Write_Structure_Frame(int phase, int atom_offset) {
  Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[Z(phase)];
  const int ls2 = pcr::Pat(1).Ls2;
  const int a = std::abs(ph.Jbt);
  if (ls2 == 4 || ls2 == 5) {
    int mode = 0;
    if (a == 0 || a == 4) mode = 0;
    else if (a == 1 || a == 5) mode = -1;
    else if (a == 10) mode = -10;
    else return;   // the other job codes have no frame of this kind
    units::Open_Options o;
    o.status = "replace";
    o.action = "write";
    if (units::Open(Viewer_Frame_Unit, "simann.lmv", o) != 0) return;
    int k = phase, before = atom_offset, unit = Viewer_Frame_Unit;
    Write_Structure_Viewer_File(k, before, unit, mode);
    units::Flush(Viewer_Frame_Unit);
    units::Close(Viewer_Frame_Unit);
    return;
  }
  if (ls2 != 6 || !(a == 0 || a == 4)) return;
  Search_File_Line(Snl_Unit, "   ");
  const bool labels = !Snl_Labels_Written();
  auto& ap = m.Atom_Parameters;
  const int nat = std::clamp(ph.Nat, 0, lim::NATS - atom_offset);
  for (int n = 1; n <= nat; ++n) {
    const int g = atom_offset + n;
    const gemlat::Vec3f x{ap.V(g, 1), ap.V(g, 2), ap.V(g, 3)};
    int mult = 0;
    std::vector<gemlat::Vec3f> orbit;
    gemlat::Get_Orbit(x, ph.Space_Group, mult, orbit);
    const Atom_Record& rec = m.Atoms[Z(g)];
    const std::string label = ftext::Fixed(labels ? ftext::Fixed(rec.Type, 4) + "  " + ftext::Fixed(rec.Label, 6) : std::string(), 16);
    for (int p = 0; p < mult && static_cast<std::size_t>(p) < orbit.size(); ++p) {
      const auto& q = orbit[static_cast<std::size_t>(p)];
      Search_File_Line(Snl_Unit, fortio::Format("(3F14.8,10X,A16)", q[0], q[1], q[2], label));
    }
  }
  Snl_Labels_Written() = true;
}

}  // namespace rivano
