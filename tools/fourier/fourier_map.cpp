// The density map: Fourier synthesis or a maximum-entropy density, the peak search and the
// peak file, the binary map file.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_io.h"
#include "lib/maps/density_maps.h"
#include "lib/math/general_maths.h"
#include "lib/reflections/fourier_transforms.h"
#include "lib/symmetry/atoms_in_cell.h"
#include "lib/text/console_messages.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/space_groups.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/unit_faults.h"
#include "platform/text/line_text.h"
#include "platform/units/unit_offsets.h"
#include "platform/units/units.h"
#include "tools/fourier/fourier_state.h"

namespace fourier {

namespace {
// Makes the density map in s.RHO, by Fourier synthesis of the reflections or from a
// maximum-entropy file, then finds its peaks and writes the peak file and the binary map. Both map
// makers end by computing the statistics and setting Rho_Made. Search_Map_Peaks needs that map: it
// builds a Fourier series from it, refines grid maxima on the series and leaves PEAKS and
// Npeaks_Found for the writers. The steps share State(), so the order is map, peaks, binary file.
// Modulo brings grid indices into 0 to n - 1, negative ones too: -3 on 64 points becomes 61.
int Modulo(int h, int n) {
  const int r = h % n;
  return r < 0 ? r + n : r;
}

// The first index runs fastest: on a 4 x 5 x 6 grid the point (1, 2, 3) has offset 1 + 4 * (2 + 5
// * 3) = 69. The casts keep the products of a large grid out of int.
std::size_t Cell_Offset(const gemlat::Array3<float>& a, int i, int j, int k) {
  return static_cast<std::size_t>(i) +
         static_cast<std::size_t>(a.nx()) * (static_cast<std::size_t>(j) + static_cast<std::size_t>(a.ny()) * k);
}

// To be called after each change of RHO, since listing and binary map print these figures without
// computing them again.
void Map_Statistics() {
  Fourier_State& s = State();
  gemlat::Reset_Maps_Error();
  gemlat::Calc_Rho_Statistics(s.RHO, s.Rho_Max, s.Rho_Min, s.Rho_Mean, s.Rho_Sigma);
}
}  // namespace

// Sets the coefficient of each reflection, selected or not. Types 1 to 3 put the phase on the
// amplitude, and only 1 and 2 apply the weight. With Fobs 10, Fcalc 8 and phase 180, type 3 gives
// a real part of -2.
void Calc_Fourier_Coefficients() {
  Fourier_State& s = State();
  for (Fourier_Reflection& f : s.Refl_List) {
    const float c = gemlat::Cosd_sp(f.Phase), sn = gemlat::Sind_sp(f.Phase);
    switch (s.Synthesis_Type) {
      case 1: f.Coef_Re = f.Weight * f.Fobs * c; f.Coef_Im = f.Weight * f.Fobs * sn; break;
      case 2: f.Coef_Re = f.Weight * f.Fcalc * c; f.Coef_Im = f.Weight * f.Fcalc * sn; break;
      case 3: f.Coef_Re = (f.Fobs - f.Fcalc) * c; f.Coef_Im = (f.Fobs - f.Fcalc) * sn; break;
      // Types 4 and 5 are Patterson maps: squared amplitudes without a phase.
      case 4: f.Coef_Re = f.Fobs * f.Fobs; f.Coef_Im = 0.0f; break;
      case 5: f.Coef_Re = f.Fcalc * f.Fcalc; f.Coef_Im = 0.0f; break;
      default: f.Coef_Re = f.A; f.Coef_Im = f.B; break;
    }
  }
}

namespace {
// Both limits are inclusive: with Sigma_Cut 3 and a sigma of 2, an Fobs of 6 stays and 5.9 goes.
// The checks for an empty map and the synthesis use this same test, so they speak of the same
// reflections.
bool Selected(const Fourier_State& s, const Fourier_Reflection& f) {
  return f.S >= s.Smin && f.S <= s.Smax && f.Fobs >= s.Sigma_Cut * f.Sigma_Fobs;
}
}  // namespace

// Returns an empty text when the map can be made. It reads Coef_Re and Coef_Im, so
// Calc_Fourier_Coefficients must have run before.
std::string Empty_Map_Reason() {
  const Fourier_State& s = State();
  bool any = false, coefficient = false, fobs = false, fcalc = false;
  for (const Fourier_Reflection& f : s.Refl_List) {
    if (!Selected(s, f)) continue;
    any = true;
    coefficient = coefficient || f.Coef_Re != 0.0f || f.Coef_Im != 0.0f;
    fobs = fobs || f.Fobs != 0.0f;
    fcalc = fcalc || f.Fcalc != 0.0f;
  }
  if (!any)
    return "No reflection of the " + std::to_string(s.Refl_List.size()) +
           " read is within the sin(theta)/lambda limits and the sigma cut: the map would be empty";
  if (coefficient) return {};
  std::string what;
  switch (s.Synthesis_Type) {
    case 1: case 4: what = "Fobs"; break;
    case 2: case 5: what = "Fcalc"; break;
    case 3: what = "Fobs and Fcalc"; break;
    default: what = "A and B"; break;
  }
  if (s.Synthesis_Type == 3 && (fobs || fcalc)) return {};   // a true zero difference: said apart
  return "Every " + what + " of the " + std::to_string(s.Refl_List.size()) + " reflections in " +
         std::string(ftext::Trim(s.Refl_File)) + " is zero: the map would be empty";
}

// Fills RHO for the whole cell in this order: coefficients, checks, reciprocal grid with the
// symmetry equivalents, transform, scaling, statistics.
void Calc_Fourier_Map() {
  Fourier_State& s = State();
  s.Fourier_Error = false;
  s.Nref_Used = 0;
  const int nx = s.Grid_N[0], ny = s.Grid_N[1], nz = s.Grid_N[2];
  s.Map_Limits = {0, 1, 0, 1, 0, 1};
  s.Map_Step = {1.0f / nx, 1.0f / ny, 1.0f / nz};
  const float v = s.Cell.Direct_Volume;
  // Written as a negated comparison so that a volume that is not a number is refused as well.
  if (!(v > 0.0f)) return Fourier_Fail("The cell volume is zero");
  Calc_Fourier_Coefficients();
  // A map of nothing is no result: the file holds no amplitude the synthesis can take.
  if (const std::string why = Empty_Map_Reason(); !why.empty()) return Fourier_Fail(why);
  if (s.Synthesis_Type == 3) {
    bool differs = false;
    for (const Fourier_Reflection& f : s.Refl_List) differs = differs || (Selected(s, f) && f.Fobs != f.Fcalc);
    if (!differs) {
      const std::string note = "Fobs equals Fcalc for every reflection used: the difference map is zero everywhere";
      Fourier_Info(note);
      // The note is repeated on the console only when messages go elsewhere, so that it does not
      // appear there twice.
      if (Message_Unit() != units::STDOUT_UNIT) gemlat::Info_Message_Console(note, units::STDOUT_UNIT);
    }
  }
  const std::size_t npts = static_cast<std::size_t>(nx) * ny * nz;
  std::vector<gemlat::Complex_F> grid;
  try {
    s.RHO = gemlat::Array3<float>(nx, ny, nz, 0.0f);
  } catch (const std::bad_alloc&) {
    return Fourier_Fail("Allocating memory for RHO array");
  }
  try {
    grid.assign(npts, gemlat::Complex_F(0.0f, 0.0f));
  } catch (const std::bad_alloc&) {
    // Drops the zero-filled map, so that a failed run does not leave an array that looks like a
    // result.
    s.RHO = {};
    return Fourier_Fail("Allocating memory for Re[RHO]");
  }
  // Gives the grid cell of an index, with negative indices wrapped to the upper end of each axis:
  // h = -3 on 64 points is cell 61.
  auto at = [&](int h, int k, int l) -> gemlat::Complex_F& {
    return grid[static_cast<std::size_t>(Modulo(h, nx)) +
                static_cast<std::size_t>(nx) * (Modulo(k, ny) + static_cast<std::size_t>(ny) * Modulo(l, nz))];
  };
  const bool patterson = s.Synthesis_Type == 4 || s.Synthesis_Type == 5;
  // A centrosymmetric group allows each F one line of phases (0 or 180 degrees with the
  // centre at the origin): the centre gives F(-h) = F(h) exp(-2 pi i h.t) and the density
  // being real F(-h) = F(h)*. Anomalous scattering puts F off that line (its f'' part, the
  // same at h and -h, is no part of a real density): the map takes the part of F along the
  // line, as the real density of the structure has it. A coefficient off the line would be
  // written at h and -h inconsistently, and the map would move its peaks off the atoms.
  const gemlat::Sym_Oper_Type* centre = nullptr;
  // Looks for the operator whose rotation part is the inversion; its translation, zero or not,
  // fixes the line of phases used below.
  for (int op = 0; op < s.SpG.Multiplicity && op < static_cast<int>(s.SpG.Operators.size()) && !centre; ++op) {
    const gemlat::Mat3i& r = s.SpG.Operators[op].Rot;
    if (r == gemlat::Mat3i{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}) centre = &s.SpG.Operators[op];
  }
  for (const Fourier_Reflection& f : s.Refl_List) {
    if (!Selected(s, f)) continue;
    ++s.Nref_Used;
    // The synthesis is a sum divided by the cell volume; dividing here leaves only F000 to be
    // divided later.
    gemlat::Complex_F coef(f.Coef_Re / v, f.Coef_Im / v);
    if (centre && !patterson) {
      // The condition F(h) exp(-2 pi i h.t) = F(h)* gives a phase of 180 h.t degrees. For t =
      // (1/2, 0, 0) and h = 1 the line lies at 90 degrees, and only the imaginary part of the
      // coefficient is kept.
      const float beta = 180.0f * (static_cast<float>(f.H[0]) * centre->Tr[0] + static_cast<float>(f.H[1]) * centre->Tr[1] +
                                   static_cast<float>(f.H[2]) * centre->Tr[2]);
      const gemlat::Complex_F along(gemlat::Cosd_sp(beta), gemlat::Sind_sp(beta));
      coef = along * (coef * std::conj(along)).real();
    }
    for (int op = 0; op < s.SpG.Multiplicity; ++op) {
      const gemlat::Sym_Oper_Type& o = s.SpG.Operators[op];
      std::array<int, 3> hp{};
      // The equivalent index is the row h times the rotation matrix, so the sum runs over the rows
      // of Rot.
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) hp[j] += f.H[i] * o.Rot[i][j];
      const float ht = static_cast<float>(f.H[0]) * o.Tr[0] + static_cast<float>(f.H[1]) * o.Tr[1] +
                       static_cast<float>(f.H[2]) * o.Tr[2];
      // |F|^2 is the same at every equivalent index: a Patterson coefficient takes no
      // phase shift from the translations (with one, a group with screw axes or glide
      // planes would give a map that is not the Patterson function).
      const float arg = patterson ? 0.0f : -360.0f * ht;
      gemlat::Complex_F c = coef * gemlat::Complex_F(gemlat::Cosd_sp(arg), gemlat::Sind_sp(arg));
      // Picks one index of each pair h, -h: (1, 2, -3) becomes (-1, -2, 3) with the conjugate
      // coefficient. This settles which value is written last where both fall on the same grid
      // cell.
      const bool lower = hp[2] < 0 || (hp[2] == 0 && hp[0] < 0) || (hp[2] == 0 && hp[0] == 0 && hp[1] < 0);
      if (lower) {
        hp = {-hp[0], -hp[1], -hp[2]};
        c = std::conj(c);
      }
      // Assigned and not added: operators that lead to the same index would otherwise count a
      // reflection several times.
      at(hp[0], hp[1], hp[2]) = c;
      // The conjugate at -h makes the transformed map real, which is why only the real part is
      // read afterwards.
      at(-hp[0], -hp[1], -hp[2]) = std::conj(c);
    }
  }
  int status = 0;
  // Direction -1 has the sign exp(-2 pi i h.x) of the synthesis and divides by the number of
  // points.
  gemlat::Calc_FFT_3D(grid, nx, ny, nz, -1, status);
  if (status != 0) {
    s.RHO = {};
    return Fourier_Fail("The Fourier transform refused the grid " + std::to_string(nx) + " x " +
                        std::to_string(ny) + " x " + std::to_string(nz));
  }
  if (s.Nref_Used > 0) {
    // Multiplying by n undoes that division. F000 / v is the constant term: 400 electrons in a
    // volume of 1000 add 0.4 everywhere before Scale is applied.
    const float n = static_cast<float>(npts);
    const float f000 = s.F000 / v;
    for (int k = 0; k < nz; ++k)
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
          s.RHO(i, j, k) = s.Scale * (n * grid[static_cast<std::size_t>(i) + static_cast<std::size_t>(nx) *
                                                  (j + static_cast<std::size_t>(ny) * k)].real() + f000);
  }
  // Frees the complex grid, twice the size of the map, before going on.
  grid = {};
  Map_Statistics();
  s.Rho_Made = true;
}

