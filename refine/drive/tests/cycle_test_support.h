// A fixture for the tests of the cycle records: a control file of ours read and set up as
// the run driver does, a flat observed pattern on its grid, and the moves of a refined
// parameter through the model.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "lib/text/text_utilities.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/control_file.h"
#include "refine/drive/cycle_driver.h"
#include "refine/rules/bounds.h"
#include "refine/rules/claims.h"
#include "refine/rules/objective.h"
#include "refine/pcr/pcr_io.h"
#include "refine/profile/cw_profile.h"
#include "refine/drive/cycle_records.h"
#include "refine/drive/run_cycles.h"
#include "refine/run/run_setup.h"
#include "refine/sfac/reflection_strf.h"
#include "refine/run/tests/control_test_support.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano::cycle_test {

inline std::string Data_Dir() { return std::string(RVS_SOURCE_DIR) + "/refine/run/tests/data/cycles/"; }

// A flat pattern of 1000 counts from x0 to x1 (the profile does not depend on the
// observations; the derivatives need a measured pattern).
inline void Put_Flat_Pattern(const std::string& name, float x0, float step, float x1) {
  std::FILE* f = std::fopen(name.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "%.4f %.4f %.4f\n", x0, step, x1);
  const int n = static_cast<int>(std::lround((x1 - x0) / step)) + 1;
  for (int i = 0; i < n; ++i) std::fprintf(f, "%8.1f%s", 1000.0, (i % 10 == 9) ? "\n" : " ");
  std::fprintf(f, "\n");
  std::fclose(f);
}

// Moves every model value that parameter k drives by its multiplier times delta.
inline void Move_Parameter(int k, float delta) {
  Pcr_Model& m = Pcr_Model_State();
  for (Refinable_Block* b : {static_cast<Refinable_Block*>(&m.Atom_Parameters),
                             static_cast<Refinable_Block*>(&m.Phase_Pattern_Parameters),
                             static_cast<Refinable_Block*>(&m.Pattern_Global_Parameters)})
    for (std::size_t i = 0; i < b->Number.size(); ++i)
      if (b->Number[i] == k) b->Value[i] += b->Code[i] * delta;
}

// yc + bk of the first pattern by its road at the current values.
inline std::vector<float> Profile(Cycle_Run& run) {
  Refresh_Cycle_Run(run);
  Cycle_Pattern& p = run.Patterns[0];
  Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
  std::vector<float> out;
  for (std::size_t i = 0; i < p.x.size(); ++i) out.push_back(p.yc[i] + p.bk[i]);
  return out;
}

// Takes profile y as the observations of the first pattern, with variances y (at least
// var_floor).
inline void Observe_Profile(const std::vector<float>& y, float var_floor = -std::numeric_limits<float>::infinity()) {
  Pattern_Arrays_Type& pa = Dims().Arrays.Pattern_Arrays;
  for (std::size_t i = 0; i < y.size(); ++i) {
    pa.Y(static_cast<std::int64_t>(i) + 1, 1) = y[i];
    pa.VAR(static_cast<std::int64_t>(i) + 1, 1) = std::max(y[i], var_floor);
  }
}

// Reflection r of a cycle pattern, at its vector v, as the structure-factor dispatch of the
// profile road takes it.
inline Strf_Reflection Profile_Road_Reflection(const Cw_Reflection& r, const Reflection_Vector& v) {
  Strf_Reflection sr;
  sr.Hkl = {v.h, v.k, v.l};
  sr.Hkl_Int = {r.h, r.k, r.l};
  sr.Ss = v.Q / 4.0;
  sr.Ihkl = r.Kvec;
  sr.Iref = r.Entry;
  return sr;
}

// The model value that parameter k drives first (0 when no value is coded with it).
inline float Model_Value(int k) {
  const Pcr_Model& m = Pcr_Model_State();
  for (const Refinable_Block* b : {static_cast<const Refinable_Block*>(&m.Atom_Parameters),
                                   static_cast<const Refinable_Block*>(&m.Phase_Pattern_Parameters),
                                   static_cast<const Refinable_Block*>(&m.Pattern_Global_Parameters)})
    for (std::size_t i = 0; i < b->Number.size(); ++i)
      if (b->Number[i] == k) return b->Value[i];
  return 0.0f;
}

inline std::string Name(int k) { return std::string(Dims().Arrays.Refinable_Parameters.NAMPAR(k).View()); }

// A point of the pattern that some peak reaches, with the analytic derivatives of the
// profile (yc + bk) there by the parameters 1..npar.
struct Profile_Point {
  std::size_t i;
  std::vector<float> d;
};

