#include "refine/sfac/mode_structure_factor.h"

#include <algorithm>
#include <cstddef>
#include <map>

namespace rivano {

namespace {

std::string Label6(const std::string& s) {
  std::string t = s.substr(0, std::min<std::size_t>(6, s.size()));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// Adds w to the entry of amplitude i of a list kept in increasing amplitude order.
void Add_Entry(Mode_Derivative_List& l, int i, double w) {
  auto it = std::lower_bound(l.begin(), l.end(), i, [](const std::pair<int, double>& e, int v) { return e.first < v; });
  if (it != l.end() && it->first == i) {
    it->second += w;
    return;
  }
  l.insert(it, {i, w});
}

// Moves value[k] of every atom carrying a vector's label by amplitude * scale_k * V_k *
// Coeff, and records the derivative for refined amplitudes. Vectors whose amplitude number
// lies outside the list are ignored and counted.
template <class SetValue>
int Apply_Vectors(const std::vector<std::string>& labels, const std::vector<Strf_Mode_Vector>& vectors,
                  const std::vector<Mode_Amplitude>& amps, const std::array<double, 3>& scale,
                  std::vector<std::array<Mode_Derivative_List, 3>>& derivs, SetValue&& add) {
  int ignored = 0;
  for (const Strf_Mode_Vector& v : vectors)
    if (v.Nm < 1 || static_cast<std::size_t>(v.Nm) > amps.size()) ++ignored;
  for (std::size_t a = 0; a < labels.size() && a < derivs.size(); ++a) {
    const std::string la = Label6(labels[a]);
    for (int k = 0; k < 3; ++k) {
      for (const Strf_Mode_Vector& v : vectors) {
        if (v.Nm < 1 || static_cast<std::size_t>(v.Nm) > amps.size()) continue;
        if (Label6(v.Atm) != la) continue;
        const Mode_Amplitude& A = amps[static_cast<std::size_t>(v.Nm - 1)];
        const double w = scale[static_cast<std::size_t>(k)] * v.V[static_cast<std::size_t>(k)] * v.Coeff;
        add(a, k, A.Value * w);
        if (A.Number != 0) Add_Entry(derivs[a][static_cast<std::size_t>(k)], v.Nm - 1, w);
      }
    }
  }
  return ignored;
}

// DERIV(n) += m * d for the amplitudes of a list, given d fc2 / d value.
void Chain_To_Amplitudes(const Mode_Derivative_List& l, const std::vector<Mode_Amplitude>& amps, double d,
                         std::span<float> deriv) {
  for (const auto& [i, w] : l) {
    const Mode_Amplitude& A = amps[static_cast<std::size_t>(i)];
    if (A.Number <= 0 || static_cast<std::size_t>(A.Number) > deriv.size()) continue;
    // The shift of the amplitude is m times the parameter's shift: the derivative carries m.
    deriv[static_cast<std::size_t>(A.Number - 1)] += static_cast<float>(A.Multiplier * w * d);
  }
}

void Add_Slot(int n, double m, double d, std::span<float> deriv) {
  if (n <= 0 || static_cast<std::size_t>(n) > deriv.size()) return;
  deriv[static_cast<std::size_t>(n - 1)] += static_cast<float>(m * d);
}

// DERIV for one atom's slot derivatives d (slots 1..last, slots 9..12 skipped when
// skip_9_12): a coordinate without a code of its own passes its derivative to the
// amplitudes that move it, and so does a moment component (slots 6..8) when mom is given.
template <class AtomT>
void Atom_Mode_Derivatives(const AtomT& at, const double* d, int last, bool skip_9_12,
                           const std::array<Mode_Derivative_List, 3>& pos, const std::vector<Mode_Amplitude>& amps,
                           const std::array<Mode_Derivative_List, 3>* mom, const std::vector<Mode_Amplitude>* mamps,
                           std::span<float> deriv) {
  for (int p = 0; p < last; ++p) {
    const auto sp = static_cast<std::size_t>(p);
    if (skip_9_12 && p >= 8 && p < 12) continue;
    if (p < 3 && at.Number[sp] == 0) {
      Chain_To_Amplitudes(pos[sp], amps, d[sp], deriv);
      continue;
    }
    if (mom != nullptr && p >= 5 && p < 8 && at.Number[sp] == 0) {
      Chain_To_Amplitudes((*mom)[sp - 5], *mamps, d[sp], deriv);
      continue;
    }
    Add_Slot(at.Number[sp], at.Multiplier[sp], d[sp], deriv);
  }
}

}  // namespace

void Prepare_Mode_Positions(Strf_Mode_Phase& ph) {
  ph.Built = ph.Base;
  const std::size_t nat = ph.Base.Atoms.size();
  ph.Position_Derivs.assign(nat, {});
  std::vector<std::string> labels = ph.Labels;
  labels.resize(nat);
  ph.Ignored_Vectors = Apply_Vectors(labels, ph.Vectors, ph.Amplitudes, {1, 1, 1}, ph.Position_Derivs,
                                     [&](std::size_t a, int k, double dx) {
                                       ph.Built.Atoms[a].Slot[static_cast<std::size_t>(k)] += dx;
                                     });
  ph.Mode_Positions_Current = true;
}

Strf_Result Calc_Strf_Modes(Strf_Mode_Phase& ph, const std::array<double, 3>& hkl, double ss,
                            double asfa, double bsfa, std::span<float> deriv) {
  if (!ph.Mode_Positions_Current) Prepare_Mode_Positions(ph);
  const Strf_Phase& b = ph.Built;
  const bool want = b.Derivatives && !deriv.empty();
  thread_local std::vector<double> d;
  d.assign(want ? b.Atoms.size() * Atom_Slots : 0, 0.0);
  Strf_Result r = Calc_Strf_Nuclear_Slots(b, hkl, ss, asfa, bsfa, d);
  if (!want) return r;
  for (std::size_t j = 0; j < b.Atoms.size(); ++j) {
    const Strf_Atom& at = b.Atoms[j];
    Atom_Mode_Derivatives(at, d.data() + j * Atom_Slots, at.N_t > 1 ? Atom_Slots : 5, false, ph.Position_Derivs[j],
                          ph.Amplitudes, nullptr, nullptr, deriv);
  }
  return r;
}

void Prepare_Mode_Magnetic(Strf_Mode_Magnetic_Phase& ph) {
  ph.Built = ph.Base;
  Strf_Mag_Phase& b = ph.Built;
  const std::size_t nat = b.Atoms.size();
  std::vector<std::string> labels = ph.Labels;
  labels.resize(nat);
  ph.Position_Derivs.assign(nat, {});
  ph.Moment_Derivs.assign(nat, {});
  ph.Ignored_Vectors = Apply_Vectors(labels, ph.Vectors, ph.Amplitudes, {1, 1, 1}, ph.Position_Derivs,
                                     [&](std::size_t a, int k, double dx) {
                                       b.Atoms[a].Slot[static_cast<std::size_t>(k)] += dx;
                                     });
  // The nuclear view and the moments as components (slots 6..8) of the built structure.
  b.Jbt = 10;
  b.Moments_Prepared = false;
  Prepare_Magnetic_Phase(b, Moment_Kind::Components);
  // Atoms with slot 12 above 1 give their moment as modulus and angles, and no magnetic
  // mode acts on them; the others take the magnetic modes on their components.
  std::vector<std::string> mode_labels(nat);
  for (std::size_t a = 0; a < nat; ++a) {
    Mag_Atom& at = b.Atoms[a];
    const bool magnetic = at.N_t == 1 || at.N_t == 3;
    if (!magnetic) {
      at.R = {};
      for (auto& v : at.dR) v = {};
      continue;
    }
    if (at.Slot[11] > 1.0) {
      Spherical_Moment(b, at);
      continue;
    }
    mode_labels[a] = labels[a];
  }
  ph.Ignored_Vectors += Apply_Vectors(mode_labels, ph.Mag_Vectors, ph.Mag_Amplitudes,
                                      {b.Cell[0], b.Cell[1], b.Cell[2]}, ph.Moment_Derivs,
                                      [&](std::size_t a, int k, double dm) {
                                        if (!mode_labels[a].empty()) b.Atoms[a].R[static_cast<std::size_t>(k)] += dm;
                                      });
  for (std::size_t a = 0; a < nat; ++a)
    if (mode_labels[a].empty()) ph.Moment_Derivs[a] = {};
  b.Moments_Prepared = true;
  ph.Current = true;
}

Nuc_Mag_Result Calc_Strf_Modes_Magnetic(Strf_Mode_Magnetic_Phase& ph, const std::array<double, 3>& hkl,
                                        double ss, int class_code, const Mag_Domain* dom,
                                        std::span<float> deriv) {
  if (!ph.Current) Prepare_Mode_Magnetic(ph);
  Strf_Mag_Phase& b = ph.Built;
  const bool want = b.Derivatives && !deriv.empty();
  thread_local std::vector<double> d;
  d.assign(want ? b.Atoms.size() * Atom_Slots : 0, 0.0);
  Nuc_Mag_Result r = Calc_Strf_Nuclear_Magnetic(b, hkl, ss, class_code, dom, d);
  if (!want) return r;
  for (std::size_t j = 0; j < b.Atoms.size(); ++j) {
    const Mag_Atom& at = b.Atoms[j];
    Atom_Mode_Derivatives(at, d.data() + j * Atom_Slots, at.N_t > 1 ? 18 : 8, true, ph.Position_Derivs[j],
                          ph.Amplitudes, &ph.Moment_Derivs[j], &ph.Mag_Amplitudes, deriv);
  }
  return r;
}

}  // namespace rivano
