// The spin-density map of a phase.
#include "refine/spin/spin_density_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>
#include <span>

#include "lib/reflections/fourier_transforms.h"
#include "lib/symmetry/site_symmetry.h"
#include "refine/base/thread_pool.h"
#include "refine/dims/zeroed_array.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/model/scattering_tables.h"
#include "refine/spin/aspherical_atoms.h"
#include "refine/spin/multipole_form_factors.h"

namespace rivano {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Returns the smallest power of two not below n, and at least 8: 50 gives 64, 3 gives 8. The
// doubling stops at 2^20, and a larger n comes back unchanged, so a caller cannot count on a power
// of two for huge axes.
int Power_Of_Two(int n) {
  int p = 8;
  while (p < n && p < (1 << 20)) p <<= 1;
  return n > (1 << 20) ? n : p;
}

// The remainder in C++ takes the sign of i, so a negative index needs n added to land in 0..n-1:
// -3 on 10 nodes gives -3, then 7.
int Wrap(int i, int n) {
  const int r = i % n;
  return r < 0 ? r + n : r;
}

// The map's values, scale times the real part of each node of the transformed grid, read in
// order: the map is formed from them in one pass, without zeros written first.
class Scaled_Real_Parts {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = float;
  using difference_type = std::ptrdiff_t;
  using pointer = const float*;
  using reference = float;
  // Holds a bare pointer into the grid, so the grid must outlive every copy of the iterator.
  // Dereferencing returns a computed float by value, not a reference to a stored one.
  Scaled_Real_Parts(const gemlat::Complex_F* p, float scale) : p_(p), scale_(scale) {}
  float operator*() const { return scale_ * p_->real(); }
  Scaled_Real_Parts& operator++() {
    ++p_;
    return *this;
  }
  Scaled_Real_Parts operator++(int) {
    Scaled_Real_Parts t = *this;
    ++p_;
    return t;
  }
  Scaled_Real_Parts& operator--() {
    --p_;
    return *this;
  }
  Scaled_Real_Parts& operator+=(difference_type n) {
    p_ += n;
    return *this;
  }
  // The distance between two iterators lets the vector's assign learn the number of nodes before
  // it copies any.
  difference_type operator-(const Scaled_Real_Parts& o) const { return p_ - o.p_; }
  bool operator==(const Scaled_Real_Parts& o) const { return p_ == o.p_; }
  bool operator!=(const Scaled_Real_Parts& o) const { return p_ != o.p_; }

 private:
  const gemlat::Complex_F* p_;
  float scale_;
};

}  // namespace

// Chooses one step for all three axes, turns it into node counts, then raises each count to hold
// the largest index and to a power of two.
std::array<int, 3> Spin_Map_Grid_Size(const std::array<float, 3>& lengths, const std::array<int, 3>& nn_grid,
                                      const std::array<int, 3>& largest_index) {
  // The default step, used when no divisions are asked for or when those given yield no positive
  // step. A 10 long axis then gets 50 nodes, rounded up to 64.
  float d = 0.2f;
  if (nn_grid[0] + nn_grid[1] + nn_grid[2] != 0) {
    d = 1e30f;
    // The finest step asked for on any axis serves all three. Lengths 10, 8, 20 with divisions
    // 100, 0, 0 give a step of 0.1, hence 100, 80, 200 nodes and finally 128, 128, 256.
    for (int i = 0; i < 3; ++i)
      if (nn_grid[i] > 0) d = std::min(d, lengths[i] / static_cast<float>(nn_grid[i]));
    if (!(d > 0.0f) || d >= 1e30f) d = 0.2f;
  }
  std::array<int, 3> n{};
  for (int i = 0; i < 3; ++i) {
    const double v = static_cast<double>(lengths[i]) / d + 0.5;
    // The cap comes before the conversion, because a double beyond the range of int has no defined
    // integer value.
    int ni = v > 2.0e9 ? 2000000000 : static_cast<int>(v);
    const int k = largest_index[i];
    // Indices -k to k need 2k + 1 distinct nodes. With k = 25 and 50 nodes, 25 and -25 would fall
    // on the same node, so the count becomes 51 and then 64. The product is formed in 64 bits so
    // that the comparison cannot overflow.
    if (2LL * k >= ni) ni = 2 * k + 1;
    n[i] = Power_Of_Two(ni);
  }
  return n;
}

