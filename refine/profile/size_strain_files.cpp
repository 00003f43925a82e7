/*
 * Tabulates the apparent size and the strain of a phase over a grid of directions and draws each
 * table as a closed body. Write_Size_File and Write_Strain_File open a text file, write the
 * parameters, and let Directions evaluate Size_Along or Strain_Along at every grid point. Both
 * evaluators get Gaussian and Lorentzian widths from the broadening models, combine them through
 * Tch_With_Sigma, and convert the width to a size or a strain with a propagated deviation.
 * Directions returns the table scaled to fit a unit cube, which Write_Size_Strain_Diagram turns
 * into a 3D grid. The text file must be closed before the diagram is written, because both use the
 * same unit.
 */
#include "refine/profile/size_strain_files.h"

#include <algorithm>
#include <cmath>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_io.h"
#include "lib/math/array3.h"
#include "lib/math/geometry_3d.h"
#include "lib/symmetry/grid_export.h"
#include "lib/symmetry/space_groups.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kSqrtPiLn2 = 2.1289341f;
constexpr float kDwDeta = 0.15140873f;   // -(d w / d eta) of w = eta/pi + (1 - eta)/sqrt(pi/ln 2)
constexpr int kGrid = 61;

// Total width H and mixing eta, with their deviations sH and seta.
struct Tch_Sigma {
  float H = 0, eta = 0, sH = 0, seta = 0;
};

// TCH width and mixing of (HG, HL) with their deviations from those of HG and HL.
Tch_Sigma Tch_With_Sigma(float HG, float HL, float sG, float sL) {
  Tch_Sigma t;
  // With both widths practically zero the result stays all zero, and the callers treat H = 0 as no
  // broadening.
  if (std::fabs(HL) + std::fabs(HG) < 1.0e-6f) return t;
  Calc_TCH_Fwhm_Eta(HG, HL, t.H, t.eta);
  float dHG, dHL, deG, deL;
  Calc_TCH_Derivatives(HG, HL, t.H, dHG, dHL, deG, deL);
  // Deviations are added in quadrature, which takes HG and HL as uncorrelated.
  t.sH = std::sqrt((dHG * sG) * (dHG * sG) + (dHL * sL) * (dHL * sL));
  t.seta = std::sqrt((deG * sG) * (deG * sG) + (deL * sL) * (deL * sL));
  return t;
}

// A pseudo-Voigt of width H has the integral breadth H / (2w). w runs from 0.4697 for a pure
// Gaussian (eta = 0) down to 0.3183 for a pure Lorentzian (eta = 1).
float W_Of(float eta) { return eta / kPi + (1.0f - eta) / kSqrtPiLn2; }

// The strain file's isotropic Gaussian and Lorentzian terms of the pattern's abscissa.
void Strain_Terms(const Size_Strain_Phase_Data& d, Sigma_Value& Ug, Sigma_Value& XL) {
  if (d.Uni == 0) {
    Ug = d.U;
    XL = d.X;
    return;
  }
  Ug = d.Uni == 1 ? d.P4 : Sigma_Value{};
  XL.Value = d.P47.Value + d.P49.Value;
  XL.Sigma = d.P49.Name.empty() ? d.P47.Sigma : d.P49.Sigma;
  // The sum of two parameters has no single name.
  XL.Name.clear();
}

void Put(int unit, std::string_view text) { units::Write_Record(unit, text); }

void Header_Common(int unit, const Size_Strain_Phase_Data& d, std::string_view title, std::size_t rule) {
  Put(unit, title);
  Put(unit, "  " + std::string(rule, '-'));
  Put(unit, "  ");
  Put(unit, " => Unit cell parameters: ");
  units::Write(unit, "(6F10.4)", d.Cell_Constants);
}

void Parameter_Line(int unit, int i, float value, const Sigma_Value& s) {
  units::Write(unit, "(A,I2,A,F12.6,A,F12.6,A)", "             P(", i, ")  : ", value, "   +/-", s.Sigma,
               s.Name.empty() ? std::string(24, ' ') : "    " + ftext::Fixed(s.Name, 20));
}

