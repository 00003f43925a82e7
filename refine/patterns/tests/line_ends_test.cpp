// Every pattern reader takes CR, LF and CR LF line ends alike: each file below is read
// with LF line ends, then with CR only (older instrument software) and with CR LF, and
// the three readings agree point by point.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "patterns_test_support.h"

namespace patterns_test {
namespace {

struct Reading {
  int npts = 0, flag = 0;
  float thmin = 0, step = 0, thmax = 0;
  std::vector<float> y, var, x;
  std::vector<int> iww;
};

std::string With_Line_Ends(const std::string& lf_text, const std::string& end) {
  std::string out;
  for (const char c : lf_text) out += c == '\n' ? end : std::string(1, c);
  return out;
}

class Line_Ends : public Patterns_Test {
 protected:
  Reading Read_As(int ins, const std::string& text, const std::string& ext) {
    One_File(ins, text, 0, ext);
    const std::string box = Read();
    EXPECT_EQ(box, "");
    Reading r;
    r.npts = P().NPTS;
    r.flag = P().Constant_Step_Flag;
    r.thmin = P().THMIN;
    r.step = P().STEP;
    r.thmax = P().THMAX;
    for (int i = 1; i <= r.npts; ++i) {
      r.y.push_back(Y(i));
      r.var.push_back(VAR(i));
      r.x.push_back(TXV(i));
      r.iww.push_back(IWW(i));
    }
    return r;
  }
  // Reads the LF text in the three forms; the LF reading is returned.
  Reading Check(int ins, const std::string& lf_text, const std::string& ext = ".dat") {
    const Reading lf = Read_As(ins, lf_text, ext);
    EXPECT_GE(lf.npts, 2);
    for (const char* end : {"\r", "\r\n"}) {
      SCOPED_TRACE(end[1] ? "CR LF" : "CR");
      const Reading r = Read_As(ins, With_Line_Ends(lf_text, end), ext);
      EXPECT_EQ(r.npts, lf.npts);
      EXPECT_EQ(r.flag, lf.flag);
      EXPECT_EQ(r.thmin, lf.thmin);
      EXPECT_EQ(r.step, lf.step);
      EXPECT_EQ(r.thmax, lf.thmax);
      EXPECT_EQ(r.y, lf.y);
      EXPECT_EQ(r.var, lf.var);
      EXPECT_EQ(r.x, lf.x);
      EXPECT_EQ(r.iww, lf.iww);
    }
    return lf;
  }
};

std::string Data_File(const std::string& name) {
  std::ifstream in(std::string(RVS_TEST_DATA) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  std::string t = s.str(), out;
  for (const char c : t)
    if (c != '\r') out += c;
  return out;
}

TEST_F(Line_Ends, SmallFilesOfEveryTextFormat) {
  struct Case {
    const char* name;
    int ins;
    std::string text;
    const char* ext;
    int npts;
  } cases[] = {
      {"free format", 0, "10.0 0.5 11.5\n1 2 3\n4\n", ".dat", 4},
      {"two-axis counts", 1,
       "10.0 0.1\n10.3\n 1  10.0 1  20.0 1  30.0 1  40.0\n", ".dat", 4},
      {"UXD counts", 9, "; head\n_START=10.0\n_STEPSIZE=0.02\n_COUNTS\n100 200 300\n400\n\n", ".uxd", 4},
      {"UXD 2theta column", 9, "_START=10.0\n_STEPSIZE=0.02\n_2THETACOUNTS\n10.00\t5\n10.021\t6\n10.039\t7\n", ".uxd", 3},
      {"X,Y,sigma", 10, "XYDATA\nh2\nh3\nh4\nh5\nh6\n10.0 5 1\n10.1 6 1\n10.2 7 1\n", ".dat", 3},
      {"variable time", 11, "run TSAMP 4.2\nl2\nl3\nl4\n10.0 0.1 10.1\n    1.      100.    3.      600.\n", ".dat", 2},
      {"GSAS", 12, "Title line\nBANK 1 3 1 CONST 1000.0 2.0 0 0 STD\n 1   10. 2   20. 0    0.\n", ".gsa", 3},
      {"multi-bank", 14, "title\nfac_y 1.0\nBANK 1 3 3 SLOG\n1000 5 1\n1010 7 1\n1030 9 1\n", ".dat", 3},
      {"UDF", 13, "DataAngleRange,10.0,10.1,/\nScanStepSize,0.02,/\nRawScan\n1,2,3,4,5,6\n", ".udf", 6},
      {"CSV", 13, "Data angle range,10.0,10.04\nScan step size,0.02\nNo. of points,3\n[Scan points]\nA\n"
                  "10.0,5\n10.02,6\n10.04,7\n", ".csv", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Reading r = Check(c.ins, c.text, c.ext);
    EXPECT_EQ(r.npts, c.npts);
    // xyconv reads the 2theta column file (with the _DRIVE line it asks for) as
    // 10.000 10.021 10.039
    if (std::string(c.name) == "UXD 2theta column" && r.npts == 3)
      EXPECT_EQ(r.x, (std::vector<float>{10.0f, 10.021f, 10.039f}));
  }
}

// The measured files the readers are checked with against xyconv (libxy-bin 1.6): the
// same values from CR-only and CR LF copies (xyconv reads the CR-only XRDML copy alike:
// 196 points; it refuses a CR-only UXD).
TEST_F(Line_Ends, MeasuredFiles) {
  rivano::Deallocate_Dynamic_Arrays();
  rivano::Dims().Dimension_Limits.MaxPOINT = 3000;
  rivano::Allocate_Dynamic_Arrays();
  const Reading uxd = Check(9, Data_File("BT86_.UXD"), ".uxd");
  EXPECT_EQ(uxd.npts, 2374);
  EXPECT_FLOAT_EQ(uxd.x[1], 3.016f);
  const Reading xrdml = Check(13, Data_File("empyrean.xrdml"), ".xrdml");
  EXPECT_EQ(xrdml.npts, 196);
  EXPECT_FLOAT_EQ(xrdml.thmax, 41.75f);
}

// A run of CRs before an LF is one line end; lone CRs each end a line, so two of them
// leave a blank line, which ends the UXD block as a blank line does.
TEST_F(Line_Ends, CarriageReturnRuns) {
  One_File(9, "_START=1\r_STEPSIZE=0.5\r\r\n_COUNTS\r\r\n1 2\r3\r\r9 9\r", 0, ".uxd");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 3);
  EXPECT_FLOAT_EQ(Y(3), 3.0f);
  EXPECT_FLOAT_EQ(TXV(3), 2.0f);
}

}  // namespace
}  // namespace patterns_test
