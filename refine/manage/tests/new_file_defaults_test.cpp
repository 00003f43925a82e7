// The model of a new control file and the editor's build of the model.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/stop.h"
#include "refine/base/run_error.h"
#include "refine/dims/dims_state.h"
#include "refine/dims/dynamic_arrays.h"
#include "refine/manage/pattern_management.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/new_file_defaults.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/pcr/tests/pcr_test_support.h"
#include "refine/pcr/resolution_file.h"

namespace rivano {
namespace {

using testing::Get_File;
using testing::Msg;
using testing::Put_File;

// Thrown by a stop hook in place of ending the process, so that a stop reaches the test as an
// exception carrying its exit status.
struct Stopped {
  int status;
};

// Leaves a previous file's values in every part of the model that a reset must clear.
void Dirty_Model() {
  // The values differ from what a reset gives, so a field that a reset forgets keeps a visible
  // trace. The pattern count is left alone because the new-file reset does not set it.
  Pcr_Model& m = Pcr_Model_State();
  m.Head.Nph = 5;
  m.Head.NCY = 30;
  m.Head.Eps = 0.5f;
  m.Head.R_at = 0.3f;
  m.Head.Dum = 2;
  for (auto& p : m.Head.Pat) {
    p.Job = 1;
    p.Npr = 5;
    p.Res = 4;
  }
  for (auto& in : m.Head.Inst) {
    in.Lambda = {0.7f, 0.71f};
    in.Weight = {1.0f, 0.4f};
    in.Bkpos = 70.0f;
    in.Thmax = 120.0f;
  }
  for (auto& ph : m.Phases) {
    ph.Nat = 3;
    ph.Ang = 4;
    ph.Max_dst = 3.1f;
    ph.Phase_Name = "old phase";
    for (auto& pp : ph.Pp) pp.Jtyp = 4;
  }
  m.Atoms[0].Label = "Fe1";
  m.Atom_Parameters.V(1, 1) = 0.25f;
  m.Phase_Pattern_Parameters.V(2, 1, 1) = 7.0f;
  Run_Tail& t = Restraints_Tail().Tail;
  t.T_ini = 20.0f;
  t.Anneal = 0.85f;
  t.Accept = 0.01f;
  t.NumTemps = 40;
  t.NumThCyc = 2;
  t.InitConf = 1;
  t.NAlgor = 2;
  t.Seed_Random.fill(17);
  t.Polarp = 0.9f;
  t.Polarm = 0.8f;
  Resolution_Files()(1).Tof.Zerot_i = 3.5f;
  Atom_Section_Data().Frames[0].emplace_back();
  Mode_Blocks().Phases[0].Max_Amplitude = 0.5f;
  // The reader's fault and the run error are raised as well: the refinement's reset leaves them
  // standing and the new file's reset clears them, which gives the last three rows of the expected
  // difference.
  gemlat::FindFMT_Error_Code = 100;
  gemlat::FindFMT_Messages.Count = 1;
  gemlat::FindFMT_Messages.Lines[0] = " an old fault";
  Set_Run_Error("an old run error");
}

// The fields a reset writes, one row per field: the name and its value as text.
std::vector<std::pair<std::string, std::string>> Fields() {
  // Rows are added in a fixed order and number, so two snapshots can be compared index by index.
  std::vector<std::pair<std::string, std::string>> f;
  const Pcr_Model& m = Pcr_Model_State();
  // A float becomes text with six decimals, so 1.0f reads 1.000000 in the expected differences,
  // and a change smaller than the sixth decimal does not show.
  auto add = [&f](const std::string& name, auto v) { f.emplace_back(name, std::to_string(v)); };
  const Run_Header& h = m.Head;
  add("Nph", h.Nph);
  add("Dum", h.Dum);
  add("Ias", h.Ias);
  add("Nre", h.Nre);
  add("Cry", h.Cry);
  add("Mat", h.Mat);
  add("Pcr", h.Pcr);
  add("NLI", h.NLI);
  add("Rpa", h.Rpa);
  add("Sym", h.Sym);
  add("Sho", h.Sho);
  add("NCY", h.NCY);
  add("Eps", h.Eps);
  add("R_at", h.R_at);
  add("R_an", h.R_an);
  add("R_pr", h.R_pr);
  add("R_gl", h.R_gl);
  add("Refined", h.Refined_Parameter_Count);
  for (int q = 0; q < Editor_Max_Patterns; ++q) {
    const std::string s = "[" + std::to_string(q + 1) + "]";
    const Pattern_Header& p = h.Pat[static_cast<std::size_t>(q)];
    // The first pair fixes the type of the whole list. The integer fields therefore stand here and
    // the floating-point ones in a list of their own below; a float added here would lose its
    // fraction.
    for (auto [n, v] : {std::pair{"Job", p.Job}, {"Npr", p.Npr}, {"Nba", p.Nba}, {"Nex", p.Nex}, {"Nsc", p.Nsc},
                        {"Nor", p.Nor}, {"Iwg", p.Iwg}, {"Ilo", p.Ilo}, {"Res", p.Res}, {"Ste", p.Ste},
                        {"Uni", p.Uni}, {"Cor", p.Cor}, {"Anm", p.Anm}, {"Ipr", p.Ipr}, {"Ppl", p.Ppl},
                        {"Ioc", p.Ioc}, {"Ls1", p.Ls1}, {"Ls2", p.Ls2}, {"Ls3", p.Ls3}, {"Prf", p.Prf}, {"Ins", p.Ins}, {"Hkl", p.Hkl},
                        {"Fou", p.Fou}, {"Ana", p.Ana}})
      add(n + s, v);
    const Pattern_Instrument& in = h.Inst[static_cast<std::size_t>(q)];
    for (auto [n, v] : {std::pair{"Lambda1", in.Lambda[0]}, {"Lambda2", in.Lambda[1]}, {"Weight", in.Weight[0]},
                        {"Ratio", in.Weight[1]}, {"Bkpos", in.Bkpos}, {"Wdt", in.Wdt}, {"Cthm", in.Cthm},
                        {"AsyLim", in.AsyLim}, {"Rpolarz", in.Rpolarz}, {"muR", in.muR}, {"Thmin", in.Thmin},
                        {"Step", in.Step}, {"Thmax", in.Thmax}, {"PSD", in.PSD}, {"Sent0", in.Sent0}})
      add(n + s, v);
    add("Iabscor" + s, in.Iabscor);
    add("Zerot" + s, Resolution_Files()(q + 1).Tof.Zerot_i);
  }
  for (int p = 1; p <= lim::NPHT; ++p) {
    const std::string s = "{" + std::to_string(p) + "}";
    const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
    for (auto [n, v] : {std::pair{"Nat", ph.Nat}, {"Dis", ph.Dis}, {"Ang", ph.Ang}, {"Jbt", ph.Jbt},
                        {"Isy", ph.Isy}, {"Str", ph.Str}, {"Furth", ph.Furth}, {"More", ph.More},
                        {"N_Domains", ph.N_Domains}, {"Nsym", ph.Nsym}, {"Base", ph.Last_Further_Slot},
                        {"N_cations", ph.N_cations}, {"N_anions", ph.N_anions}})
      add(n + s, v);
    add("Max_dst" + s, ph.Max_dst);
    add("Max_ang" + s, ph.Max_ang);
    add("Max_Amplitude" + s, Mode_Blocks().Phases[static_cast<std::size_t>(p - 1)].Max_Amplitude);
    // A name is text already, so it goes in directly instead of through add, which converts
    // numbers.
    f.emplace_back("Name" + s, ph.Phase_Name);
    for (int q = 1; q <= Editor_Max_Patterns; ++q) {
      const auto& pp = ph.Pp[static_cast<std::size_t>(q - 1)];
      const std::string t = s + "[" + std::to_string(q) + "]";
      add("Npr" + t, pp.Npr);
      add("Pr3" + t, pp.Pr[2]);
      add("Brind" + t, pp.Brind);
      add("Jtyp" + t, pp.Jtyp);
      add("Irf" + t, ph.Irf[static_cast<std::size_t>(q - 1)]);
      add("Contribution" + t, ph.Phase_Contribution[static_cast<std::size_t>(q - 1)]);
    }
  }
  f.emplace_back("Atom1", m.Atoms[0].Label);
  // The cast only allows the call of V on the const model; the value is read and nothing is
  // written.
  add("Atom1.x", const_cast<Pcr_Model&>(m).Atom_Parameters.V(1, 1));
  // Pattern 1 of the parameter vectors (the refinement's reset sizes them for the run's
  // patterns, the new file for every slot of the build).
  for (int q = 1; q <= 1; ++q)
    for (int p = 1; p <= 2; ++p)
      for (int s = 1; s <= 20; ++s)
        add("PPP" + std::to_string(p) + "," + std::to_string(s) + "," + std::to_string(q),
            const_cast<Pcr_Model&>(m).Phase_Pattern_Parameters.V(p, s, q));
  const Run_Tail& t = Restraints_Tail().Tail;
  for (auto [n, v] : {std::pair{"T_ini", t.T_ini}, {"Anneal", t.Anneal}, {"Accept", t.Accept},
                      {"Polarp", t.Polarp}, {"Polarm", t.Polarm}})
    add(n, v);
  for (auto [n, v] : {std::pair{"NumTemps", t.NumTemps}, {"NumThCyc", t.NumThCyc}, {"InitConf", t.InitConf},
                      {"NAlgor", t.NAlgor}, {"Seed1", t.Seed_Random[0]}, {"Plot_Pattern", t.Plot_Pattern}})
    add(n, v);
  add("Frames", Atom_Section_Data().Frames[0].size());
  add("Error_Code", gemlat::FindFMT_Error_Code);
  add("Error_Lines", gemlat::FindFMT_Messages.Count);
  add("Run_Error", Run_Errors().Run_Error_Flag);
  return f;
}

// The phase that a user gives a new model: rutile's cell, group and two atoms.
void Give_Rutile_Phase() {
  // Call it after Init_Pcr_Defaults: that reset leaves one phase in use with no atoms, and this
  // fills its record. Called before it, the phase would be wiped again.
  Pcr_Model& m = Pcr_Model_State();
  m.Head.Title = "COMM rutile in a new control file";
  m.Head.Single_Pattern_Layout = true;
  Phase_Record& ph = m.Phases[0];
  ph.Phase_Name = "TiO2 rutile";
  ph.Space_Group_Symbol = "P 42/m n m";
  // Nat has to agree with the two atoms entered below, because the atom ranges of the phases are
  // counted from it.
  ph.Nat = 2;
  ph.Constrained_Cell[0] = {4.5937f, 4.5937f, 2.9587f, 90.0f, 90.0f, 90.0f};
  const struct {
    const char* label;
    std::array<float, 5> v;
  } atoms[] = {{"Ti", {0.0f, 0.0f, 0.0f, 0.42f, 0.125f}}, {"O", {0.3048f, 0.3048f, 0.0f, 0.55f, 0.25f}}};
  for (int j = 0; j < 2; ++j) {
    m.Atoms[static_cast<std::size_t>(j)].Label = atoms[j].label;
    m.Atoms[static_cast<std::size_t>(j)].Type = atoms[j].label;
    // Atom rows and parameter slots count from 1 in V but from 0 in the arrays: atom j = 1 writes
    // its third value, index 2, to V(2, 3).
    for (int s = 1; s <= 5; ++s) m.Atom_Parameters.V(j + 1, s) = atoms[j].v[static_cast<std::size_t>(s - 1)];
  }
}

class NewFileDefaults : public testing::Pcr_Dir_Test {
 protected:
  void SetUp() override {
    Pcr_Dir_Test::SetUp();
    // Neither reset chooses the number of patterns, so each test starts from one pattern instead
    // of the count a previous test read.
    Pcr_Model_State().Head.NPATT = 1;
  }
  // The build is left first, so that the reset after it works with the run's limits. A test that
  // has already left the build comes through here a second time, so leaving twice must do no harm.
  // The hook is dropped so that a throwing one does not reach the next test.
  void TearDown() override {
    Leave_Editor_Model_Build();
    osys::Set_Stop_Hook(nullptr);
    Init_Phase_Pattern_Defaults();
    Pcr_Dir_Test::TearDown();
  }
};

// Runs both resets from the same dirty model and compares the snapshots. A field that neither
// reset writes would look equal in both, so this shows only how the resets differ; the tests with
// fixed values cover the rest.
TEST_F(NewFileDefaults, AddsToTheRefinementResetOnlyWhatANewFileNeeds) {
  Enter_Editor_Model_Build();
  Dirty_Model();
  Init_Phase_Pattern_Defaults();
  const auto refinement = Fields();
  // The model is made dirty again, because the first reset has already cleaned it and the second
  // would otherwise have little to prove.
  Dirty_Model();
  Init_Pcr_Defaults();
  const auto editor = Fields();
  // The loop below reads both lists with one index, so unequal lengths must end the test here.
  ASSERT_EQ(refinement.size(), editor.size());
  std::vector<std::string> differ;
  for (std::size_t i = 0; i < editor.size(); ++i)
    if (refinement[i] != editor[i]) differ.push_back(editor[i].first + ":" + refinement[i].second + "->" + editor[i].second);
  // The new file's phase 1 is a structure contributing to pattern 1, with what a reading
  // of the saved file gives it (profile function, preferred-orientation direction,
  // Brindley factor, the plotted range); the reader's and the run's error state are
  // cleared (the refinement's reader clears them itself before it resets).
  EXPECT_EQ(differ, (std::vector<std::string>{"Ls2[1]:0->4", "Npr{1}[1]:0->7", "Pr3{1}[1]:0.000000->1.000000",
                                               "Brind{1}[1]:0.000000->1.000000", "Jtyp{1}[1]:0->2",
                                               "Contribution{1}[1]:0->1", "Error_Code:100->0", "Error_Lines:1->0",
                                               "Run_Error:1->0"}));
  // A second reset changes nothing.
  Init_Pcr_Defaults();
  EXPECT_EQ(Fields(), editor);
}

// Pins the values themselves, where the test before pins only differences. The pattern settings
// are given to every slot of the editor's build, while wavelengths, intensity ratio and profile
// values go to pattern 1 alone.
TEST_F(NewFileDefaults, NewFileValues) {
  Enter_Editor_Model_Build();
  Dirty_Model();
  Init_Pcr_Defaults();
  const Pcr_Model& m = Pcr_Model_State();
  EXPECT_EQ(m.Head.Nph, 1);
  EXPECT_EQ(m.Head.NCY, 1);
  EXPECT_EQ(m.Head.Eps, 0.1f);
  EXPECT_EQ(m.Head.NPATT, 1) << "the number of patterns is the reader's";
  for (float r : {m.Head.R_at, m.Head.R_an, m.Head.R_pr, m.Head.R_gl}) EXPECT_EQ(r, 1.0f);
  for (int q = 1; q <= Editor_Max_Patterns; ++q) {
    const Pattern_Header& p = m.Head.Pat[static_cast<std::size_t>(q - 1)];
    const Pattern_Instrument& in = m.Head.Inst[static_cast<std::size_t>(q - 1)];
    SCOPED_TRACE(q);
    EXPECT_EQ(p.Job, 2);
    EXPECT_EQ(p.Npr, 7);
    EXPECT_EQ(p.Prf, 1);
    EXPECT_EQ(p.Ioc, 1);
    EXPECT_EQ(in.Iabscor, 2);
    EXPECT_EQ(in.Thmin, 1.0f);
    EXPECT_EQ(in.Step, 0.02f);
    EXPECT_EQ(in.Thmax, 150.0f);
    EXPECT_EQ(in.Bkpos, 40.0f);
    EXPECT_EQ(in.Wdt, 8.0f);
    EXPECT_EQ(in.Cthm, 0.91f);
    // The dirty model had 0.7 and 0.71 in every pattern, so the zeros for patterns 2 and up show
    // that those were cleared and not merely skipped.
    EXPECT_EQ(in.Lambda[0], q == 1 ? 1.54056f : 0.0f);
    EXPECT_EQ(in.Lambda[1], q == 1 ? 1.54439f : 0.0f);
    EXPECT_EQ(in.Weight[1], q == 1 ? 0.5f : 0.0f);
  }
  // The profile of phase 1 in pattern 1; every other entry, phase and pattern zero.
  Pcr_Model& w = Pcr_Model_State();
  // The loops below index up to this pattern, so a block sized for fewer patterns must stop the
  // test before it is read.
  ASSERT_EQ(w.Phase_Pattern_Parameters.patterns, Editor_Max_Patterns);
  for (int q = 1; q <= Editor_Max_Patterns; ++q)
    for (int p = 1; p <= lim::NPHT; ++p)
      for (int s = 1; s <= lim::MPAR; ++s) {
        // Zero is expected unless phase, pattern and slot name one of the five profile values. The
        // 7.0 that the dirty model put in phase 2, slot 1 of pattern 1 must be gone too.
        float want = 0.0f;
        if (p == 1 && q == 1) {
          if (s == 1) want = 0.001f;
          if (s == 3) want = 0.004133f;
          if (s == 4) want = -0.007618f;
          if (s == 5) want = 0.006255f;
          if (s == 15) want = 0.018961f;
        }
        // An assertion and not an expectation: one wrong reset could otherwise print a failure for
        // each of the block's many entries. The message gives phase, slot and pattern.
        ASSERT_EQ(w.Phase_Pattern_Parameters.V(p, s, q), want) << p << " " << s << " " << q;
        ASSERT_EQ(w.Phase_Pattern_Parameters.N(p, s, q), 0);
      }
  for (int p = 1; p <= lim::NPHT; ++p) {
    EXPECT_EQ(m.Phases[static_cast<std::size_t>(p - 1)].Max_dst, 2.5f);
    EXPECT_EQ(Mode_Blocks().Phases[static_cast<std::size_t>(p - 1)].Max_Amplitude, 2.0f);
    EXPECT_EQ(m.Phases[static_cast<std::size_t>(p - 1)].Last_Further_Slot, 97);
    // Phase 1 has no atoms either, although Nph is 1: a new file starts with an empty phase.
    EXPECT_EQ(m.Phases[static_cast<std::size_t>(p - 1)].Nat, 0);
  }
}

// A previous file's annealing settings, single-crystal polarisations, resolution-file
// zero, local frames and the phases' Ang do not reach a new file.
TEST_F(NewFileDefaults, NothingOfThePreviousFileIsKept) {
  // The editor's build is not entered here, so the reset is checked with the run's own limits too.
  // What is compared with zero below was non-zero in the dirty model, for example T_ini 20 and the
  // seeds 17.
  Dirty_Model();
  Init_Pcr_Defaults();
  const Run_Tail& t = Restraints_Tail().Tail;
  EXPECT_EQ(t.T_ini, 0.0f);
  EXPECT_EQ(t.Anneal, 0.0f);
  EXPECT_EQ(t.Accept, 0.0f);
  EXPECT_EQ(t.NumTemps, 0);
  EXPECT_EQ(t.NumThCyc, 0);
  EXPECT_EQ(t.InitConf, 0);
  EXPECT_EQ(t.NAlgor, 0);
  EXPECT_EQ(t.Seed_Random, (std::array<int, 8>{}));
  EXPECT_EQ(t.Polarp, 0.0f);
  EXPECT_EQ(t.Polarm, 0.0f);
  EXPECT_EQ(Resolution_Files()(1).Tof.Zerot_i, 0.0f);
  EXPECT_TRUE(Atom_Section_Data().Frames[0].empty());
  for (const auto& ph : Pcr_Model_State().Phases) EXPECT_EQ(ph.Ang, 0);
}

TEST_F(NewFileDefaults, AllocatedDynamicArraysAreClearedInPlace) {
  // None allocated (the first reset of the process): the reset does not fail. The shared
  // reset gives the run its parameter vector (allocating the arrays), which comes out
  // cleared.
  Deallocate_Dynamic_Arrays();
  Init_Pcr_Defaults();
  auto& a = Dims().Arrays;
  // The elements below are read and written straight away, so the arrays must exist before the
  // test goes on.
  ASSERT_TRUE(a.Refinable_Parameters.VALX.Allocated());
  // The cleared state of a phase code is 1 and not 0, so a plain zero fill of the arrays would not
  // pass.
  EXPECT_EQ(a.Reflection_Arrays.Code_ph(1, 1), 1);
  // One mark each in a number, a name, a phase code, an integer and a pattern value, so that the
  // second reset has to clear arrays of different element types.
  a.Refinable_Parameters.VALX(1) = 3.0f;
  a.Refinable_Parameters.NAMPAR(1).Set("Scale_ph1_pat1");
  a.Reflection_Arrays.Code_ph(1, 1) = 3;
  a.Reflection_Arrays.MLT(5) = 12;
  a.Pattern_Arrays.Y(2) = 100.0f;
  const auto extent = a.Reflection_Arrays.MLT.Extent(0);
  Init_Pcr_Defaults();
  EXPECT_EQ(a.Refinable_Parameters.VALX(1), 0.0f);
  // A cleared name is 20 blanks, the full width of the entry, and not an empty string.
  EXPECT_EQ(std::string(a.Refinable_Parameters.NAMPAR(1).View()), std::string(20, ' '));
  EXPECT_EQ(a.Reflection_Arrays.Code_ph(1, 1), 1);
  // The last row of the column is read as well, since a fill that stops after the first phase
  // would leave it different.
  EXPECT_EQ(a.Reflection_Arrays.Code_ph(a.Reflection_Arrays.Code_ph.Extent(0), 1), 1);
  EXPECT_EQ(a.Reflection_Arrays.MLT(5), 0);
  EXPECT_EQ(a.Pattern_Arrays.Y(2), 0.0f);
  EXPECT_EQ(a.Reflection_Arrays.MLT.Extent(0), extent) << "bounds are kept";
}

TEST_F(NewFileDefaults, ANewModelIsWritable) {
  Enter_Editor_Model_Build();
  // A model read with a fault is not written; the reset makes a whole new model of it.
  Pcr_Model_State().Read_Complete = false;
  Init_Pcr_Defaults();
  // The code names the file: "new" is written as new.pcr, which the test then reads.
  Pcr_Context().Code = "new";
  Write_Control_File();
  ASSERT_EQ(gemlat::FindFMT_Error_Code, 0) << Msg(1);
  const std::string text = Get_File("new.pcr");
  // Looks for a line that begins with 2 and 7, the Job and Npr that a new file gives a pattern.
  EXPECT_NE(text.find("\n   2   7"), std::string::npos) << text;
}

// Writes a model, reads the file back through the editor's reader and compares the text of the
// model that was read with the first text. A value lost or rounded differently on the way shows as
// a difference.
TEST_F(NewFileDefaults, ANewModelWithAPhaseReadsBackToItsText) {
  Enter_Editor_Model_Build();
  Init_Pcr_Defaults();
  Give_Rutile_Phase();
  Pcr_Context().Code = "new";
  Pcr_Context().Data_Name = "new";
  Pcr_Context().Data_Ext.clear();
  // The context and the model's first pattern get the same name and an empty extension, so the two
  // do not disagree about the data file.
  Pcr_Model_State().Head.Files[0].Data_Name = "new";
  Pcr_Model_State().Head.Files[0].Data_Ext.clear();
  Write_Control_File();
  ASSERT_EQ(gemlat::FindFMT_Error_Code, 0) << Msg(1);
  const std::string text = Get_File("new.pcr");
  units::Open_Options o;
  o.status = "old";
  ASSERT_EQ(units::Open(kPcrUnit, "new.pcr", o), 0);
  ASSERT_TRUE(Read_Control_File_Editor()) << Msg(1) << "\n" << Msg(2) << "\n" << text;
  units::Close(kPcrUnit);
  EXPECT_EQ(Text(), text);
}

// The editor's build holds at most 7 patterns and shows nothing.
TEST_F(NewFileDefaults, EditorBuildHoldsSevenPatternsSilently) {
  Enter_Editor_Model_Build();
  // Both files end right after the pattern line, so the reading fails in either case. What tells
  // them apart is how far it came: 7 is accepted and stored in NPATT, while 8 must produce a
  // message naming the limit.
  for (int n : {7, 8}) {
    Put_File("run.pcr", "Seven or eight\nNPATT " + std::to_string(n) + " 1 1 1 1 1 1 1 1\n");
    units::Open_Options o;
    o.status = "old";
    ASSERT_EQ(units::Open(kPcrUnit, "run.pcr", o), 0);
    EXPECT_FALSE(Read_Control_File_Editor());
    units::Close(kPcrUnit);
    const std::string all = Msg(1) + Msg(2) + Msg(3);
    if (n == 8)
      EXPECT_NE(all.find("7"), std::string::npos) << all;
    else
      EXPECT_EQ(Pcr_Model_State().Head.NPATT, 7) << all;
  }
  Pcr_Model_State().Head.NPATT = 1;
  // Any error left by the two readings is cleared, so the flag checked below can only come from
  // the resolution file call.
  Clear_Run_Error();
  // Pattern 8 is one past the editor's limit, and the text searched for includes the blanks before
  // the 7.
  Read_Resolution_File(Editor_Max_Patterns + 1);
  EXPECT_TRUE(Run_Errors().Run_Error_Flag);
  EXPECT_NE(Run_Errors().Run_Error_Text.find("only for   7 patterns"), std::string::npos);
  // Deleting a phase when none is defined changes nothing and shows nothing.
  Pcr_Model_State().Head.Nph = 0;
  // With Nph at 0 the refusal does write a line. It must be held back by the editor's build, as
  // must the line written directly after it.
  Delete_Phase(1);
  Write_Screen_Line("=> a line of the model routines");
  // Leaving the build has to undo what entering changed: the checks below want the pattern limit
  // of the run and the fixture's own sink back in place, with nothing delivered to that sink
  // meanwhile.
  Leave_Editor_Model_Build();
  EXPECT_TRUE(sink_.lines.empty());
  EXPECT_TRUE(sink_.boxes.empty());
  EXPECT_EQ(Dims().Pattern_Limit, NPATT);
  EXPECT_EQ(&Current_Message_Sink(), &sink_);
}

// A malformed lookup table of a resolution file ends the reading with the reader's
// message, not the editor.
TEST_F(NewFileDefaults, MalformedLookupTableEndsTheReadingNotTheEditor) {
  // With this hook a stop during the reading would surface as an exception, which the no-throw
  // check below then reports.
  osys::Set_Stop_Hook([](int status) { throw Stopped{status}; });
  Enter_Editor_Model_Build();
  Put_File("a.dat", "");
  // The table announces two rows, and the second has an x where a number belongs; the run file
  // below names this file on its last line.
  Put_File("bad.irf", "title\nLIST_SIG_GAM_ALF_BET 2\n0.5 1 2 3 4\n0.7 1 2 x\n");
  Put_File("run.pcr",
           "Time of flight\nNPATT 1 1\nW_PAT 1\n!Nph Dum Ias Nre Cry Opt Aut\n 1 0 0 0 0 0 0\n"
           "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int\n"
           "   1   9   0   0   0   0   0   0   5   0   1   0   0   0\n"
           "a.dat\nbad.irf\n");
  units::Open_Options o;
  o.status = "old";
  ASSERT_EQ(units::Open(kPcrUnit, "run.pcr", o), 0);
  // Starts as true so that the check for false passes only if the reader returned false; if it
  // threw, the value would stay true.
  bool read = true;
  EXPECT_NO_THROW(read = Read_Control_File_Editor());
  units::Close(kPcrUnit);
  EXPECT_FALSE(read);
  // An incomplete model is not written, so the fault cannot end up in a saved control file.
  EXPECT_FALSE(Pcr_Model_State().Read_Complete);
  EXPECT_EQ(gemlat::FindFMT_Error_Code, 100);
  EXPECT_NE((Msg(1) + Msg(2)).find("LOOKUP table"), std::string::npos) << Msg(1) << "|" << Msg(2);
  // Outside a reading the stop hook of the editor's build ends the editor, with a failure
  // status and without a box.
  try {
    Show_Stop_Warning_Box("a fatal condition", true);
    // Reached only if the stop call returns, which would mean that the hook was not used.
    ADD_FAILURE() << "no stop";
  } catch (const Stopped& s) {
    EXPECT_NE(s.status, 0);
  }
  Leave_Editor_Model_Build();
  EXPECT_TRUE(sink_.boxes.empty());
}

}  // namespace
}  // namespace rivano
