// The profile-file reader on files our refinement program wrote (the rutile example cut to
// 26-37 degrees, as Prf=1, 3 and -3), and on small damaged and edge-case texts.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "platform/fortio/fortio.h"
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

// A field of fixed columns that does not read is named by its columns and text: the blanks
// inside it are nothing, as the layouts have it, and what is left must be one number by the
// readers' rule ("20.5 x" leaves "20.5x", "-" alone is none).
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
       "Error reading (col=7): nphases,npts,lambda1,lambda2, glb1, ... (columns 4-10, '    x  ', is no number)"},
      {"t\n  1      0     1.54056     1.54439     0.00000     0.00000     0.00000     0.1\n",
       "ERROR Format Special: npts <= 0"},
      {Current(17, "0"), "ERROR: the file holds 17 phases; at most 16 can be read"},
      {Current(1, "0 0 101"), "ERROR: the file holds 101 excluded regions; at most 100 can be read"},
      {Current(1, "0 x 0"), "Error reading: ic, nvk (value 2, 'x', is no number)"},
      {Current(1, "0 0 1", "  20.5 x\n"),
       "Error reading excluded regions (columns 1-14, '  20.5 x      ', is no number)"},
      {Current(1, "0 0 0", "", " 2Theta\tYobs"), "Error! Prf is not => Prf=+3 or Prf=-3!\rLine read:  2Theta\tYobs"},
      {Current(1, "3 0 0"), "Error reading reflections for Prf=+3"},
      {"t\n3111   1.0000   0.0000\n  37.000  26.000 0.02000       8       0\n"
       " 17    551   1.54056   1.54439   0.00000   0.00000   0.00000\n",
       "ERROR: the file holds 17 phases; at most 16 can be read"},
      {"t\n3111\n  37.000  26.000 0.02000       8       0\n  1      2   1.54056   1.54439   0.00000   0.00000   0.00000\n"
       "    0    0\n  100.0   x\n",
       "ERROR: reading Yobs values (columns 9-15, '  x    ', is no number)"},
  };
  for (const Case& c : cases) {
    Read x = From_Text(c.text);
    EXPECT_EQ(x.status, -1) << c.message;
    EXPECT_EQ(x.msg, c.message);
  }
  Read missing = From_File("no-such.prf");
  EXPECT_EQ(missing.msg, "ERROR 00: File not found");
  // what the user reads: the file and the line at which the reader stopped
  From_Text("t\n1 2 3 4 5 6 7\n");
  EXPECT_EQ(Prf_Failure_Text("bad.prf", "Error in number of columns"),
            "The file bad.prf cannot be read (line 2): Error in number of columns");
  From_Text("");
  EXPECT_EQ(Last_Prf_Failure_Line(), 1);
  From_Text(Current(1, "0 0 1", "  20.5 x\n"));
  EXPECT_EQ(Last_Prf_Failure_Line(), 4);
  From_File("no-such.prf");
  EXPECT_EQ(Prf_Failure_Text("no-such.prf", "ERROR 00: File not found"),
            "The file no-such.prf cannot be read: ERROR 00: File not found");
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