void Matrix_And_Columns(int unit, const std::array<std::array<float, 3>, 3>& mcr, std::string_view columns) {
  Put(unit, "");
  Put(unit, "    Matrix converting Cartesian to Reciprocal components : ");
  for (const auto& row : mcr) units::Write(unit, "(5X,3F14.6)", row);
  Put(unit, "");
  Put(unit, columns);
  Put(unit, " " + std::string(92, '-'));
}

std::string Phase_Text(int phase) { return fortio::Format(phase < 10 ? "(I1)" : "(I2)", phase); }

// The direction loop of both files: writes every line and returns the table.
template <class F>
Direction_Table Directions(int unit, const std::array<std::array<float, 3>, 3>& mcr, F value_of) {
  // One slot per direction, 91 * 361 = 32851 in total. Azimuth 360 repeats azimuth 0, so the table
  // closes on itself.
  Direction_Table table(static_cast<std::size_t>(Direction_Theta * Direction_Phi), 0.0f);
  constexpr float deg = kPi / 180.0f;
  // The visiting order matters: the size evaluator carries a value from one direction to the next,
  // so reordering these loops can change its results.
  for (int it = 0; it < Direction_Theta; ++it) {
    for (int ip = 0; ip < Direction_Phi; ++ip) {
      const float th = static_cast<float>(it), ph = static_cast<float>(ip);
      const std::array<float, 3> u{std::sin(th * deg) * std::cos(ph * deg), std::sin(th * deg) * std::sin(ph * deg),
                                   std::cos(th * deg)};
      std::array<float, 3> H{};
      // H has length 1/angstrom, so its components are not whole indices: along an axis of a 5
      // angstrom cubic cell the matching component is 5.
      for (int i = 0; i < 3; ++i) H[i] = mcr[i][0] * u[0] + mcr[i][1] * u[1] + mcr[i][2] * u[2];
      const Value_Sigma v = value_of(H);
      // The file gets the unscaled value; scaling happens after the loops and affects the returned
      // table alone.
      units::Write(unit, "(2F8.2,2F10.4,3F8.3,6X,3F9.5)", th, ph, v.Value, v.Sigma, H, u);
      // Theta runs fastest: theta 90 at azimuth 2 lands in slot 2 * 91 + 90 = 272. The diagram
      // code reads the table with the same formula.
      table[static_cast<std::size_t>(ip * Direction_Theta + it)] = v.Value;
    }
  }
  // The largest value becomes 1 / 1.05 = 0.952, which leaves a margin inside the cube from -1 to
  // 1. A table with no positive value is left unscaled, which avoids dividing by zero.
  const float mx = *std::max_element(table.begin(), table.end());
  if (mx > 0)
    for (float& x : table) x /= 1.05f * mx;
  return table;
}

bool Open_Text(int unit, const std::string& name) {
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  return units::Open(unit, name, o) == 0;
}

}  // namespace

std::array<std::array<float, 3>, 3> Cartesian_To_Reciprocal(const gemlat::Cell_Type& cell) {
  std::array<std::array<float, 3>, 3> m{};
  // The product of the direct metric tensor with the Cartesian-to-cell matrix; m starts at zero
  // because the loop accumulates.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) m[i][j] += cell.GD[i][k] * cell.Orth_Cr_cel[k][j];
  return m;
}

