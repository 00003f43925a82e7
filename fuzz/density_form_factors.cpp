// The density-model form factors of an atom from numbers as a control file gives them:
// line 1 the keyword, line 2 the radial integers, line 3 the coefficients (values 19 on),
// line 4 s^2 and the direction. Whatever the numbers, the models return (a hydrogen-like
// function with a bad n or charge stops the run, which comes back here), and with
// coefficients of a sensible size the form factor and its derivatives are finite.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/run_file_target.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/pcr_model.h"
#include "refine/model/scattering_tables.h"
#include "refine/spin/multipole_form_factors.h"

namespace {

int To_Int(double x) {
  if (!(x == x)) return 0;
  if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(x);
}

bool Sensible(float x) { return x == 0.0f || (std::fabs(x) >= 1e-2f && std::fabs(x) <= 100.0f); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Run_File_Messages();
  const std::vector<std::string> lines = fuzz::Lines(fuzz::Text(data, size), 4);
  if (lines.size() < 4) return 0;
  static const bool ready = [] {
    rivano::Init_Phase_Pattern_Defaults();
    // Entry 1 of pattern 1: <j0> ... <j6> expansions of our own.
    rivano::Scattering_Species_Pattern& t = rivano::Scattering_Species_Table()(1);
    t.Count = 1;
    for (int q = 0; q < 4; ++q) {
      t.Block[0][static_cast<std::size_t>(7 * q)] = 0.5f;
      t.Block[0][static_cast<std::size_t>(7 * q + 1)] = 10.0f;
      t.Block[0][static_cast<std::size_t>(7 * q + 6)] = 0.1f;
    }
    rivano::Scattering_Species_Table().Magnetic_Species[0][0] = -1;
    return true;
  }();
  (void)ready;
  rivano::Reset_Atom_Sections();
  rivano::Atom_Record& a = rivano::Pcr_Model_State().Atoms[0];
  a.Type = lines[0].substr(0, 4);
  // The one atom of the one phase, with its local frame.
  rivano::Pcr_Model_State().Head.Nph = 1;
  auto& frames = rivano::Atom_Section_Data().Frames[0];
  frames.emplace_back();
  const std::vector<double> ri = fuzz::Numbers(lines[1]);
  for (std::size_t i = 0; i < 6 && i < ri.size(); ++i) frames.back().Exponents[i] = To_Int(ri[i]);
  a.Spc = 1;
  rivano::Atom_Parameter_Array& ap = rivano::Pcr_Model_State().Atom_Parameters;
  const std::vector<double> c = fuzz::Numbers(lines[2]);
  bool sensible = true;
  for (int s = 19; s <= 64; ++s) {
    const std::size_t i = static_cast<std::size_t>(s - 19);
    ap.V(1, s) = i < c.size() ? static_cast<float>(c[i]) : 0.0f;
    ap.N(1, s) = s - 18;
    sensible = sensible && Sensible(ap.V(1, s));
  }
  const std::vector<double> q = fuzz::Numbers(lines[3]);
  const float s2 = q.size() > 0 ? static_cast<float>(q[0]) : 0.1f;
  const gemlat::Vec3f u{q.size() > 1 ? static_cast<float>(q[1]) : 0.0f, q.size() > 2 ? static_cast<float>(q[2]) : 0.0f,
                        q.size() > 3 ? static_cast<float>(q[3]) : 1.0f};
  sensible = sensible && s2 >= 0.0f && s2 <= 1.0f;
  for (float x : u) sensible = sensible && Sensible(x);
  sensible = sensible && std::fabs(u[0]) + std::fabs(u[1]) + std::fabs(u[2]) >= 0.1f;
  float re = 0.0f, im = 0.0f;
  rivano::Ff_Derivatives dre{}, dim{};
  try {
    if (a.Type == "MPOL") rivano::Calc_Magnetic_Jn_Integrals(1, 1, 1, s2, re, im, &dre, &dim);
    else rivano::Calc_Multipole_Terms(1, 1, s2, u, re, im, &dre, &dim);
  } catch (const fuzz::Run_Stop&) {
    return 0;
  }
  if (sensible) {
    FUZZ_CHECK(std::isfinite(re) && std::isfinite(im));
    for (std::size_t i = 0; i < 64; ++i) FUZZ_CHECK(std::isfinite(dre[i]) && std::isfinite(dim[i]));
  }
  return 0;
}
