/*
 * Turns the atoms of one phase into a list of text records and writes that list to unit 22.
 * Phase_Atom_Lines first puts out title, cell, symbol and propagation vectors, then settles the
 * list of operators, then takes each atom through that list and writes a record or block for each
 * image it keeps. A magnetic phase has its moments and magnetic phase carried along with the
 * position; a non-magnetic one gets numbered labels and, when Jdi is 2 or -2, inversion and
 * centring copies as well. The lattice data of gemlat are shared state, so Set_Phase_Lattice has
 * to run before they are read.
 */
#include "refine/export/phase_atom_file.h"

#include <algorithm>
#include <cmath>

#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/space_groups.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/lsq/refined_cell.h"
#include "refine/export/moment_routines.h"
#include "refine/output/end_of_run.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/run_files.h"
#include "refine/output/end_of_run_analysis.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_symmetry.h"

namespace rivano {

namespace {

constexpr int Atm_Unit = 22;
using V3 = std::array<float, 3>;

// Matrix times column vector, the row index of r giving the component of the result. It serves
// positions and moments alike; a zero matrix gives a zero vector.
V3 Rotate(const gemlat::Mat3i& r, const V3& v) {
  V3 o{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) o[static_cast<std::size_t>(i)] += static_cast<float>(r[i][j]) * v[static_cast<std::size_t>(j)];
  return o;
}

// The steps of whole cells that bring p into [0, 0.99999).
V3 Cell_Steps(const V3& p) {
  // L counts the steps while q is only a working copy, so the caller gets the shift and applies it
  // itself. For p = (-0.25, 1.5, 0.3) the result is (1, -1, 0).
  V3 L{};
  V3 q = p;
  // Each pass moves a component by one cell at most. A value just below zero, such as -0.000005,
  // would swing for ever between 0.999995 and -0.000005; the pass limit ends that, and as the
  // limit is even, the steps of such a component cancel to 0.
  for (int guard = 0; guard < 1000; ++guard) {
    bool changed = false;
    for (std::size_t c = 0; c < 3; ++c) {
      if (q[c] < 0.0f) {
        q[c] += 1.0f;
        L[c] += 1.0f;
        changed = true;
      } else if (q[c] >= 0.99999f) {
        q[c] -= 1.0f;
        L[c] -= 1.0f;
        changed = true;
      }
    }
    if (!changed) break;
  }
  return L;
}

// A plain comparison, component by component, with no wrap at the cell edge: 0.25 and 1.25 count
// as different points.
bool Near(const V3& a, const V3& b) {
  return std::abs(a[0] - b[0]) <= 0.0002f && std::abs(a[1] - b[1]) <= 0.0002f && std::abs(a[2] - b[2]) <= 0.0002f;
}

// Label Fe1 with n = 12 gives Fe1_12, set in a field of eight characters.
std::string Running_Label(const std::string& label, int n) {
  return ftext::Fixed(ftext::Trimmed(ftext::Adjustl(label)) + "_" + std::to_string(n), 8);
}

}  // namespace

// With neither flag the tag is still MAG, but with one leading blank in place of two.
std::string Propagation_Vector_Tag(bool displacive, bool magnetic) {
  const char* tag = displacive && magnetic ? "DEP MAG" : magnetic ? "  MAG" : displacive ? "  DEP" : " MAG";
  return ftext::Fixed(tag, 16);
}

// Phase k counts from 1 and offset is the number of atoms stored before this phase; a phase number
// out of range gives no lines at all. The header records and the atom records must agree on the
// numbering of the vectors, so a change to one branch below usually needs its partner changed too.
std::vector<std::string> Phase_Atom_Lines(int k, int offset) {
  std::vector<std::string> o;
  if (k < 1 || k > NPHT) return o;
  Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(k - 1)];
  const Phase_Symmetry& sy = Symmetry_Of(k);
  auto& ap = Pcr_Model_State().Atom_Parameters;
  // The offset is limited first: the upper bound of the next clamp is NATS - offset, which must
  // not be negative.
  offset = std::clamp(offset, 0, NATS.Value());
  const int nat = std::clamp(ph.Nat, 0, NATS - offset);
  const int ajbt = std::abs(ph.Jbt);
  const bool magnetic = ajbt == 1 || ajbt == 5 || ajbt == 10 || (ajbt == 15 && ph.Jdi != 2);
  const std::array<float, 6> c = Refined_Cell(k, 1);
  o.push_back(fortio::Format("(A,I3)", "TITLE  Atom coordinates of phase no:", k));
  o.push_back(fortio::Format("(A,6F11.6)", "CELL ", c[0], c[1], c[2], c[3], c[4], c[5]));
  o.push_back("SPGR " + ftext::Fixed(ph.Space_Group_Symbol, 20));
  int nk = std::min<int>(std::abs(ph.Nvk), static_cast<int>(ph.Propagation_Vectors.size()));
  // With Minus_K set only the first half of the list is written: four stored vectors give VECK 2.
  if (ph.Minus_K == 'Y') nk /= 2;
  const int irf = ph.Irf[0];
  if (magnetic || ajbt == 15) {
    o.push_back(fortio::Format("(A,I3)", "JBTV ", 1));
    // Here vector 1 is the zero vector, for the constant part of the moment along the cone axis,
    // and vector 2 is the real propagation vector. The MK_P records 1 and 2 of each atom below
    // rely on this numbering.
    if (ajbt == 5 && irf == 0) {
      o.push_back(fortio::Format("(A,I3)", "VECK ", nk + 1));
      const V3 k1 = ph.Propagation_Vectors.empty() ? V3{} : ph.Propagation_Vectors[0];
      o.push_back(fortio::Format("(A,I1,A,3F9.5)", "Vk_", 1, " ", 0.0f, 0.0f, 0.0f));
      o.push_back(fortio::Format("(A,I1,A,3F9.5)", "Vk_", 2, " ", k1[0], k1[1], k1[2]));
    } else {
      o.push_back(fortio::Format("(A,I3)", "VECK ", nk));
      const auto& used = Atom_Section_Data().Used_Vector[static_cast<std::size_t>(k - 1)];
      const auto& waves = Atom_Section_Data().Modulation_Vector[static_cast<std::size_t>(k - 1)];
      for (int i = 1; i <= nk; ++i) {
        const auto& kv = ph.Propagation_Vectors[static_cast<std::size_t>(i - 1)];
        // A vector is magnetic when some magnetic atom refers to it, displacive when some
        // modulation line of a modulated phase does (the wave list counts from vector 0).
        const bool magnetic_k = static_cast<std::size_t>(i) <= used.size() && used[static_cast<std::size_t>(i - 1)] != 0;
        const bool displacive_k = ajbt == 15 && static_cast<std::size_t>(i) < waves.size() &&
                                  waves[static_cast<std::size_t>(i)] != 0;
        // The number has a one-digit field, so vectors from the tenth on are all written as 9.
        o.push_back(fortio::Format("(A,I1,A,3F9.5,A)", "Vk_", std::min(i, 9), " ", kv[0], kv[1], kv[2],
                                   "   " + Propagation_Vector_Tag(displacive_k, magnetic_k)));
      }
    }
  }
  // The operators: for a centrosymmetric magnetic phase the group is completed with the
  // inversion, each added operator taking the moment matrices of the operator it images.
  struct Op {
    gemlat::Mat3i rot{};
    V3 tr{};
    int source = 0;   // operator of the phase whose moment matrices apply
  };
  std::vector<Op> ops;
  for (std::size_t s = 0; s < sy.Ops.size(); ++s) ops.push_back({sy.Ops[s].Rot, sy.Ops[s].Tr, static_cast<int>(s)});
  if (magnetic && sy.Cen == 2 && !ops.empty()) {
    std::vector<std::string> gens;
    const auto& sg = ph.Space_Group;
    // The generators are the operators the phase already has plus the inversion, from which the
    // complete group is built.
    for (const std::string& t : sg.Operator_Texts) gens.push_back(ftext::Trimmed(t));
    gens.push_back("-x,-y,-z");
    gemlat::Space_Group_Type full;
    // [operator text: own] (the texts of the phase's group)
    gemlat::Set_SpaceGroup("", full, gens, static_cast<int>(gens.size()), "GEN");
    std::vector<Op> all;
    for (const auto& so : full.Operators) {
      Op op{so.Rot, {so.Tr[0], so.Tr[1], so.Tr[2]}, 0};
      for (std::size_t s = 0; s < sy.Ops.size(); ++s) {
        gemlat::Mat3i minus = sy.Ops[s].Rot;
        for (auto& row : minus)
          for (auto& e : row) e = -e;
        // The match is by rotation alone, up to its sign, and the first one found wins;
        // translations are not compared. An operator diag(1,1,-1) of the full group thus takes the
        // moment matrices of diag(-1,-1,1) when the phase has only the latter. Without a match the
        // source stays 0.
        if (so.Rot == sy.Ops[s].Rot || so.Rot == minus) {
          op.source = static_cast<int>(s);
          break;
        }
      }
      all.push_back(op);
    }
    // If no group could be built, the phase's own operators stay in use.
    if (!all.empty()) ops = all;
  }
  // This tests the signed Jbt, so 5 takes the identity alone while -5 keeps its operators. The
  // rotation has to be filled in, since a default Op holds a zero matrix.
  if (ph.Jbt == 5 || ops.empty()) {
    Op id;
    id.rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    ops = {id};
  }
  Set_Phase_Lattice(ph);
  const int lattice_points = std::max(gemlat::Current_Num_Lattice, 1);
  const gemlat::Cell_Type& cell = ph.Cell;
  const Moment_Matrix orth = Moment_Matrix_From_Rows(cell.Orth_Cr_cel);
  const Moment_Vector abc = {cell.Lengths[0], cell.Lengths[1], cell.Lengths[2]};
  // Multiplies by orth and then scales each component by its axis length, so that the result is
  // measured along the cell axes in moment units: 0.5 on an axis of length 8 becomes 4.
  auto axes = [&](const V3& v) {
    Moment_Vector q{};
    Apply_Symmetry_Operator(orth, v, q, Moment_Vector{}, 0);
    return V3{abc[0] * q[0], abc[1] * q[1], abc[2] * q[2]};
  };
  // These stay outside the loop because the first atom sets the frame and all later atoms of the
  // phase use it.
  V3 e1{}, e2{}, e3{};
  for (int j = 1; j <= nat; ++j) {
    const int i = offset + j;
    const Atom_Record& a = Pcr_Model_State().Atoms[static_cast<std::size_t>(i - 1)];
    if ((ajbt == 10 || ajbt == 15) && std::abs(ph.Jdi) == 1 && a.N_t != 1 && a.N_t != 3) continue;
    const V3 x = {ap.V(i, atom_slot::X), ap.V(i, atom_slot::Y), ap.V(i, atom_slot::Z)};
    V3 re = {ap.V(i, atom_slot::Moment), ap.V(i, atom_slot::Moment + 1), ap.V(i, atom_slot::Moment + 2)},
       im = {ap.V(i, atom_slot::Moment + 3), ap.V(i, atom_slot::Moment + 4), ap.V(i, atom_slot::Moment + 5)}, cone{};
    if (ajbt == 5) {
      // The two angles, in degrees, give the cone axis e3, with e1 and e2 perpendicular to it and
      // to each other. For phi = 0 and theta = 90 they are e1 = (0,0,-1), e2 = (0,1,0) and e3 =
      // (1,0,0).
      if (j == 1) {
        const float phi = ap.V(i, atom_slot::Moment + 3), theta = ap.V(i, atom_slot::Moment + 4);
        const float cp = std::cos(phi / 57.29578f), sp = std::sin(phi / 57.29578f);
        const float ct = std::cos(theta / 57.29578f), st = std::sin(theta / 57.29578f);
        e1 = {cp * ct, sp * ct, -st};
        e2 = {-sp, cp, 0.0f};
        e3 = {cp * st, sp * st, ct};
      }
      const float mom = ap.V(i, atom_slot::Moment), phic = ap.V(i, atom_slot::Moment + 1) / 57.29578f;
      // Splits the moment into a rotating part across the axis and a constant part along it: a
      // moment of 4 at 30 degrees gives s = 2 and cc = 3.464. The rotating part goes into re along
      // e1 and im along e2.
      const float s = mom * std::sin(phic), cc = mom * std::cos(phic);
      re = axes({s * e1[0], s * e1[1], s * e1[2]});
      im = axes({s * e2[0], s * e2[1], s * e2[2]});
      cone = axes({cc * e3[0], cc * e3[1], cc * e3[2]});
    } else if (ph.Jbt == -1 || ph.Jbt == -10 || ph.Jbt == -15) {
      Moment_Vector r{}, s{};
      Get_Moment_From_Spherical(re[0], re[1], re[2], orth, abc, r);
      Get_Moment_From_Spherical(im[0], im[1], im[2], orth, abc, s);
      re = r;
      im = s;
    }
    // The sign of Vek is dropped, and 0 or a size above 384 means vector 1. A number beyond the
    // stored vectors gives a zero vector, which leaves the phase unshifted.
    const int vk = a.Vek == 0 || std::abs(a.Vek) > 384 ? 1 : std::abs(a.Vek);
    const V3 kv = vk - 1 < static_cast<int>(ph.Propagation_Vectors.size()) ? ph.Propagation_Vectors[static_cast<std::size_t>(vk - 1)] : V3{};
    std::vector<V3> kept;
    int running = 0;
    for (std::size_t jo = 0; jo < ops.size(); ++jo) {
      const Op& op = ops[jo];
      V3 p = Rotate(op.rot, x);
      for (std::size_t q = 0; q < 3; ++q) p[q] += op.tr[q];
      const V3 L = Cell_Steps(p);
      // The image of the first operator is always kept; a later one is dropped when it falls on a
      // point already kept, as happens for an atom on a special position.
      if (jo >= 1 && (lattice_points == 1 || magnetic)) {
        bool dup = false;
        for (const V3& q : kept) dup = dup || Near(q, p);
        if (dup) continue;
      }
      kept.push_back(p);
      const V3 pc = {p[0] + L[0], p[1] + L[1], p[2] + L[2]};
      if (!magnetic) {
        ++running;
        o.push_back(Running_Label(a.Label, running) + fortio::Format("(1X,3F8.5)", p[0], p[1], p[2]));
        continue;
      }
      // The moment and magnetic phase of the image.
      float phase = ap.V(i, atom_slot::Mag_Phase) + kv[0] * L[0] + kv[1] * L[1] + kv[2] * L[2];
      V3 r = re, s = im;
      if (a.Mag >= 1) {
        const Phase_Operator& so = sy.Ops[static_cast<std::size_t>(std::clamp(op.source, 0, static_cast<int>(sy.Ops.size()) - 1))];
        const std::size_t set = static_cast<std::size_t>(a.Mag - 1);
        if (set < so.Magnetic_Phase.size()) phase += so.Magnetic_Phase[set];
        // The matrix starts as zero, so an operator without a stored magnetic rotation for this
        // set leaves the image with zero moments.
        gemlat::Mat3i m{};
        if (set < so.Magnetic_Rotation.size() && so.Magnetic_Rotation[set] != 0 && set < so.Magnetic.size()) m = so.Magnetic[set];
        r = Rotate(m, re);
        s = Rotate(m, im);
      }
      // Replaces the phase formed above: it is taken at the atom's own position x, so k =
      // (0,0,0.25) and z = 0.5 take off 0.125.
      if (ajbt == 5)
        phase = ap.V(i, atom_slot::Moment + 2) + ap.V(i, atom_slot::Mag_Phase) -
                (kv[0] * x[0] + kv[1] * x[1] + kv[2] * x[2]);
      const std::string atom_line =
          fortio::Format("(A,A,1X,5F9.5,5X,A)", "ATOM ", ftext::Fixed(a.Label, 6), pc[0], pc[1], pc[2],
                         ap.V(i, atom_slot::Biso), 1.0f, ftext::Fixed(a.Type, 4));
      auto mk = [&](int n, const V3& u, const V3& w, float ph_) {
        return fortio::Format("(A,I3,1X,6F9.3,F9.5)", "MK_P ", n, u[0], u[1], u[2], w[0], w[1], w[2], ph_);
      };
      if (ph.Jdi == -1 && ajbt == 5) {
        o.push_back(atom_line);
        if (irf == 0) {
          o.push_back(mk(1, cone, V3{}, 0.0f));
          o.push_back(mk(2, r, s, phase));
        } else {
          o.push_back(mk(vk, r, s, phase));
        }
      } else if (ph.Jdi == -1) {
        // Entries with Vek of 2 or more add only their MK_P record, which then belongs to the last
        // ATOM record written. The entry for vector 1 therefore has to come first in the atom
        // list.
        if (std::abs(a.Vek) < 2) o.push_back(atom_line);
        o.push_back(mk(vk, r, s, phase));
      } else {
        // The magnetic atom block of the control file, with the image's moment and phase.
        o.push_back(fortio::Format("(A,1X,A,I3,1X,I2,1X,5F8.5,3F8.3)", ftext::Fixed(a.Label, 6),
                                   ftext::Fixed(a.Type, 4), a.Mag, vk, pc[0], pc[1], pc[2], ap.V(i, atom_slot::Biso),
                                   1.0f, r[0], r[1], r[2]));
        std::string l2 = std::string(16, ' ');
        for (int q = 0; q < 8; ++q) l2 += fortio::Format("(F8.2)", ap.C(i, atom_slot::X + q));
        o.push_back(l2);
        o.push_back(fortio::Format("(6F8.3,F8.5)", s[0], s[1], s[2], ap.V(i, atom_slot::Beta),
                                   ap.V(i, atom_slot::Beta + 1), ap.V(i, atom_slot::Beta + 2), phase));
        std::string l4;
        for (int q : atom_slot::Magnetic_Second_Line) l4 += fortio::Format("(F8.2)", ap.C(i, q));
        o.push_back(l4);
      }
    }
    // The inversion images and the centring translates of a non-magnetic phase.
    if (!magnetic && std::abs(ph.Jdi) == 2) {
      // Takes one step per component at most, so -0.25 becomes 0.75.
      auto into_cell = [](V3 q) {
        for (float& v : q) {
          if (v >= 0.99999f) v -= 1.0f;
          else if (v < 0.0f) v += 1.0f;
        }
        return q;
      };
      if (sy.Cen == 2) {
        // The count is fixed before the loop because kept grows inside it; the new points serve in
        // the duplicate test but are not inverted again.
        const std::size_t n0 = kept.size();
        for (std::size_t q = 0; q < n0; ++q) {
          const V3 m = into_cell({-kept[q][0], -kept[q][1], -kept[q][2]});
          bool dup = false;
          for (const V3& w : kept) dup = dup || Near(w, m);
          if (dup) continue;
          kept.push_back(m);
          o.push_back(Running_Label(a.Label, ++running) + fortio::Format("(1X,3F8.5)", m[0], m[1], m[2]));
        }
      }
      if (lattice_points >= 2) {
        // Counted afresh, so the inversion images just added get their centring copies too.
        const std::size_t n0 = kept.size();
        for (std::size_t q = 0; q < n0; ++q)
          for (int t = 1; t < lattice_points && t < static_cast<int>(gemlat::Current_Lattice_Vectors.size()); ++t) {
            const auto& lv = gemlat::Current_Lattice_Vectors[static_cast<std::size_t>(t)];
            const V3 m = into_cell({kept[q][0] + lv[0], kept[q][1] + lv[1], kept[q][2] + lv[2]});
            bool dup = false;
            for (const V3& w : kept) dup = dup || Near(w, m);
            if (dup) continue;
            kept.push_back(m);
            o.push_back(Running_Label(a.Label, ++running) + fortio::Format("(1X,3F8.5)", m[0], m[1], m[2]));
          }
      }
    }
  }
  return o;
}

void Write_Phase_Atom_File(int k, int atoms_before) {
  if (k < 1 || k > NPHT) return;
  const std::vector<std::string> lines = Phase_Atom_Lines(k, atoms_before);
  // The lines are ready before the file is opened. The opener has to connect Atm_Unit, since the
  // records go there; when it fails nothing is written.
  if (!Open_End_Of_Run_File(18, 1, k)) return;
  units::Write_Records(Atm_Unit, lines);
  units::Close(Atm_Unit);
}

}  // namespace rivano