Value_Sigma Size_Along(const Size_Strain_Phase_Data& d, const std::array<float, 3>& H, float& last_f) {
  std::array<float, Strain_Derivs> D{};
  float F = 0;
  // M is 1 because H has unit length. The propagation-vector index is 0, so size model 8
  // contributes nothing here.
  Calc_Size_Broadening(d.Size, 1, H[0], H[1], H[2], F, 1.0f, d.GR, 0, D);
  // Coefficients can make the anisotropic term negative in some directions. The last non-negative
  // term then stands in for it, and the derivatives in D remain those of the current direction.
  if (F < 0)
    F = last_f;
  else
    last_f = F;
  const float HL = F + d.Y.Value;
  float sL2 = d.Y.Sigma * d.Y.Sigma;
  // Variance of HL: the isotropic term plus one term per coefficient, without correlations.
  for (int i = 0; i < 9; ++i) sL2 += (D[i] * d.Q[i].Sigma) * (D[i] * d.Q[i].Sigma);
  const float HG = std::sqrt(std::fabs(d.GauSiz.Value));
  // From HG = sqrt(G) follows sHG = sG / (2 HG): G = 0.04 with deviation 0.004 gives HG = 0.2 and
  // 0.01. A vanishing HG would divide by zero, so its deviation is set to 0.
  const float sG = HG > 1.0e-9f ? d.GauSiz.Sigma / (2 * HG) : 0.0f;
  const Tch_Sigma t = Tch_With_Sigma(HG, HL, sG, std::sqrt(sL2));
  const float w = W_Of(t.eta), g = 0.008726646f / d.Lambda1;
  const float beta = t.H * g / w;
  // No measurable broadening means an unbounded size, so a large fixed value with zero deviation
  // is returned instead of dividing by a tiny beta.
  if (beta < 1.0e-5f) return {99999.0f, 0.0f};
  // Partial derivatives of the size w / (g H) with respect to H and eta, taken as magnitudes since
  // they are squared below.
  const float a = w / (g * t.H * t.H), b = kDwDeta / (g * t.H);
  return {1.0f / beta, std::sqrt(a * a * t.sH * t.sH + b * b * t.seta * t.seta)};
}

Value_Sigma Strain_Along(const Size_Strain_Phase_Data& d, const std::array<float, 3>& H) {
  std::array<float, Strain_Derivs> D{};
  float dst2 = 0;
  // The reflection number 1 matters to the limit check in STRAIN alone; M is 1 as H has unit
  // length.
  STRAIN(d.Strain, 1, H[0], H[1], H[2], dst2, 1.0f, d.GR, D);
  Sigma_Value Ug, XL;
  Strain_Terms(d, Ug, XL);
  const float xi = d.Xi.Value, sxi = d.Xi.Sigma, om = 1.0f - xi;
  // sigma^2 of DST^2 itself, and of DST = sqrt(DST^2) = that / (4 DST^2).
  float s2_dst2 = 0;
  for (int i = 0; i < 15; ++i) s2_dst2 += (D[i] * d.P[i].Sigma) * (D[i] * d.P[i].Sigma);
  const float s2_dst = dst2 > 0 ? s2_dst2 / (4 * dst2) : 0.0f;
  // Xi splits the anisotropic strain: the Lorentzian width takes xi * DST, and the Gaussian
  // variance takes (1 - xi)^2 * DST^2. For xi = 0.25 these factors are 0.25 and 0.5625. The fabs
  // keeps the root real when the strain model yields a negative DST^2.
  const float HL = std::sqrt(std::fabs(dst2)) * xi + XL.Value;
  const float sL2 = s2_dst * xi * xi + std::fabs(dst2) * sxi * sxi + XL.Sigma * XL.Sigma;
  const float c = d.Uni == 0 ? 1.0f : (d.Uni == 1 ? 2.35482f : 0.0f);
  const float HG = c * std::sqrt(std::fabs(dst2 * om * om + Ug.Value));
  // HG = c sqrt(G) with G = DST^2 (1 - xi)^2 + Ug: dHG/dx = c^2 / (2 HG) dG/dx.
  float sG = 0;
  if (HG > 0) {
    // Variance of G from xi, DST^2 and Ug. The derivative of G by xi is -2 DST^2 (1 - xi), whose
    // square gives the first term.
    const float g2 = 4 * dst2 * dst2 * om * om * sxi * sxi + om * om * om * om * s2_dst2 + Ug.Sigma * Ug.Sigma;
    sG = c * c / (2 * HG) * std::sqrt(g2);
  }
  const Tch_Sigma t = Tch_With_Sigma(HG, HL, sG, std::sqrt(sL2));
  const float K = d.Uni == 0 ? 21.816616f : (d.Uni == 1 ? 1250.0f : 0.0f);
  const float w = W_Of(t.eta);
  // Reached when both widths are negligible: no broadening means zero strain.
  if (t.H == 0) return {0.0f, 0.0f};
  // Partial derivatives of K H / w with respect to H and eta; the second is positive because w
  // falls as eta grows.
  const float a = K / w, b = kDwDeta * K * t.H / (w * w);
  return {K * t.H / w, std::sqrt(a * a * t.sH * t.sH + b * b * t.seta * t.seta)};
}

