// The rigid-group set-up and the structure-factor view on atom rows as a control file gives
// them: line 1 the cell (a b c alpha beta gamma) and Cry, then one atom per line: label,
// species, coordinate kind and values 1-18. Whatever the rows, the set-up (Z-matrix
// molecules included) returns or stops with a box; when it returns, every regenerated
// position of finite input is finite, the squared structure factor of a reflection is finite
// while every atom's temperature factor at that reflection is (an anisotropic tensor far
// from positive definite, as Cartesian Uij of any value give, makes exp(-h.beta.h)
// overflow) and the label split keeps its two-character prefix.
#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/run_file_target.h"
#include "refine/pcr/pcr_model.h"
#include "refine/rigid/rigid_atom_labels.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/rigid/rigid_groups.h"
#include "refine/sfac/rigid_structure_factor.h"
#include "refine/model/phase_profile_report.h"

namespace {

float At(const std::vector<double>& v, std::size_t i, double otherwise) {
  const double x = i < v.size() ? v[i] : otherwise;
  if (!(std::fabs(x) < 1e30)) return static_cast<float>(otherwise);
  return static_cast<float>(x);
}

bool Set_Cell(const std::vector<double>& c) {
  const double d = 3.141592653589793 / 180.0;
  const double a = At(c, 0, 5), b = At(c, 1, 6), cc = At(c, 2, 7);
  const double al = At(c, 3, 90) * d, be = At(c, 4, 90) * d, ga = At(c, 5, 90) * d;
  const double ca = std::cos(al), cb = std::cos(be), cg = std::cos(ga), sg = std::sin(ga);
  const double v2 = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;
  if (!(a > 0.5 && b > 0.5 && cc > 0.5 && a < 100 && b < 100 && cc < 100 && v2 > 1e-3 && std::fabs(sg) > 1e-3))
    return false;
  const double v = std::sqrt(v2);
  const double m[3][3] = {{a, b * cg, cc * cb}, {0, b * sg, cc * (ca - cb * cg) / sg}, {0, 0, cc * v / sg}};
  double n[3][3] = {};
  n[0][0] = 1 / m[0][0];
  n[1][1] = 1 / m[1][1];
  n[2][2] = 1 / m[2][2];
  n[0][1] = -m[0][1] / (m[0][0] * m[1][1]);
  n[1][2] = -m[1][2] / (m[1][1] * m[2][2]);
  n[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / (m[0][0] * m[1][1] * m[2][2]);
  rivano::Phase_Frame_Matrices& f = rivano::Phase_Frames(1);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      f.Cr_Orth[i][j] = static_cast<float>(m[i][j]);
      f.Orth_Cr[i][j] = static_cast<float>(n[i][j]);
      f.Orth_Cr_T[j][i] = static_cast<float>(n[i][j]);
    }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Run_File_Messages();
  const std::vector<std::string> lines = fuzz::Lines(fuzz::Text(data, size), 40);
  if (lines.size() < 2) return 0;
  static const bool ready = [] {
    rivano::Init_Phase_Pattern_Defaults();
    return true;
  }();
  (void)ready;
  rivano::Pcr_Model& model = rivano::Pcr_Model_State();
  const std::vector<double> head = fuzz::Numbers(lines[0]);
  if (!Set_Cell(head)) return 0;
  // The remainder first: a number of the line may lie beyond the range of int.
  model.Head.Cry = static_cast<int>(std::fmod(std::trunc(At(head, 6, 0)), 10.0f));
  rivano::Reset_Rigid_Body_State();
  model.Atom_Parameters.Size_For_Atom_Limit();
  auto& ppp = model.Phase_Pattern_Parameters;
  for (int s = 98; s <= 200; ++s) ppp.V(1, s, 1) = 0.001f * static_cast<float>(s - 97);
  int n = 0;
  bool finite = true;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    std::istringstream in(lines[k]);
    std::string label, species;
    in >> label >> species;
    std::string rest;
    std::getline(in, rest);
    const std::vector<double> v = fuzz::Numbers(rest);
    ++n;
    rivano::Atom_Record& a = model.Atoms[static_cast<std::size_t>(n - 1)];
    a = rivano::Atom_Record{};
    a.Label = label.substr(0, 6);
    a.Type = species.substr(0, 4);
    a.Mag = static_cast<int>(std::fmod(std::trunc(At(v, 0, 0)), 5.0f));
    for (int s = 1; s <= 18; ++s) {
      const float x = At(v, static_cast<std::size_t>(s), 0);
      model.Atom_Parameters.V(n, s) = std::fabs(x) < 1e3f ? x : 0.0f;
    }
    std::string prefix;
    int number = 0;
    if (rivano::Get_Label_Prefix_Number(a.Label, prefix, number)) FUZZ_CHECK(prefix.size() == 2 && number >= 0);
    std::string symbol = rivano::Species_Mass_Symbol(a.Type);
    float mass = 0;
    int not_found = 0;
    rivano::Get_Rigid_Atom_Mass(symbol, mass, not_found);
    FUZZ_CHECK(symbol.size() == 2 && (not_found == 0 || not_found == 1));
  }
  // The structure-factor view: the set-up, the molecules placed from their Z-matrices and
  // every position and TLS derivative, then one reflection.
  rivano::Rigid_Bodies().Ort_File_Done = true;
  rivano::Codes_Decoded = true;
  for (int i = 1; i <= n; ++i)
    for (int s = 1; s <= 18; ++s) {
      model.Atom_Parameters.N(i, s) = 1 + (i * 18 + s) % 7;
      model.Atom_Parameters.C(i, s) = 1.0f;
    }
  rivano::Strf_Rigid_Phase view;
  view.Base.Ops.resize(1);
  rivano::Strf_Species sp;
  sp.Dfp = 0.6;
  view.Base.Species = {sp};
  view.Base.Atoms.resize(static_cast<std::size_t>(n));
  for (auto& at : view.Base.Atoms) at.Species = 1;
  try {
    rivano::Prepare_Rigid_Body_Phase(1, 1, n, 0, view);
  } catch (const fuzz::Run_Stop&) {
    rivano::Codes_Decoded = false;
    return 0;
  }
  rivano::Codes_Decoded = false;
  for (int i = 1; i <= n && finite; ++i)
    for (int s = 1; s <= 3; ++s) finite = finite && std::isfinite(model.Atom_Parameters.V(i, s));
  FUZZ_CHECK(finite);
  const std::array<double, 3> h{1, 2, 3};
  const double ss = 0.05;
  bool representable = true;
  for (const auto& at : view.Base.Atoms) {
    double q = ss * at.Slot[3];
    for (int b = 0; b < 6; ++b) {
      static constexpr int pair[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
      q += (b < 3 ? 1.0 : 2.0) * at.Slot[12 + b] * h[pair[b][0]] * h[pair[b][1]];
    }
    representable = representable && q > -100.0;
  }
  std::vector<float> deriv(8, 0.0f);
  const double f2 = rivano::Calc_Strf_Rigid_Body(view, h, ss, 0, 0, deriv).fc2;
  if (representable) FUZZ_CHECK(std::isfinite(f2) && f2 >= 0);
  return 0;
}
