// Maps of a test ion over the cell: the bond-valence energy landscape and the
// bond-valence sum. Grid points are independent, so the planes of the grid are shared
// out among threads; each point is summed in one fixed order, which makes the grid the
// same bit for bit whatever the number of threads.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "lib/geometry/bond_valence.h"
#include "lib/geometry/distances.h"
#include "lib/math/general_maths.h"
#include "lib/symmetry/atoms_in_cell.h"
#include "lib/symmetry/grid_export.h"
#include "lib/tables/bond_valence_tables.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

namespace {

// Read once at the start of each For_Planes call and written by Set_BV_Map_Threads. It is a plain
// int, so it must not be changed while another thread is starting a map.
int Map_Threads = 0;

void Line(int unit, std::string_view s) { units::Write_Record(unit, s); }

template <class... A>
void Put(int unit, std::string_view fmt, const A&... a) {
  units::Write(unit, fmt, a...);
}

// 64,000,000 points. A 400 x 400 x 400 grid still passes because Grid_Ok refuses only larger
// products; its float values alone take 256 MB, and each map holds a second grid beside the first.
constexpr long long kMax_Grid_Points = 400LL * 400LL * 400LL;

// Runs body(k) for k = 0 .. nz-1 on the map threads.
template <class F>
void For_Planes(int nz, F body) {
  // hardware_concurrency may return 0 when the count is unknown; the clamp below turns that into
  // one thread. It also stops more threads than planes from being started: 16 threads for 5 planes
  // become 5.
  int nt = Map_Threads > 0 ? Map_Threads : static_cast<int>(std::thread::hardware_concurrency());
  nt = std::clamp(nt, 1, std::max(1, nz));
  if (nt == 1) {
    for (int k = 0; k < nz; ++k) body(k);
    return;
  }
  // Planes are handed out one at a time through this shared counter, so a thread that finishes
  // early takes the next plane and no plane is run twice. Which thread gets which plane varies
  // from run to run, so body must not depend on it. An exception leaving body on a pool thread
  // would end the program.
  std::atomic<int> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < nt; ++t)
    pool.emplace_back([&] {
      for (int k = next++; k < nz; k = next++) body(k);
    });
  // The threads hold references to next and body, so they must all be joined before this frame
  // goes away. After the joins the caller sees everything they wrote.
  for (auto& th : pool) th.join();
}

// The frame shared by both maps: the working copy, the test ion, the expanded cell.
struct Map_Frame {
  // ac is a private copy of the atom set, so that atoms can be marked inactive without touching
  // the caller's const set; ex is filled from it with the symmetry operators and supplies the pair
  // atoms of the sweep.
  Atom_List_Type ac, ex;
  int t = 0;             // species of the test ion
  float q_t = 0.0f;
  int sign_t = 1;
  float r_t = 0.0f;
  std::string name;      // the test ion's stored key
  // Half-widths of the image search along each axis, in fractions of the cell. With orthogonal
  // axes, a 10 angstrom edge and drmax 8, rx is 0.8.
  float rx = 0.0f, ry = 0.0f, rz = 0.0f;