void Write_Size_File(int unit, const Size_Strain_Phase_Data& d, std::string_view code, int phase, float cap,
                     std::string_view run_title) {
  const std::string base = std::string(ftext::Trim(code)) + "_size_" + Phase_Text(phase);
  // A text file that cannot be opened ends the work here, so its diagram files are not written
  // either.
  if (!Open_Text(unit, base + ".siz")) return;
  Header_Common(unit, d, "  FILE containing size/correlation length (Angstroms) along any direction in space", 80);
  Put(unit, " => Size parameters:  ");
  units::Write(unit, "(2(A,F10.6))", "        Isotropic   Gaussian size parameter: ", d.GauSiz.Value, "   +/-",
               d.GauSiz.Sigma);
  units::Write(unit, "(2(A,F10.6))", "        Isotropic Lorentzian size parameter: ", d.Y.Value, "   +/-", d.Y.Sigma);
  Put(unit, "    Anisotropic size parameters  : ");
  // Values come from the size model that is evaluated, while deviations and names come from d.Q,
  // so the caller must keep the two arrays in step.
  for (int i = 0; i < 9; ++i) Parameter_Line(unit, i + 1, d.Size.Q[static_cast<std::size_t>(i)], d.Q[i]);
  const auto mcr = Cartesian_To_Reciprocal(d.Cell);
  Matrix_And_Columns(unit, mcr,
                     "  Theta     Phi    Size       Sigma      h       k       l             Hc       Kc       Lc");
  // Start value for the carried size term, used if the very first direction already gives a
  // negative one.
  float last_f = 10.0f;
  const Direction_Table table = Directions(unit, mcr, [&](const std::array<float, 3>& H) {
    Value_Sigma v = Size_Along(d, H, last_f);
    // Capping happens after the evaluation, so the fixed value for no broadening is bounded too. A
    // capped direction shows the cap as its deviation as well.
    if (v.Value > cap) v = {cap, cap};
    return v;
  });
  // Releases the unit, which the diagram opens again for its binary file.
  units::Close(unit);
  Write_Size_Strain_Diagram(unit, d.Space_Group, table, base, "size", run_title);
}

void Write_Strain_File(int unit, const Size_Strain_Phase_Data& d, std::string_view code, int phase,
                       std::string_view run_title) {
  const std::string base = std::string(ftext::Trim(code)) + "_strain_" + Phase_Text(phase);
  if (!Open_Text(unit, base + ".str")) return;
  Header_Common(unit, d, "  FILE containing strain along any direction in space", 51);
  Put(unit, " => Strain parameters:  ");
  Sigma_Value Ug, XL;
  Strain_Terms(d, Ug, XL);
  units::Write(unit, "(2(A,F10.6))", "        Isotropic   Gaussian strain: ", Ug.Value, "   +/-", Ug.Sigma);
  units::Write(unit, "(2(A,F10.6))", "        Isotropic Lorentzian strain: ", XL.Value, "   +/-", XL.Sigma);
  units::Write(unit, "(2(A,F10.6))", "    Anisotropic mixing parameter Xi: ", d.Xi.Value, "   +/-", d.Xi.Sigma);
  Put(unit, "    Anisotropic strain parameters  : ");
  for (int i = 0; i < 15; ++i) Parameter_Line(unit, i + 1, d.Strain.P[static_cast<std::size_t>(i)], d.P[i]);
  const auto mcr = Cartesian_To_Reciprocal(d.Cell);
  Matrix_And_Columns(unit, mcr,
                     "  Theta     Phi    Strain      Sigma     h       k       l            Hc       Kc       Lc");
  const Direction_Table table =
      Directions(unit, mcr, [&](const std::array<float, 3>& H) { return Strain_Along(d, H); });
  units::Close(unit);
  Write_Size_Strain_Diagram(unit, d.Space_Group, table, base, "strain", run_title);
}