// Spreads the reflections over a reciprocal grid, transforms it in place and copies the scaled
// real parts to Rho. Each early return leaves a Message and no map values; Ok is set to true only
// at the end.
Spin_Map_Result Spin_Density_Grid(const std::vector<Spin_Map_Reflection>& refl, const std::vector<Spin_Map_Operator>& ops,
                                  float volume, const std::array<int, 3>& n) {
  Spin_Map_Result r;
  r.N = n;
  // The first factor is widened so that the whole product is formed in 64 bits; three int factors
  // could overflow before the limit is tested.
  const long long nodes = static_cast<long long>(n[0]) * n[1] * n[2];
  if (n[0] < 8 || n[1] < 8 || n[2] < 8 || nodes > Max_Spin_Map_Nodes) {
    r.Message = " => The spin-density grid of " + std::to_string(n[0]) + " x " + std::to_string(n[1]) + " x " +
                std::to_string(n[2]) + " nodes is beyond " + std::to_string(Max_Spin_Map_Nodes) +
                " nodes: no map written";
    return r;
  }
  // The work grid starts as untouched zero pages: most of its nodes carry no reflection.
  Zeroed_Array<gemlat::Complex_F> w;
  try {
    // Room for the map is taken before the work grid, so a shortage shows up before any reflection
    // is spread, and the final assign finds its storage ready.
    r.Rho.reserve(static_cast<std::size_t>(nodes));
  } catch (const std::bad_alloc&) {
    r.Message = " => Error Allocating memory for RHO array: no map written";
    return r;
  }
  try {
    w = Zeroed_Array<gemlat::Complex_F>(static_cast<std::size_t>(nodes));
  } catch (const std::bad_alloc&) {
    r.Rho.clear();
    r.Message = " => Error Allocating memory for Re[RHO]: no map written";
    return r;
  }
  // Every image h' of a reflection and its conjugate at -h', in the reflections' and the
  // operators' order (a later image on a node replaces an earlier one).
  const auto spread = [&](const auto& at) {
    for (const Spin_Map_Reflection& f : refl) {
      const std::complex<float> fv = f.F / volume;
      for (const Spin_Map_Operator& o : ops) {
        std::array<int, 3> hr{};
        // The index is a row vector multiplied from the left, h' = h R. For h = (1, 2, 0) and R
        // with rows (0, -1, 0), (1, 0, 0), (0, 0, 1) the image is (2, -1, 0).
        for (int c = 0; c < 3; ++c) hr[c] = f.Hkl[0] * o.R[0][c] + f.Hkl[1] * o.R[1][c] + f.Hkl[2] * o.R[2][c];
        // The phase uses the original h, not the image. Its minus sign is the counterpart of the
        // plus sign of h.t in Calc_Spin_Density_Strf: F(h R) = F(h) exp(-2 pi i h.t).
        const double ph = -kTwoPi * (f.Hkl[0] * o.t[0] + f.Hkl[1] * o.t[1] + f.Hkl[2] * o.t[2]);
        std::complex<float> fp = fv * Spin_Map_Phase_Factor(ph);
        // Brings the image to the half space l > 0, then h > 0, then k >= 0, taking the conjugate
        // when the index is negated: (1, 0, -2) becomes (-1, 0, 2).
        if (hr[2] < 0 || (hr[2] == 0 && hr[0] < 0) || (hr[2] == 0 && hr[0] == 0 && hr[1] < 0)) {
          for (int& v : hr) v = -v;
          fp = std::conj(fp);
        }
        // Both members of the pair are written together, so a later image replaces the two alike
        // and the grid keeps the symmetry that makes the density real. For (0, 0, 0) both writes
        // meet on one node and the second stays.
        w[at(hr[0], hr[1], hr[2])] = fp;
        w[at(-hr[0], -hr[1], -hr[2])] = std::conj(fp);
      }
    }
  };
  const std::size_t n0 = static_cast<std::size_t>(n[0]), n1 = static_cast<std::size_t>(n[1]);
  if ((n[0] & (n[0] - 1)) == 0 && (n[1] & (n[1] - 1)) == 0 && (n[2] & (n[2] - 1)) == 0) {
    // Axes of a power of two nodes wrap an index by its low bits.
    const int m0 = n[0] - 1, m1 = n[1] - 1, m2 = n[2] - 1;
    // In two's complement the mask also wraps negative indices: -3 & 63 is 61, the same node as
    // Wrap(-3, 64). The index h runs fastest, then k, then l, and the products are formed in
    // std::size_t.
    spread([=](int h, int k, int l) {
      return static_cast<std::size_t>(h & m0) + n0 * (static_cast<std::size_t>(k & m1) + n1 * static_cast<std::size_t>(l & m2));
    });
  } else {
    spread([&](int h, int k, int l) {
      return static_cast<std::size_t>(Wrap(h, n[0])) +
             n0 * (static_cast<std::size_t>(Wrap(k, n[1])) + n1 * static_cast<std::size_t>(Wrap(l, n[2])));
    });
  }
  // The lines of each axis of the transform are shared out over the run's threads.
  const gemlat::FFT_Range_Runner on_threads = [](std::size_t count,
                                                 const std::function<void(std::size_t, std::size_t)>& fn) {
    Run_In_Ranges(count, Run_Threads(), fn);
  };
  int status = 0;
  gemlat::Calc_FFT_3D(std::span<gemlat::Complex_F>(w.data(), w.size()), n[0], n[1], n[2], -1, status, on_threads);
  if (status != 0) {
    r.Rho.clear();
    r.Message = " => The spin-density grid could not be transformed: no map written";
    return r;
  }
  const float scale = static_cast<float>(nodes);
  r.Rho.assign(Scaled_Real_Parts(w.data(), scale), Scaled_Real_Parts(w.data() + w.size(), scale));
  r.Ok = true;
  return r;
}

