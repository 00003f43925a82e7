// The profile-file reader on files our refinement program wrote (the rutile example cut to
// 26-37 degrees, as Prf=1, 3 and -3), and on small damaged and edge-case texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "plot/io/prf_reader.h"

namespace {

using namespace grafel;

struct Read {
  Diffraction_Pattern_Type p;
  Prf_Record r;
  int status = 1;
  std::string msg;
};
Read From_File(const std::string& name) {
  Read x;
  Read_Prf_File(std::string(RVS_TEST_DATA) + "/" + name, x.p, x.r, x.status, x.msg);
  return x;
}
Read From_Text(const std::string& text, const std::string& name = "t.prf") {
  Read x;
  Read_Prf_Text(name, text, x.p, x.r, x.status, x.msg);
  return x;
}

TEST(Prf_Reader, Every_Layout_Of_Our_Engine_Reads_Back_What_It_Wrote) {
  for (const char* name : {"rutile_prf1.prf", "rutile_prf3.prf", "rutile_prf-3.prf"}) {
    SCOPED_TRACE(name);
    Read x = From_File(name);
    ASSERT_EQ(x.status, 0) << x.msg;
    EXPECT_EQ(x.p.npts, 551);
    EXPECT_EQ(x.r.nphases, 1);
    EXPECT_EQ(x.r.nrefl, 4);
    EXPECT_EQ(Profile_Kind(x.r), "PRF");
    EXPECT_EQ(std::string(x.p.scattering_variable.substr(0, 6)), "2theta");
    EXPECT_NEAR(Lambda1(x.p), 1.54056f, 1e-6);
    EXPECT_NEAR(Lambda2(x.p), 1.54439f, 1e-6);
    // x loses the zero shift 0.015 of the header
    EXPECT_NEAR(x.p.x[0], 26.0f - 0.015f, 1e-4);
    EXPECT_NEAR(x.p.x[550], 37.0f - 0.015f, 1e-4);
    EXPECT_FLOAT_EQ(x.p.y[0], 205.0f);
    EXPECT_FLOAT_EQ(x.p.y[550], 209.0f);
    EXPECT_FLOAT_EQ(x.p.ycalc[550], 182.4f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(x.r.refl_phase[static_cast<std::size_t>(i)], 1);
    EXPECT_EQ(x.r.refl_code[0], 159482240);   // phase 1, lambda 1, (1 1 0)
    EXPECT_EQ(x.r.refl_label[0].substr(0, 30), " (  1  1  0) ph: 1  Lambda:  1");
    EXPECT_TRUE(x.p.title.find("rutile TiO2") != std::string::npos);
    EXPECT_LT(x.p.ymin, x.p.ymax);
  }
  // The old layout keeps the positions as written, the current ones correct them.
  EXPECT_NEAR(From_File("rutile_prf1.prf").r.refl_pos[0], 27.435f, 1e-4);
  EXPECT_NEAR(From_File("rutile_prf3.prf").r.refl_pos[0], 27.4504f - 0.015f, 1e-4);
  EXPECT_NEAR(From_File("rutile_prf-3.prf").r.refl_pos[1], 27.5199f - 0.015f, 1e-4);
  // Old layout: its background is not in the file, the current ones carry it.
  EXPECT_FLOAT_EQ(From_File("rutile_prf1.prf").p.background[0], 0.0f);
  EXPECT_FLOAT_EQ(From_File("rutile_prf3.prf").p.background[0], 153.3f);
}

// A current-layout text: header, counts, excluded regions, heading, points and reflections.
std::string Current(int nph, const std::string& counts, const std::string& extra = "",
                    const std::string& head = " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK",
                    int npts = 2, const std::string& glb8 = "     0.00000") {
  char h[128];
  std::snprintf(h, sizeof h, "%3d%7d     1.54056     1.54439     0.00000%s     0.00000    0", nph, npts, glb8.c_str());
  std::string t = "Title: rutile TEMP: 10.5\n" + std::string(h) + "\n" + counts + "\n" + extra + head + "\n";
  for (int i = 0; i < npts; ++i)
    t += "     " + std::to_string(20 + i) + ".0000\t   100.0\t    90.0\t    10.0\t    50.0\n";
  return t;
}

TEST(Prf_Reader, Two_Phases_Take_Their_Phase_From_The_Tick_Ordinate) {
  for (const char* name : {"rutile_two_phases_prf3.prf", "rutile_two_phases_prf-3.prf"}) {
    SCOPED_TRACE(name);
    Read x = From_File(name);
    ASSERT_EQ(x.status, 0) << x.msg;
    EXPECT_EQ(x.r.nphases, 2);
    EXPECT_EQ(x.r.nrefl, 10);
    EXPECT_EQ(x.r.phase_nvk, (std::vector<int>{0, 0}));
    int second = 0;
    for (int i = 0; i < 10; ++i) {
      const int ph = x.r.refl_phase[static_cast<std::size_t>(i)];
      EXPECT_TRUE(ph == 1 || ph == 2);
      second += ph == 2;
      if (ph == 2) EXPECT_EQ(x.r.refl_code[static_cast<std::size_t>(i)] / 134217728, 2);
    }
    EXPECT_EQ(second, 6);
  }
}

TEST(Prf_Reader, Messages_Of_Damaged_Or_Refused_Files) {
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {"", "ERROR: Reading line 1"},
      {"IGOR pro\nx\n", "ERROR: file type IGOR"},
      {"title only\n", "ERROR: Reading line 2"},
      {"t\n1 2 3 4 5 6 7\n", "Error in number of columns"},
      {"t\n  1    x     1.54056     1.54439     0.00000     0.00000     0.00000    0\n",
       "Error reading (col=7): nphases,npts,lambda1,lambda2, glb1, ..."},
      {"t\n  1      0     1.54056     1.54439     0.00000     0.00000     0.00000     0.1\n",
       "ERROR Format Special: npts <= 0"},
      {Current(17, "0"), "ERROR: the file holds 17 phases; at most 16 can be read"},
      {Current(1, "0 0 101"), "ERROR: the file holds 101 excluded regions; at most 100 can be read"},
      {Current(1, "0 x 0"), "Error reading: ic, nvk"},
      {Current(1, "0 0 1", "  20.5 x\n"), "Error reading excluded regions"},
      {Current(1, "0 0 0", "", " 2Theta\tYobs"), "Error! Prf is not => Prf=+3 or Prf=-3!\rLine read:  2Theta\tYobs"},
      {Current(1, "3 0 0"), "Error reading reflections for Prf=+3"},
      {"t\n3111   1.0000   0.0000\n  37.000  26.000 0.02000       8       0\n"
       " 17    551   1.54056   1.54439   0.00000   0.00000   0.00000\n",
       "ERROR: the file holds 17 phases; at most 16 can be read"},
      {"t\n3111\n  37.000  26.000 0.02000       8       0\n  1      2   1.54056   1.54439   0.00000   0.00000   0.00000\n"
       "    0    0\n  100.0   x\n",
       "ERROR: reading Yobs values"},
  };
  for (const Case& c : cases) {
    Read x = From_Text(c.text);
    EXPECT_EQ(x.status, -1) << c.message;
    EXPECT_EQ(x.msg, c.message);
  }
  Read missing = From_File("no-such.prf");
  EXPECT_EQ(missing.msg, "ERROR 00: File not found");
}

TEST(Prf_Reader, Header_Kinds_Title_And_Excluded_Points) {
  // glb8 10.0 is 2theta, 10.01 time of flight with lambda1 = glb8.
  Read a = From_Text(Current(1, "0 0 0", "", " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK", 2, "    10.00000"));
  ASSERT_EQ(a.status, 0) << a.msg;
  EXPECT_EQ(a.p.scattering_variable.substr(0, 6), "2theta");
  Read b = From_Text(Current(1, "0 0 0", "", " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK", 2, "    10.01000"));
  ASSERT_EQ(b.status, 0) << b.msg;
  EXPECT_EQ(b.p.scattering_variable.substr(0, 3), "TOF");
  EXPECT_FLOAT_EQ(Lambda1(b.p), 10.01f);
  EXPECT_EQ(b.p.title.substr(0, 7), " rutile");
  EXPECT_FLOAT_EQ(b.p.tsample, 10.5f);
  // An excluded region ending on a point leaves it out of ymax, not out of ymin.
  std::string t = Current(1, "0 0 1", "       20.0000       20.0000\n");
  t.replace(t.find("   100.0"), 8, "   900.0");
  Read c = From_Text(t);
  ASSERT_EQ(c.status, 0) << c.msg;
  EXPECT_FLOAT_EQ(c.p.ymax, 100.0f);
  EXPECT_FLOAT_EQ(c.p.ymin, 90.0f);
  // An r.l.u. heading of any length reads as a Prf=+3 body.
  Read d = From_Text(Current(1, "0 0 0", "", " r.l.u.  Log"));
  ASSERT_EQ(d.status, 0) << d.msg;
  EXPECT_EQ(d.p.legend_y.substr(0, 26), "Log(Intensity)(arb. units)");
}

TEST(Prf_Reader, Old_Layout_Counts_As_The_Writer_Puts_Them_And_Time_Of_Flight) {
  // Five phases: ten counts in 5-column fields (a reader of 8I5,8I3 would misread the
  // vector counts from column 41 on). Reflections go to the phase of their code.
  std::string t = "t\n3111   1.0000   0.0000\n  37.000  26.000 0.02000       8       0\n"
                  "  5      2   1.54056   1.54439   0.00000   0.00000   0.00000\n"
                  "    1    1    1    1    1    0    0    0    0    0\n"
                  "  100.0   200.0\n   90.0   190.0\n"
                  " 159482240 293699968 428000000 562000000-159482240\n"
                  "  26.100  26.200  26.300  26.400  26.500\n       0\n";
  Read a = From_Text(t);
  ASSERT_EQ(a.status, 0) << a.msg;
  EXPECT_EQ(a.r.nrefl, 5);
  EXPECT_EQ(a.r.phase_nvk, (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_EQ(a.r.refl_phase, (std::vector<int>{1, 2, 3, 4, 9}));
  // A time-of-flight scan (start above 180) loses the zero only.
  std::string tof = "t\n3111\n 9000.00 5000.00 2.00000       8       1\n"
                    "  1      2   1.54056   1.54439   5.00000  30.00000   0.00000\n    0    0\n"
                    "  100.0   200.0\n   90.0   190.0\n       0\n";
  Read b = From_Text(tof);
  ASSERT_EQ(b.status, 0) << b.msg;
  EXPECT_EQ(b.p.scattering_variable.substr(0, 3), "TOF");
  EXPECT_FLOAT_EQ(b.p.x[0], 4995.0f);
  EXPECT_FLOAT_EQ(b.p.x[1], 4997.0f);
}

TEST(Prf_Reader, Position_Shift_And_Separators) {
  EXPECT_FLOAT_EQ(Calc_Position_Shift(60, 0.1f, 0.2f, 0.3f), 0.1f + 0.2f * std::cos(0.5236f) + 0.3f * 0.5f);
  EXPECT_FLOAT_EQ(Calc_Position_Shift(60, 0.1f, 0.2f, 0.3f, true), 0.1f);
  EXPECT_EQ(Count_Separators("   a b  c "), 2);
  EXPECT_EQ(Count_Separators(""), 0);
  EXPECT_EQ(Count_Separators("one"), 0);
}

}  // namespace