  // False (with the error set when it is one) when the map cannot be computed. params:
  // a pair array of the map, which must be set for the species of the atom set.
  bool Build(const BVS_Atom_Set_Type& a, const Space_Group_Type& spg, const Cell_Type& cell,
             std::string_view test_ion, float drmax, const Matrix<float>& params) {
    // The parameter matrices are globals set by an earlier call, perhaps for another structure, so
    // their size is checked before any species number is used as an index. The caller passes one
    // array of its map; the others it reads must have the same size.
    if (static_cast<int>(params.rows()) < a.N_Species || static_cast<int>(params.cols()) < a.N_Species ||
        static_cast<int>(a.Radius.size()) < a.N_Species || static_cast<int>(a.Species.size()) < a.N_Species) {
      Set_Bond_Valence_Error(" The parameters of the species are not set for the map");
      return false;
    }
    Allocate_Atom_List(a.Natoms, ac);
    const int natoms = std::min<int>(a.Natoms, static_cast<int>(a.Atom.size()));
    for (int i = 0; i < natoms; ++i) ac.Atoms[i] = a.Atom[i];
    // Padding to four characters, upper-casing and trimming put both keys in one form, so "o-2"
    // finds the stored "O-2 ".
    const std::string key = ftext::Trimmed(To_Upper_Case(ftext::Fixed(test_ion, 4)));
    bool found = false;
    for (int i = 0; i < natoms; ++i) {
      Atom_Type& at = ac.Atoms[i];
      const int s = at.Indices[0];
      // An atom without a valid species number cannot be compared by key. It is only passed over
      // here; if it reaches the expanded list, the check after Extend_Atom_List refuses the map.
      if (s < 1 || s > a.N_Species || s > static_cast<int>(a.Species.size())) continue;
      if (ftext::Trimmed(To_Upper_Case(a.Species[s - 1])) != key) continue;
      // Every atom of the test species is marked, not just the first. The atom list of the energy
      // .map file prints active atoms only, so these do not appear there.
      at.Active = false;
      found = true;
      // With several matching atoms the last one sets these values. The radius and name belong to
      // the species, but the charge comes from that atom, so atoms of one species are expected to
      // carry the same charge.
      t = s;
      q_t = at.Charge;
      // A zero charge counts as positive. The pair atoms of both maps use the same rule, and the
      // comparison of the two signs decides which term a pair gets.
      sign_t = q_t >= 0.0f ? 1 : -1;
      r_t = a.Radius[s - 1];
      name = a.Species[s - 1];
    }
    if (!found) {
      Set_Bond_Valence_Error("The point atom " + ftext::Fixed(test_ion, 4) + " is not in the Species Table");
      return false;
    }
    Extend_Atom_List(spg, ac, ex, true);
    for (int n = 0; n < ex.N_Atoms; ++n) {
      const int s = ex.Atoms[n].Indices[0];
      // Both maps index the parameter matrices and radii with s - 1 for each expanded atom without
      // a further test, so this check must come before they build their pairs.
      if (s < 1 || s > a.N_Species) {
        Set_Bond_Valence_Error("The atom " + ftext::Trimmed(ex.Atoms[n].Label) + " is not in the Species Table");
        return false;
      }
    }
    // The box must reach every image within drmax: along each axis that is drmax over
    // the spacing of the lattice planes, which is never less than drmax over the edge.
    rx = drmax * cell.Recip_Lengths[0];
    ry = drmax * cell.Recip_Lengths[1];
    rz = drmax * cell.Recip_Lengths[2];
    // Upper bound on the translations tried per pair atom at each grid point, in double so that a
    // huge cutoff cannot overflow an integer. Half-widths of 1 give 5 x 5 x 5 = 125; half-widths
    // of 21 give 91125 and pass, while 22 give 103823 and are refused.
    const double boxes = (2.0 * rx + 3.0) * (2.0 * ry + 3.0) * (2.0 * rz + 3.0);
    // Written as a negated comparison so that a NaN cutoff is refused along with zero and negative
    // ones. The energy map later divides by drmax.
    if (!std::isfinite(boxes) || boxes > 1.0e5 || !(drmax > 0.0f)) {
      Set_Bond_Valence_Error(" The distance cutoff of the map is not usable for the cell: " +
                             fortio::Format("(g12.4)", drmax));
      return false;
    }
    return true;
  }
};

// Range of whole translations that can bring an atom with coordinate in [0, 1) within r of x.
// trunc rounds towards zero, so a lower end at or below zero needs one step more: x = 0.25 and r =
// 0.8 give -0.55, truncated to 0, hence lo = -1, and hi = trunc(1.05) = 1. At exact integers this
// adds one spare cell, which the distance test discards.
void Box(float x, float r, int& lo, int& hi) {
  const float v = x - r;
  lo = static_cast<int>(std::trunc(v));
  if (v <= 0.0f) lo -= 1;
  hi = static_cast<int>(std::trunc(x + r));
}

bool Grid_Ok(int nx, int ny, int nz) {
  // The first factor is widened before multiplying; 2000 x 2000 x 2000 is 8,000,000,000 and would
  // overflow an int.
  if (static_cast<long long>(nx) * ny * nz > kMax_Grid_Points) {
    Set_Bond_Valence_Error(" The grid of the map is too large: " + std::to_string(nx) + " x " + std::to_string(ny) +
                           " x " + std::to_string(nz));
    return false;
  }
  return true;
}