void Write_Size_Strain_Diagram(int unit, const gemlat::Space_Group_Type& spg, const Direction_Table& table,
                               std::string_view base_name, std::string_view kind, std::string_view run_title) {
  const std::string base(ftext::Trim(base_name));
  gemlat::Cell_Type cell;
  // The diagram is drawn in a cubic box of its own with one placeholder atom. The phase's real
  // cell does not enter, because the directions in the table are already Cartesian.
  gemlat::Set_Cell_From_Params({5, 5, 5}, {90, 90, 90}, cell, 'A');
  gemlat::Atom_List_Type atoms;
  gemlat::Allocate_Atom_List(1, atoms);
  atoms.Atoms[0].Label = ftext::Fixed("Fe", 20);
  atoms.Atoms[0].Chem_Symbol = ftext::Fixed("Fe", 2);
  atoms.Atoms[0].Sfac_Symbol = ftext::Fixed("Fe", 4);
  const std::string title = ftext::Fixed(kind == "size" ? "Average-Size Diagram" : " Micro-Strain Diagram", 80);

  gemlat::Array3<float> grid(kGrid, kGrid, kGrid, 0.0f);
  // A table of any other size cannot be indexed by the formula below, so the grid then stays at 0.
  const bool full = table.size() == static_cast<std::size_t>(Direction_Theta * Direction_Phi);
  for (int i = 0; i < kGrid && full; ++i)
    for (int j = 0; j < kGrid; ++j)
      for (int k = 0; k < kGrid; ++k) {
        // Nodes run from -1 to 1 in 60 steps, so index 30 is the origin.
        const gemlat::Vec3f p{-1.0f + i * 2.0f / 60, -1.0f + j * 2.0f / 60, -1.0f + k * 2.0f / 60};
        float r, th, ph;
        gemlat::Get_Spherical_Coordinates(p, r, th, ph, "D");
        if (th > 90) th = 180 - th;
        // Brings negative azimuths into the table's range of 0 to 360.
        if (ph < 0) ph += 360;
        // Nearest whole degree, clamped so that the index stays inside the table.
        const int it = std::clamp(Nint_Index(th), 0, Direction_Theta - 1);
        const int ip = std::clamp(Nint_Index(ph), 0, Direction_Phi - 1);
        const float v = table[static_cast<std::size_t>(ip * Direction_Theta + it)];
        // In the direction of the maximum, v = 0.952: along +x node 58 at 0.933 is inside and node
        // 59 at 0.967 is outside. The margin leaves a shell of zeros that closes the surface.
        grid(i, j, k) = r <= v ? 20.0f : 0.0f;
      }

  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  o.access = "stream";
  o.form = "unformatted";
  if (units::Open(unit, base + ".bin", o) == 0) {
    // The stream has no record marks, so readers depend on the exact order, count and byte width
    // of these writes. The title is padded to 80 characters for that reason.
    units::Write_Bytes(unit, title.data(), title.size());
    units::Write_Bytes(unit, "04.06", 5);
    gemlat::Write_Bin_Cell(cell, unit);
    gemlat::Write_SpaceGroup_Binary(spg, unit);
    gemlat::Write_Bin_Atom_List(atoms, unit);
    const std::string blank(150, ' ');
    for (int n = 0; n < 4; ++n) units::Write_Bytes(unit, blank.data(), blank.size());
    for (int n = 0; n < 10; ++n) units::Write_I32(unit, 0);
    for (float x : {2.0f, 2.0f, 0.0f, 0.0f, 0.0f}) units::Write_F32(unit, x);
    units::Write_I32(unit, 1);
    for (float x : {0.0f, 1.0f, 2.0f}) units::Write_F32(unit, x);
    units::Write_I32(unit, 0);
    for (int n = 0; n < 3; ++n) units::Write_I32(unit, kGrid);
    for (float x : {0.0f, 20.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}) units::Write_F32(unit, x);
    for (int n = 0; n < 3; ++n) units::Write_F32(unit, 1.0f / 60);
    units::Write_F32(unit, 5.0f);
    units::Write_F32(unit, 0.0f);
    // The last index runs fastest in the stream.
    for (int i = 0; i < kGrid; ++i)
      for (int j = 0; j < kGrid; ++j)
        for (int k = 0; k < kGrid; ++k) units::Write_F32(unit, grid(i, j, k));
    units::Close(unit);
  }
  // The other two grids are written even if the .bin file could not be opened.
  gemlat::Write_Grid_VTK(grid, cell, 0, 1, 0, 1, 0, 1, base);
  gemlat::Write_Grid_Binary(grid, cell, ftext::Fixed(run_title, 150), base, 'G');
}

}  // namespace rivano