// ------------------------------------------------------------------ maximum entropy
namespace {
// On false the error is already reported, so callers simply return.
bool Mem_Line(std::string& line) {
  if (units::Read_Record(kMem_Unit, line) != 0) {
    Fourier_Fail("The Maximum Entropy Density file ends early: " + State().Mem_File);
    return false;
  }
  return true;
}

// The next line of fixed columns: a tab among them (one column where it stands for several)
// refuses the file, naming the line and the column.
bool Mem_Columns_Line(std::string& line) {
  if (!Mem_Line(line)) return false;
  if (const std::size_t tab = ftext::Tab_Among_Columns(line)) {
    Fourier_Fail("Line " + std::to_string(units::Line_Reached(kMem_Unit)) + " of the Maximum Entropy Density file " +
                 State().Mem_File + " holds a tab at column " + std::to_string(tab) +
                 ", among its fixed columns: write blanks instead");
    return false;
  }
  return true;
}
}  // namespace

// Reads a title, the counts, three axis lines, a line whose content is not used, and the values.
// They go into a block in file order, are copied to RHO in cell order and, when the file covers
// part of the cell, are spread over the rest by symmetry.
void Read_Mem_Density() {
  Fourier_State& s = State();
  s.Fourier_Error = false;
  units::Open_Options o;
  o.status = "old";
  o.action = "read";
  o.position = "rewind";
  if (units::Open(kMem_Unit, s.Mem_File, o) != 0) return Fourier_Fail("Opening the Maximum Entropy Density file");
  // Closes the unit on every way out after a successful opening, the early failures included.
  struct Closer {
    ~Closer() { units::Close(kMem_Unit); }
  } closer;
  std::string line;
  // The first line is read past without a look at its columns; the second holds the counts.
  if (!Mem_Line(line) || !Mem_Columns_Line(line)) return;
  int m[3] = {0, 0, 0};
  if (!fortio::Read(line, "(3i4)", m[0], m[1], m[2]).ok() || m[0] < 1 || m[1] < 1 || m[2] < 1)
    return Fourier_Fail("Wrong grid counts in the Maximum Entropy Density file");
  // Multiplied as long long: three counts of 9999 pass the columns but their product does not fit
  // an int.
  if (static_cast<long long>(m[0]) * m[1] * m[2] > Max_Grid_Points)
    return Fourier_Fail("Grid of the Maximum Entropy Density beyond the limit");
  float lim[3][2]{}, dir[3][3]{};
  for (int t = 0; t < 3; ++t) {
    if (!Mem_Columns_Line(line)) return;
    if (!fortio::Read(line, "(2f6.3,2x,3f6.3)", lim[t][0], lim[t][1], dir[t][0], dir[t][1], dir[t][2]).ok())
      return Fourier_Fail("Wrong axis line in the Maximum Entropy Density file");
  }
  float total = 0;
  for (auto& r : dir)
    for (float x : r) total += std::fabs(x);
  int count[3] = {s.Grid_N[0], s.Grid_N[1], s.Grid_N[2]};
  int F[3][3] = {};
  // Three unit directions add up to 3 and absent ones to 0. A sum of at most 1.5 therefore counts
  // as no directions given, and the file axes are taken as x, y, z.
  if (total <= 1.5f) {
    for (int t = 0; t < 3; ++t) {
      s.Map_Limits[2 * t] = lim[t][0];
      s.Map_Limits[2 * t + 1] = lim[t][1];
      count[t] = m[t];
      F[t][t] = 1;
    }
  } else {
    int used[3] = {0, 0, 0};
    for (int t = 0; t < 3; ++t) {
      // The largest component tells which cell axis the file axis follows; the index counts from
      // 1, hence the - 1. A cell axis met a second time is refused through used.
      const int c = gemlat::Get_Max_Index_R(std::span<const float>(dir[t], 3)) - 1;
      if (c < 0 || c > 2 || used[c]++) return Fourier_Fail("Two axes of the Maximum Entropy Density are the same");
      s.Map_Limits[2 * c] = lim[t][0];
      s.Map_Limits[2 * c + 1] = lim[t][1];
      count[c] = m[c];
      // Row t of F marks the cell axes that file axis t runs along: for a file axis along z the
      // row is 0 0 1.
      for (int j = 0; j < 3; ++j) F[t][j] = dir[t][j] != 0.0f ? 1 : 0;
    }
  }
  int g[3] = {1, 1, 1};
  // An upper limit below 1 on one axis is enough to call for the expansion.
  const bool expand = s.Map_Limits[1] < 1 || s.Map_Limits[3] < 1 || s.Map_Limits[5] < 1;
  if (expand) {
    for (int a = 0; a < 3; ++a) {
      const float up = s.Map_Limits[2 * a + 1];
      // An upper limit of 0 (or below) has no whole-cell factor.
      if (!(up > 0.0f)) return Fourier_Fail("Upper limit of the Maximum Entropy Density is zero");
      // The number of such parts in a whole cell: a limit of 0.5 gives 2, so 32 points become 64
      // and the limit becomes 1.
      g[a] = std::max(1, static_cast<int>(std::lround(1.0f / up)));
      s.Map_Limits[2 * a + 1] = 1.0f;
    }
  }
  const int NX = g[0] * count[0], NY = g[1] * count[1], NZ = g[2] * count[2];
  if (count[0] < 1 || count[1] < 1 || count[2] < 1 ||
      static_cast<long long>(NX) * NY * NZ > Max_Grid_Points)
    return Fourier_Fail("Grid of the Maximum Entropy Density beyond the limit");
  s.Map_Step = {1.0f / NX, 1.0f / NY, 1.0f / NZ};
  gemlat::Array3<float> block;
  try {
    block = gemlat::Array3<float>(m[0], m[1], m[2], 0.0f);
  } catch (const std::bad_alloc&) {
    return Fourier_Fail("Allocating memory for RHOr array");
  }
  // Marks the points that have a value, since a density of 0 is valid and cannot serve as the
  // mark.
  std::vector<unsigned char> filled;
  try {
    s.RHO = gemlat::Array3<float>(NX, NY, NZ, 0.0f);
    filled.assign(s.RHO.size(), 0);
  } catch (const std::bad_alloc&) {
    return Fourier_Fail("Allocating memory for RHO array");
  }
  if (!Mem_Line(line)) return;
  const std::size_t nval = block.size();
  std::size_t got = 0;
  while (got < nval) {
    if (!Mem_Columns_Line(line)) return;
    // Up to eight fields of ten columns, fewer on the last line. The test against the line size
    // matters because substr throws when it starts past the end.
    for (int f = 0; f < 8 && got < nval; ++f) {
      const std::size_t at = static_cast<std::size_t>(f) * 10;
      const std::string field = at < line.size() ? line.substr(at, 10) : std::string();
      float x = 0;
      if (!fortio::Read(field, "(f10.3)", x).ok() || !std::isfinite(x))
        return Fourier_Fail("Wrong density value in the Maximum Entropy Density file: " + field);
      // The first file axis runs fastest: with counts 4, 5, 6 the value numbered 69 from 0 goes to
      // (1, 2, 3).
      block(static_cast<int>(got % m[0]), static_cast<int>((got / m[0]) % m[1]),
            static_cast<int>(got / (static_cast<std::size_t>(m[0]) * m[1]))) = x;
      ++got;
    }
  }
  for (int k = 0; k < count[2]; ++k)
    for (int j = 0; j < count[1]; ++j)
      for (int i = 0; i < count[0]; ++i) {
        const int ijk[3] = {i, j, k};
        int pqr[3];
        // Turns cell indices into file indices. The test after it keeps the read inside the block
        // when the order of the axes and the counts do not agree.
        for (int t = 0; t < 3; ++t) pqr[t] = F[t][0] * ijk[0] + F[t][1] * ijk[1] + F[t][2] * ijk[2];
        if (pqr[0] >= m[0] || pqr[1] >= m[1] || pqr[2] >= m[2])
          return Fourier_Fail("The axes of the Maximum Entropy Density do not match its counts");
        s.RHO(i, j, k) = block(pqr[0], pqr[1], pqr[2]);
        filled[Cell_Offset(s.RHO, i, j, k)] = 1;
      }
  if (expand) {
    std::vector<gemlat::Vec3f> orb;
    for (int k = 0; k < count[2]; ++k)
      for (int j = 0; j < count[1]; ++j)
        for (int i = 0; i < count[0]; ++i) {
          const gemlat::Vec3f x = {static_cast<float>(i) / NX, static_cast<float>(j) / NY, static_cast<float>(k) / NZ};
          int mult = 0;
          gemlat::Get_Orbit(x, s.SpG, mult, orb);
          // Entry 0 of the orbit is skipped. The other positions are rounded to the nearest grid
          // point and wrapped into the cell: -0.25 on 64 points is -16, that is 48.
          for (int p = 1; p < mult && p < static_cast<int>(orb.size()); ++p) {
            const int ti = Modulo(static_cast<int>(std::lround(orb[p][0] * NX)), NX);
            const int tj = Modulo(static_cast<int>(std::lround(orb[p][1] * NY)), NY);
            const int tk = Modulo(static_cast<int>(std::lround(orb[p][2] * NZ)), NZ);
            const std::size_t off = Cell_Offset(s.RHO, ti, tj, tk);
            // The first value stays, so what was read from the file is not replaced by a symmetry
            // copy. A point that no copy reaches keeps 0.
            if (!filled[off]) {
              s.RHO(ti, tj, tk) = s.RHO(i, j, k);
              filled[off] = 1;
            }
          }
        }
  }
  // From here on the grid is the one of the whole cell, replacing the counts set before.
  s.Grid_N = {NX, NY, NZ};
  Map_Statistics();
  s.Rho_Made = true;
}

