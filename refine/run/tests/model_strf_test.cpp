// The structure-factor view built from control files of our own, read and set up as a run
// does: its operators, symmetry factors, atoms and species, the derivatives of fc2 through
// the model, and fc2 of three structures against values computed independently.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "lib/tables/chemical_tables.h"
#include "lib/tables/scattering_tables.h"
#include "lib/text/text_utilities.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/sfac/model_strf.h"
#include "refine/run/run_setup.h"
#include "refine/model/scattering_tables.h"
#include "refine/run/tests/control_test_support.h"
#include "refine/sfac/form_factors.h"

namespace rivano {
namespace {

using control_test::Ss_Of;
using setup_test::Setup_Test;

std::string Data_Path(const std::string& name) {
  return std::string(RVS_SOURCE_DIR) + "/refine/run/tests/data/" + name;
}

// A flat pattern from the control file's range (Ins 0: start, step, end, then counts).
void Write_Flat_Pattern(const std::string& path, float start, float step, float end) {
  std::ofstream out(path);
  char head[64];
  std::snprintf(head, sizeof head, "%10.4f%10.4f%10.4f\n", start, step, end);
  out << head;
  const int n = static_cast<int>(std::lround((end - start) / step)) + 1;
  for (int i = 0; i < n; ++i) out << "  100.0" << ((i % 10 == 9) ? "\n" : " ");
  out << "\n";
}

class Model_Strf_Test : public control_test::Control_File_Test {
 protected:
  // Reads data/<code>.pcr with a flat pattern of each pattern's range, and sets the run
  // up. The data files a multi-pattern file names must exist while it is read.
  void Load(const std::string& code, std::initializer_list<const char*> data_files = {}) {
    std::filesystem::copy_file(Data_Path(code + ".pcr"), code + ".pcr");
    for (const char* f : data_files) std::ofstream{f};
    ASSERT_NO_FATAL_FAILURE(Read_Control(code, ".dat"));
    for (int q = 1; q <= pcr::H().NPATT; ++q) {
      const Pattern_Instrument& in = pcr::Inst(q);
      const Pattern_Files& f = pcr::Files(q);
      const std::string name = f.Data_Name.empty() ? code : f.Data_Name;
      Write_Flat_Pattern(name + (f.Data_Ext.empty() ? ".dat" : f.Data_Ext), in.Thmin, in.Step, in.Thmax);
    }
    Setup_Run_Conditions();
    ASSERT_EQ(gemlat::FindFMT_Error_Code, 0) << Messages();
    ASSERT_TRUE(Codes_Decoded);
  }
};

// The view of the neutron perovskite: the reduced set of P n m a (centric at the origin,
// four proper operators, K 2, K^2 4), the atoms with their slots, numbers and
// multipliers, and the scattering lengths of the pattern's species.
TEST_F(Model_Strf_Test, ViewOfTheNeutronPerovskite) {
  Load("strf_perovskite_neutron");
  Strf_Phase ph;
  Strf_Phase_From_Model(1, 1, ph);
  ASSERT_EQ(ph.Ops.size(), 4u);
  EXPECT_EQ(ph.Cen, 2);
  EXPECT_EQ(ph.K, 2.0);
  EXPECT_EQ(ph.K2, 4);
  EXPECT_EQ(ph.Jtyp, 1);
  EXPECT_EQ(ph.Irf, 0);
  EXPECT_TRUE(ph.Derivatives);
  EXPECT_FALSE(ph.Want_Phase);
  // Operator 1 is the identity; every operator is proper, with h' = h R.
  EXPECT_EQ(ph.Ops[0].R, (std::array<std::array<int, 3>, 3>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  for (const Strf_Operator& o : ph.Ops) {
    const auto& R = o.R;
    const int det = R[0][0] * (R[1][1] * R[2][2] - R[1][2] * R[2][1]) - R[0][1] * (R[1][0] * R[2][2] - R[1][2] * R[2][0]) +
                    R[0][2] * (R[1][0] * R[2][1] - R[1][1] * R[2][0]);
    EXPECT_EQ(det, 1);
  }
  ASSERT_EQ(ph.Atoms.size(), 4u);
  const Strf_Atom& ca = ph.Atoms[0];
  EXPECT_EQ(ca.N_t, 2);
  EXPECT_FLOAT_EQ(ca.Slot[0], 0.0065f);
  EXPECT_FLOAT_EQ(ca.Slot[4], 0.5f);
  EXPECT_FLOAT_EQ(ca.Slot[12], 0.0030f);
  EXPECT_FLOAT_EQ(ca.Slot[16], 0.0002f);
  EXPECT_EQ(ca.Number[0], 1);
  EXPECT_EQ(ca.Number[1], 0);
  EXPECT_EQ(ca.Number[16], 6);
  const Strf_Atom& o2 = ph.Atoms[3];
  EXPECT_EQ(o2.N_t, 0);
  EXPECT_EQ(o2.Number[2], 12);
  EXPECT_EQ(o2.Multiplier[2], -1.0);
  EXPECT_EQ(o2.Number[4], 14);
  EXPECT_EQ(o2.Multiplier[4], 0.5);
  // Ca, Ti, O: one species each, the two oxygens share theirs.
  ASSERT_EQ(ph.Species.size(), 3u);
  EXPECT_EQ(ph.Atoms[0].Species, 1);
  EXPECT_EQ(ph.Atoms[1].Species, 2);
  EXPECT_EQ(ph.Atoms[2].Species, 3);
  EXPECT_EQ(ph.Atoms[3].Species, 3);
  float b = 0;
  for (const auto& [sym, sp] : std::vector<std::pair<const char*, int>>{{"Ca", 1}, {"Ti", 2}, {"O", 3}}) {
    gemlat::Get_Neutron_Scattering_Length(sym, b);
    const Strf_Species& s = ph.Species[static_cast<std::size_t>(sp - 1)];
    EXPECT_FLOAT_EQ(static_cast<float>(s.Dfp), b) << sym;
    EXPECT_EQ(s.Dfpp, 0.0) << sym;
    for (double c : s.Coeff) EXPECT_EQ(c, 0.0) << sym;
  }
}

// What switches the derivatives off, the codes in their encoded form, the phase angle
// asked for by Fou, a tabulated species, and indices outside the model.
TEST_F(Model_Strf_Test, SwitchesOfThePhaseAndPattern) {
  Load("strf_perovskite_neutron");
  Strf_Phase ph;
  Pcr_Model& m = Pcr_Model_State();
  m.Phases[0].Structure_Fixed = true;
  Strf_Phase_From_Model(1, 1, ph);
  EXPECT_FALSE(ph.Derivatives);
  m.Phases[0].Structure_Fixed = false;
  pcr::H().Cry = 2;
  Strf_Phase_From_Model(1, 1, ph);
  EXPECT_FALSE(ph.Derivatives);
  pcr::H().Cry = 0;
  pcr::Pat(1).Fou = 1;
  Strf_Phase_From_Model(1, 1, ph);
  EXPECT_TRUE(ph.Want_Phase);
  pcr::Pat(1).Fou = 0;
  pcr::H().Rpa = -4;
  Strf_Phase_From_Model(1, 1, ph);
  EXPECT_TRUE(ph.Want_Phase);
  pcr::H().Rpa = 0;

  // A table for species 1 is read only while Nsc is negative and covers it.
  Scattering_Species_Pattern& t = Scattering_Species_Table()(1);
  t.Points[0] = 2;
  t.Abscissa[0][0] = 0;
  t.Abscissa[0][1] = 1000;
  t.Block[0][0] = 5;
  t.Block[0][1] = 3;
  pcr::Pat(1).Nsc = -1;
  Strf_Phase_From_Model(1, 1, ph);
  ASSERT_EQ(ph.Species[0].Table.size(), 2u);
  EXPECT_EQ(ph.Species[0].Table[1][0], 1000.0);
  EXPECT_EQ(ph.Species[0].Table[1][1], 3.0);
  EXPECT_EQ(ph.Nsc, -1);
  EXPECT_TRUE(ph.Species[1].Table.empty());
  double f = 0, fpp = 0;
  Scattering_Amplitude(ph, ph.Atoms[0], 0.0625, f, fpp);   // x = 500: halfway
  EXPECT_NEAR(f, 4.0 + ph.Species[0].Dfp, 1e-6);

  // Encoded codes are no multipliers: the view then has no parameter numbers.
  Encode_Refinement_Codes();
  Strf_Phase_From_Model(1, 1, ph);
  for (const Strf_Atom& a : ph.Atoms)
    for (int n : a.Number) EXPECT_EQ(n, 0);
  Decode_Refinement_Codes();

  for (const auto& [phase, pattern] : std::vector<std::pair<int, int>>{{0, 1}, {17, 1}, {1, 0}, {1, NPATT + 1}}) {
    Strf_Phase_From_Model(phase, pattern, ph);
    EXPECT_TRUE(ph.Ops.empty() && ph.Atoms.empty() && ph.Species.empty()) << phase << " " << pattern;
  }
}

// The dispatch record carries the job codes, Irf and the nuclear view, so the nuclear
// member computes what the view gives alone.
TEST_F(Model_Strf_Test, DispatchRecordComputesTheNuclearView) {
  Load("strf_perovskite_neutron");
  Strf_Phase nuclear;
  Strf_Phase_Model model;
  Strf_Phase_Model_From_Model(1, 1, nuclear, model);
  EXPECT_EQ(model.Nuclear, &nuclear);
  EXPECT_EQ(model.Codes.Jbt, 0);
  EXPECT_EQ(model.Irf, 0);
  Strf_Reflection r;
  r.Hkl = {1, 2, 1};
  r.Ss = 0.25 * (1 / (5.4423 * 5.4423) + 4 / (7.6401 * 7.6401) + 1 / (5.3796 * 5.3796));
  const Reflection_Strf_Result res = Calc_Reflection_Strf(model, r, Strf_Road::Refinement, {}, false);
  EXPECT_TRUE(res.Computed);
  EXPECT_EQ(res.Job.First, Strf_Member::Nuclear);
  EXPECT_DOUBLE_EQ(res.fc2, Calc_Strf_Nuclear(nuclear, r.Hkl, r.Ss, 0, 0, {}).fc2);
  EXPECT_GT(res.fc2, 0.0);
  // A phase without moments gets no magnetic view.
  Strf_Mag_Phase magnetic;
  Strf_Phase_Model_From_Model(1, 1, nuclear, magnetic, model);
  EXPECT_EQ(model.Magnetic, nullptr);
  EXPECT_EQ(model.Nuclear, &nuclear);
}

double Fc2_Of(const std::array<double, 3>& h) {
  Strf_Phase ph;
  Strf_Phase_From_Model(1, 1, ph);
  return Calc_Strf_Nuclear(ph, h, Ss_Of(h), 0, 0, {}).fc2;
}

// The atom slots of phase 1 that carry refined parameter n, with their multipliers.
struct Slot_Ref {
  int atom, slot;
  float multiplier;
};
std::vector<Slot_Ref> Slots_Of(int n) {
  Pcr_Model& m = Pcr_Model_State();
  std::vector<Slot_Ref> out;
  for (int g = m.Atom_Offset(1) + 1; g <= m.Atom_Offset(1) + m.Phases[0].Nat; ++g)
    for (int p = 1; p <= Atom_Slots; ++p)
      if (m.Atom_Parameters.N(g, p) == n) out.push_back({g, p, m.Atom_Parameters.C(g, p)});
  return out;
}

// The derivative of fc2 for every refined parameter (deriv, fc2 the value they go with)
// against central differences of fc2_of with the parameter moved in the model: each of its
// slots by its multiplier times delta_of(first slot), the step being the shift the first
// float slot really took. one_slot: the fixture refines one slot per parameter; floor: the
// absolute part of the tolerance, added to fc2.
void Expect_Central_Differences(const std::vector<float>& deriv, double fc2, const std::function<double()>& fc2_of,
                                const std::function<double(int)>& delta_of, double floor, bool one_slot,
                                const std::string& where) {
  auto& ap = Pcr_Model_State().Atom_Parameters;
  for (int n = 1; n <= static_cast<int>(deriv.size()); ++n) {
    const std::vector<Slot_Ref> slots = Slots_Of(n);
    if (one_slot) {
      ASSERT_EQ(slots.size(), 1u) << "parameter " << n;
    }
    ASSERT_FALSE(slots.empty()) << "parameter " << n;
    const int p = slots[0].slot;
    const double delta = delta_of(p);
    std::vector<float> saved;
    for (const Slot_Ref& s : slots) saved.push_back(ap.V(s.atom, s.slot));
    auto move = [&](double by) {
      for (std::size_t k = 0; k < slots.size(); ++k)
        ap.V(slots[k].atom, slots[k].slot) = static_cast<float>(saved[k] + slots[k].multiplier * by);
    };
    move(delta);
    const double up = ap.V(slots[0].atom, slots[0].slot);
    const double fp = fc2_of();
    move(-delta);
    const double down = ap.V(slots[0].atom, slots[0].slot);
    const double fm = fc2_of();
    move(0);
    const double cd = (fp - fm) / ((up - down) / slots[0].multiplier);
    EXPECT_NEAR(deriv[static_cast<std::size_t>(n - 1)], cd, 2e-3 * std::fabs(cd) + 1e-4 * (fc2 + floor))
        << where << " parameter " << n << " slot " << p;
  }
}

std::string Hkl_Text(const std::array<double, 3>& h) {
  std::ostringstream o;
  o << "hkl " << h[0] << " " << h[1] << " " << h[2];
  return o.str();
}

// Every refined parameter of the derivative fixtures, by the slot kind it moves: the
// derivative of fc2 the structure factor gives against central differences of fc2 with
// the parameter moved in the model (each slot by its multiplier times the shift) and the
// view built again.
class Model_Strf_Derivatives : public Model_Strf_Test, public ::testing::WithParamInterface<const char*> {};

TEST_P(Model_Strf_Derivatives, MatchCentralDifferencesThroughTheModel) {
  const std::vector<std::array<double, 3>> hkls = {{1, 0, 1}, {1, 1, 1}, {0, 2, 0}, {2, 1, 1}, {1, 2, 3},
                                                    {3, 1, 2}, {2, 3, 1}, {4, 2, 1}, {1, 5, 2}, {3, 4, 4}};
  {
    Load(GetParam());
    if (HasFatalFailure()) return;
    const int npar = pcr::H().Refined_Parameter_Count;
    ASSERT_GT(npar, 0);
    Strf_Phase ph;
    Strf_Phase_From_Model(1, 1, ph);
    ASSERT_TRUE(ph.Derivatives);
    // Every slot kind is refined somewhere, and one multiplier is not +-1.
    std::vector<bool> kinds(Atom_Slots + 1, false);
    bool odd_multiplier = false, negative_multiplier = false;
    for (int n = 1; n <= npar; ++n)
      for (const Slot_Ref& s : Slots_Of(n)) {
        kinds[static_cast<std::size_t>(s.slot)] = true;
        odd_multiplier = odd_multiplier || std::fabs(s.multiplier) != 1.0f;
        negative_multiplier = negative_multiplier || s.multiplier < 0;
      }
    const bool form_factors = std::string(GetParam()) == "strf_form_factors_xray";
    if (form_factors) {
      for (int p : {19, 20, 21, 22}) EXPECT_TRUE(kinds[static_cast<std::size_t>(p)]) << "slot " << p;
    } else {
      for (int p : {1, 2, 3, 4, 5, 13, 14, 15, 17}) EXPECT_TRUE(kinds[static_cast<std::size_t>(p)]) << "slot " << p;
      EXPECT_TRUE(odd_multiplier);
      EXPECT_TRUE(negative_multiplier);
    }
    for (const auto& h : hkls) {
      std::vector<float> deriv(static_cast<std::size_t>(npar), 0.0f);
      const double fc2 = Calc_Strf_Nuclear(ph, h, Ss_Of(h), 0, 0, deriv).fc2;
      Expect_Central_Differences(
          deriv, fc2, [&] { return Fc2_Of(h); },
          [](int p) { return p <= 3 ? 1e-3 : p == 4 ? 1e-2 : p == 5 ? 1e-3 : p <= 18 ? 1e-4 : 1e-3; }, 1.0, false,
          Hkl_Text(h));
      if (HasFatalFailure()) return;
    }
  }
}

// The neutron perovskite (an anisotropic atom on a mirror, multipliers 0.5 and -1), an
// X-ray variant with f'' and an anisotropic atom in the general position, all six betas
// refined, and an acentric phase whose SASH atom and spherical shell refine their
// form-factor slots.
INSTANTIATE_TEST_SUITE_P(Fixtures, Model_Strf_Derivatives,
                         ::testing::Values("strf_perovskite_neutron", "strf_derivatives_xray",
                                           "strf_form_factors_xray"));

// Atoms with a form-factor model: the view carries the phase's function, which gives each
// object the form factor of its type from its own slots and the species named by its
// label, and the SASH atom its definition with the local axes read column by column.
TEST_F(Model_Strf_Test, FormFactorAtomsGetTheirModel) {
  Load("strf_form_factors_xray");
  Strf_Phase ph;
  Strf_Phase_From_Model(1, 1, ph);
  ASSERT_EQ(ph.Atoms.size(), 3u);
  ASSERT_TRUE(static_cast<bool>(ph.Form_Factor));
  EXPECT_LT(ph.Atoms[0].Species, 0);
  EXPECT_LT(ph.Atoms[1].Species, 0);
  EXPECT_GT(ph.Atoms[2].Species, 0);
  // The species of the objects are iron and carbon, from their labels.
  gemlat::Load_Xray_Form_Factor_Table();
  auto coeff_a1 = [](const char* symb) {
    for (const auto& r : gemlat::Xray_Form)
      if (std::string(r.Symb).substr(0, std::string(symb).size()) == symb) return r.a[0];
    return -1.0f;
  };
  const Strf_Species& fe = ph.Species[static_cast<std::size_t>(-ph.Atoms[0].Species - 1)];
  const Strf_Species& c = ph.Species[static_cast<std::size_t>(-ph.Atoms[1].Species - 1)];
  EXPECT_FLOAT_EQ(static_cast<float>(fe.Coeff[0]), coeff_a1("fe"));
  EXPECT_FLOAT_EQ(static_cast<float>(c.Coeff[0]), coeff_a1("c "));

  Sash_Definition def;
  def.Ylmp = true;
  def.N = 2;
  def.Index[0] = {0, 0, 0};
  def.Index[1] = {1, 0, 1};
  def.M = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}};   // the file's columns (1,0,0), (0,0,1), (0,-1,0)
  const M3 orth = [&] {
    M3 o{};
    for (std::size_t r = 0; r < 3; ++r)
      for (std::size_t k = 0; k < 3; ++k) o[r][k] = Pcr_Model_State().Phases[0].Cell.Orth_Cr_cel[r][k];
    return o;
  }();
  for (const std::array<double, 3>& h : std::vector<std::array<double, 3>>{{0, 1, 0}, {0, 0, 1}, {1, 2, 3}, {-2, 1, 1}}) {
    const double ss = Ss_Of(h);
    const Form_Factor_Value g0 = ph.Form_Factor(0, h, ss, nullptr, nullptr);
    const Form_Factor_Value e0 =
        Calc_Sash_Form_Factor(def, fe, ph.Jtyp, Pcr_Model_State().Phases[0].Cell, ph.Atoms[0].Slot, ss, h, nullptr, nullptr);
    EXPECT_NEAR(g0.re, e0.re, 1e-9 + 1e-6 * std::fabs(e0.re)) << h[0] << h[1] << h[2];
    EXPECT_NEAR(g0.im, e0.im, 1e-9 + 1e-6 * std::fabs(e0.im)) << h[0] << h[1] << h[2];
    const Form_Factor_Value g1 = ph.Form_Factor(1, h, ss, nullptr, nullptr);
    const Form_Factor_Value e1 = Calc_Object_Form_Factor("SPHS", c, ph.Jtyp, orth, ph.Atoms[1].Slot, ss, h, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(g1.re, e1.re);
    EXPECT_DOUBLE_EQ(g1.im, e1.im);
  }
  // Along b the local z axis is b: the l = 1 term is there, and its sign is the frame's.
  const std::array<double, 3> b = {0, 1, 0};
  Sash_Definition flipped = def;
  flipped.M = {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}};
  const double ss = Ss_Of(b);
  const Form_Factor_Value g = ph.Form_Factor(0, b, ss, nullptr, nullptr);
  const Form_Factor_Value f =
      Calc_Sash_Form_Factor(flipped, fe, ph.Jtyp, Pcr_Model_State().Phases[0].Cell, ph.Atoms[0].Slot, ss, b, nullptr, nullptr);
  EXPECT_GT(std::fabs(g.im - f.im), 1e-3 * std::fabs(g.im));
}

// fc2 of the example structures (rutile and the perovskite with X-rays at Cu K-alpha1, the
// perovskite with neutrons), of an acentric trigonal structure with anomalous terms, and
// of structures on F, I and R lattices (one of them centric with the centre off the
// origin), against the direct summation of an independent program given the same
// scattering data (scripts/cctbx-reference.py prints the table).
struct Reference_Row {
  int h, k, l;
  double fc2;
};
struct Reference_Structure {
  const char* code;
  std::vector<Reference_Row> rows;
};

const std::vector<Reference_Structure>& References() {
  static const std::vector<Reference_Structure> table = {
// Made by scripts/cctbx-reference.py (cctbx, direct summation, our scattering data).
    {"strf_rutile_xray",
     {{1, 1, 0, 1452.34709}, {1, 0, 1, 607.708646}, {2, 0, 0, 225.570463}, {1, 1, 1, 320.01674},
      {2, 1, 0, 131.862375}, {2, 1, 1, 921.210967}, {2, 2, 0, 1200.28928}, {0, 0, 2, 1416.91273},
      {3, 1, 0, 389.98625}, {2, 2, 1, 28.2856506}, {3, 0, 1, 1092.60843}, {1, 1, 2, 559.021298},
      {3, 1, 1, 32.4286249}, {3, 2, 0, 13.9282922}, {2, 0, 2, 154.41209}, {2, 1, 2, 40.2782086},
      {3, 2, 1, 171.344251}, {4, 0, 0, 455.200945}, {4, 1, 0, 78.7736077}, {2, 2, 2, 581.872848},
      {3, 3, 0, 633.764799}, {4, 1, 1, 296.973577}, {3, 1, 2, 231.438108}, {4, 2, 0, 265.399784},
      {3, 3, 1, 4.9757799}, {4, 2, 1, 24.7975177}, {3, 2, 2, 6.66567915}, {1, 0, 3, 193.854969},
      {1, 1, 3, 46.4852531}, {4, 3, 0, 13.9406303}, {4, 0, 2, 289.095139}, {5, 1, 0, 320.316959}}},
    {"strf_perovskite_neutron",
     {{0, 1, 1, 0.978510759}, {1, 0, 1, 2.07277543}, {0, 2, 0, 2.05997545}, {1, 1, 1, 1.35448827},
      {2, 0, 0, 4.30243987}, {1, 2, 1, 3.22798553}, {0, 0, 2, 1.56801508}, {2, 1, 0, 2.0037287},
      {2, 0, 1, 4.79068095}, {1, 0, 2, 3.84736614}, {2, 1, 1, 0.797364818}, {0, 3, 1, 8.25717475},
      {1, 1, 2, 0.242458353}, {2, 2, 0, 66.03386}, {0, 2, 2, 80.2950991}, {1, 3, 1, 0.0432979183},
      {2, 2, 1, 3.10654077}, {1, 2, 2, 3.75432185}, {2, 0, 2, 28.1971181}, {0, 4, 0, 28.6630908},
      {2, 3, 0, 10.5930905}, {2, 1, 2, 5.31401507}, {2, 3, 1, 5.90857586}, {1, 3, 2, 0.000945694013},
      {0, 1, 3, 0.794126886}, {3, 0, 1, 3.64666154}, {2, 2, 2, 2.19138524}, {1, 4, 1, 1.7603314},
      {1, 0, 3, 0.19964339}, {3, 1, 1, 3.00840262}, {1, 1, 3, 0.0392880204}, {3, 2, 1, 0.381530657}}},
    {"strf_perovskite_xray",
     {{0, 1, 1, 194.932132}, {1, 0, 1, 817.97135}, {0, 2, 0, 815.393218}, {1, 1, 1, 131.017315},
      {2, 0, 0, 10009.8589}, {1, 2, 1, 10551.8294}, {0, 0, 2, 11659.5116}, {2, 1, 0, 299.280812},
      {2, 0, 1, 437.164547}, {1, 0, 2, 347.655614}, {2, 1, 1, 45.3580684}, {0, 3, 1, 628.435397},
      {1, 1, 2, 59.6194608}, {2, 2, 0, 1479.88038}, {0, 2, 2, 2091.03188}, {1, 3, 1, 0.120237555},
      {2, 2, 1, 228.733983}, {1, 2, 2, 274.006297}, {2, 0, 2, 21402.1479}, {0, 4, 0, 21543.6161},
      {2, 3, 0, 814.370566}, {2, 1, 2, 441.812945}, {2, 3, 1, 384.972063}, {1, 3, 2, 9.43823318},
      {0, 1, 3, 6.17513916}, {3, 0, 1, 222.456923}, {2, 2, 2, 320.98207}, {1, 4, 1, 354.220051},
      {1, 0, 3, 645.976955}, {3, 1, 1, 69.2710854}, {1, 1, 3, 0.0368937412}, {3, 2, 1, 9197.73007}}},
    {"strf_trigonal_xray",
     {{1, 0, 0, 0.0579666216}, {1, 0, -1, 885.900087}, {1, 0, 1, 28.0712725}, {1, 1, 0, 1579.61723},
      {1, 0, 2, 1432.82692}, {1, 0, -2, 339.954135}, {1, 1, 1, 179.909427}, {2, 0, 0, 688.49431},
      {2, 0, 1, 1009.14127}, {2, 0, -1, 208.954046}, {1, 1, 2, 1440.9348}, {0, 0, 3, 292.742871},
      {2, 0, -2, 3.04151105}, {2, 0, 2, 787.705762}, {1, 0, -3, 68.1307349}, {1, 0, 3, 80.1534008},
      {2, 1, 0, 515.348666}, {2, 1, 1, 372.097105}, {2, 1, -1, 513.25629}, {1, 1, 3, 20.6006815},
      {3, 0, 0, 8.66275451}, {2, 1, 2, 165.375974}, {2, 1, -2, 464.819216}, {2, 0, 3, 63.5439226},
      {2, 0, -3, 337.327001}, {3, 0, -1, 4.19040238}, {3, 0, 1, 349.938244}, {1, 0, 4, 492.796587},
      {1, 0, -4, 411.817997}, {3, 0, 2, 1142.22709}, {3, 0, -2, 0.214713992}, {2, 2, 0, 242.037853}}},
    {"strf_diamond_xray",
     {{1, 1, 1, 3636.05381}, {0, 2, 2, 4835.857}, {1, 3, 1, 2082.19068}, {2, 2, 2, 1.34536129e-28},
      {0, 4, 0, 3405.09199}, {1, 3, 3, 1527.37485}, {2, 4, 2, 2571.40158}, {3, 3, 3, 1163.18432},
      {1, 5, 1, 1163.18432}, {0, 4, 4, 1976.48749}, {1, 5, 3, 898.07004}, {2, 4, 4, 1.63131391e-28},
      {0, 6, 2, 1536.53727}, {3, 5, 3, 700.97119}, {2, 6, 2, 1.27498357e-28}, {4, 4, 4, 1207.28801},
      {1, 5, 5, 552.953643}, {1, 7, 1, 552.953643}, {2, 6, 4, 958.646908}, {1, 7, 3, 440.803047},
      {3, 5, 5, 440.803047}, {0, 8, 0, 769.206129}, {3, 7, 3, 355.067593}, {4, 6, 4, 1.27077878e-28},
      {0, 6, 6, 623.565895}, {2, 8, 2, 623.565895}, {5, 5, 5, 288.930138}, {1, 7, 5, 288.930138},
      {2, 6, 6, 1.03536891e-28}, {0, 8, 4, 510.574322}, {1, 9, 1, 237.442365}, {3, 7, 5, 237.442365}}},
    {"strf_anatase_xray",
     {{1, 0, 1, 3671.80411}, {1, 0, 3, 550.723357}, {0, 0, 4, 7106.99183}, {1, 1, 2, 698.880258},
      {2, 0, 0, 8415.27894}, {2, 0, 2, 3.05052037e-28}, {1, 0, 5, 3493.27778}, {2, 1, 1, 1812.75472},
      {2, 1, 3, 422.765468}, {2, 0, 4, 3802.43778}, {1, 1, 6, 2042.9097}, {2, 2, 0, 4693.69405},
      {1, 0, 7, 227.410775}, {2, 1, 5, 2050.86433}, {3, 0, 1, 1140.4206}, {2, 0, 6, 7.48339408e-28},
      {0, 0, 8, 904.692312}, {3, 0, 3, 330.014419}, {2, 2, 4, 2460.45475}, {3, 1, 2, 505.000345},
      {3, 1, 4, 3.32972897e-28}, {2, 1, 7, 194.327572}, {3, 0, 5, 1398.63741}, {3, 2, 1, 811.734164},
      {1, 0, 9, 1093.99336}, {2, 0, 8, 706.99108}, {3, 2, 3, 267.277265}, {3, 1, 6, 1094.6729},
      {4, 0, 0, 2283.3089}, {4, 0, 2, 2.79678673e-28}, {3, 0, 7, 167.79563}, {3, 2, 5, 1050.79026}}},
    {"strf_rhombohedral_xray",
     {{1, 0, -2, 52288.0478}, {1, 0, 4, 32619.5508}, {1, 1, 0, 21041.508}, {0, 0, 6, 16608.917},
      {1, 1, 3, 5459.20028}, {2, 0, 2, 22837.0766}, {2, 0, -4, 38725.8492}, {1, 1, 6, 36441.2713},
      {2, 1, 1, 647.90619}, {2, 1, -2, 25774.3954}, {1, 0, -8, 24104.3374}, {2, 1, 4, 23957.2085},
      {3, 0, 0, 39999.1004}, {2, 1, -5, 462.145846}, {2, 0, 8, 24035.4673}, {1, 0, 10, 21606.1075},
      {1, 1, 9, 1853.63702}, {2, 2, 0, 15105.0764}, {2, 1, 7, 347.187366}, {3, 0, 6, 12330.9723},
      {3, 0, -6, 11938.7997}, {2, 2, 3, 1002.03759}, {3, 1, -1, 566.37045}, {3, 1, 2, 22502.7229},
      {2, 1, -8, 17437.1517}, {2, 0, -10, 15477.8086}, {3, 1, -4, 13362.254}, {0, 0, 12, 20957.8114},
      {3, 1, 5, 450.324176}, {2, 2, 6, 19258.2334}, {4, 0, -2, 19235.4129}, {2, 1, 10, 14855.0396}}}
  };
  return table;
}

class Model_Strf_Reference : public Model_Strf_Test, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(Model_Strf_Reference, IntensityFactorsAgree) {
  const Reference_Structure& ref = References()[GetParam()];
  Load(ref.code);
  if (HasFatalFailure()) return;
  Strf_Phase ph;
  Strf_Phase_From_Model(1, 1, ph);
  double largest = 0;
  for (const Reference_Row& r : ref.rows) largest = std::max(largest, r.fc2);
  for (const Reference_Row& r : ref.rows) {
    const std::array<double, 3> h = {double(r.h), double(r.k), double(r.l)};
    const double fc2 = Calc_Strf_Nuclear(ph, h, Ss_Of(h), 0, 0, {}).fc2;
    EXPECT_NEAR(fc2, r.fc2, 1e-4 * r.fc2 + 1e-7 * largest) << ref.code << " hkl " << r.h << " " << r.k << " " << r.l;
  }
}

// The view is read only by the structure factor: many reflections on four threads give
// the values and derivatives of one thread bit for bit, form-factor atoms included.
TEST_F(Model_Strf_Test, ThreadsGiveTheResultsOfOneThread) {
  for (const char* code : {"strf_form_factors_xray", "strf_derivatives_xray"}) {
    SCOPED_TRACE(code);
    Load(code);
    if (HasFatalFailure()) return;
    Strf_Phase ph;
    Strf_Phase_From_Model(1, 1, ph);
    std::vector<std::array<double, 3>> hkl;
    std::vector<double> ss;
    for (int h = -3; h <= 3; ++h)
      for (int k = -3; k <= 3; ++k)
        for (int l = 1; l <= 4; ++l) {
          hkl.push_back({double(h), double(k), double(l)});
          ss.push_back(Ss_Of(hkl.back()));
        }
    const int npar = pcr::H().Refined_Parameter_Count;
    std::vector<Strf_Result> one(hkl.size()), four(hkl.size());
    std::vector<float> d1(hkl.size() * static_cast<std::size_t>(npar)), d4(d1.size());
    Calc_Strf_Nuclear_List(ph, hkl, ss, one, d1, npar, 1);
    Calc_Strf_Nuclear_List(ph, hkl, ss, four, d4, npar, 4);
    for (std::size_t i = 0; i < hkl.size(); ++i) {
      EXPECT_EQ(one[i].fc2, four[i].fc2) << i;
      EXPECT_EQ(one[i].A, four[i].A) << i;
      EXPECT_EQ(one[i].B, four[i].B) << i;
    }
    EXPECT_EQ(d1, d4);
    EXPECT_NE(std::count(d1.begin(), d1.end(), 0.0f), static_cast<long>(d1.size()));
  }
}

// The magnetic view of an incommensurate phase (one operator with its magnetic matrix, k
// and the -k added by the reader): operators, matrices, vectors, cell and species, and the
// derivatives of the magnetic intensity factor of both satellites against central
// differences through the model, moments, magnetic phase and betas included.
TEST_F(Model_Strf_Test, MagneticViewAndItsDerivatives) {
  Load("strf_magnetic_neutron");
  if (HasFatalFailure()) return;
  Strf_Mag_Phase ph;
  Strf_Mag_Phase_From_Model(1, 1, ph);
  EXPECT_EQ(ph.Jbt, 1);
  ASSERT_EQ(ph.Ops.size(), 1u);
  EXPECT_EQ(ph.Nsym, 1);
  EXPECT_EQ(ph.MagMat, 1);
  ASSERT_EQ(ph.Matrix_Code.size(), 1u);
  EXPECT_EQ(ph.Matrix_Code[0], std::vector<int>{1});
  EXPECT_EQ(ph.Nvk, 2);
  EXPECT_TRUE(ph.Minus_K_Added);
  EXPECT_EQ(ph.K_Equiv, (std::vector<int>{0, 0}));
  EXPECT_FLOAT_EQ(static_cast<float>(ph.Cell[1]), 6.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(ph.Cell[4]), 100.0f);
  ASSERT_EQ(ph.Atoms.size(), 1u);
  const Mag_Atom& fe = ph.Atoms[0];
  EXPECT_EQ(fe.Mag, 1);
  EXPECT_EQ(fe.Vek, 0);   // every vector
  EXPECT_EQ(fe.N_t, 1);
  ASSERT_GE(fe.Species, 1);
  EXPECT_FLOAT_EQ(static_cast<float>(fe.Slot[5]), 1.5f);    // Rx
  EXPECT_FLOAT_EQ(static_cast<float>(fe.Slot[11]), 0.1f);   // MagPh
  // The <j0> coefficients of the species are those of the table's MFE3.
  for (const auto& r : gemlat::Magnetic_J0_Table) {
    if (std::string(r.Symb).substr(0, 4) == "MFE3") {
      EXPECT_FLOAT_EQ(static_cast<float>(ph.Species[static_cast<std::size_t>(fe.Species - 1)].Coeff[0]), r.Coeff[0]);
    }
  }

  // The dispatch record sends a satellite to the magnetic member with this view.
  {
    Strf_Phase nuclear;
    Strf_Mag_Phase magnetic;
    Strf_Phase_Model model;
    Strf_Phase_Model_From_Model(1, 1, nuclear, magnetic, model);
    ASSERT_EQ(model.Magnetic, &magnetic);
    Strf_Reflection r;
    r.Hkl = {1.3, 0.0, 0.1};
    r.Ss = Ss_Of(r.Hkl);
    r.Ihkl = 1;
    const Reflection_Strf_Result res = Calc_Reflection_Strf(model, r, Strf_Road::Refinement, {}, false);
    EXPECT_TRUE(res.Computed);
    EXPECT_EQ(res.Job.First, Strf_Member::Magnetic);
    Strf_Mag_Phase alone;
    Strf_Mag_Phase_From_Model(1, 1, alone);
    EXPECT_DOUBLE_EQ(res.fc2, Calc_Strf_Magnetic(alone, r.Hkl, r.Ss, 1, nullptr, {}).fc2);
    EXPECT_GT(res.fc2, 0.0);
  }
  const int npar = pcr::H().Refined_Parameter_Count;
  ASSERT_EQ(npar, 10);
  const std::array<double, 3> k = {0.3, 0.0, 0.1};
  auto fc2_of = [&](const std::array<double, 3>& H, int nu, std::vector<float>* deriv) {
    Strf_Mag_Phase v;
    Strf_Mag_Phase_From_Model(1, 1, v);
    std::vector<double> dslot(deriv ? v.Atoms.size() * Atom_Slots : 0);
    const double f = Calc_Strf_Magnetic(v, H, Ss_Of(H), nu, nullptr, dslot).fc2;
    if (deriv) Add_Slot_Derivatives<Mag_Atom>(v.Atoms, dslot, 18, *deriv);
    return f;
  };
  for (const std::array<int, 3>& hkl : std::vector<std::array<int, 3>>{{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {1, 1, -1}, {2, 1, 1}}) {
    for (int nu : {1, 2}) {
      const double sign = nu == 1 ? 1.0 : -1.0;
      const std::array<double, 3> H = {hkl[0] + sign * k[0], hkl[1] + sign * k[1], hkl[2] + sign * k[2]};
      std::vector<float> deriv(static_cast<std::size_t>(npar), 0.0f);
      const double fc2 = fc2_of(H, nu, &deriv);
      EXPECT_GT(fc2, 0.0);
      Expect_Central_Differences(
          deriv, fc2, [&] { return fc2_of(H, nu, nullptr); },
          [](int p) { return p <= 3 ? 1e-3 : p == 4 ? 1e-2 : p >= 13 ? 1e-4 : 1e-3; }, 1e-3, true, Hkl_Text(H));
      if (HasFatalFailure()) return;
    }
  }
}

// Basis functions of one representation with real and imaginary parts on two operators:
// the view carries each operator's vectors and the coefficients' real/imaginary flags, and
// the derivatives of both satellites match central differences through the model.
TEST_F(Model_Strf_Test, MagneticBasisViewAndItsDerivatives) {
  Load("strf_magnetic_basis_neutron");
  if (HasFatalFailure()) return;
  Strf_Mag_Phase ph;
  Strf_Mag_Phase_From_Model(1, 1, ph);
  EXPECT_EQ(ph.Isy, -2);
  ASSERT_EQ(ph.Ops.size(), 2u);
  EXPECT_EQ(ph.MagMat, 1);
  EXPECT_EQ(ph.N_Bas, 2);
  EXPECT_EQ(ph.Coef_Imag_Flag, (std::vector<int>{0, 1}));
  ASSERT_EQ(ph.BASR.size(), 1u);
  ASSERT_EQ(ph.BASR[0].size(), 2u);
  EXPECT_EQ(ph.BASR[0][1][1], (std::array<double, 3>{0, -1, 0}));
  EXPECT_EQ(ph.BASI[0][0][1], (std::array<double, 3>{0, 0, 0.5}));
  EXPECT_EQ(ph.BASI[0][1][0], (std::array<double, 3>{0, 0, 0.5}));

  const int npar = pcr::H().Refined_Parameter_Count;
  ASSERT_EQ(npar, 6);
  const std::array<double, 3> k = {0.3, 0.0, 0.1};
  auto fc2_of = [&](const std::array<double, 3>& H, int nu, std::vector<float>* deriv) {
    Strf_Mag_Phase v;
    Strf_Mag_Phase_From_Model(1, 1, v);
    std::vector<double> dslot(deriv ? v.Atoms.size() * Atom_Slots : 0);
    const double f = Calc_Strf_Magnetic_Basis(v, H, Ss_Of(H), nu, nullptr, dslot).fc2;
    if (deriv) Add_Slot_Derivatives<Mag_Atom>(v.Atoms, dslot, 18, *deriv);
    return f;
  };
  for (const std::array<int, 3>& hkl : std::vector<std::array<int, 3>>{{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {2, 1, -1}}) {
    for (int nu : {1, 2}) {
      const double sign = nu == 1 ? 1.0 : -1.0;
      const std::array<double, 3> H = {hkl[0] + sign * k[0], hkl[1] + sign * k[1], hkl[2] + sign * k[2]};
      std::vector<float> deriv(static_cast<std::size_t>(npar), 0.0f);
      const double fc2 = fc2_of(H, nu, &deriv);
      EXPECT_GT(fc2, 0.0);
      Expect_Central_Differences(
          deriv, fc2, [&] { return fc2_of(H, nu, nullptr); }, [](int p) { return p == 4 ? 1e-2 : 1e-3; }, 1e-3, true,
          Hkl_Text(H));
      if (HasFatalFailure()) return;
    }
  }
}

// A modulated phase with one wave per atom on k = (1/2, 0, 0) and two operators whose
// displacement matrices differ: the view's waves, vectors and matrices, and the
// derivatives of main reflections and satellites against central differences through the
// model, the wave amplitudes and phases included.
TEST_F(Model_Strf_Test, ModulatedViewAndItsDerivatives) {
  Load("strf_modulated_xray");
  if (HasFatalFailure()) return;
  Strf_Modulated_Phase ph;
  Strf_Modulated_Phase_From_Model(1, 1, ph);
  ASSERT_EQ(ph.Base.Atoms.size(), 2u);
  ASSERT_EQ(ph.Waves.size(), 2u);
  EXPECT_EQ(ph.Waves[0].N_Waves, 1);
  EXPECT_EQ(ph.Waves[0].Kvec[0], 1);
  EXPECT_EQ(ph.Waves[0].Set[0], 1);
  ASSERT_EQ(ph.Kvectors.size(), 1u);
  EXPECT_EQ(ph.Kvectors[0], (std::array<double, 3>{0.5, 0, 0}));
  EXPECT_EQ(ph.Kvec_Magnetic, std::vector<int>{0});
  ASSERT_EQ(ph.Displacement_Code.size(), 1u);
  EXPECT_EQ(ph.Displacement_Code[0], (std::vector<int>{1, -1}));
  EXPECT_FLOAT_EQ(static_cast<float>(ph.Cell[2]), 7.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(ph.Base.Atoms[0].Slot[18]), 0.02f);   // A_x of the wave
  EXPECT_FLOAT_EQ(static_cast<float>(ph.Base.Atoms[1].Slot[24]), 0.25f);   // its phase

  // The dispatch record sends main reflections and satellites to the modulated member.
  {
    Strf_Phase_Views views;
    Strf_Phase_Model model;
    Strf_Phase_Model_From_Model(1, 1, views, model);
    ASSERT_EQ(model.Modulated, &views.Modulated);
    EXPECT_EQ(model.Kvec_Magnetic, std::vector<int>{0});
    for (const auto& [H, ihkl] : std::vector<std::pair<std::array<double, 3>, int>>{{{1, 1, 0}, 0}, {{1.5, 0, 1}, 1}}) {
      Strf_Reflection r;
      r.Hkl = H;
      r.Ss = Ss_Of(H);
      r.Ihkl = ihkl;
      const Reflection_Strf_Result res = Calc_Reflection_Strf(model, r, Strf_Road::Refinement, {}, false);
      EXPECT_TRUE(res.Computed);
      EXPECT_EQ(res.Job.First, Strf_Member::Modulated);
      Strf_Modulated_Phase alone;
      Strf_Modulated_Phase_From_Model(1, 1, alone);
      EXPECT_DOUBLE_EQ(res.fc2, Calc_Strf_Modulated(alone, H, r.Ss, 0, 0, {}).F.fc2);
    }
  }
  const int npar = pcr::H().Refined_Parameter_Count;
  ASSERT_EQ(npar, 8);
  auto fc2_of = [&](const std::array<double, 3>& H, std::vector<float>* deriv) {
    Strf_Modulated_Phase v;
    Strf_Modulated_Phase_From_Model(1, 1, v);
    std::vector<double> dslot(deriv ? v.Base.Atoms.size() * Atom_Slots : 0);
    const Modulated_Result r = Calc_Strf_Modulated(v, H, Ss_Of(H), 0, 0, dslot);
    EXPECT_TRUE(r.Cells.Ok) << r.Cells.Message;
    EXPECT_EQ(r.Cells.N[0], 2);
    if (deriv) Add_Slot_Derivatives<Strf_Atom>(v.Base.Atoms, dslot, Atom_Slots, *deriv);
    return r.F.fc2;
  };
  for (const std::array<double, 3>& H :
       std::vector<std::array<double, 3>>{{1, 1, 0}, {2, 0, 1}, {1.5, 0, 1}, {0.5, 2, -1}, {-1.5, 1, 2}, {2.5, 1, 1}}) {
    std::vector<float> deriv(static_cast<std::size_t>(npar), 0.0f);
    const double fc2 = fc2_of(H, &deriv);
    EXPECT_GT(fc2, 0.0);
    Expect_Central_Differences(
        deriv, fc2, [&] { return fc2_of(H, nullptr); }, [](int p) { return p == 4 ? 1e-2 : 1e-3; }, 1.0, true,
        Hkl_Text(H));
    if (HasFatalFailure()) return;
  }
}

// One phase seen by an X-ray and a neutron pattern: each pattern's view has that pattern's
// species and job, and gives the intensity factors of the one-pattern references.
TEST_F(Model_Strf_Test, JointPhaseTakesEachPatternsScattering) {
  Load("strf_joint", {"strf_joint_xray.dat", "strf_joint_neutron.dat"});
  if (HasFatalFailure()) return;
  ASSERT_EQ(pcr::H().NPATT, 2);
  for (const auto& [pattern, code] : std::vector<std::pair<int, std::string>>{{1, "strf_perovskite_xray"},
                                                                              {2, "strf_perovskite_neutron"}}) {
    Strf_Phase ph;
    Strf_Phase_From_Model(1, pattern, ph);
    EXPECT_EQ(ph.Jtyp, pattern == 1 ? 0 : 1);
    ASSERT_EQ(ph.Atoms.size(), 4u);
    ASSERT_FALSE(ph.Species.empty());
    // X-ray species have form-factor coefficients, neutron ones only a length.
    EXPECT_EQ(ph.Species[0].Coeff[0] != 0.0, pattern == 1);
    const Reference_Structure* ref = nullptr;
    for (const Reference_Structure& r : References())
      if (code == r.code) ref = &r;
    ASSERT_NE(ref, nullptr);
    double largest = 0;
    for (const Reference_Row& r : ref->rows) largest = std::max(largest, r.fc2);
    for (const Reference_Row& r : ref->rows) {
      const std::array<double, 3> h = {double(r.h), double(r.k), double(r.l)};
      const double fc2 = Calc_Strf_Nuclear(ph, h, Ss_Of(h), 0, 0, {}).fc2;
      EXPECT_NEAR(fc2, r.fc2, 1e-4 * r.fc2 + 1e-7 * largest) << "pattern " << pattern << " hkl " << r.h << r.k << r.l;
    }
  }
}

// The operator sets the references run over: a group centric at the origin keeps its
// proper half (Cen 2), one with its centre elsewhere keeps every operator (Cen 1); K is
// the lattice's centring count times Cen.
TEST_F(Model_Strf_Test, OperatorSetsAndSymmetryFactorsOfTheLattices) {
  struct Case {
    const char* code;
    std::size_t ops;
    int cen;
    double K;
  };
  for (const Case& c : std::vector<Case>{{"strf_rutile_xray", 8, 2, 2},
                                         {"strf_perovskite_xray", 4, 2, 2},
                                         {"strf_trigonal_xray", 6, 1, 1},
                                         {"strf_diamond_xray", 48, 1, 4},
                                         {"strf_anatase_xray", 8, 2, 4},
                                         {"strf_rhombohedral_xray", 6, 1, 3}}) {
    SCOPED_TRACE(c.code);
    Load(c.code);
    if (HasFatalFailure()) return;
    Strf_Phase ph;
    Strf_Phase_From_Model(1, 1, ph);
    EXPECT_EQ(ph.Ops.size(), c.ops);
    EXPECT_EQ(ph.Cen, c.cen);
    EXPECT_EQ(ph.K, c.K);
    EXPECT_EQ(ph.K2, static_cast<int>(c.K * c.K));
  }
}

INSTANTIATE_TEST_SUITE_P(Structures, Model_Strf_Reference, ::testing::Range<std::size_t>(0, References().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return std::string(References()[info.param].code);
                         });

}  // namespace
}  // namespace rivano