namespace {

std::string Trim(const std::string& s) {
  const std::size_t b = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(0, b + 1);
}

std::string Fit_File(int npts, int npeaks, const std::string& line3 = "Scattering Variable: 2Theta") {
  std::string s = "Our fit TEMP: 295.5\nlntt\n" + line3 + "\nPoints: " + std::to_string(npts) +
                  "\nPeaks: " + std::to_string(npeaks) + "\n x y yc d bgr pos ...\n";
  for (int i = 0; i < npts; ++i) {
    const float x = 10.0f + 0.1f * static_cast<float>(i);
    s += fortio::Format("(5F10.3)", x, 100.0f + i, 99.0f + i, 1.0f, 20.0f);
    if (i < npeaks)
      s += fortio::Format("(5F10.3)", 10.5f + i, 0.0f, 1234.5f, 0.25f, 0.5f) + (i == 1 ? "" : "  (1 1 0) peak");
    s += "\n";
  }
  return s;
}

TEST(Prf_Reader, Fit_Files_Read_Points_And_Peak_Ticks) {
  Read x = From_Text(Fit_File(100, 3), "run.dat");
  ASSERT_EQ(x.status, 0) << x.msg;
  EXPECT_EQ(x.p.npts, 100);
  // The word of the x-space, not the file's spelling: the fit file joins 2theta profiles.
  EXPECT_EQ(std::string(x.p.scattering_variable.substr(0, 7)), "2theta ");
  EXPECT_EQ(std::string(x.p.legend_y.substr(0, 21)), "Intensity (arb.units)");
  EXPECT_EQ(x.r.nrefl, 3);
  EXPECT_EQ(x.r.nphases, 1);
  EXPECT_FLOAT_EQ(x.r.refl_pos[2], 12.5f);
  EXPECT_EQ(Trim(x.r.refl_label[0]), " (1 1 0) peak Int.:    1234.5 Fwhm:    0.25 Eta:  0.500");
  EXPECT_EQ(Trim(x.r.refl_label[1]), "  Int.:    1234.5 Fwhm:    0.25 Eta:  0.500");   // no "(" in the line
  EXPECT_FLOAT_EQ(x.p.background[99], 20.0f);
  EXPECT_FLOAT_EQ(x.p.xmin, 10.0f);
  EXPECT_NEAR(x.p.xmax, 19.9f, 1e-4);
  EXPECT_FLOAT_EQ(x.p.ymin, 99.0f);
  EXPECT_FLOAT_EQ(x.p.ymax, 199.0f);
  EXPECT_FLOAT_EQ(x.p.tsample, 295.5f);
  // ".lnt" picks the fit file whatever line 2 says; "Distance" (case-sensitive) sets the
  // pixel caption.
  std::string t = Fit_File(4, 0, "Scattering Variable:    Distance");
  t.replace(t.find("lntt"), 4, "abcd");
  Read d = From_Text(t, "dir/run.lnt");
  ASSERT_EQ(d.status, 0) << d.msg;
  EXPECT_EQ(std::string(d.p.legend_x.substr(0, 17)), "Distance (Pixels)");
  Read plain = From_Text(Fit_File(4, 0, "no variable named"), "a.lnt");
  EXPECT_EQ(std::string(plain.p.scattering_variable.substr(0, 7)), "2theta ");
  Read lower = From_Text(Fit_File(4, 0, "Scattering Variable: distance"), "a.lnt");
  EXPECT_EQ(std::string(lower.p.legend_x.substr(0, 1)), " ");
}

TEST(Prf_Reader, Fit_File_Failures_Name_Their_Line) {
  struct Case { std::string text; std::string msg; };
  std::string cut = Fit_File(10, 2);
  cut.resize(cut.size() - 30);
  // "Points: 9" over four points.
  std::string short_points = Fit_File(4, 2);
  short_points.replace(short_points.find("Points: 4"), 9, "Points: 9");
  const Case cases[] = {
      {"t\nlntt\n", "ERROR: Reading line 3 in LNT file"},
      {"t\nlntt\nx\n", "ERROR: Reading line 4 in LNT file containing npts"},
      {"t\nlntt\nx\nPoints 10\n", "ERROR: Reading npts in LNT file, ':' is missing!"},
      {"t\nlntt\nx\nPoints: ten\n", "ERROR: Reading npts in LNT file (value 1, 'ten', is no number)"},
      {"t\nlntt\nx\nPoints: 10\nPeaks 2\n", "ERROR: Reading npeaks in LNT file, ':' is missing!"},
      {"t\nlntt\nx\nPoints: 10\nPeaks: two\n", "ERROR: Reading npeaks in LNT file (value 1, 'two', is no number)"},
      {"t\nlntt\nx\nPoints: 0\nPeaks: 0\nh\n", "ERROR: No points in LNT file"},
      {cut, "ERROR: Reading numeric line #    10 in LNT file (the file ends at line 16, after 9 of its 10 points)"},
      {short_points, "ERROR: Reading numeric line #     5 in LNT file (the file ends at line 10, after 4 of its 9 points)"},
  };
  for (const Case& c : cases) {
    Read x = From_Text(c.text, "f.dat");
    EXPECT_EQ(x.status, -1);
    EXPECT_EQ(x.msg, c.msg);
  }
  // More peaks than points: only the peak lines there are give ticks.
  std::string more = Fit_File(2, 2);
  more.replace(more.find("Peaks: 2"), 8, "Peaks: 5");
  Read m = From_Text(more, "m.dat");
  ASSERT_EQ(m.status, 0) << m.msg;
  EXPECT_EQ(m.r.nrefl, 2);
}

TEST(Prf_Reader, Reflection_Lists_Become_Mono_Profiles_With_Coded_Ticks) {
  const std::string text = "Our list\n Sin(theta)/lambda  Iobs Icalc sigma x h k l\n"
                           "  0.10  50.0  48.0  2.0  0  1  0  0\n"
                           "  0.30  20.0  25.0  1.5  0  1 -1  2\n"
                           "  0.20  80.0  79.0  3.0  0  2  0  0\n";
  Read x = From_Text(text);
  ASSERT_EQ(x.status, 0) << x.msg;
  EXPECT_EQ(x.p.npts, 3);
  EXPECT_EQ(x.r.nrefl, 3);
  EXPECT_EQ(Profile_Kind(x.r), "MONO");
  EXPECT_EQ(std::string(x.p.scattering_variable.substr(0, 5)), "mono ");
  EXPECT_EQ(x.r.refl_code[1], (1 << 27) + (1 << 24) + 129 * 65536 + 127 * 256 + 130);
  EXPECT_EQ(Trim(x.r.refl_label[1]), " (  1 -1  2) ph: 1");
  EXPECT_FLOAT_EQ(x.p.xmin, 0.1f);
  EXPECT_FLOAT_EQ(x.p.xmax, 0.3f);
  EXPECT_FLOAT_EQ(x.p.ymax, 80.0f);
  EXPECT_FLOAT_EQ(x.p.ymin, 20.0f);
  EXPECT_FLOAT_EQ(x.p.sigma[2], 3.0f);
  Read empty = From_Text("Our list\n Sin\n");
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.p.npts, 0);
  EXPECT_EQ(empty.p.ymax, 0.0f);
}