// Cell volume from edges and angles, scaled to one grid step per axis. A cubic cell of 10
// angstroms with 50 steps gives 0.2 x 0.2 x 0.2 = 0.008 cubic angstroms. The absolute value keeps
// a rounding error below zero from turning the root into NaN.
float Voxel_Volume(const Cell_Type& cell, float sx, float sy, float sz) {
  const float ca = Cosd_sp(cell.Angles[0]), cb = Cosd_sp(cell.Angles[1]), cg = Cosd_sp(cell.Angles[2]);
  return (cell.Lengths[0] * sx) * (cell.Lengths[1] * sy) * (cell.Lengths[2] * sz) *
         std::sqrt(std::fabs(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg));
}

void Common_Head(int unit, const Cell_Type& cell, const Space_Group_Type& spg, float drmax) {
  Put(unit, "(a,3f12.4,a,3f8.3)", "CELL ", cell.Lengths, "   ", cell.Angles);
  Line(unit, "SPGR  " + ftext::Trimmed(spg.HM_Symbol));
  Put(unit, "(a,f10.4,a)", " => Global distance cutoff:", drmax, " angstroms");
}


void Grid_Lines(int unit, int nx, int ny, int nz) {
  Line(unit, "! Grid values: ndimx,ndimy,ndimz [0,ndimx-1] [0,ndimy-1] [0,ndimz-1]  ");
  Put(unit, "(a,9i6)", "GRID ", nx, ny, nz, 0, nx - 1, 0, ny - 1, 0, nz - 1);
}

// Writes the values in the storage order of the array, ten to a record, and a shorter last record
// when the count is not a multiple of ten: 25 values give 10, 10 and 5.
void Density_Block(int unit, const Array3<float>& g) {
  Line(unit, "DENSITY_MAP");
  const auto& v = g.values();
  for (std::size_t s = 0; s < v.size(); s += 10) {
    std::vector<float> row(v.begin() + s, v.begin() + std::min(v.size(), s + 10));
    Put(unit, "(10G14.5)", row);
  }
}

// Distance from p to the image, as Calc_Distance_Frac_sp computes it.
inline float Frac_Distance(const Mat3f& m, const Vec3f& p, const Vec3f& x) {
  // The matrix turns the fractional difference into Cartesian components, whose length is the
  // distance. Regrouping these float operations can change the last bits of the result and with
  // them the map.
  const float d0 = x[0] - p[0], d1 = x[1] - p[1], d2 = x[2] - p[2];
  const float c0 = m[0][0] * d0 + m[0][1] * d1 + m[0][2] * d2;
  const float c1 = m[1][0] * d0 + m[1][1] * d1 + m[1][2] * d2;
  const float c2 = m[2][0] * d0 + m[2][1] * d1 + m[2][2] * d2;
  return std::sqrt(c0 * c0 + c1 * c1 + c2 * c2);
}

// Every grid point (k planes on the map threads), and for it every image of every pair
// atom within drmax, in one fixed order: term(acc, pair, d) per image, then
// done(i, j, k, acc) per point.
template <class Acc, class Pair, class Term, class Done>
void Sweep_Grid(const Map_Frame& f, const Cell_Type& cell, int nx, int ny, int nz, float drmax,
                const std::vector<Pair>& pairs, Term term, Done done) {
  // Grid points lie at i / nx for i = 0 to nx - 1. The point at 1 is left out because it repeats
  // the one at 0 in the next cell.
  const float sx = 1.0f / static_cast<float>(nx), sy = 1.0f / static_cast<float>(ny),
              sz = 1.0f / static_cast<float>(nz);
  const Mat3f& m = cell.Cr_Orth_cel;
  // The callbacks run on several threads at once. done may write without a lock only because each
  // point belongs to one plane and is finished once; term should change nothing but acc.
  For_Planes(nz, [&](int k) {
    const float z = static_cast<float>(k) * sz;
    int zlo, zhi;
    Box(z, f.rz, zlo, zhi);
    for (int j = 0; j < ny; ++j) {
      const float y = static_cast<float>(j) * sy;
      int ylo, yhi;
      Box(y, f.ry, ylo, yhi);
      for (int i = 0; i < nx; ++i) {
        const float x = static_cast<float>(i) * sx;
        int xlo, xhi;
        Box(x, f.rx, xlo, xhi);
        const Vec3f pt{x, y, z};
        Acc acc{};
        // The nesting of pair, tz, ty, tx fixes the order of the float additions. Changing it, or
        // splitting one point among threads, could change the last bits of the sums.
        for (const Pair& p : pairs)
          for (int tz = zlo; tz <= zhi; ++tz)
            for (int ty = ylo; ty <= yhi; ++ty)
              for (int tx = xlo; tx <= xhi; ++tx) {
                const Vec3f img{p.x[0] + static_cast<float>(tx), p.x[1] + static_cast<float>(ty),
                                p.x[2] + static_cast<float>(tz)};
                float d = Frac_Distance(m, pt, img);
                // A grid point can fall exactly on an atom. The floor keeps the divisions by d in
                // the callbacks finite in their divisor, and it is applied before the cutoff test.
                if (d < 0.0001f) d = 0.0001f;
                if (d > drmax) continue;
                term(acc, p, d);
              }
        done(i, j, k, acc);
      }
    }
  });
}

}  // namespace

