/*
 * Computes structure factors for the searches from tabulated scattering amplitudes.
 * Calc_Form_Factor_Table fills VAR with one row for each reflection and atom, and Nuclear_Sum
 * reads those rows back, so the table must be built first and with the same value of last. Both
 * the plain and the mode-displaced calculation end in Nuclear_Sum and differ only in the atom
 * positions they hand it. The scattering vector, its squared length and the extinction correction
 * are separate functions, so that other scoring code can call them too.
 */
#include "refine/anneal/search_strf.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/text/fixed_text.h"
#include "refine/base/message_sink.h"
#include "refine/base/run_error.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/reflections/extinction_correction.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/reflections/reflection_code.h"
#include "refine/model/scattering_tables.h"

namespace rivano {

namespace {

constexpr double Electron_Factor = 0.023934;

std::size_t Z(int i) { return static_cast<std::size_t>(i - 1); }

}  // namespace

// Returns (sin(theta)/lambda) squared, a quarter of 1/d squared. A cubic cell of edge 4 has 1/16
// on the diagonal, so reflection 2 0 0 gives 4/16/4 = 0.0625. Mixed terms are taken once and must
// already contain their factor 2.
double Search_Ss(const Metric_Coefficients& G, const std::array<double, 3>& H) {
  return (G[0][0] * H[0] * H[0] + G[1][1] * H[1] * H[1] + G[2][2] * H[2] * H[2] + G[1][2] * H[1] * H[2] +
          G[0][2] * H[0] * H[2] + G[0][1] * H[0] * H[1]) /
         4.0;
}

std::array<double, 3> Search_Scattering_Vector(int pattern, int i, int phase, std::array<int, 3>* hkl_int) {
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  const Reflection_Code_Fields f = Decode_Reflection_Code(a.IREFS(i, pattern));
  // The caller gets the integer indices before the propagation vector is added to H.
  if (hkl_int) *hkl_int = {f.h, f.k, f.l};
  std::array<double, 3> H{static_cast<double>(f.h), static_cast<double>(f.k), static_cast<double>(f.l)};
  const int ik = a.IHKL(i, pattern);
  const auto& K = Pcr_Model_State().Phases[Z(phase)].Propagation_Vectors;
  // IHKL is a 1-based index into the phase's propagation vectors; 0 or a number outside the list
  // leaves H integral. Reflection 1 0 0 with the vector 0 0 0.5 becomes 1 0 0.5.
  if (ik > 0 && static_cast<std::size_t>(ik) <= K.size())
    for (std::size_t c = 0; c < 3; ++c) H[c] += K[Z(ik)][c];
  return H;
}

void Search_Extinction(int pattern, int i, int phase, const std::array<double, 3>& H, double ss, double lambda) {
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[Z(phase)];
  Extinction_Input in;
  // The correction depends on the calculated intensity, so FF must be up to date for this
  // reflection before the call; the result replaces CORR.
  in.F = a.FF(i, pattern);
  in.Q = a.REFS(i, 1, pattern);
  in.A = a.REFS(i, 2, pattern);
  in.B = a.REFS(i, 3, pattern);
  in.Tof_Correction = a.REFS(i, 6, pattern);
  // Any nonzero IHKL counts, also one that selects no propagation vector.
  in.Satellite = a.IHKL(i, pattern) != 0;
  in.Jtyp = ph.Pp[Z(pattern)].Jtyp;
  in.iPow = Integrated_Intensities()(phase, pattern).iPow;
  in.Model = Profile_Of(phase).Ext_Model;
  for (int k = 0; k < 6; ++k) {
    in.Ext[static_cast<std::size_t>(k)] = m.Phase_Pattern_Parameters.V(phase, phase_slot::Extinction + k, pattern);
    in.Ext_Number[static_cast<std::size_t>(k)] =
        m.Phase_Pattern_Parameters.N(phase, phase_slot::Extinction + k, pattern);
  }
  for (std::size_t c = 0; c < 3; ++c) in.H[c] = static_cast<float>(H[c]);
  in.S2 = static_cast<float>(ss);
  in.Lambda = static_cast<float>(lambda);
  const Extinction_Result r = Calc_Extinction(in);
  a.CORR(i, pattern) = r.CORR;
  if (r.Warning) Note_Extinction_Warning(r.Message);
}

void Calc_Form_Factor_Table(int pattern, int phase, int atom_offset, int last, int first, const Metric_Coefficients& G) {
  Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[Z(phase)];
  const int nat = ph.Nat;
  const std::int64_t max_point = Dims().Dimension_Limits.MaxPOINT;
  // Multiplied in 64 bits because the product can pass the int range: 100000 reflections of 30000
  // atoms make 3000000000. The screen message caps it at the largest int.
  const std::int64_t need = static_cast<std::int64_t>(std::max(last - first + 1, 0)) * nat;
  if (need > max_point) {
    Write_Screen_Values("W A R N I N G: Number of atoms x Reflections too big!: NATM x NREF =",
                        static_cast<int>(std::min<std::int64_t>(need, 2147483647)), 0.0f, 1);
    Show_Stop_Warning_Box(" To overcome this problem increase MaxPOINT above NATM x NREF in rivano.dim", true);
    // Leaves before the loop, which would otherwise write past the end of VAR.
    return;
  }
  Real_Array& VAR = Dims().Arrays.Pattern_Arrays.VAR;
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  const Scattering_Species_Table_Type& st = Scattering_Species_Table();
  const Scattering_Species_Pattern& sp = st.Pat[Z(pattern)];
  const int nsc = pcr::Pat(pattern).Nsc;
  const int jtyp = ph.Pp[Z(pattern)].Jtyp;
  const float lambda_phase = Integrated_Intensities()(phase, pattern).Lambda;
  // Rows run over the reflections from last downwards and within each over the atoms, so the row
  // is (last - i) * nat + n: for last = 100, i = 98, nat = 5 and n = 2 it is 12. Nuclear_Sum finds
  // it through Form_Factor_Entry, and the two must agree.
  std::int64_t j = 0;
  for (int i = last; i >= first; --i) {
    const std::array<double, 3> H = Search_Scattering_Vector(pattern, i, phase);
    const double ss = Search_Ss(G, H);
    const double lambda = jtyp == -1 ? a.REFS(i, 5, pattern) : lambda_phase;
    Search_Extinction(pattern, i, phase, H, ss, lambda);
    // Rounding could leave a tiny negative ss, whose root would not be a number.
    const double s = std::sqrt(std::max(ss, 0.0));
    for (int n = 1; n <= nat; ++n) {
      ++j;
      const int g = atom_offset + n;
      const int R = st.Scattering_Species[Z(g)][Z(pattern)];
      // An atom whose species lies outside the table keeps amplitude 0 but still takes its row, so
      // the rows after it stay in place.
      double f = 0;
      if (R >= 1 && R <= Max_Species) {
        const std::size_t r = Z(R);
        // A negative Nsc makes species 1..-Nsc candidates for a tabulated curve, used when it has
        // points; other species take the exponential formula. The curve is looked up at 2000 s, so
        // s = 0.25 is read at 500.
        if (nsc < 0 && R <= -nsc && sp.Points[r] > 0) {
          float v = 0;
          Interpolate_Scattering_Table(pattern, static_cast<float>(2000.0 * s), R, v);
          f = v + sp.Real_Term[r];
        } else {
          const auto& c = sp.Block[r];
          f = c[0] * std::exp(-c[1] * ss) + c[2] * std::exp(-c[3] * ss) + c[4] * std::exp(-c[5] * ss) +
              c[6] * std::exp(-c[7] * ss) + c[8] + sp.Real_Term[r];
          // The electron amplitude has no value at s = 0: the X-ray amplitude stays there.
          if (std::abs(jtyp) == 4 && ss > 0) f = Electron_Factor * (c[10] - f) / ss;
        }
      }
      VAR(j, 1) = static_cast<float>(f);
      // The sign of the magnetic species is dropped, since it does not affect which curve is read.
      // Atoms without one leave column 2 of their row unwritten.
      const int W = std::abs(st.Magnetic_Species[Z(g)][Z(pattern)]);
      if (W != 0 && W <= Max_Species) {
        const std::size_t w = Z(W);
        double fm = 0;
        if (nsc < 0 && W <= -nsc) {
          float v = 0;
          Interpolate_Scattering_Table(pattern, static_cast<float>(2000.0 * s), W, v);
          fm = v;
        } else {
          // Magnetic coefficients are laid out differently from the nuclear ones: three
          // exponentials, then the constant at index 6 instead of 8.
          const auto& c = sp.Block[w];
          fm = c[0] * std::exp(-c[1] * ss) + c[2] * std::exp(-c[3] * ss) + c[4] * std::exp(-c[5] * ss) + c[6];
        }
        VAR(j, 2) = static_cast<float>(fm);
      }
    }
  }
}

namespace {

double Nuclear_Sum(const Strf_Phase& ph, int pattern, int last, int i, int atom_offset, const std::array<double, 3>& H,
                   double ss, const std::vector<std::array<double, 3>>* positions) {
  Pcr_Model& m = Pcr_Model_State();
  auto& ap = m.Atom_Parameters;
  const Real_Array& VAR = Dims().Arrays.Pattern_Arrays.VAR;
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  const int nat = static_cast<int>(ph.Atoms.size());
  // For other values of Cen the sine sums stay 0, so B1 and B2 get nothing from the atoms.
  const bool acentric = ph.Cen == 1;
  double A1 = 0, B1 = 0, A2 = 0, B2 = 0;   // A', B', A'', B''
  for (int n = 1; n <= nat; ++n) {
    const int g = atom_offset + n;
    double x[3] = {ap.V(g, atom_slot::X), ap.V(g, atom_slot::Y), ap.V(g, atom_slot::Z)};
    // Displaced positions replace the coordinates only; occupancy and thermal factors still come
    // from the model.
    if (positions && static_cast<std::size_t>(n) <= positions->size())
      for (int c = 0; c < 3; ++c) x[c] = (*positions)[Z(n)][static_cast<std::size_t>(c)];
    const double beta[6] = {ap.V(g, atom_slot::Beta),     ap.V(g, atom_slot::Beta + 1), ap.V(g, atom_slot::Beta + 2),
                            ap.V(g, atom_slot::Beta + 3), ap.V(g, atom_slot::Beta + 4), ap.V(g, atom_slot::Beta + 5)};
    const double T = ap.V(g, atom_slot::Occ) * std::exp(-ap.V(g, atom_slot::Biso) * ss);
    double C = 0, S = 0;
    for (const Strf_Operator& o : ph.Ops) {
      double hr[3];
      // H is multiplied into the rotation from the left, so that hr.x + H.t equals H.(Rx + t). The
      // atom needs no transformation, and the same hr serves the anisotropic factor below.
      for (int c = 0; c < 3; ++c) hr[c] = H[0] * o.R[0][c] + H[1] * o.R[1][c] + H[2] * o.R[2][c];
      const double q = beta[0] * hr[0] * hr[0] + beta[1] * hr[1] * hr[1] + beta[2] * hr[2] * hr[2] +
                       2.0 * beta[3] * hr[0] * hr[1] + 2.0 * beta[4] * hr[0] * hr[2] + 2.0 * beta[5] * hr[1] * hr[2];
      const double D = std::exp(-q);
      const double phi = Two_Pi_Strf * (hr[0] * x[0] + hr[1] * x[1] + hr[2] * x[2] + H[0] * o.t[0] + H[1] * o.t[1] +
                                         H[2] * o.t[2]);
      C += D * std::cos(phi);
      if (acentric) S += D * std::sin(phi);
    }
    const double f = VAR(Form_Factor_Entry(last, i, nat, n), 1);
    const int J = std::abs(ph.Atoms[Z(n)].Species);
    // A species number outside the list contributes no imaginary part.
    const double fpp = J >= 1 && static_cast<std::size_t>(J) <= ph.Species.size() ? ph.Species[Z(J)].Dfpp : 0.0;
    A1 += f * T * C;
    B1 += f * T * S;
    A2 += fpp * T * C;
    B2 += fpp * T * S;
  }
  // ASFA and BSFA hold K times the structure factor, as the refinement keeps them.
  if (ph.Irf == 3 || ph.Irf == -4) {
    // For these Irf values ASFA and BSFA are input: a partial structure factor is added to the sum
    // over the atoms, after division by K. Otherwise they are output. K = 0 skips the addition, as
    // the division would fail.
    if (ph.K != 0) {
      A1 += a.ASFA(i, pattern) / ph.K;
      B1 += a.BSFA(i, pattern) / ph.K;
    }
  } else {
    // The amplitude is the sum of (f + i f'')(C + i S), whose real part is A1 - B2 and imaginary
    // part B1 + A2.
    a.ASFA(i, pattern) = static_cast<float>(ph.K * (A1 - B2));
    a.BSFA(i, pattern) = static_cast<float>(ph.K * (B1 + A2));
  }
  double F2 = A1 * A1 + B1 * B1 + A2 * A2 + B2 * B2;
  // The cross term distinguishes a reflection from its Friedel mate; without it F2 is the mean of
  // the two. For A1 = 10, B1 = 5, A2 = 1 and B2 = 2 the squares give 130 and the cross term -30,
  // which makes 100 = 8 * 8 + 6 * 6.
  if (std::abs(ph.Irf) == 4 && std::abs(ph.Int_Data_Type) < 2) F2 += 2.0 * (B1 * A2 - B2 * A1);
  return static_cast<double>(ph.K2) * F2;
}

}  // namespace

double Calc_Strf_Nuclear_Anneal(const Strf_Phase& ph, int pattern, int last, int i, int atom_offset,
                                const std::array<double, 3>& H, double ss) {
  return Nuclear_Sum(ph, pattern, last, i, atom_offset, H, ss, nullptr);
}

Mode_Positions& Mode_Displaced_Positions(int phase) {
  static std::array<Mode_Positions, NPHT> table;
  return table[Z(std::clamp(phase, 1, NPHT))];
}

// Starts from the model's current coordinates and adds each mode vector times its coefficient and
// amplitude. The list is refilled from scratch, so repeated calls do not add displacements up.
void Build_Mode_Positions(int phase, int atom_offset) {
  Pcr_Model& m = Pcr_Model_State();
  const int nat = std::clamp(m.Phases[Z(phase)].Nat, 0, NATS - atom_offset);
  Mode_Positions& mp = Mode_Displaced_Positions(phase);
  mp.X.assign(static_cast<std::size_t>(nat), {0.0, 0.0, 0.0});
  const Phase_Modes& modes = Modes_Of(phase);
  auto& ap = m.Atom_Parameters;
  auto& pp = m.Phase_Pattern_Parameters;
  for (int n = 1; n <= nat; ++n) {
    const int g = atom_offset + n;
    const std::string label = ftext::Fixed(m.Atoms[Z(g)].Label, 6);
    auto& x = mp.X[Z(n)];
    for (int c = 0; c < 3; ++c) x[static_cast<std::size_t>(c)] = ap.V(g, atom_slot::X + c);
    for (const Mode_Vector& v : modes.Vectors) {
      if (ftext::Fixed(v.Atm, 6) != label) continue;
      // Mode 1 has its amplitude in slot 98, mode 2 in 99 and so on; numbers below 1 or past MPAR
      // are passed over. The amplitudes are read from pattern 1 whichever pattern is computed.
      const int slot = 97 + v.Nm;
      if (v.Nm < 1 || slot > lim::MPAR) continue;
      const double A = pp.V(phase, slot, 1);
      for (std::size_t c = 0; c < 3; ++c) x[c] += static_cast<double>(v.Coeff) * v.V[c] * A;
    }
  }
  mp.Built = true;
}

double Calc_Strf_Modes_Anneal(const Strf_Phase& ph, int pattern, int last, int i, int phase, int atom_offset,
                              const std::array<double, 3>& H, double ss) {
  Mode_Positions& mp = Mode_Displaced_Positions(phase);
  // Builds the positions on first use only. After a change of a coordinate or a mode amplitude
  // Build_Mode_Positions has to be called again, or the sum goes on with the old positions.
  if (!mp.Built) Build_Mode_Positions(phase, atom_offset);
  return Nuclear_Sum(ph, pattern, last, i, atom_offset, H, ss, &mp.X);
}

}  // namespace rivano