// Gives the factor common to all atoms of a phase: lattice points times c, divided by the
// occupancy normalisation w. It depends on neither reflection nor pattern. An invalid phase gives
// 1.
double Spin_Density_Cell_Factor(int phase) {
  Pcr_Model& m = Pcr_Model_State();
  if (phase < 1 || phase > NPHT) return 1.0;
  const Phase_Record& ph = m.Phases[static_cast<std::size_t>(phase - 1)];
  const gemlat::Space_Group_Type& sg = ph.Space_Group;
  const int c = std::max(1, sg.Centred);
  const int offset = m.Atom_Offset(phase);
  const int nat = std::clamp(ph.Nat, 0, NATS.Value() - offset);
  auto& ap = m.Atom_Parameters;
  // The phase's occupancy normalisation, from its first atom.
  double w = 1.0;
  if (nat >= 1 && sg.Multiplicity > 0) {
    const int first = offset + 1;
    const gemlat::Vec3f x{ap.V(first, atom_slot::X), ap.V(first, atom_slot::Y), ap.V(first, atom_slot::Z)};
    const int site = gemlat::Get_Site_Multiplicity(x, sg);
    // With multiplicity 8, a first atom on a site of multiplicity 4 and occupancy 1, w is 2; two
    // lattice points and c = 2 then give a factor of 2. A zero occupancy leaves w at 1, which
    // avoids a division by zero. Since only the first atom counts, reordering the atoms can change
    // the result.
    if (site > 0 && ap.V(first, atom_slot::Occ) != 0.0f)
      w = static_cast<double>(sg.Multiplicity) * ap.V(first, atom_slot::Occ) / site;
  }
  return static_cast<double>(std::max(sg.Num_Lattice, 1)) * c / w;
}

// Works out the cell factor anew on each call, including a site multiplicity. A loop over many
// reflections can compute it once and pass it to the overload below.
std::complex<float> Calc_Spin_Density_Strf(int pattern, int phase, const gemlat::Vec3f& h, float s2) {
  return Calc_Spin_Density_Strf(pattern, phase, h, s2, Spin_Density_Cell_Factor(phase));
}

