// Every tabulated setting given by its operators as a control file carries them, read by
// the engine in-process as a run reads it: the operator lines, the completion of the list,
// the reflections generated, their structure factors and the SHELX instruction lines,
// compared with the reference tables of data/operator_settings_reference.txt (made with
// cctbx by scripts/cctbx-operator-settings.py). Each setting is given four ways: its whole
// list under its own symbol, the half list with the centre at the origin (Cen 2), the whole
// list under the primitive symbol of its Laue class, and the whole list with the origin
// moved (three shifts), the atoms moved with it; a setting on rhombohedral axes also under
// the symbol of its hexagonal axes (R 3 for the operators of R 3:R).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/point_groups.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/tables/spgr_settings_table.h"
#include "platform/text/fixed_text.h"
#include "refine/dims/dims_state.h"
#include "refine/export/shelx_ins.h"
#include "refine/export/tests/operator_settings_support.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/reflections/reflection_code.h"
#include "refine/run/run_setup.h"
#include "refine/run/tests/control_test_support.h"
#include "refine/sfac/model_strf.h"

namespace rivano {
namespace {

using namespace operator_settings;

class Operator_Settings : public control_test::Control_File_Test {
 protected:
  void SetUp() override {
    Control_File_Test::SetUp();
    // Arrays of the size these runs need, as a dimension file of the user's sets them: the
    // standard ones are allocated and freed again for each reading.
    std::ofstream("rivano.dim") << "MaxPOINT  = 2500   ! points\nMaxREFLX  = 2000   ! reflections\n"
                                   "MaxPARAM  = 50     ! parameters\nMaxOVERL  = 200    ! overlaps\nNATS      = 10\n";
  }
  // The differences between the run of one way and the reference, each "kind: detail".
  // latt: the SHELX lattice number the frame of the operators has (positive when the
  // centre lies at its origin).
  std::vector<std::string> Compare_Way(const Reference& r, const std::string& symbol,
                                       const std::vector<std::string>& ops, int cen, int laue, int latt_expected,
                                       const std::array<double, 3>& shift) {
    std::vector<std::string> d;
    std::ofstream("set.pcr") << Control_Text(symbol, ops, cen, laue, r.atoms, shift, r.order, r.cell);
    Pcr_Context() = Pcr_Run_Context{};
    Pcr_Context().Code = "set";
    Pcr_Context().Data_Name = "set";
    Pcr_Context().Data_Ext = ".dat";
    units::Open_Options o;
    o.status = "old";
    if (units::Open(kPcrUnit, "set.pcr", o) != 0) return {"open: set.pcr"};
    Read_Control_File();
    units::Close(kPcrUnit);
    if (gemlat::FindFMT_Error_Code != 0) return {"refused:" + Messages()};
    Setup_Run_Conditions();
    if (gemlat::FindFMT_Error_Code != 0) return {"set-up:" + Messages()};
    const gemlat::Space_Group_Type& g = Pcr_Model_State().Phases[0].Space_Group;
    // The group: its general multiplicity, centre, lattice and operators.
    if (g.Multiplicity != r.order) d.push_back("multiplicity: " + std::to_string(g.Multiplicity));
    if ((g.Centred != 1) != (r.centric == 1)) d.push_back("centre: Centred " + std::to_string(g.Centred));
    if (g.Num_Lattice != r.nlat) d.push_back("lattice: " + std::to_string(g.Num_Lattice) + " translations");
    std::set<std::string> keys;
    std::vector<gemlat::Mat3i> rots;
    for (int k = 0; k < g.Multiplicity && k < static_cast<int>(g.Operators.size()); ++k) {
      const gemlat::Sym_Oper_Type& op = g.Operators[static_cast<std::size_t>(k)];
      keys.insert(Key(op.Rot, Moved_Back(op.Rot, op.Tr, shift)));
      rots.push_back(op.Rot);
    }
    if (Hash(keys) != r.hash) d.push_back("operators: another group");
    // The reflections: each orbit of the range once, with its multiplicity and F2, and no
    // absent one.
    std::map<std::array<int, 3>, const Orbit*> want;
    double f2max = 0;
    for (const Orbit& orbit : r.orbits) {
      f2max = std::max(f2max, orbit.f2);
      if (S_Of(orbit.h, r.cell) < kSMax * (1 - 1e-4)) want[orbit.h] = &orbit;
    }
    Strf_Phase sf;
    Strf_Phase_From_Model(1, 1, sf);
    const auto& a = Dims().Arrays.Reflection_Arrays;
    std::map<std::array<int, 3>, int> seen;
    int twice = 0, absent = 0, mult = 0, f2 = 0;
    std::string first_f2;
    for (int n = 1; n <= Reflection_Count()(1, 1); ++n) {
      const Reflection_Code_Fields c = Decode_Reflection_Code(a.IREFS(n, 1));
      if (c.wavelength > 1) continue;
      const std::array<int, 3> h{c.h, c.k, c.l};
      const double s = S_Of(h, r.cell);
      if (s >= kSMax * (1 - 1e-4)) continue;
      const std::array<int, 3> key = Orbit_Key(h, rots);
      if (seen[key]++ > 0) {
        ++twice;
        continue;
      }
      const auto it = want.find(key);
      if (it == want.end()) {
        ++absent;
        continue;
      }
      if (a.MLT(n, 1) != it->second->mult) ++mult;
      const double v = Calc_Strf_Nuclear(sf, {1.0 * c.h, 1.0 * c.k, 1.0 * c.l}, s * s, 0, 0, {}).fc2;
      if (std::fabs(v - it->second->f2) > 2e-3 * it->second->f2 + 2e-5 * f2max + 1e-6) {
        if (first_f2.empty())
          first_f2 = " (" + std::to_string(c.h) + " " + std::to_string(c.k) + " " + std::to_string(c.l) + ": " +
                     std::to_string(v) + " for " + std::to_string(it->second->f2) + ")";
        ++f2;
      }
    }
    int missing = 0;
    for (const auto& [key, orbit] : want) missing += seen.count(key) == 0;
    if (twice) d.push_back("reflections listed twice: " + std::to_string(twice));
    if (missing) d.push_back("reflections missing: " + std::to_string(missing));
    if (absent) d.push_back("reflections not in the reference (absent): " + std::to_string(absent));
    if (mult) d.push_back("reflection multiplicities: " + std::to_string(mult));
    if (f2) d.push_back("F2: " + std::to_string(f2) + first_f2);
    // The SHELX lines: LATT, the SYMM lines with it making the group, UNIT of the cell.
    const std::vector<std::string> ins = Shelx_Ins_Lines(1);
    int latt = 0;
    std::vector<gemlat::Sym_Oper_Type> symm{{gemlat::Mat3i{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, gemlat::Vec3f{}}};
    std::vector<int> unit;
    for (const std::string& l : ins) {
      if (l.rfind("LATT", 0) == 0) latt = Numbers_After(l, 4).empty() ? 0 : Numbers_After(l, 4)[0];
      if (l.rfind("UNIT", 0) == 0) unit = Numbers_After(l, 4);
      if (l.rfind("SYMM", 0) == 0) symm.push_back(gemlat::Read_Symop(ftext::Trimmed(l.substr(4)), false));
    }
    if (latt != latt_expected) d.push_back("SHELX LATT: " + std::to_string(latt));
    else {
      std::vector<gemlat::Vec3f> centring;
      gemlat::Set_Lattice_From_Symbol(r.letter);
      for (int L = 0; L < gemlat::Current_Num_Lattice; ++L) centring.push_back(gemlat::Current_Lattice_Vectors[static_cast<std::size_t>(L)]);
      gemlat::Reset_Symmetry_Error();
      gemlat::Reset_Current_Lattice();
      std::set<std::string> sk;
      std::size_t count = 0;
      for (const gemlat::Sym_Oper_Type& op : symm)
        for (int inv = 0; inv < (latt > 0 ? 2 : 1); ++inv)
          for (const gemlat::Vec3f& L : centring) {
            gemlat::Mat3i R = op.Rot;
            gemlat::Vec3f t = op.Tr;
            if (inv) {
              for (auto& row : R)
                for (int& x : row) x = -x;
              for (float& x : t) x = -x;
            }
            for (int i = 0; i < 3; ++i) t[static_cast<std::size_t>(i)] += L[static_cast<std::size_t>(i)];
            sk.insert(Key(R, Moved_Back(R, t, shift)));
            ++count;
          }
      if (Hash(sk) != r.hash || count != static_cast<std::size_t>(r.order))
        d.push_back("SHELX SYMM: " + std::to_string(symm.size() - 1) + " lines, another group");
    }
    if (unit.size() != 2 || unit[0] != r.atoms[0].mult || unit[1] != r.atoms[1].mult) {
      std::string u;
      for (int x : unit) u += " " + std::to_string(x);
      d.push_back("SHELX UNIT:" + u);
    }
    return d;
  }
};

// The rows of the table by crystal family, one test each (the six run side by side).
struct Rows {
  const char* family;
  int first, last;
};

class Every_Setting : public Operator_Settings, public ::testing::WithParamInterface<Rows> {};

TEST_P(Every_Setting, EveryWay) {
  const std::vector<Reference> ref = Load_Reference();
  ASSERT_EQ(ref.size(), 612u);
  gemlat::Load_Spgr_Settings_Table();
  const auto t0 = std::chrono::steady_clock::now();
  int runs = 0;
  std::vector<std::string> bad;
  std::map<std::string, int> kinds;
  for (const Reference& r : ref) {
    if (r.row < GetParam().first || r.row > GetParam().last) continue;
    const auto& row = gemlat::Spgr_Settings_Table[static_cast<std::size_t>(r.row - 1)];
    gemlat::Space_Group_Type g;
    gemlat::Reset_Symmetry_State();
    gemlat::Set_SpaceGroup(row.Hall_Symbol, g, {}, nullptr, "HAL");
    std::vector<gemlat::Sym_Oper_Type> all(g.Operators.begin(), g.Operators.begin() + g.Multiplicity);
    std::vector<Way> ways = {{"own symbol", 0, {}}, {"primitive symbol", 2, {}},
                             {"moved (1/4,1/6,1/12)", 3, {1.0 / 4, 1.0 / 6, 1.0 / 12}},
                             {"moved (1/8,1/3,5/12)", 3, {1.0 / 8, 1.0 / 3, 5.0 / 12}}};
    const std::array<double, 3> axis = Axis_Shift(g);
    ways.push_back({"moved along the unique axis", 3, axis});
    if (ftext::Trimmed(row.Hall_Symbol)[0] == '-') ways.push_back({"half list, Cen 2", 1, {}});
    if (Hexagonal_Axes_Symbol(ftext::Trimmed(row.HM_Symbol)) != ftext::Trimmed(row.HM_Symbol)) {
      ways.push_back({"under the symbol of hexagonal axes", 4, {}});
      // At origins off the 3-fold, under each symbol: its own, that of its hexagonal axes and
      // the primitive one of its Laue class on either axes.
      const std::pair<std::array<double, 3>, const char*> moves[] = {
          {{1.0 / 6, 3.0 / 8, 1.0 / 24}, " moved (1/6,3/8,1/24)"}, {{5.0 / 12, 1.0 / 12, 7.0 / 8}, " moved (5/12,1/12,7/8)"}};
      for (const auto& [at, where] : moves) {
        ways.push_back({std::string("own symbol,") + where, 3, at});
        ways.push_back({std::string("under the symbol of hexagonal axes,") + where, 4, at});
        ways.push_back({std::string("primitive symbol,") + where, 2, at});
        ways.push_back({std::string("primitive symbol of hexagonal axes,") + where, 5, at});
      }
    }
    for (const Way& w : ways) {
      const std::vector<std::string> ops = Way_Operators(all, w);
      const gemlat::Mat3i minus{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
      const std::string symbol = Way_Symbol(w, ftext::Trimmed(row.HM_Symbol), r.laue_symbol);
      const std::array<double, 3>& shift = w.shift;
      // The centre at the origin of the frame: the SHELX lattice number is positive.
      bool origin_centre = false;
      for (const gemlat::Sym_Oper_Type& op : all)
        if (op.Rot == minus) {
          // its translation in the frame moved: t + 2 shift
          const gemlat::Vec3f t{static_cast<float>(op.Tr[0] + 2 * shift[0]), static_cast<float>(op.Tr[1] + 2 * shift[1]),
                                static_cast<float>(op.Tr[2] + 2 * shift[2])};
          origin_centre = origin_centre || Key(op.Rot, t) == Key(op.Rot, gemlat::Vec3f{});
        }
      const int latt = std::abs(r.latt) * (origin_centre ? 1 : -1);
      const std::vector<std::string> d =
          Compare_Way(r, symbol, ops, w.kind == 1 ? 2 : 1, gemlat::Get_Laue_Number(ftext::Trimmed(g.Laue_Class)), latt, shift);
      ++runs;
      for (const std::string& e : d) {
        ++kinds[e.substr(0, e.find(':'))];
        bad.push_back(std::to_string(r.row) + " '" + ftext::Trimmed(row.HM_Symbol) + "' " + w.name + ": " + e);
      }
    }
  }
  const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::string summary;
  for (const auto& [k, n] : kinds) summary += "  " + k + ": " + std::to_string(n) + "\n";
  std::string first;
  for (std::size_t k = 0; k < bad.size() && k < 60; ++k) first += bad[k] + "\n";
  std::printf("%s: %d runs in %.2f s\n", GetParam().family, runs, dt);
  if (std::getenv("RVS_SWEEP_ALL"))
    for (const std::string& b : bad) std::printf("%s\n", b.c_str());
  EXPECT_TRUE(bad.empty()) << bad.size() << " disagreements in " << runs << " runs:\n" << summary << first;
}

// Rows 1-14 triclinic, 15-162 monoclinic, 163-426 orthorhombic, 427-494 tetragonal, then the
// trigonal, hexagonal and cubic settings.
INSTANTIATE_TEST_SUITE_P(Table, Every_Setting,
                         ::testing::Values(Rows{"triclinic and monoclinic", 1, 162}, Rows{"orthorhombic", 163, 426},
                                           Rows{"tetragonal", 427, 494}, Rows{"trigonal and hexagonal", 495, 553},
                                           Rows{"cubic", 554, 612}),
                         [](const ::testing::TestParamInfo<Rows>& i) {
                           std::string n = i.param.family;
                           for (char& c : n)
                             if (c == ' ') c = '_';
                           return n;
                         });

}  // namespace
}  // namespace rivano