// Negative requests are stored as 0, the automatic choice.
void Set_BV_Map_Threads(int n) { Map_Threads = std::max(n, 0); }

void Calc_BVEL_Map(const BVS_Atom_Set_Type& a, const Space_Group_Type& spg, const Cell_Type& cell,
                   std::string_view filename, int ndimx, int ndimy, int ndimz, std::string_view test_ion,
                   float drmax, const float* delta, float* vol, float* emin, int* npix, const bool* map_density,
                   Array3<float>* energy_grid) {
  // Emptied before any check, so that a refused call leaves an empty grid and not the result of an
  // earlier one. The other outputs are not reset on those early returns.
  if (energy_grid) *energy_grid = Array3<float>();
  if (a.Natoms < 1 || ndimx < 1 || ndimy < 1 || ndimz < 1) return;
  if (!Grid_Ok(ndimx, ndimy, ndimz)) return;
  Map_Frame f;
  if (!f.Build(a, spg, cell, test_ion, drmax, BVEL_D0)) return;
  const std::string key_t = To_Upper_Case(ftext::Fixed(test_ion, 4));
  // The ion table is filled on first use; the lookups below need it.
  if (BV_Ion_Table.empty()) Init_BV_Species_Table();
  std::vector<float> pqn(a.N_Species, 0.0f);
  float n_t = 0.0f;
  for (int k = 0; k < a.N_Species; ++k) {
    const std::string up = To_Upper_Case(a.Species[k]);
    const int r = Find_BV_Ion(up);
    // Find_BV_Ion counts from 1. A hit is accepted only when the table symbol equals the whole
    // padded key; otherwise the quantum number stays 0, which matters only if the species meets a
    // like-signed test ion.
    if (r > 0 && BV_Ion_Table[r - 1].symbol == ftext::Fixed(up, 4)) pqn[k] = static_cast<float>(BV_Ion_Table[r - 1].principal_qn);
    if (ftext::Fixed(up, 4) == key_t) n_t = pqn[k];
  }
  const std::string stem = ftext::Trimmed(filename);
  const bool window = delta && vol && emin && npix;

  // Everything about a pair atom that does not depend on the distance, worked out once so that the
  // inner loop over images has only the distance terms left to evaluate.
  struct Pair {
    Vec3f x;
    int sign;
    float dm, rm, alpha, rho, shift, fc;
  };
  std::vector<Pair> pairs(f.ex.N_Atoms);
  for (int n = 0; n < f.ex.N_Atoms; ++n) {
    const Atom_Type& at = f.ex.Atoms[n];
    const int s = at.Indices[0];
    const int t = f.t;
    Pair& p = pairs[n];
    p.x = at.X;
    p.sign = at.Charge >= 0.0f ? 1 : -1;
    const float o = at.Vars[0];
    // The test ion is the row here, whether cation or anion. For an anion this reads the
    // anion-cation half of the matrices, so both halves must hold the pair's parameters. The
    // occupancy scales the depth of the well.
    p.dm = BVEL_D0(t - 1, s - 1) * o;
    p.rm = BVEL_Rmin(t - 1, s - 1);
    p.alpha = BVEL_Alpha(t - 1, s - 1);
    // Screening length of the Coulomb term. Radii of 0.8 and 1.3 give 0.74 x 2.1 = 1.554
    // angstroms.
    p.rho = 0.74f * (f.r_t + a.Radius[s - 1]);
    // The value of erfc(d / rho) / d at the cutoff. Subtracting it from each term makes the
    // repulsion reach zero at drmax instead of ending in a step.
    p.shift = std::erfc(drmax / p.rho) / drmax;
    const float qn = n_t * pqn[s - 1];
    // The negated comparison refuses zero and NaN alike. This happens before the sweep and before
    // any file is opened, so nothing is written for a refused pair.
    if (p.sign == f.sign_t && !(qn > 0.0f)) {
      // The screened Coulomb term of two like-signed ions needs both principal quantum numbers.
      Set_Bond_Valence_Error(" No principal quantum number for the pair: " + ftext::Trimmed(f.name) + "-" +
                             a.Species[s - 1]);
      return;
    }
    // Charge product weighted by occupancy and divided by the root of the product of the quantum
    // numbers. Charges 1 and 2 with quantum numbers 3 and 3 at full occupancy give 2 / 3 = 0.667.
    // Opposite signs take the Morse term and leave this at 0.
    p.fc = p.sign == f.sign_t ? at.Charge * f.q_t * o / std::sqrt(qn) : 0.0f;
  }

  Array3<float> e(ndimx, ndimy, ndimz);
  Array3<int16_t> terms(ndimx, ndimy, ndimz);
  const float sx = 1.0f / static_cast<float>(ndimx), sy = 1.0f / static_cast<float>(ndimy),
              sz = 1.0f / static_cast<float>(ndimz);
  struct Sums {
    float em, ec;
    int count;
  };
  Sweep_Grid<Sums>(
      f, cell, ndimx, ndimy, ndimz, drmax, pairs,
      [&](Sums& acc, const Pair& p, float d) {
        ++acc.count;
        if (p.sign != f.sign_t) {
          // Morse form: at d = rm the exponential is 1, u is 0 and the pair adds -dm, its lowest
          // value; at large d, u tends to -1 and the contribution to 0.
          const float u = std::exp(p.alpha * (p.rm - d)) - 1.0f;
          acc.em += p.dm * (u * u - 1.0f);
        } else {
          acc.ec += p.fc * (std::erfc(d / p.rho) / d - p.shift);
        }
      },
      [&](int i, int j, int k, const Sums& acc) {
        // The count is kept in 16 bits and held at 32767 rather than wrapping to a negative
        // number. It serves only the point list.
        terms(i, j, k) = static_cast<int16_t>(std::min(acc.count, 32767));
        e(i, j, k) = static_cast<float>(static_cast<double>(acc.em) + 14.39964485168457 * static_cast<double>(acc.ec));
      });

  float v1 = 0.0f;
  if (npix) *npix = 0;
  // The window is measured from the lowest energy of this grid, not from zero: with a minimum of
  // -3.2 and a delta of 0.5 every point at or below -2.7 counts. The volume is that count times
  // the volume of one grid step.
  if (window) {
    *emin = *std::min_element(e.values().begin(), e.values().end());
    int count = 0;
    for (float v : e.values())
      if (v <= *emin + *delta) ++count;
    *npix = count;
    v1 = Voxel_Volume(cell, sx, sy, sz);
    *vol = static_cast<float>(count) * v1;
  }

  // Presence of the pointer asks for the file; its value only picks the layout further down.
  if (map_density) {
    int unit = -1;
    Get_Free_Logical_Unit(unit);
    // If no unit is free or the file does not open, the text map is skipped without an error; the
    // grid copy and the binary export below still take place.
    if (unit > 0 && units::Open(unit, stem + ".map", {.status = "replace", .action = "write"}) == 0) {
      Line(unit, "BVEL Map Calculations using valorac Program");
      Line(unit, "BVEL Map for species " + ftext::Trimmed(f.name));
      Common_Head(unit, cell, spg, drmax);
      Line(unit, " Bond-Valence Energy parameters (D0,Rmin,alpha) for Morse Potential:  D0*[{exp(alpha(dmin-d))-1}^2-1]");
      Line(unit, "   (data read from internal table or provided by the user)");
      Line(unit, "");
      // Cation species are numbered first and anions follow, so these bounds visit each
      // cation-anion pair once.
      for (int i = 1; i <= a.N_Cations; ++i)
        for (int j = a.N_Cations + 1; j <= a.N_Cations + a.N_Anions; ++j) {
          Put(unit, "(a,i3,a,a4,a,i3,a,a4)", "   Type", i, ": ", a.Species[i - 1], " with type", j, ": ",
              a.Species[j - 1]);
          Put(unit, "(a,f9.5,a,f9.5,a,f9.5)", "    D0  =", BVEL_D0(i - 1, j - 1), "       Rmin =",
              BVEL_Rmin(i - 1, j - 1), "  Alpha =", BVEL_Alpha(i - 1, j - 1));
          Put(unit, "(a,f9.5,a,f9.5,a,f9.5,a)", "  Av. Coord.=", BVEL_Nc(i - 1, j - 1), "    R0  =",
              BVEL_R0(i - 1, j - 1), "   R-cutoff =", BVEL_Rcut(i - 1, j - 1),
              "   => Reference: " + BV_Reference_Text(BV_Pair_Ref(i - 1, j - 1)));
          Write_BV_Radius_Line(unit, a, i, j);
          Line(unit, "");
        }
      Put(unit, "(a,i3,a)", "   Principal Quantum Number (test ion): ", static_cast<int>(std::lround(n_t)),
          " for species: " + ftext::Trimmed(test_ion));
      for (int k = 0; k < a.N_Species; ++k)
        Put(unit, "(a,i3,a)", "   Principal Quantum Number: ", static_cast<int>(std::lround(pqn[k])),
            " for species: " + ftext::Fixed(a.Species[k], 4));
      Line(unit, " List of atoms  ");
      Line(unit, "      Label  Species       X           Y           Z         Biso     OccFactor    Occupancy ");
      for (const Atom_Type& at : f.ac.Atoms)
        if (at.Active)
          Put(unit, "(a5,a6,a6,t20,6f12.5)", "Atom ", ftext::Trimmed(at.Label), " " + at.Sfac_Symbol, at.X, at.Biso,
              at.Occ, at.Vars[0]);
      Line(unit, "");
      Line(unit, " Expanded List of atoms  ");
      Line(unit, "    #      Label  Species     X           Y           Z         Biso     OccFactor    Occupancy ");
      for (int n = 0; n < f.ex.N_Atoms; ++n) {
        const Atom_Type& at = f.ex.Atoms[n];
        Put(unit, "(i5,a6,a6,a6,t23,6f12.5)", n + 1, " Atom ", ftext::Trimmed(at.Label), " " + at.Sfac_Symbol, at.X,
            at.Biso, at.Occ, at.Vars[0]);
      }
      if (window) {
        Line(unit, "");
        Put(unit, "(a,f10.4,a)", "Value of delta for volumen calculation:", *delta, " eV");
        Put(unit, "(a,f10.4,a)", "Available volume for ion mobility in the unit cell:", *vol, " angstroms^3");
        Put(unit, "(a,f10.4,a)", "Volume  fraction for ion mobility in the unit cell:",
            100.0f * *vol / cell.Direct_Volume, "%");
        Put(unit, "(a,f10.4,a,i8)", "Minum Energy (in eV):", *emin,
            "  Number of pixels with Emin < Energy < Emin+Delta: ", *npix);
      }
      Grid_Lines(unit, ndimx, ndimy, ndimz);
      if (*map_density) {
        Density_Block(unit, e);
      } else {
        Line(unit, "    X         Y         Z        Energy(eV)   #Contr.Terms");
        // The x index runs fastest, then y, then z, and the coordinates are formed as in the
        // sweep, so each row shows the point at which its energy was computed.
        for (int k = 0; k < ndimz; ++k)
          for (int j = 0; j < ndimy; ++j)
            for (int i = 0; i < ndimx; ++i)
              Put(unit, "(3f10.5,f14.6,i12)", static_cast<float>(i) * sx, static_cast<float>(j) * sy,
                  static_cast<float>(k) * sz, e(i, j, k), static_cast<int>(terms(i, j, k)));
      }
      units::Close(unit);
    }
  }
  if (energy_grid) *energy_grid = e;
  Write_Grid_Binary(e, cell, "Bond Valence Energy Landscape", stem + "_bvel", 'P');
}