std::complex<float> Calc_Spin_Density_Strf(int pattern, int phase, const gemlat::Vec3f& h, float s2,
                                           double cell_factor) {
  Pcr_Model& m = Pcr_Model_State();
  if (phase < 1 || phase > NPHT || pattern < 1 || pattern > NPATT) return {};
  const Phase_Record& ph = m.Phases[static_cast<std::size_t>(phase - 1)];
  const gemlat::Space_Group_Type& sg = ph.Space_Group;
  const int nops = std::clamp(sg.Num_Reduced_Ops, 1, static_cast<int>(sg.Operators.size()));
  const int c = std::max(1, sg.Centred);
  const int offset = m.Atom_Offset(phase);
  const int nat = std::clamp(ph.Nat, 0, NATS.Value() - offset);
  auto& ap = m.Atom_Parameters;
  const Scattering_Species_Table_Type& st = Scattering_Species_Table();
  std::complex<double> fm;
  Direction_Terms_Memo seen;
  seen.Reserve(static_cast<std::size_t>(nops));
  for (int j = 1; j <= nat; ++j) {
    // The remembered terms belong to one atom's model, so they must be dropped before the next
    // atom; the memo itself is reused.
    seen.Clear();
    // Rows count from 1: the atom parameters take the row as it is, the species tables need row -
    // 1.
    const int row = offset + j;
    const int g = st.Scattering_Species[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(pattern - 1)];
    if (g >= 1) continue;
    const Density_Model_Atom model = Density_Model_Of(row);
    const double tiso = std::exp(-static_cast<double>(ap.V(row, atom_slot::Biso)) * s2);
    float at_re = 1, at_im = 0;
    const bool mpol = model.Model == Form_Factor_Model::Mpol;
    if (mpol) {
      const int entry = st.Magnetic_Species[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(pattern - 1)];
      Calc_Magnetic_Jn_Integrals(pattern, entry, row, s2, at_re, at_im);
    }
    const bool aspherical = Is_Aspherical(model.Model);
    // The operators' local directions of h, u = Cr_Orth . R . base.
    const gemlat::Vec3f base = aspherical ? Local_Direction_Base(h, ph.Cell, model.Frame) : gemlat::Vec3f{};
    // Sums over the operators: Rr and Ri collect the real and imaginary form factor times the
    // cosine, Sr and Si the same times the sine.
    double Rr = 0, Ri = 0, Sr = 0, Si = 0;
    // The atom's position and anisotropic terms, read once for its operators.
    const double x = ap.V(row, atom_slot::X), y = ap.V(row, atom_slot::Y), z = ap.V(row, atom_slot::Z);
    const double b11 = ap.V(row, atom_slot::Beta), b22 = ap.V(row, atom_slot::Beta + 1),
                 b33 = ap.V(row, atom_slot::Beta + 2);
    const double b12 = ap.V(row, atom_slot::Beta + 3), b13 = ap.V(row, atom_slot::Beta + 4),
                 b23 = ap.V(row, atom_slot::Beta + 5);
    for (int k = 0; k < nops; ++k) {
      const gemlat::Sym_Oper_Type& o = sg.Operators[static_cast<std::size_t>(k)];
      double hr[3];
      // Rotating h instead of the atom lets the position and the anisotropic terms be used as
      // stored, since h.(R x + t) = (h R).x + h.t. The translation therefore goes with the
      // unrotated h.
      for (int q = 0; q < 3; ++q) hr[q] = h[0] * o.Rot[0][q] + h[1] * o.Rot[1][q] + h[2] * o.Rot[2][q];
      const double phi = kTwoPi * (hr[0] * x + hr[1] * y + hr[2] * z +
                                   h[0] * o.Tr[0] + h[1] * o.Tr[1] + h[2] * o.Tr[2]);
      // Each off-diagonal term is stored once but occurs twice in the quadratic form. For h R =
      // (1, 1, 0), b11 = b22 = 0.01 and b12 = 0.002, q is 0.024 and T about 0.976.
      const double q = b11 * hr[0] * hr[0] + b22 * hr[1] * hr[1] + b33 * hr[2] * hr[2] +
                       2.0 * (b12 * hr[0] * hr[1] + b13 * hr[0] * hr[2] + b23 * hr[1] * hr[2]);
      const double T = q == 0.0 ? 1.0 : std::exp(-q);   // exp(-0) is 1 exactly
      // An atom that is neither Mpol nor aspherical keeps a zero form factor here and adds nothing
      // to the sum.
      float f_re = mpol ? 1.0f : 0.0f, f_im = 0.0f;
      if (aspherical) {
        // The terms depend on the direction alone: operators that bring h to the same local
        // direction (bit for bit) share them.
        if (seen.Direction_Free()) {
          seen.Free_Terms(f_re, f_im);
        } else {
          const gemlat::Vec3f u = Local_Direction_Through(base, o.Rot, ph.Cell);
          seen.Terms(pattern, model, s2, u, f_re, f_im);
        }
      }
      // A zero phase (an atom at the origin, an operator without translation) has cos 1 and
      // sin the phase itself, bit for bit.
      const bool zero = phi == 0.0;
      const double cp = zero ? 1.0 : std::cos(phi);
      Rr += f_re * T * cp;
      Ri += f_im * T * cp;
      // With c above 1 the sine sums stay zero, and the weight c enters only through the cell
      // factor.
      if (c == 1) {
        const double sp = zero ? phi : std::sin(phi);
        Sr += f_re * T * sp;
        Si += f_im * T * sp;
      }
    }
    const double ar = at_re * tiso * ap.V(row, atom_slot::Occ), ai = at_im * tiso * ap.V(row, atom_slot::Occ);
    // The product (ar + i ai)((Rr - Si) + i (Sr + Ri)). A form factor 0.5 + 0.2i at a phase of 90
    // degrees gives Sr = 0.5 and Si = 0.2, hence -0.2 + 0.5i, which is i times the form factor.
    fm += std::complex<double>(ar * (Rr - Si) - ai * (Sr + Ri), ar * (Sr + Ri) + ai * (Rr - Si));
  }
  fm *= cell_factor;
  return {static_cast<float>(fm.real()), static_cast<float>(fm.imag())};
}

}  // namespace rivano
