// The structure factor of a job-code-4 phase.
#include "refine/sfac/rigid_structure_factor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/fortio/fortio.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/rigid/group_derivatives.h"
#include "refine/rigid/rigid_atom_labels.h"
#include "refine/rigid/rigid_groups.h"
#include "refine/rigid/rigid_molecules.h"
#include "refine/rigid/rigid_ort_file.h"
#include "refine/rigid/tls_tensors.h"
#include "refine/sfac/model_strf.h"
#include "refine/model/phase_profile_report.h"

namespace rivano {

namespace {

using gemlat::Mat3d;
using gemlat::Vec3d;

// A linear form in the parameters: parameter key -> coefficient vector. Atom slot s of row
// g has key 64 g + s - 1; phase parameter s has key -s.
template <std::size_t N>
using Form = std::map<long, std::array<double, N>>;
using Form3 = Form<3>;

long Slot_Key(int row, int slot) { return static_cast<long>(row) * Atom_Slots + (slot - 1); }
long Phase_Key(int slot) { return -static_cast<long>(slot); }

template <std::size_t N>
void Add(Form<N>& f, long key, const std::array<double, N>& v, double s = 1.0) {
  std::array<double, N>& e = f[key];
  for (std::size_t k = 0; k < N; ++k) e[k] += s * v[k];
}

void Add_Form(Form3& to, const Form3& from, double s = 1.0) {
  for (const auto& [key, v] : from) Add(to, key, v, s);
}

Mat3d To_Double(const gemlat::Mat3f& m) {
  Mat3d r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
  return r;
}

Vec3d Mul(const Mat3d& m, const Vec3d& v) {
  Vec3d r{};
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}

double Dot(const Vec3d& a, const Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec3d Sphere(const gemlat::Vec3f& s) {
  const double r = s[0], t = s[1], p = s[2];
  return {r * std::sin(t) * std::cos(p), r * std::sin(t) * std::sin(p), r * std::cos(t)};
}

Vec3d Column(const Position_Derivatives& d, int k) {
  return {d[0][static_cast<std::size_t>(k)], d[1][static_cast<std::size_t>(k)], d[2][static_cast<std::size_t>(k)]};
}

std::size_t Ix(int row) { return static_cast<std::size_t>(row - 1); }

// The TLS group whose centre of mass group c's atoms enter: a satellite's reference group.
int Mass_Group(int c) {
  const Rigid_Group_Table_Type& g = Rigid_Bodies().Groups;
  return std::abs(g.Group_Option[c]) == 2 ? g.Ref_Group[c] : c;
}

float Atom_Mass(int row) {
  std::string symbol = Species_Mass_Symbol(Pcr_Model_State().Atoms[Ix(row)].Type);
  float m = 0.0f;
  int not_found = 0;
  Get_Rigid_Atom_Mass(symbol, m, not_found);
  return not_found == 0 ? m : 0.0f;
}

// d(theta, phi)/dw of the polar and azimuthal angles of a Cartesian vector w.
void Angle_Gradients(const Vec3d& w, Vec3d& dtheta, Vec3d& dphi) {
  const double rho2 = w[0] * w[0] + w[1] * w[1], r2 = rho2 + w[2] * w[2];
  const double rho = std::sqrt(rho2);
  dtheta = {0, 0, 0};
  dphi = {0, 0, 0};
  if (!(rho > 1e-12) || !(r2 > 0)) return;
  dtheta = {w[0] * w[2] / (r2 * rho), w[1] * w[2] / (r2 * rho), -rho / r2};
  dphi = {-w[1] / rho2, w[0] / rho2, 0.0};
}

Mat3d Mul(const Mat3d& a, const Mat3d& b) {
  Mat3d r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return r;
}

Mat3d Transposed(const Mat3d& a) {
  Mat3d r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[j][i];
  return r;
}

// The derivatives of the Cartesian-to-fractional matrix N of the phase by the six terms of
// its cell, t1..t6 of 1/d^2 = t1 h^2 + t2 k^2 + t3 l^2 + t4 kl + t5 hl + t6 hk (the refined
// cell values, phase slots 6 to 11). The frame has x along a, so N is upper triangular with
// N N^T = G*, the reciprocal metric: dN = N X with X the upper triangle of M dG* M^T (M the
// inverse of N), its diagonal halved. False, with no derivatives, for a matrix of another
// frame.
struct Cell_Term_Derivatives {
  bool Valid = false;
  std::array<Mat3d, 6> dN{};
};
Cell_Term_Derivatives Orth_Cr_By_Cell_Terms(const Mat3d& n, const Mat3d& m) {
  Cell_Term_Derivatives out;
  const double scale = std::abs(n[0][0]) + std::abs(n[1][1]) + std::abs(n[2][2]);
  if (!(scale > 0) || std::abs(n[1][0]) + std::abs(n[2][0]) + std::abs(n[2][1]) > 1e-6 * scale) return out;
  static constexpr int kRow[6] = {0, 1, 2, 1, 0, 0}, kCol[6] = {0, 1, 2, 2, 2, 1};
  for (int t = 0; t < 6; ++t) {
    Mat3d dg{};
    const int i = kRow[t], j = kCol[t];
    if (i == j) {
      dg[i][j] = 1.0;
    } else {
      dg[i][j] = dg[j][i] = 0.5;
    }
    const Mat3d q = Mul(Mul(m, dg), Transposed(m));
    Mat3d x{};
    for (int a = 0; a < 3; ++a)
      for (int b = a; b < 3; ++b) x[a][b] = a == b ? 0.5 * q[a][b] : q[a][b];
    out.dN[static_cast<std::size_t>(t)] = Mul(n, x);
  }
  out.Valid = true;
  return out;
}

// The betas of a Cartesian U are 2 pi^2 N U N^T: their derivative along dN.
std::array<double, 6> Betas_Along(const Mat3d& u, const Mat3d& n, const Mat3d& dn) {
  const Mat3d a = Mul(Mul(dn, u), Transposed(n)), b = Mul(Mul(n, u), Transposed(dn));
  constexpr double f = 19.739208802178716;
  return {f * (a[0][0] + b[0][0]), f * (a[1][1] + b[1][1]), f * (a[2][2] + b[2][2]),
          f * (a[0][1] + b[0][1]), f * (a[0][2] + b[0][2]), f * (a[1][2] + b[1][2])};
}

struct Resolver {
  int phase, pattern;
  // The number and multiplier of a key; false for a fixed parameter.
  bool operator()(long key, int& number, double& mult) const {
    if (!Codes_Decoded) return false;
    Pcr_Model& m = Pcr_Model_State();
    if (key >= 0) {
      const int row = static_cast<int>(key / Atom_Slots), slot = static_cast<int>(key % Atom_Slots) + 1;
      number = m.Atom_Parameters.N(row, slot);
      mult = m.Atom_Parameters.C(row, slot);
    } else {
      const int slot = static_cast<int>(-key);
      auto& pp = m.Phase_Pattern_Parameters;
      if (pattern > pp.patterns || slot > lim::MPAR) return false;
      number = pp.N(phase, slot, pattern);
      mult = pp.C(phase, slot, pattern);
    }
    return number > 0;
  }
};

}  // namespace

void Prepare_Rigid_Body_Phase(int pattern, int phase, int n_atoms, int offset, Strf_Rigid_Phase& out, bool search) {
  out.Ready = false;
  out.Atoms.clear();
  if (phase < 1 || phase > NPHT || n_atoms < 0 || offset < 0 || offset + n_atoms > NATS.Value()) return;
  Rigid_Body_State& s = Rigid_Bodies();
  // The listings of a phase are written once per cycle, never by the searches.
  const bool listing = !search && s.Listed_Cycle[static_cast<std::size_t>(phase)] != s.Cycle;
  if (listing) s.Listed_Cycle[static_cast<std::size_t>(phase)] = s.Cycle;
  Setup_Rigid_Body_Groups(pattern, phase, n_atoms, offset, listing);
  const Rigid_Group_Table_Type& g = s.Groups;
  Molecule_Jacobian molecules;
  if (s.Phase_Mol_Count[static_cast<std::size_t>(phase)] != 0 &&
      !Set_Zmatrix_Molecules(phase, listing && s.Cycle == 1, out.Base.Derivatives && !search ? &molecules : nullptr))
    return;
  if (search) {
    out.Base.Derivatives = false;
    out.Base.Want_Phase = false;
    out.Base.Form_Factor = nullptr;
  } else {
    Write_Rigid_Body_Ort_File(phase, n_atoms, offset);
  }

  Pcr_Model& model = Pcr_Model_State();
  auto& ap = model.Atom_Parameters;
  const Mat3d n = To_Double(Phase_Frames(phase).Orth_Cr);
  const Mat3d cr = To_Double(Phase_Frames(phase).Cr_Orth);
  const auto row_of = [&](int k) { return offset + k; };

  out.Base.Atoms.resize(static_cast<std::size_t>(n_atoms));
  out.Atoms.assign(static_cast<std::size_t>(n_atoms), Rigid_Atom_Terms{});
  for (int k = 1; k <= n_atoms; ++k) {
    const int i = row_of(k);
    Strf_Atom& a = out.Base.Atoms[static_cast<std::size_t>(k - 1)];
    a.Number.fill(0);
    a.Multiplier.fill(0.0);
    a.Slot.fill(0.0);
    const bool free_atom = s.Atom_Group[Ix(i)] == 0;
    const int last = free_atom ? Atom_Slots : 5;
    for (int p = 1; p <= last; ++p) a.Slot[static_cast<std::size_t>(p - 1)] = ap.V(i, p);
    a.N_t = free_atom ? model.Atoms[Ix(i)].N_t : 0;
    if (!free_atom && !search && Rigid_Tls_Group_Of(i) != 0) {
      const std::array<double, 6> b = Rigid_Tls_Betas(i, phase);
      for (std::size_t q = 0; q < 6; ++q) a.Slot[12 + q] = b[q];
      a.N_t = 2;
    }
  }
  out.Ready = true;
  if (!out.Base.Derivatives) return;

  // The cell moves every group atom through N (x = origin + N.offset) and the axis of a
  // satellite on two atoms through its Cartesian direction.
  const Cell_Term_Derivatives cell = Orth_Cr_By_Cell_Terms(n, cr);
  const auto add_cell_terms = [&](Form3& x, int row) {
    if (!cell.Valid) return;
    const gemlat::Vec3f& o = s.Atom_Cartesian_Offset[Ix(row)];
    const Vec3d c{o[0], o[1], o[2]};
    for (int t = 0; t < 6; ++t) Add(x, Phase_Key(phase_slot::Cell + t), Mul(cell.dN[static_cast<std::size_t>(t)], c));
  };

  // Cartesian offsets (from each group's origin) and fractional positions as linear forms.
  std::vector<Form3> off(static_cast<std::size_t>(n_atoms) + 1), pos(static_cast<std::size_t>(n_atoms) + 1);
  std::array<int, Max_Rigid_Groups + 1> first_row{};
  const auto local = [&](int row) { return static_cast<std::size_t>(row - offset); };
  const auto in_phase = [&](int row) { return row > offset && row <= offset + n_atoms; };
  for (int k = 1; k <= n_atoms; ++k) {
    const int i = row_of(k);
    const int c = s.Atom_Group[Ix(i)];
    Form3& x = pos[static_cast<std::size_t>(k)];
    if (c == 0) {
      for (int q = 0; q < 3; ++q) {
        Vec3d e{};
        e[static_cast<std::size_t>(q)] = 1.0;
        Add(x, Slot_Key(i, q + 1), e);
      }
      continue;
    }
    if (s.Atom_Label_Number[Ix(i)] == 1) first_row[static_cast<std::size_t>(c)] = i;
    const int f = first_row[static_cast<std::size_t>(c)];
    const int option = std::abs(g.Group_Option[c]);
    if (option == 4) {
      const auto it = molecules.find(i);
      if (it != molecules.end())
        for (const auto& [param, d] : it->second) Add(x, Slot_Key(param.first, param.second), d);
      add_cell_terms(x, i);
      continue;
    }
    if (f == 0) continue;
    Form3& o = off[static_cast<std::size_t>(k)];
    const Vec3d v = Sphere(s.Atom_Spherical_Coords[Ix(i)]);
    const Vec3d dt = Mul(To_Double(g.Group_Euler_Dtheta[c]), v), dp = Mul(To_Double(g.Group_Euler_Dphi[c]), v),
                dc = Mul(To_Double(g.Group_Euler_Dchi[c]), v);
    Add(o, Slot_Key(f, 15), dc);
    const int r1 = g.Ref_Atom_1[c], r2 = g.Ref_Atom_2[c];
    if (option == 2) {
      const int ref_first = g.Ref_Group[c] >= 1 ? first_row[static_cast<std::size_t>(g.Ref_Group[c])] : 0;
      if (r2 == 0) {
        // The satellite takes the orientation of its reference group.
        if (ref_first != 0) {
          Add(o, Slot_Key(ref_first, 7), dt);
          Add(o, Slot_Key(ref_first, 8), dp);
        }
      } else if (in_phase(r1) && in_phase(r2)) {
        // Its axis points from the second reference atom to the first.
        Vec3d w{};
        for (int q = atom_slot::X; q <= atom_slot::Z; ++q) w[static_cast<std::size_t>(q - atom_slot::X)] = ap.V(r1, q) - ap.V(r2, q);
        Vec3d gt, gp;
        Angle_Gradients(Mul(cr, w), gt, gp);
        Form3 dw = pos[local(r1)];
        Add_Form(dw, pos[local(r2)], -1.0);
        for (const auto& [key, d] : dw) {
          const Vec3d dcart = Mul(cr, d);
          const double a = Dot(gt, dcart), b = Dot(gp, dcart);
          Add(o, key, {a * dt[0] + b * dp[0], a * dt[1] + b * dp[1], a * dt[2] + b * dp[2]});
        }
        // The Cartesian direction M.w of the same fractional w moves with the cell:
        // dM = -M dN M.
        if (cell.Valid)
          for (int t = 0; t < 6; ++t) {
            const Vec3d dcart = Mul(cr, Mul(cell.dN[static_cast<std::size_t>(t)], Mul(cr, w)));
            const double a = -Dot(gt, dcart), b = -Dot(gp, dcart);
            Add(o, Phase_Key(phase_slot::Cell + t), {a * dt[0] + b * dp[0], a * dt[1] + b * dp[1], a * dt[2] + b * dp[2]});
          }
      }
    } else {
      Add(o, Slot_Key(f, 7), dt);
      Add(o, Slot_Key(f, 8), dp);
    }
    if (option != 3) {
      Position_Derivatives d{};
      Calc_Group_Position_Derivatives(c, i, d);
      for (int q = 0; q < 3; ++q) Add(o, Slot_Key(i, 9 + q), Column(d, 3 + q));
    }
    // x = origin + N.offset; a satellite's origin is its first reference atom.
    if (option == 2) {
      if (in_phase(r1)) Add_Form(x, pos[local(r1)]);
    } else {
      for (int q = 0; q < 3; ++q) {
        Vec3d e{};
        e[static_cast<std::size_t>(q)] = 1.0;
        Add(x, Slot_Key(f, 12 + q), e);
      }
    }
    for (const auto& [key, d] : o) Add(x, key, Mul(n, d));
    if (option != 3) add_cell_terms(x, i);
  }

  // The TLS betas: the block's own values, and every parameter that moves the atom's vector
  // from the centre of its TLS group.
  std::vector<Form<6>> beta(static_cast<std::size_t>(n_atoms) + 1);
  for (int k = 1; k <= n_atoms; ++k) {
    const int i = row_of(k);
    const int t = Rigid_Tls_Group_Of(i);
    if (t == 0) continue;
    const int c = s.Atom_Group[Ix(i)];
    const Tls_Block block = Group_Tls_Block(t);
    const Vec3d v = Rigid_Tls_Vector(i);
    const gemlat::Mat3f& orth_cr = Phase_Frames(phase).Orth_Cr;
    Form<6>& b = beta[static_cast<std::size_t>(k)];
    const int first = g.Group_Tls_Slot[t];
    for (int m = 0; m < Tls_Block_Length; ++m) {
      if (m == 13 || first < 1) continue;   // S22 follows S11 and S33
      Tls_Block unit{};
      unit[static_cast<std::size_t>(m)] = 1.0;
      Add(b, Phase_Key(first + m), Cartesian_U_To_Betas(Tls_Displacement(unit, v), orth_cr));
    }
    Form3 dv = off[static_cast<std::size_t>(k)];
    if (t != c && in_phase(g.Ref_Atom_1[c])) Add_Form(dv, off[local(g.Ref_Atom_1[c])]);
    if (g.IPG[t] == 1 && g.Group_Mass[t] > 0.0f) {
      for (int j = 1; j <= n_atoms; ++j) {
        const int cj = s.Atom_Group[Ix(row_of(j))];
        if (cj == 0 || Mass_Group(cj) != t) continue;
        Add_Form(dv, off[static_cast<std::size_t>(j)], -static_cast<double>(Atom_Mass(row_of(j))) / g.Group_Mass[t]);
      }
    }
    // The betas are 2 pi^2 N U N^T: the cell moves them through N.
    if (cell.Valid) {
      const Mat3d u = Tls_Displacement(block, v);
      for (int t = 0; t < 6; ++t)
        Add(b, Phase_Key(phase_slot::Cell + t), Betas_Along(u, n, cell.dN[static_cast<std::size_t>(t)]));
    }
    // The betas are quadratic in the vector: central differences of unit step are exact.
    std::array<std::array<double, 6>, 3> db{};
    for (int q = 0; q < 3; ++q) {
      Vec3d up = v, down = v;
      up[static_cast<std::size_t>(q)] += 1.0;
      down[static_cast<std::size_t>(q)] -= 1.0;
      const std::array<double, 6> bu = Cartesian_U_To_Betas(Tls_Displacement(block, up), orth_cr);
      const std::array<double, 6> bd = Cartesian_U_To_Betas(Tls_Displacement(block, down), orth_cr);
      for (std::size_t e = 0; e < 6; ++e) db[static_cast<std::size_t>(q)][e] = 0.5 * (bu[e] - bd[e]);
    }
    for (const auto& [key, d] : dv) {
      std::array<double, 6> w{};
      for (std::size_t e = 0; e < 6; ++e) w[e] = db[0][e] * d[0] + db[1][e] * d[1] + db[2][e] * d[2];
      Add(b, key, w);
    }
  }

  const Resolver resolve{phase, pattern};
  for (int k = 1; k <= n_atoms; ++k) {
    const int i = row_of(k);
    std::map<int, Rigid_Atom_Term> terms;
    int number = 0;
    double mult = 0;
    for (const auto& [key, d] : pos[static_cast<std::size_t>(k)]) {
      if (!resolve(key, number, mult)) continue;
      Rigid_Atom_Term& t = terms[number];
      t.Number = number;
      for (std::size_t q = 0; q < 3; ++q) t.Dx[q] += mult * d[q];
    }
    for (const auto& [key, d] : beta[static_cast<std::size_t>(k)]) {
      if (!resolve(key, number, mult)) continue;
      Rigid_Atom_Term& t = terms[number];
      t.Number = number;
      for (std::size_t q = 0; q < 6; ++q) t.Dbeta[q] += mult * d[q];
    }
    Rigid_Atom_Terms& at = out.Atoms[static_cast<std::size_t>(k - 1)];
    for (const auto& [num, t] : terms) at.Terms.push_back(t);
    const bool free_atom = s.Atom_Group[Ix(i)] == 0;
    const int last = free_atom && model.Atoms[Ix(i)].N_t > 1 ? Atom_Slots : 5;
    for (int p = 4; p <= last; ++p) {
      if (p > 5 && p < 13) continue;
      if (!resolve(Slot_Key(i, p), number, mult)) continue;
      at.Direct.push_back({p, number, mult});
    }
  }
}

void Strf_Rigid_Phase_From_Model(int phase, int pattern, Strf_Rigid_Phase& out) {
  Strf_Phase_From_Model(phase, pattern, out.Base);
  out.Atoms.clear();
  out.Ready = false;
  if (phase < 1 || phase > NPHT || pattern < 1 || pattern > NPATT) return;
  Pcr_Model& m = Pcr_Model_State();
  const int offset = m.Atom_Offset(phase);
  const int nat = std::clamp(m.Phases[static_cast<std::size_t>(phase - 1)].Nat, 0, std::max(0, NATS.Value() - offset));
  // The model may have been put back to values of another cell since the frames were made.
  Refresh_Phase_Frames(phase);
  Prepare_Rigid_Body_Phase(pattern, phase, nat, offset, out);
}

Strf_Result Calc_Strf_Rigid_Body(const Strf_Rigid_Phase& ph, const std::array<double, 3>& hkl, double ss,
                                 double asfa, double bsfa, std::span<float> deriv) {
  if (!ph.Ready) return {};
  thread_local std::vector<double> dslot;
  const bool want = !deriv.empty() && ph.Base.Derivatives && ph.Atoms.size() == ph.Base.Atoms.size();
  dslot.assign(want ? ph.Base.Atoms.size() * Atom_Slots : 0, 0.0);
  const Strf_Result r = Calc_Strf_Nuclear_Slots(ph.Base, hkl, ss, asfa, bsfa, dslot);
  if (!want) return r;
  const std::size_t size = deriv.size();
  for (std::size_t j = 0; j < ph.Atoms.size(); ++j) {
    const double* d = dslot.data() + j * Atom_Slots;
    for (const Rigid_Atom_Term& t : ph.Atoms[j].Terms) {
      if (static_cast<std::size_t>(t.Number) > size) continue;
      double v = t.Dx[0] * d[0] + t.Dx[1] * d[1] + t.Dx[2] * d[2];
      for (std::size_t e = 0; e < 6; ++e) v += t.Dbeta[e] * d[12 + e];
      deriv[static_cast<std::size_t>(t.Number - 1)] += static_cast<float>(v);
    }
    for (const Rigid_Direct_Slot& s : ph.Atoms[j].Direct)
      if (static_cast<std::size_t>(s.Number) <= size)
        deriv[static_cast<std::size_t>(s.Number - 1)] += static_cast<float>(s.Multiplier * d[s.Slot - 1]);
  }
  return r;
}

Strf_Result Calc_Strf_Rigid_Body_Anneal(const Strf_Rigid_Phase& ph, const std::array<double, 3>& hkl, double ss,
                                        double asfa, double bsfa) {
  if (!ph.Ready) return {};
  return Calc_Strf_Nuclear(ph.Base, hkl, ss, asfa, bsfa, {});
}

}  // namespace rivano
