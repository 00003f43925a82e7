// A small structure solved in the tests: O at the origin and Fe at a general position of
// P -1 (or of P 1 21 1), neutron single-crystal intensities computed here from the
// scattering lengths, and the control file of a search over the three coordinates of Fe.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/os.h"
#include "platform/os/stop.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/drive/run_driver.h"
#include "refine/pcr/run_files.h"

namespace anneal_test {

namespace fs = std::filesystem;

struct Stopped {
  int status;
};

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void Put(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

inline std::vector<std::string> Lines_Of(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

constexpr double True_X = 0.23, True_Y = 0.31, True_Z = 0.12;

struct Search_Options {
  int Cry = 3;
  std::string Group = "P -1";
  double X = 0.10, Y = 0.40, Z = 0.40;   // start of Fe
  int NumTemps = 40, NumThCyc = 2, InitConf = 0, NCyclM = 40, Nsolu = 3, Num_Ref = 0, Nscalef = 1, NAlgor = 0;
  std::string T_ini = "20.0", Anneal = "0.85", Accept = "0.001";
  int Seed = 12345;
  int Iwg = 0;
  std::string Wght;   // the WGHT line of Iwg 3, after the job line
  int Jpout = 1;
  std::string Ls2 = "0";
};

// |F|^2 of (h, k, l) for the true structure, from the scattering lengths of O and Fe (the
// program's table holds them in units of 1e-12 cm): both atoms of P -1 contribute their
// cosine pair, or the two positions of P 1 21 1.
inline double True_Intensity(int h, int k, int l, bool centric) {
  const double a = 5.0, b = 6.0, c = 7.0;
  const double ss = (h * h / (a * a) + k * k / (b * b) + l * l / (c * c)) / 4.0;
  const double twopi = 2.0 * 3.14159265358979;
  struct At {
    double b, x, y, z, B;
  };
  const At atoms[2] = {{0.5803, 0.0, 0.0, 0.0, 0.5}, {0.9450, True_X, True_Y, True_Z, 0.3}};
  double A = 0, Bs = 0;
  for (const At& at : atoms) {
    const double T = at.b * std::exp(-at.B * ss);
    const double p1 = twopi * (h * at.x + k * at.y + l * at.z);
    if (centric) {
      A += 2 * T * std::cos(p1);
    } else {
      // x, y, z and -x, y + 1/2, -z.
      const double p2 = twopi * (-h * at.x + k * (at.y + 0.5) - l * at.z);
      A += T * (std::cos(p1) + std::cos(p2));
      Bs += T * (std::sin(p1) + std::sin(p2));
    }
  }
  return A * A + Bs * Bs;
}

inline std::string Intensity_File(bool centric) {
  std::string t = "Intensities of our own calculation\n(3i4,2f10.2,i4)\n  1.0000  0  0\n";
  char buf[96];
  for (int h = 0; h <= 3; ++h)
    for (int k = -4; k <= 4; ++k)
      for (int l = -4; l <= 4; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        if (h == 0 && (k < 0 || (k == 0 && l < 0))) continue;
        // 0 k 0 with k odd is absent in P 1 21 1.
        if (!centric && h == 0 && l == 0 && k % 2 != 0) continue;
        const double I = 100.0 * True_Intensity(h, k, l, centric);
        std::snprintf(buf, sizeof buf, "%4d%4d%4d%10.2f%10.2f%4d\n", h, k, l, I, std::max(0.5, 0.03 * I), 1);
        t += buf;
      }
  return t;
}

inline std::string Control_File(const Search_Options& o) {
  char buf[4096];
  std::string tail;
  if (o.Cry == 3) {
    std::snprintf(buf, sizeof buf, "  %s %s %s %d %d %d %d\n %d %d %d %d %d\n 0 0\n", o.T_ini.c_str(), o.Anneal.c_str(),
                  o.Accept.c_str(), o.NumTemps, o.NumThCyc, o.InitConf, o.Seed, o.NCyclM, o.Nsolu, o.Num_Ref, o.Nscalef,
                  o.NAlgor);
    tail = buf;
  } else if (o.Cry == 2) {
    std::snprintf(buf, sizeof buf, " %d %d %d %d\n", o.NCyclM, o.Nsolu, o.Num_Ref, o.Nscalef);
    tail = buf;
  }
  std::snprintf(
      buf, sizeof buf,
      "COMM search of a starting configuration\n"
      "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
      "   1   0   1   0   0   0   0   0 %3d   0   0   0   0   3 %3d   0   0   0   0\n"
      "%s"
      "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
      "   0   0   1   0   2   0 %3s   0   0   0   0   0   0   0   0   0   0\n"
      "  1  0.10  1.00  1.00  1.00  1.00\n"
      "  3    !Number of refined parameters\n"
      "!-------\n"
      "Two atoms\n"
      "   2   0   0 0.0 0.0 0.0   0   4   0   0   0         0.000   0   0   0\n"
      "%s\n"
      "O1   O   0.00000 0.00000 0.00000 0.50000 1.00000   0   0   0\n"
      "           0.00     0.00     0.00     0.00     0.00\n"
      "Fe1  FE  %.5f %.5f %.5f 0.30000 1.00000   0   0   0\n"
      "          11.00    21.00    31.00     0.00     0.00\n"
      " 1.0 0 0 0 0 0 1\n 0 0 0 0 0 0\n 0.0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
      " 5.0 6.0 7.0 90 90 90\n 0 0 0 0 0 0\n 0 0 0 0 0\n 0 0 0 0 0\n"
      " 1 0.0 1.0 0.1 %d X_Fe1\n 2 0.0 1.0 0.1 %d Y_Fe1\n 3 0.0 1.0 0.1 %d Z_Fe1\n",
      o.Iwg, o.Cry, o.Wght.empty() ? "" : (o.Wght + "\n").c_str(), o.Ls2.c_str(), o.Group.c_str(), o.X, o.Y, o.Z, o.Jpout, o.Jpout, o.Jpout);
  return std::string(buf) + tail;
}

// Distance of the model's Fe from the true position, the centric image (-x, -y, -z)
// being the same structure, and whole cell translations ignored.
inline double Fe_Error() {
  auto& ap = rivano::Pcr_Model_State().Atom_Parameters;
  const double t[3] = {True_X, True_Y, True_Z};
  double best = 1e9;
  for (double sign : {1.0, -1.0}) {
    double e = 0;
    for (int c = 0; c < 3; ++c) {
      double d = ap.V(2, c + 1) - sign * t[c];
      d -= std::round(d);
      e = std::max(e, std::fabs(d));
    }
    best = std::min(best, e);
  }
  return best;
}

// Each test works in a folder of its own, with a capturing sink and a stop that throws.
class Search_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::path(::testing::TempDir()) / (std::string("anneal_") +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    rivano::Set_Message_Sink(&sink_);
    osys::Set_Stop_Hook([](int status) { throw Stopped{status}; });
    rivano::Reset_Run_Files();
    rivano::Pcr_Context() = rivano::Pcr_Run_Context{};
    for (auto& f : rivano::Pcr_Model_State().Head.Files) f = rivano::Pattern_Files{};
    osys::Set_Env("RIVANO", "");
  }
  void TearDown() override {
    for (int u : {1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 15, 16, 17, 24, 34, 66, 96, 97, 98, 99}) units::Close(u);
    rivano::Message_Unit = 6;
    osys::Set_Stop_Hook(nullptr);
    rivano::Set_Message_Sink(nullptr);
    fs::current_path(old_);
  }
  // Writes code.pcr and code.int and runs them; the stop status, -1 when the run returns.
  int Run(const Search_Options& o, const std::string& code = "sa") {
    Put(code + ".pcr", Control_File(o));
    Put(code + ".int", Intensity_File(o.Group == "P -1"));
    return Run_Code(code);
  }
  // Runs the control file code.pcr already written; the stop status, -1 when it returns.
  int Run_Code(const std::string& code) {
    sink_.lines.clear();
    sink_.boxes.clear();
    try {
      rivano::Run_Refinement({.Code = code});
    } catch (const Stopped& s) {
      return s.status;
    }
    return -1;
  }
  bool Screen_Has(const std::string& text) const {
    for (const auto& l : sink_.lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  fs::path old_, dir_;
  rivano::Capture_Sink sink_;
};

}  // namespace anneal_test