// Checks every parameter 1..npar: the derivatives at the points match central differences
// of profile() (yc + bk at every point of the pattern at the current values). ymax is the
// largest profile value at the points.
template <class Profile_Fn>
void Expect_Derivatives_Match_Differences(const std::vector<Profile_Point>& points, float ymax, int npar,
                                          Profile_Fn&& profile) {
  const auto base = profile();
  for (int k = 1; k <= npar; ++k) {
    float slope = 0.0f;
    for (const Profile_Point& pt : points) slope = std::max(slope, std::abs(pt.d[static_cast<std::size_t>(k - 1)]));
    ASSERT_GT(slope, 0.0f) << "parameter " << k << " (" << Name(k) << ") has no derivative";
    // Steps of a few sizes, the best one counts: large enough that the single-precision
    // positions do not round the move away, small enough that the profile is nearly linear.
    // A weak reflection has a small slope: steps from its value as well.
    const float reach = ymax / slope, v = std::abs(Model_Value(k));
    std::vector<float> steps{0.05f * reach, 0.01f * reach, 0.002f * reach};
    if (v != 0.0f) steps.insert(steps.end(), {3.0e-2f * v, 1.0e-2f * v, 1.0e-3f * v});
    double worst = 1.0e300, scale = 0.0;
    for (const float h : steps) {
      Move_Parameter(k, h);
      const auto up = profile();
      Move_Parameter(k, -2.0f * h);
      const auto dn = profile();
      Move_Parameter(k, h);
      double w = 0.0, sc = 0.0;
      for (const Profile_Point& pt : points) {
        const double u = up[pt.i], d = dn[pt.i], b = base[pt.i];
        const double num = (u - d) / (2.0 * h);
        sc = std::max(sc, std::abs(num));
        // A window edge passing the point makes the profile jump there.
        const double rounding = 8.0 * 1.2e-7 * std::abs(b) / h;
        if (std::abs((u - b) - (b - d)) / h > 0.5 * std::abs(num) + 1.0e-3 * slope + rounding) continue;
        w = std::max(w, std::abs(num - pt.d[static_cast<std::size_t>(k - 1)]));
      }
      if (sc > 0.0 && w / sc < worst / std::max(scale, 1e-30)) {
        worst = w;
        scale = sc;
      }
    }
    EXPECT_GT(scale, 0.0) << "parameter " << k << " (" << Name(k) << ") moves nothing";
    EXPECT_LT(worst, 1.0e-2 * scale) << "parameter " << k << " (" << Name(k) << ")";
  }
}

class Cycle_Test : public control_test::Control_File_Test {
 protected:
  // Reads the control file `code`.pcr of folder `dir` (with the data files beside it) and
  // sets the run up as the driver does.
  void Set_Up_Run(const std::string& code, const std::string& dir = Data_Dir()) {
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == ".dat" || e.path().extension() == ".bac" || e.path().filename() == code + ".pcr")
        std::filesystem::copy_file(e.path(), e.path().filename(), std::filesystem::copy_options::overwrite_existing);
    Pcr_Context() = Pcr_Run_Context{};
    Pcr_Context().Code = code;
    units::Open_Options o;
    o.status = "old";
    ASSERT_EQ(units::Open(1, code + ".pcr", o), 0);
    Read_Control_File();
    ASSERT_EQ(gemlat::FindFMT_Error_Code, 0) << (screen.lines.empty() ? "" : screen.lines.back());
    Setup_Run_Conditions();
    ASSERT_LE(gemlat::FindFMT_Error_Code, 0);
  }
  // Writes the flat pattern <code>.dat from x0 to x1 and sets up <code>.pcr; a stop of
  // the set-up fails the test with what the screen said.
  void Set_Up_Flat_Run(const std::string& code, float x0, float step, float x1) {
    try {
      Put_Flat_Pattern(code + ".dat", x0, step, x1);
      Set_Up_Run(code);
    } catch (const setup_test::Stopped&) {
      FAIL() << "the set-up stopped\n" << Screen_Lines();
    }
  }
  // Runs the refinement cycles of npar parameters; a stop of the run fails the test.
  void Run_Cycles(int npar, int& abnormal) {
    try {
      Run_Refinement_Cycles(abnormal, npar);
    } catch (const setup_test::Stopped&) {
      FAIL() << "the cycles stopped";
    }
  }
  // The lines of the screen (and, with boxes, its boxes after them) as one text.
  std::string Screen_Lines(bool boxes = false) const {
    std::string said;
    for (const auto& l : screen.lines) said += l + "\n";
    if (boxes)
      for (const auto& l : screen.boxes) said += l + "\n";
    return said;
  }
};

}  // namespace rivano::cycle_test
