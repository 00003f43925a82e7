// The profile list and the x-space: sorting keeps selections and the active profile file with
// their profiles, conversions (reference values from numpy) reverse whole points, a point no
// formula can map refuses the conversion, and a new profile is checked against the x-space.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "plot/ops/profile_list.h"
#include "plot/ops/xspace.h"

namespace {

using namespace grafel;

Diffraction_Pattern_Type Pattern(std::vector<float> x, const char* var = "2theta", float l1 = 1.54056f) {
  Diffraction_Pattern_Type p;
  p.npts = static_cast<int>(x.size());
  p.x = x;
  for (std::size_t i = 0; i < x.size(); ++i) {
    p.y.push_back(100.0f + static_cast<float>(i));
    p.sigma.push_back(10.0f + static_cast<float>(i));
    p.ycalc.push_back(50.0f + static_cast<float>(i));
    p.background.push_back(5.0f + static_cast<float>(i));
    p.point_status.push_back(static_cast<int>(i));
  }
  p.x_allocated = p.y_allocated = p.ycalc_allocated = p.sigma_allocated = p.background_allocated = true;
  p.scattering_variable = var;
  p.scattering_variable.resize(20, ' ');
  Lambda1(p) = l1;
  return p;
}

void Load(int n) {
  Profile_List& l = Profiles();
  l = Profile_List{};
  for (int k = 1; k <= n; ++k) {
    Profile(k) = Pattern({static_cast<float>(k)});
    Record(k).prf_file = "file" + std::to_string(k);
  }
  l.nperfiles = n;
}

TEST(Profile_List, Sorting_Moves_Selection_And_Active_Profile_File_With_Their_Profiles) {
  Load(4);
  Profile_List& l = Profiles();
  l.profile_selected[2] = false;   // profile "file2" hidden
  l.ProfilePRFactive = 3;          // "file3" is the profile file
  l.prf_loaded = true;
  std::vector<float> keys = {4, 3, 2, 1};
  Sort_Profiles(1, keys);
  EXPECT_EQ(keys, (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(Record(1).prf_file, "file4");
  EXPECT_EQ(Record(4).prf_file, "file1");
  EXPECT_EQ(Record(3).prf_file, "file2");
  EXPECT_FALSE(l.profile_selected[3]);
  EXPECT_TRUE(l.profile_selected[2]);
  EXPECT_EQ(l.ProfilePRFactive, 2);
  EXPECT_EQ(Record(l.ProfilePRFactive).prf_file, "file3");
  // Equal keys keep their order; an order other than 1 or 2 or a NaN key changes nothing.
  Load(3);
  std::vector<float> eq = {1, 1, 0};
  Sort_Profiles(1, eq);
  EXPECT_EQ(Record(2).prf_file, "file1");
  EXPECT_EQ(Record(3).prf_file, "file2");
  std::vector<float> nan = {std::nanf(""), 0, 1};
  Load(3);
  Sort_Profiles(3, nan);
  EXPECT_EQ(Record(1).prf_file, "file1");
}

TEST(Profile_List, Copies_Are_Independent_Clear_Keeps_Captions_Trim_Cuts_Three_Arrays) {
  Diffraction_Pattern_Type a = Pattern({1, 2, 3}), b;
  a.legend_x = "caption";
  Copy_Data_Profile(a, b);
  b.y[0] = -1;
  EXPECT_FLOAT_EQ(a.y[0], 100);
  Clear_Data_Profile(b);
  EXPECT_EQ(b.npts, 0);
  EXPECT_TRUE(b.x.empty() && b.y.empty() && b.sigma.empty());
  EXPECT_EQ(b.legend_x, "caption");
  a.npts = 2;
  Trim_Newest_Profile(a);
  EXPECT_EQ(a.x.size(), 2u);
  EXPECT_EQ(a.ycalc.size(), 2u);
  EXPECT_EQ(a.sigma.size(), 3u);
}

TEST(Xspace, Conversions_Against_Numpy_And_Whole_Points_Reversed) {
  Diffraction_Pattern_Type p = Pattern({20.0f, 27.45f, 36.09f, 90.0f});
  Prf_Record r;
  r.nrefl = 1;
  r.refl_pos = {27.45f};
  r.nexcl = 1;
  r.excl_low[0] = 27.0f;
  r.excl_high[0] = 28.0f;
  Convert_2theta_To_D(p, r);
  // d descends with 2theta: the points come reversed, each with its own y, sigma, ycalc, ...
  const double d[4] = {1.0893404278419085, 2.486668418268395, 3.2465369376652964, 4.435865748186087};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(p.x[static_cast<std::size_t>(i)], d[i], 2e-6 * d[i]);
  EXPECT_FLOAT_EQ(p.y[0], 103);
  EXPECT_FLOAT_EQ(p.sigma[0], 13);
  EXPECT_FLOAT_EQ(p.ycalc[0], 53);
  EXPECT_FLOAT_EQ(p.background[0], 8);
  EXPECT_EQ(p.point_status[0], 3);
  EXPECT_NEAR(r.refl_pos[0], 3.2465369376652964, 1e-5);
  EXPECT_LT(r.excl_low[0], r.excl_high[0]);
  EXPECT_FLOAT_EQ(p.xmin, p.x[0]);
  // d to q and s, s back to q
  Diffraction_Pattern_Type q = Pattern({1.0f, 2.0f, 3.5f});
  Prf_Record rq;
  Convert_D_To_Q(q, rq);
  EXPECT_NEAR(q.x[0], 1.7951958, 1e-6);
  EXPECT_NEAR(q.x[2], 6.28318531, 1e-6);
  Convert_Q_To_S(q, rq);
  EXPECT_NEAR(q.x[0], 0.28571429, 1e-7);
  Convert_S_To_Q(q, rq);
  EXPECT_NEAR(q.x[0], 1.7951958, 1e-6);
  // time of flight: t = 100 d + 10 d^2
  Diffraction_Pattern_Type t = Pattern({500.0f}, "TOF", 100.0f);
  Lambda2(t) = 10.0f;
  Prf_Record rt;
  Convert_Tof_To_D(t, rt);
  EXPECT_NEAR(t.x[0], 3.6602540378443864, 1e-5);
  Diffraction_Pattern_Type t2 = Pattern({3.0f}, "TOF", 100.0f);
  Lambda2(t2) = 10.0f;
  Convert_D_To_Tof(t2, rt);
  EXPECT_FLOAT_EQ(t2.x[0], 390.0f);
  // back to 2theta from d: asin beyond 1 gives 180
  Diffraction_Pattern_Type b = Pattern({0.5f, 3.24f});
  Prf_Record rb;
  Convert_D_To_2theta(b, rb);
  EXPECT_NEAR(b.x[0], 27.5064707732029, 1e-4);
  EXPECT_FLOAT_EQ(b.x[1], 180.0f);
}

class Xspace_Check : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::headless::Use();
    kit::Kit_Init();
    Xspace_Now() = Xspace_State{};
    Profiles() = Profile_List{};
  }
};

TEST_F(Xspace_Check, A_Profile_Of_Another_Xspace_Is_Converted_Refused_Or_Asked_For) {
  Diffraction_Pattern_Type p = Pattern({20.0f, 30.0f});
  Prf_Record r;
  int ierr = 1;
  std::string m;
  Check_Xspace_New_Profile(p, r, ierr, m);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(Xspace_Now().Xspace, "2theta");
  EXPECT_EQ(Xspace_Now().Xaxis_Caption, "2theta (deg)");
  // into d-space: converted at once
  Xspace_Now().Xspace = "d-space";
  Diffraction_Pattern_Type q = Pattern({20.0f, 30.0f});
  Check_Xspace_New_Profile(q, r, ierr, m);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(q.x[1], 4.435865748186087, 1e-5);
  // TOF into a 2theta window: refused
  Xspace_Now().Xspace = "2theta";
  Diffraction_Pattern_Type t = Pattern({1000.0f}, "TOF");
  Check_Xspace_New_Profile(t, r, ierr, m);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(m, "Present space: 2theta, file in TOF,\rIt is not possible to merge different scattering variables ");
  // no wavelength: the dialog asks; cancelled
  Xspace_Now().Xspace = "d-space";
  Diffraction_Pattern_Type z = Pattern({20.0f}, "2theta", 0.0f);
  r.prf_file = "z.prf";
  kit::headless::Set_Script("push 124 2\n");
  Check_Xspace_New_Profile(z, r, ierr, m);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(m, "Load profile cancelled");
  // a word outside the table
  Diffraction_Pattern_Type u = Pattern({1.0f}, "d-space");
  Check_Xspace_New_Profile(u, r, ierr, m);
  EXPECT_EQ(m, "Unknown scattering variable: d-space");
}

TEST_F(Xspace_Check, A_Missing_Wavelength_Is_Asked_For_In_The_Grid_Dialog) {
  kit::WindowOpen({.title = "g", .width = 400, .height = 300});
  auto load = [] {
    Profiles().nperfiles = 2;
    Profile(1) = Pattern({20.0f, 30.0f}, "2theta", 0.0f);
    Profile(2) = Pattern({20.0f, 30.0f}, "2theta", 1.5f);
    Lambda2(Profile(2)) = 1.6f;
    Record(1).prf_file = "a.prf";
    Record(2).prf_file = "b.prf";
    Xspace_Now().Xspace = "2theta";
  };
  int ierr = 0;
  std::string m;
  // cancelled: nothing converted
  load();
  kit::headless::Set_Script("push 129 2\n");
  Convert_Xspace("d-space", ierr, m);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(m, "Conversion of xspace cancelled");
  EXPECT_FLOAT_EQ(Profile(1).x[0], 20.0f);
  // OK with one still at zero: the list of files
  load();
  kit::headless::Set_Script("push 129 1\n");
  Convert_Xspace("d-space", ierr, m);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(m, "Invalid value of wavelength found in:\ra.prf\r");
  // "Set all" writes the first column only; then the conversion goes on
  load();
  kit::headless::Set_Script("field 129 1327 1.54056\npush 129 1328\npush 129 1\n");
  Convert_Xspace("d-space", ierr, m);
  ASSERT_EQ(ierr, 0) << m;
  EXPECT_NEAR(Lambda1(Profile(2)), 1.54056f, 1e-5);
  EXPECT_FLOAT_EQ(Lambda2(Profile(2)), 1.6f);
  EXPECT_NEAR(Profile(1).x[1], 4.435865748186087, 1e-5);
  EXPECT_EQ(Xspace_Now().Xspace, "d-space");
}

TEST_F(Xspace_Check, A_Point_No_Formula_Maps_Refuses_The_Conversion_Naming_The_Profile) {
  Profiles().nperfiles = 1;
  Profile(1) = Pattern({0.0f, 1.0f}, "2theta");   // d = 0 would become infinite in q
  Record(1).prf_file = "zero.prf";
  Xspace_Now().Xspace = "d-space";
  int ierr = 0;
  std::string m;
  Convert_Xspace("q-space", ierr, m);
  EXPECT_EQ(ierr, -1);
  EXPECT_NE(m.find("zero.prf"), std::string::npos) << m;
  EXPECT_FLOAT_EQ(Profile(1).x[0], 0.0f);   // nothing changed
  EXPECT_EQ(Xspace_Now().Xspace, "d-space");
  Convert_Xspace("d-space", ierr, m);
  EXPECT_EQ(m, "Same xspace...");
  Xspace_Now().Xspace = "mono";
  Convert_Xspace("s-space", ierr, m);
  EXPECT_EQ(m, "Conversion not possible");
}

}  // namespace