void Calc_BVS_Map(const BVS_Atom_Set_Type& a, const Space_Group_Type& spg, const Cell_Type& cell,
                  std::string_view filename, int ndimx, int ndimy, int ndimz, std::string_view test_ion, float drmax,
                  const float* delta, float* vol) {
  if (a.Natoms < 1 || ndimx < 1 || ndimy < 1 || ndimz < 1) return;
  if (!Grid_Ok(ndimx, ndimy, ndimz)) return;
  Map_Frame f;
  if (!f.Build(a, spg, cell, test_ion, drmax, BVS_d0)) return;
  const std::string stem = ftext::Trimmed(filename);

  // Expected valence: the digit after the sign of the ion's key.
  std::size_t p = f.name.find('+');
  // Anion keys have no plus sign, so the minus is tried second. The number after it is read
  // without the sign: "FE+3" gives 3 and "O-2 " gives 2. A key with no sign, or with no digit
  // after it, leaves the expected valence at 0.
  if (p == std::string::npos) p = f.name.find('-');
  float v_t = 0.0f;
  if (p != std::string::npos) v_t = static_cast<float>(std::atof(f.name.substr(p + 1).c_str()));

  struct Pair {
    Vec3f x;
    int sign;
    float d0, b0, o, rho;
  };
  std::vector<Pair> pairs(f.ex.N_Atoms);
  for (int n = 0; n < f.ex.N_Atoms; ++n) {
    const Atom_Type& at = f.ex.Atoms[n];
    const int s = at.Indices[0];
    pairs[n] = {at.X, at.Charge >= 0.0f ? 1 : -1, BVS_d0(f.t - 1, s - 1), BVS_B0(f.t - 1, s - 1), at.Vars[0],
                0.99f * (f.r_t + a.Radius[s - 1])};
  }

  Array3<float> sums(ndimx, ndimy, ndimz), rep(ndimx, ndimy, ndimz);
  const float sx = 1.0f / static_cast<float>(ndimx), sy = 1.0f / static_cast<float>(ndimy),
              sz = 1.0f / static_cast<float>(ndimz);
  struct Sums {
    float s, r;
  };
  Sweep_Grid<Sums>(
      f, cell, ndimx, ndimy, ndimz, drmax, pairs,
      [&](Sums& acc, const Pair& q, float d) {
        // Opposite signs add bond valence weighted by occupancy; like signs add a steep repulsion
        // that ignores occupancy. On top of a like-signed ion the power can exceed the float range
        // and become infinite, which still fails the crowding test below.
        if (q.sign != f.sign_t)
          acc.s += q.o * std::exp((q.d0 - d) / q.b0);
        else
          acc.r += std::pow(q.rho / d, 18.0f);
      },
      [&](int i, int j, int k, const Sums& acc) {
        sums(i, j, k) = acc.s;
        rep(i, j, k) = acc.r;
      });

  // Window or favourable positions, in the grid order (k, j, i), on one thread.
  int nwin = 0, npos = 0;
  // Coordinates and bond-valence sum of each kept position; dev holds its deviation from the
  // expected valence at the same index, and the two must be changed together.
  std::vector<std::array<float, 4>> pos;
  std::vector<float> dev;
  for (int k = 0; k < ndimz; ++k)
    for (int j = 0; j < ndimy; ++j)
      for (int i = 0; i < ndimx; ++i) {
        const float s = sums(i, j, k);
        const float dv = std::fabs(s - v_t);
        if (delta) {
          // A single like-signed ion reaches 0.01 at about 1.29 times rho, since 100 to the power
          // 1/18 is 1.29, so closer points are dropped. Rejected points are set to 0 in the grid
          // itself, and both output files therefore show the windowed map.
          if (dv <= *delta && rep(i, j, k) <= 0.01f)
            ++nwin;
          else
            sums(i, j, k) = 0.0f;
          continue;
        }
        // At most ndimx positions are kept. Once that many are stored, later points are not
        // examined at all, not even as a better choice for a stored position.
        if (dv < 0.15f && npos < ndimx) {
          const Vec3f pt{static_cast<float>(i) * sx, static_cast<float>(j) * sy, static_cast<float>(k) * sz};
          int near = -1;
          // Candidates closer than 0.8 angstroms to a stored position count as the same site, and
          // the first such position found is taken.
          for (int q = 0; q < npos && near < 0; ++q)
            if (Calc_Distance_Frac_sp(Vec3f{pos[q][0], pos[q][1], pos[q][2]}, pt, cell) < 0.8f) near = q;
          if (near < 0) {
            pos.push_back({pt[0], pt[1], pt[2], s});
            dev.push_back(dv);
            ++npos;
          } else if (std::fabs(v_t - pos[near][3]) > dv) {
            // The better point replaces the stored one. For an expected valence of 1, a point with
            // 1.04 takes the place of one with 1.10, and later candidates are measured from the
            // new coordinates.
            pos[near] = {pt[0], pt[1], pt[2], s};
            dev[near] = dv;
          }
        }
        ++nwin;
      }
  // Holds position numbers counted from 1, hence the extra - 1 when the list is printed. It has at
  // least one element even when no position was found.
  std::vector<int> order(std::max(npos, 1), 0);
  if (!delta && npos > 0) Sort_Real(dev, npos, order);
  if (delta && vol) *vol = static_cast<float>(nwin) * Voxel_Volume(cell, sx, sy, sz);

  int unit = -1;
  Get_Free_Logical_Unit(unit);
  if (unit > 0 && units::Open(unit, stem + ".map", {.status = "replace", .action = "write"}) == 0) {
    Line(unit, "BVS Map Calculations using valorac Program");
    Line(unit, "BVS Map for species " + ftext::Trimmed(f.name));
    Common_Head(unit, cell, spg, drmax);
    Line(unit, "");
    Line(unit, " Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}");
    Line(unit, "   (data read from internal table or provided by the user)");
    Line(unit, "");
    for (int i = 1; i <= a.N_Cations; ++i)
      for (int j = a.N_Cations + 1; j <= a.N_Cations + a.N_Anions; ++j) {
        Put(unit, "(a,i3,a,a4,a,i3,a,a4,a,f6.3,a,f6.3,a)", "   Type", i, ": ", a.Species[i - 1], " with type", j, ": ",
            a.Species[j - 1], " d0=", BVS_d0(i - 1, j - 1), "    B0=", BVS_B0(i - 1, j - 1),
            "   => Reference: " + BV_Reference_Text(BV_Pair_Ref(i - 1, j - 1)));
        Write_BV_Radius_Line(unit, a, i, j);
        Line(unit, "");
      }
    Line(unit, "! List ot atoms  ");
    const int natoms = std::min<int>(a.Natoms, static_cast<int>(a.Atom.size()));
    for (int n = 0; n < natoms; ++n) {
      const Atom_Type& at = a.Atom[n];
      Put(unit, "(a,t20,5f12.5)", "Atom " + ftext::Trimmed(at.Label) + "  " + ftext::Fixed(at.Sfac_Symbol, 4), at.X,
          at.Biso, at.Occ);
    }
    // With delta but no vol the file carries no window summary, and the list of positions is left
    // out too, since none were collected.
    if (delta) {
      if (vol) {
        Line(unit, "");
        Put(unit, "(a,f10.4)", "Value of delta for volumen calculation:", *delta);
        Put(unit, "(a,f10.4,a)", "Available volume for ion mobility in the unit cell:", *vol, " angstroms^3");
        Put(unit, "(a,f10.4,a)", "Volume  fraction for ion mobility in the unit cell:",
            100.0f * *vol / cell.Direct_Volume, "%");
      }
    } else {
      Line(unit, "! List ot favourable positions for inserting the species " + ftext::Trimmed(f.name));
      for (int i = 1; i <= npos; ++i) {
        const auto& q = pos[order[i - 1] - 1];
        Put(unit, "(a,i4,a,3f10.5,a,f8.3)", "#", i, "  Position: (", q[0], q[1], q[2], ")  Valence: ", q[3]);
      }
    }
    Grid_Lines(unit, ndimx, ndimy, ndimz);
    Density_Block(unit, sums);
    units::Close(unit);
  }
  Write_Grid_Binary(sums, cell, "Bond Valence Map", stem + "_bvs", 'P');
}

// Both species numbers count from 1 and must lie within the species table; they are used as
// indices without a check.
void Write_BV_Radius_Line(int unit, const BVS_Atom_Set_Type& a, int i, int j) {
  Put(unit, "(a,a,a,f6.3,a,a,a,a,f6.3,a)", "   Cation (Eff. radius): ", a.Species[i - 1], "(", a.Radius[i - 1], ")   ",
      "   Anion  (Eff. radius): ", a.Species[j - 1], "(", a.Radius[j - 1], ")");
}

}  // namespace gemlat
