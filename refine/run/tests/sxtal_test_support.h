// The fixture of the single-crystal tests: a control file of ours (data/<code>.pcr) with its
// integrated-intensity file (data/<code>.int), read and set up as a run does, in a fresh
// folder with the screen captured and a stop that throws.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/text/text_utilities.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/run/run_setup.h"
#include "refine/run/tests/control_test_support.h"
#include "refine/sfac/reflection_strf.h"
#include "refine/sxtal/sc_phase_walk.h"
#include "refine/sxtal/sc_structure_factor.h"

namespace rivano::sxtal_test {

inline std::string Data_Path(const std::string& name) {
  return std::string(RVS_SOURCE_DIR) + "/refine/sxtal/tests/data/" + name;
}

// F^2 of slot i (phase 1 of pattern 1) from the single-crystal dispatcher in cycle `cycle`,
// with the derivatives by npar parameters in *deriv. f2 enters as `start`, so that a
// value the dispatcher leaves alone shows.
inline float Sc_F2(int i, int npar, std::vector<float>* deriv = nullptr, int cycle = 2, float start = -1.0f) {
  auto ph = std::make_unique<Sc_Strf_Phase>();
  Prepare_Sc_Strf_Phase(1, 1, cycle, *ph);
  const Sc_Reflection r = Sc_Reflection_Of(1, i, 1, Sc_Phase_Terms_Of(1, 1));
  float f2 = start;
  std::vector<float> d(static_cast<std::size_t>(npar), 0.0f);
  Calc_Sc_Strf(*ph, i, r.hkl, r.H, r.S2, f2, d);
  if (deriv) *deriv = d;
  return f2;
}

// Slot i seen as the profile road's reflection (pattern 1), with propagation-vector or
// class number ihkl.
inline Strf_Reflection Profile_Road_Reflection(int i, const Sc_Reflection& r, int ihkl = 0) {
  Strf_Reflection sr;
  sr.Ipat = 1;
  sr.Iref = i;
  sr.Hkl = {r.H[0], r.H[1], r.H[2]};
  sr.Hkl_Int = r.hkl;
  sr.Ss = r.S2;
  sr.Ihkl = ihkl;
  return sr;
}

// The central difference (f(v + h) - f(v - h)) / 2h by the model value v, which is left
// as it was.
template <class F>
double Central_Difference(float& v, float h, F&& f) {
  const float v0 = v;
  v = v0 + h;
  const double up = f();
  v = v0 - h;
  const double dn = f();
  v = v0;
  return (up - dn) / (2.0 * h);
}

class Sxtal_Test : public control_test::Control_File_Test {
 protected:
  // Reads data/<code>.pcr with the intensity file of the same code and sets the run up.
  void Load(const std::string& code) {
    std::filesystem::copy_file(Data_Path(code + ".pcr"), code + ".pcr");
    if (std::filesystem::exists(Data_Path(code + ".int"))) std::filesystem::copy_file(Data_Path(code + ".int"), code + ".int");
    ASSERT_NO_FATAL_FAILURE(Read_Control(code, ".int"));
    Setup_Run_Conditions();
    ASSERT_EQ(gemlat::FindFMT_Error_Code, 0) << Messages();
    ASSERT_TRUE(Codes_Decoded);
  }
  static Reflection_Arrays_Type& A() { return Dims().Arrays.Reflection_Arrays; }
  static int Max() { return static_cast<int>(Dims().Dimension_Limits.MaxREFLX); }
  static Pcr_Model& M() { return Pcr_Model_State(); }
};

}  // namespace rivano::sxtal_test