std::string Pair_File(const std::string& name) {
  std::string s = "Pairs of our cell\nGroups: 2\ncounts\n       2\n       1\n";
  s += "--\nCu-O  nearest\n--\n 1  1.9500  0.0  4\n 2  2.0100  0.0  2\n";
  s += "--\n" + std::string(60, 'X') + "\n--\n 1  2.8000  0.0  8\n";
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << s;
  return path;
}

TEST(Prf_Reader, Distance_Files_With_Their_Pair_Files) {
  const std::string one = Pair_File("pairs_one.txt");
  std::string text = "Our distances\n# R G(r)\n# Pairs file: " + one + "\n# Pairs file: " + ::testing::TempDir() +
                     "absent.txt\nPoints: 50\nr y s yc\n--\n";
  for (int i = 0; i < 40; ++i) text += fortio::Format("(4F10.4)", 1.0f + 0.05f * i, 0.001f * i, 0.0005f, 0.002f) + "\n";
  Read x = From_Text(text);
  ASSERT_EQ(x.status, 0) << x.msg;
  EXPECT_EQ(x.p.npts, 40);   // the data stop after 40 of the 50 announced
  EXPECT_NEAR(x.p.y[39], 39.0f, 1e-4);
  EXPECT_NEAR(x.p.sigma[0], 0.5f, 1e-5);
  EXPECT_NEAR(x.p.ycalc[0], 2.0f, 1e-5);
  EXPECT_EQ(std::string(x.p.scattering_variable.substr(0, 9)), "Distance ");
  EXPECT_EQ(x.r.nphases, 2);
  ASSERT_EQ(x.r.nrefl, 3);
  EXPECT_FLOAT_EQ(x.r.refl_pos[1], 2.01f);
  EXPECT_EQ(x.r.refl_phase[2], 1);
  EXPECT_EQ(x.r.refl_code[2], 2);
  EXPECT_EQ(Trim(x.r.refl_label[0]), " d=  1.9500 Cu-O mult=   4");
  EXPECT_EQ(Trim(x.r.refl_label[2]), " d=  2.8000  mult=   8");   // a group text without a blank
  // No ":" after the pair lines, or no point: refused without a message.
  Read none = From_Text("t\n# R \nPoints 5\n");
  EXPECT_EQ(none.status, -1);
  EXPECT_EQ(none.msg, "");
  // The end of the file inside the pair lines, and more than the 16 pair files the table
  // holds, are refused by name.
  Read eof = From_Text("t\n# R \n# Pairs: a\n# Pairs: b\n");
  EXPECT_EQ(eof.status, -1);
  EXPECT_EQ(eof.msg, "ERROR: end of the distance file in its pair-file lines");
  std::string many = "t\n# R \n";
  for (int k = 0; k < 17; ++k) many += "# Pairs: p" + std::to_string(k) + "\n";
  Read full = From_Text(many + "Points: 1\n-\n-\n1 1 1 1\n");
  EXPECT_EQ(full.status, -1);
  EXPECT_EQ(full.msg, "ERROR: more than 16 pair files in the distance file");
}

}  // namespace