// ------------------------------------------------------------------ peaks
void Write_Peak_List(int unit) {
  const Fourier_State& s = State();
  char buf[160];
  std::snprintf(buf, sizeof buf, "       Number of Peaks = %5d", s.Npeaks_Found);
  units::Write_Record(unit, buf);
  units::Write_Record(unit, " ");
  units::Write_Record(unit, "       Peak    x/a       y/b       z/c      Occ      Density");
  units::Write_Record(unit, " ");
  for (int p = 0; p < s.Npeaks_Found; ++p) {
    const std::string label = "Pk_" + std::to_string(p + 1);
    std::string line = std::string(label.size() < 11 ? 11 - label.size() : 0, ' ') + label;
    // Rows 0 to 2 are the coordinates, row 3 the occupancy and row 4 the density, in the order of
    // the heading.
    for (int r = 0; r < 5; ++r) line += fortio::Format("(f10.4)", s.PEAKS(r, p));
    units::Write_Record(unit, line);
  }
}

namespace {

// The map as the Fourier series that passes through its grid values: the terms of its
// discrete transform above a millionth of the largest, indices taken in (-n/2, n/2]. A
// synthesis map gives back its own coefficients (the grid holds more than twice the largest
// index), so the series is the synthesis between the grid points.
struct Map_Series {
  std::array<int, 3> n{};
  // h and c run in parallel: c[q] is the coefficient of index h[q].
  std::vector<std::array<int, 3>> h;
  std::vector<std::complex<double>> c;
};

// The discrete transform (1/N) sum rho exp(-2 pi i h.r/n) of one axis after another.
std::vector<std::complex<double>> Map_Transform(const gemlat::Array3<float>& rho) {
  const int n[3] = {rho.nx(), rho.ny(), rho.nz()};
  const std::size_t npts = rho.size();
  std::vector<std::complex<double>> t(npts);
  bool powers = true;
  // The fast transform is tried only when each count is a power of two of at least 8: 64 & 63 is
  // 0, while 48 & 47 is 32. Other grids, and a refused transform, take the direct sums below.
  for (int a = 0; a < 3; ++a) powers = powers && n[a] >= 8 && (n[a] & (n[a] - 1)) == 0;
  if (powers) {
    std::vector<gemlat::Complex_F> g(npts);
    for (std::size_t q = 0; q < npts; ++q) g[q] = gemlat::Complex_F(rho.values()[q], 0.0f);
    int status = 0;
    gemlat::Calc_FFT_3D(g, n[0], n[1], n[2], -1, status);
    if (status == 0) {
      for (std::size_t q = 0; q < npts; ++q) t[q] = std::complex<double>(g[q].real(), g[q].imag());
      return t;
    }
  }
  for (std::size_t q = 0; q < npts; ++q) t[q] = rho.values()[q];
  // Distance in t between neighbours along each axis: 1, 4 and 20 on a 4 x 5 x 6 grid.
  const std::size_t stride[3] = {1, static_cast<std::size_t>(n[0]), static_cast<std::size_t>(n[0]) * n[1]};
  std::vector<std::complex<double>> line, out;
  for (int a = 0; a < 3; ++a) {
    const int m = n[a];
    std::vector<std::complex<double>> w(static_cast<std::size_t>(m));
    // Each axis carries a factor 1/m, and the three together give the 1/N of the transform.
    for (int q = 0; q < m; ++q) w[static_cast<std::size_t>(q)] = std::polar(1.0 / m, -2.0 * M_PI * q / m);
    line.resize(static_cast<std::size_t>(m));
    out.resize(static_cast<std::size_t>(m));
    for (std::size_t base = 0; base < npts; ++base) {
      if ((base / stride[a]) % static_cast<std::size_t>(m) != 0) continue;   // the start of a line along a
      for (int q = 0; q < m; ++q) line[static_cast<std::size_t>(q)] = t[base + static_cast<std::size_t>(q) * stride[a]];
      for (int h = 0; h < m; ++h) {
        std::complex<double> sum = 0.0;
        // The exponential repeats after m, so the remainder of h * q finds it in a table of m
        // entries.
        for (int q = 0; q < m; ++q) sum += line[static_cast<std::size_t>(q)] * w[static_cast<std::size_t>((h * q) % m)];
        out[static_cast<std::size_t>(h)] = sum;
      }
      for (int h = 0; h < m; ++h) t[base + static_cast<std::size_t>(h) * stride[a]] = out[static_cast<std::size_t>(h)];
    }
  }
  return t;
}

Map_Series Series_Of(const gemlat::Array3<float>& rho) {
  Map_Series m;
  m.n = {rho.nx(), rho.ny(), rho.nz()};
  const std::vector<std::complex<double>> t = Map_Transform(rho);
  double big = 0.0;
  for (const auto& c : t) big = std::max(big, std::abs(c));
  // A map that is zero everywhere gives an empty series, which Refine_On_Series accepts without
  // moving the peak.
  if (!(big > 0.0)) return m;
  for (int k = 0; k < m.n[2]; ++k)
    for (int j = 0; j < m.n[1]; ++j)
      for (int i = 0; i < m.n[0]; ++i) {
        const std::complex<double> c =
            t[static_cast<std::size_t>(i) + static_cast<std::size_t>(m.n[0]) * (static_cast<std::size_t>(j) + static_cast<std::size_t>(m.n[1]) * k)];
        // Leaves out terms at the level of rounding; each call of Evaluate runs over all terms
        // kept here.
        if (std::abs(c) <= 1.0e-6 * big) continue;
        // Turns a cell number back into a signed index: on 64 points 40 becomes -24, and 32 stays
        // 32.
        auto index = [](int q, int n) { return 2 * q > n ? q - n : q; };
        m.h.push_back({index(i, m.n[0]), index(j, m.n[1]), index(k, m.n[2])});
        m.c.push_back(c);
      }
  return m;
}

// The series, its gradient and its second derivatives at x (fractional coordinates).
void Evaluate(const Map_Series& m, const double x[3], double& value, double g[3], double hess[3][3]) {
  // One table of exponentials for each axis, with index h stored at h + half. A term then costs
  // three products instead of its own sine and cosine.
  std::vector<std::complex<double>> e[3];
  for (int a = 0; a < 3; ++a) {
    const int half = m.n[a] / 2;
    e[a].resize(static_cast<std::size_t>(2 * half + 1));
    for (int h = -half; h <= half; ++h) e[a][static_cast<std::size_t>(h + half)] = std::polar(1.0, 2.0 * M_PI * h * x[a]);
  }
  double v = 0.0, gr[3] = {0, 0, 0}, hs[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  for (std::size_t q = 0; q < m.h.size(); ++q) {
    const auto& h = m.h[q];
    const std::complex<double> t = m.c[q] * e[0][static_cast<std::size_t>(h[0] + m.n[0] / 2)] *
                                   e[1][static_cast<std::size_t>(h[1] + m.n[1] / 2)] *
                                   e[2][static_cast<std::size_t>(h[2] + m.n[2] / 2)];
    // The real part is enough: the map is real, so the imaginary parts of h and -h cancel.
    v += t.real();
    for (int a = 0; a < 3; ++a) {
      gr[a] -= h[a] * t.imag();   // d/dx_a Re(t) = -2 pi h_a Im(t)
      for (int b = a; b < 3; ++b) hs[a][b] -= static_cast<double>(h[a]) * h[b] * t.real();
    }
  }
  value = v;
  for (int a = 0; a < 3; ++a) {
    g[a] = 2.0 * M_PI * gr[a];
    // Only the upper triangle was summed; it is mirrored here, with the factors 2 pi of both
    // derivatives.
    for (int b = a; b < 3; ++b) hess[a][b] = hess[b][a] = 4.0 * M_PI * M_PI * hs[a][b];
  }
}

// The extremum of the series near a peak found on the grid: the maximum of sign * rho from
// the fitted position, by Newton steps where the surface is curved the right way and steps
// up the gradient elsewhere, each at most half a grid step. False when no extremum is
// reached within two grid steps of the start.
bool Refine_On_Series(const Map_Series& m, gemlat::Vec3f& position, float& height) {
  if (m.h.empty()) return true;
  // A peak of negative height is a minimum of the density, and the sign turns it into a maximum
  // for the same steps.
  const double sign = height < 0.0f ? -1.0 : 1.0;
  double x[3] = {position[0], position[1], position[2]};
  const double start[3] = {x[0], x[1], x[2]};
  double v = 0.0, g[3], H[3][3];
  Evaluate(m, x, v, g, H);
  for (int iter = 0; iter < 100; ++iter) {
    const double f = sign * v;
    double gs[3], Hs[3][3];
    for (int a = 0; a < 3; ++a) {
      gs[a] = sign * g[a];
      for (int b = 0; b < 3; ++b) Hs[a][b] = sign * H[a][b];
    }
    // -Hs positive definite: the surface bends down in every direction.
    const double c00 = Hs[1][1] * Hs[2][2] - Hs[1][2] * Hs[2][1], c01 = Hs[0][2] * Hs[2][1] - Hs[0][1] * Hs[2][2],
                 c02 = Hs[0][1] * Hs[1][2] - Hs[0][2] * Hs[1][1], c11 = Hs[0][0] * Hs[2][2] - Hs[0][2] * Hs[2][0],
                 c12 = Hs[0][2] * Hs[1][0] - Hs[0][0] * Hs[1][2], c22 = Hs[0][0] * Hs[1][1] - Hs[0][1] * Hs[1][0];
    const double det = Hs[0][0] * c00 + Hs[0][1] * c01 + Hs[0][2] * c02;
    // These are the leading minors of -Hs. The middle one keeps the sign of c22, because two
    // changes of sign cancel.
    const bool bends_down = -Hs[0][0] > 0.0 && c22 > 0.0 && -det > 0.0;
    double d[3];
    if (bends_down) {
      // The Newton step -Hs^-1 gs, by cofactors.
      d[0] = -(c00 * gs[0] + c01 * gs[1] + c02 * gs[2]) / det;
      d[1] = -(c01 * gs[0] + c11 * gs[1] + c12 * gs[2]) / det;
      d[2] = -(c02 * gs[0] + c12 * gs[1] + c22 * gs[2]) / det;
    } else {
      // One division by n gives the slope for a grid step, the other turns that step back into a
      // fraction of the axis, so axes with different counts are weighed alike.
      for (int a = 0; a < 3; ++a) d[a] = gs[a] / (static_cast<double>(m.n[a]) * m.n[a]);
    }
    // Lengths in grid steps: a Newton step of at most one half, a gradient step of one half.
    double longest = 0.0;
    for (int a = 0; a < 3; ++a) longest = std::max(longest, std::fabs(d[a]) * m.n[a]);
    if (!std::isfinite(longest)) return false;
    // Converged: the next Newton step is shorter than a millionth of a grid step.
    if (bends_down && longest < 1.0e-6) break;
    if (!bends_down && !(longest > 0.0)) return false;   // a flat saddle
    // A proposed step of 2 grid steps is scaled by 0.25 to one half; a Newton step of 0.3 is taken
    // whole.
    double step = (!bends_down || longest > 0.5) ? 0.5 / longest : 1.0;
    double y[3], vy = 0.0, gy[3], Hy[3][3];
    bool better = false;
    // Halves the step until the density is not lower than before, which keeps a Newton step from
    // jumping past the top.
    for (; step * longest > 1.0e-9; step *= 0.5) {
      for (int a = 0; a < 3; ++a) y[a] = x[a] + step * d[a];
      Evaluate(m, y, vy, gy, Hy);
      if (sign * vy >= f) {
        better = true;
        break;
      }
    }
    if (!better) {
      if (bends_down) break;   // no higher point along the step: the top within rounding
      return false;
    }
    for (int a = 0; a < 3; ++a) {
      x[a] = y[a];
      g[a] = gy[a];
      for (int b = 0; b < 3; ++b) H[a][b] = Hy[a][b];
      double off = (x[a] - start[a]) * m.n[a];
      // Whole cells are taken off, so the distance is the one to the nearest copy of the start.
      off -= m.n[a] * std::round(off / m.n[a]);
      if (std::fabs(off) > 2.0) return false;
    }
    v = vy;
    if (iter == 99) return false;
  }
  // Position and height are written only on success; after a false return the caller still has its
  // grid values.
  for (int a = 0; a < 3; ++a) position[a] = static_cast<float>(x[a]);
  height = static_cast<float>(v);
  return true;
}

}  // namespace

// The old peaks are cleared first, so a failure does not leave those of an earlier map in the
// state.
void Search_Map_Peaks() {
  Fourier_State& s = State();
  s.Fourier_Error = false;
  s.PEAKS = {};
  s.Npeaks_Found = 0;
  if (s.Npeaks_Wanted <= 0) return Fourier_Fail("Number of peaks to found is zero");
  const int wanted = std::min(s.Npeaks_Wanted, 10000);
  gemlat::Matrix<float> found(4, wanted, 0.0f);
  int n = wanted;
  // Each peak is the extremum of the map's own Fourier series next to its grid maximum,
  // listed with the density there; a grid maximum that leads to none is not a peak.
  const Map_Series series = Series_Of(s.RHO);
  // The refiner holds a reference to series, which therefore has to live until the search is over.
  const gemlat::Peak_Refiner refine = [&series](gemlat::Vec3f& x, float& height) {
    if (!Refine_On_Series(series, x, height)) return false;
    for (float& c : x) {
      // Folds the coordinate into 0 to 1: -0.02 becomes 0.98. Values within 0.00001 of either end
      // become 0, so a peak at the origin does not appear as 0.999995.
      c -= std::floor(c);
      if (c < 1.0e-5f || c > 1.0f - 1.0e-5f) c = 0.0f;
    }
    return true;
  };
  // n goes in as the number wanted and comes back as the number found; the clamp keeps it within
  // the columns of found.
  gemlat::Search_Rho_Peaks(s.RHO, s.SpG, s.Cell, n, found, true, &refine);
  n = std::clamp(n, 0, wanted);
  s.PEAKS.resize(5, wanted, 0.0f);
  for (int p = 0; p < n; ++p) {
    for (int r = 0; r < 3; ++r) s.PEAKS(r, p) = found(r, p);
    // The density moves from row 3 of found to row 4 of PEAKS, because row 3 there takes the site
    // multiplicity. Columns from n on stay zero, so readers go by Npeaks_Found.
    s.PEAKS(4, p) = found(3, p);
    s.PEAKS(3, p) = gemlat::Get_Site_Multiplicity_Ext({found(0, p), found(1, p), found(2, p)}, s.SpG);
  }
  s.Npeaks_Found = n;
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  // When the file cannot be opened the peaks stay in the state and only the error flag is set.
  if (units::Open(kPeaks_Unit, s.Peaks_File, o) != 0) {
    s.Fourier_Error = true;
    gemlat::Error_Message_Console("Opening the Peaks Information File: " + std::string(ftext::Trim(s.Peaks_File)));
    return;
  }
  Write_Peak_List(kPeaks_Unit);
  units::Close(kPeaks_Unit);
}

// ------------------------------------------------------------------ binary map
std::vector<gemlat::Map_Peak> Peak_List() {
  const Fourier_State& s = State();
  std::vector<gemlat::Map_Peak> peaks;
  // The fourth value handed on is row 3, the site multiplicity, and not the density.
  for (int p = 0; p < s.Npeaks_Found; ++p) peaks.push_back({s.PEAKS(0, p), s.PEAKS(1, p), s.PEAKS(2, p), s.PEAKS(3, p)});
  return peaks;
}

// The values are written one after another without names, so their order and widths are the
// format: a reader has to follow the same sequence, and a change here needs the same change there.
void Write_Binary_Map() {
  Fourier_State& s = State();
  s.Fourier_Error = false;
  const std::string name(ftext::Trim(s.Bin_File));
  int open_unit = -1;
  // A unit that still holds a file of this name is closed before the name is opened again.
  if (units::Inquire_Name(name, open_unit) && open_unit >= 0) units::Close(open_unit);
  // The map takes the old one's place when it is written whole.
  if (units::Open_Replacement(kBin_Unit, name, {.action = "write", .access = "stream", .form = "unformatted"}) != 0)
    return Fourier_Fail("Opening the Binary File: " + name);
  // Gathers the status of the writes made through the helpers, so that one failure decides at the
  // end.
  int bad = 0;
  auto text = [&](const std::string& t, std::size_t n) {
    // Cuts or pads to exactly n bytes, which keeps the place of what follows independent of the
    // text length.
    std::string p = t.substr(0, std::min(t.size(), n));
    p.resize(n, ' ');
    bad |= units::Write_Bytes(kBin_Unit, p.data(), n);
  };
  auto i32 = [&](int v) { bad |= units::Write_I32(kBin_Unit, v); };
  auto f32 = [&](float v) { bad |= units::Write_F32(kBin_Unit, v); };
  text(s.Title, 80);
  text(s.Release, 5);
  gemlat::Write_Bin_Cell(s.Cell, kBin_Unit);
  gemlat::Write_SpaceGroup_Binary(s.SpG, kBin_Unit);
  gemlat::Write_Bin_Atom_List(s.Atoms, kBin_Unit);
  text(s.Input_File, 150);
  text(s.Bin_File, 150);
  text(s.Refl_File, 150);
  text(s.Atom_File, 150);
  for (int c : s.Form_Columns) i32(c);
  i32(s.List_State);
  f32(s.Dist_Min);
  f32(s.Dist_Max);
  f32(s.Angle_Dist_Max);
  f32(s.F000);
  f32(s.Scale);
  i32(s.Synthesis_Type);
  f32(s.Smin);
  f32(s.Smax);
  f32(s.Sigma_Cut);
  i32(s.Npeaks_Wanted);
  for (int n : s.Grid_N) i32(n);
  f32(s.Rho_Min);
  f32(s.Rho_Max);
  for (float x : s.Map_Limits) f32(x);
  for (float x : s.Map_Step) f32(x);
  f32(s.Rho_Mean);
  f32(s.Rho_Sigma);
  // The map is raw floats with no count in front; its size follows from Grid_N, written earlier.
  bad |= units::Write_Bytes(kBin_Unit, s.RHO.values().data(), s.RHO.size() * sizeof(float));
  // Without peaks this block is absent and the file ends after the map. The count written above is
  // the number wanted, not the number found.
  if (s.Npeaks_Found > 0) {
    gemlat::Atom_List_Type merged;
    gemlat::Match_Peaks_To_Atoms(s.Cell, s.Atoms, s.Npeaks_Found, Peak_List(), s.SpG, merged);
    gemlat::Write_Bin_Atom_List(merged, kBin_Unit);
  }
  // A failure while closing counts as well, since it too can mean that the file is not whole.
  bad |= units::Close(kBin_Unit, bad == 0 ? "keep" : "delete");
  if (bad != 0) Fourier_Fail("Writing the Binary File: " + name + units::Write_Failure_Reason());
}

}  // namespace fourier
