/*
 * Reads, checks and writes back two stretches of the control file: the restraints closing a phase
 * block and the run tail after the last phase. Results go into one shared state, reached through
 * Restraints_Tail, while limits of parameters go into the run's parameter arrays. The counts that
 * steer the loops (Dis, Ang, Mom, Nre, NLI) come from the phase record and the run header, so
 * these must be filled first. The readers return false at the first bad count or line, after
 * reporting it; the plot range falls back to pattern 1 instead. The writers put the blocks out in
 * the order in which the readers take them, so a change to one side needs the same change on the
 * other.
 */
#include "refine/pcr/restraints_tail.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "refine/base/read_notes.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/profile_points.h"
#include "refine/pcr/refinement_codes.h"

namespace rivano {
namespace {

using namespace pcr;

// Phase numbers count from 1 and the vector from 0. The number is not tested here: callers must
// pass 1 or more, since 0 would wrap to a huge index.
Phase_Record& Ph(int iph) { return Pcr_Model_State().Phases[static_cast<std::size_t>(iph - 1)]; }
Refinable_Parameters_Type& Par() { return Dims().Arrays.Refinable_Parameters; }
int Max_Param() { return Dims().Dimension_Limits.MaxPARAM; }

// The ten pairs are also spelled out in the names and format of the read in Read_Run_Tail and in
// the (10(F8.4,I5,1X)) of Write_Run_Tail. Likewise the twelve switch coefficients are tied to
// twelve i's and to (12I8). Change them together.
constexpr int kMaxLinearCoefficients = 10;
constexpr int kMaxSwitchCoefficients = 12;

// Both bounds are accepted, so with high 50 the counts -50 to 50 pass. What is refused goes to
// Reject_Count before false is returned, so the caller needs no message of its own.
bool Count_In_Range(const std::string& what, int n, int high) {
  if (n >= -high && n <= high) return true;   // a negative count reads no line
  Reject_Count(what, n, -high, high);
  return false;
}

// Matches the labels of the restraints with the phase's atoms (6-character labels,
// trailing blanks ignored); an end that matches no atom is reported and gets 0.
template <class R>
void Match_Atoms(int iph, std::vector<R>& list, const char* kind) {
  Pcr_Model& m = Pcr_Model_State();
  // The stored numbers are run-wide: with an offset of 20, the third atom of the phase is kept as
  // 23. This leaves 0 free to mean "no match".
  const int o = m.Atom_Offset(iph);
  const int nat = Ph(iph).Nat;
  for (R& r : list) {
    for (std::size_t e = 0; e < r.Labels.size(); ++e) {
      r.Atoms[e] = 0;
      // Both sides are cut to 6 characters and trimmed before they are compared, so a longer atom
      // label matches on its first 6. The search stops at the first hit: of two atoms with the
      // same label, the one of lower number is taken.
      const std::string want = ftext::Trimmed(ftext::Fixed(r.Labels[e], 6));
      for (int a = 1; a <= nat; ++a)
        if (ftext::Trimmed(ftext::Fixed(m.Atoms[static_cast<std::size_t>(o + a - 1)].Label, 6)) == want) {
          r.Atoms[e] = o + a;
          break;
        }
      if (r.Atoms[e] == 0)
        Write_Screen_Line(fortio::Format("(A,A,A,A,A,I0)", "WARNING: the ", kind, " restraint atom ", want,
                                         " matches no atom of phase ", iph));
    }
  }
}

std::string Label6(const std::string& s) { return ftext::Fixed(s, 6); }

// A limits line whose lower limit is above its upper one limits nothing a run can keep to
// (a search would draw outside it, the cycles turn every shift back): a run refuses it.
bool Limits_In_Order(int l, int n, float lo, float hi, const std::string& name) {
  // Equal limits pass, and so does a NaN, for which lo > hi is false. Outside a run the line is
  // accepted as it stands, so that a file with reversed limits can still be opened and mended.
  if (!(lo > hi) || !Reading_For_Run()) return true;
  Set_Pcr_Error({fortio::Format("(A,I0,A,I0,A,A,A)", " Limits line ", l, " (parameter ", n, " ", ftext::Trimmed(name),
                                "): the lower limit is above the upper limit"),
                 fortio::Format("(A,G0.6,A,G0.6)", " Lower limit: ", lo, "  upper limit: ", hi),
                 fortio::Format("(A,I6,A)", " => Please check your input file at line: ", gemlat::FindFMT_Line_Number, " !")});
  return false;
}

// The temperatures of an annealing take their averages over the cycles after the
// thermalisation ones: with no such cycle (NCyclM 0, or NumThCyc not below NCyclM) a
// temperature has nothing to report, and a run refuses it (NumTemps 0 runs no temperature).
bool Annealing_Cycles_Counted(const Run_Tail& t) {
  if (t.NumTemps < 1 || !Reading_For_Run()) return true;
  std::string why;
  // The first condition met gives the message. The last one needs at least one counted cycle: with
  // NCyclM 50, a NumThCyc of 49 passes and leaves one cycle, while 50 is refused.
  if (t.Nconfg < 1)
    why = fortio::Format("(A,I0,A)", " NCyclM = ", t.Nconfg, ": a temperature of no Monte Carlo cycle");
  else if (t.NumThCyc < 0)
    why = fortio::Format("(A,I0,A)", " NumThCyc = ", t.NumThCyc, ": a negative number of thermalisation cycles");
  else if (t.NumThCyc >= t.Nconfg)
    why = fortio::Format("(A,I0,A,I0,A)", " NumThCyc = ", t.NumThCyc, " is not below NCyclM = ", t.Nconfg,
                         ": no cycle of a temperature would be counted in its averages");
  if (why.empty()) return true;
  Set_Pcr_Error({why, fortio::Format("(A,I0,A)", " Give NCyclM of 1 or more and NumThCyc from 0 to NCyclM - 1 (NumTemps ",
                                     t.NumTemps, ")"),
                 fortio::Format("(A,I6,A)", " => Please check your input file at line: ", gemlat::FindFMT_Line_Number, " !")});
  return false;
}

// The searches keep 1 to NSOL best configurations (the storage of the solutions holds
// NSOL), and a Monte Carlo search draws 0 or more: a run refuses another count at its line.
bool Search_Counts_In_Range(const Run_Tail& t, bool monte_carlo) {
  if (!Reading_For_Run() && !Reading_To_Check()) return true;   // the editor's save checks them
  if (t.Nsolu < 1 || t.Nsolu > NSOL) {
    Reject_Count("Number of best configurations kept (Nsolu):", t.Nsolu, 1, NSOL);
    return false;
  }
  // The annealing call passes false here, because its Nconfg is the NCyclM that
  // Annealing_Cycles_Counted tests together with NumTemps.
  if (!monte_carlo || t.Nconfg >= 0) return true;
  Set_Pcr_Error({fortio::Format("(A,I0,A)", " Nconfg = ", t.Nconfg, ": a negative number of random configurations"),
                 " Give Nconfg of 0 or more (0 draws none: the phases keep the values of the file)",
                 fortio::Format("(A,I6,A)", " => Please check your input file at line: ", gemlat::FindFMT_Line_Number, " !")});
  return false;
}

}  // namespace

// The state is built on the first call and lives until the program ends. Each caller gets the same
// object, so a reference taken earlier sees later changes.
Restraints_Tail_State& Restraints_Tail() {
  static Restraints_Tail_State s;
  return s;
}

// Read_Run_Tail appends to Linear and sets UB_Given without clearing either first. Without this
// reset, a second file read in the same process would keep the linear restraints and the UB flag
// of the first.
void Reset_Restraints_Tail() {
  Restraints_Tail_State& s = Restraints_Tail();
  for (auto& p : s.Phases) p = Phase_Restraints{};
  s.Tail = Run_Tail{};
}

bool Read_Distance_Angle_Restraints(int iph) {
  Phase_Record& ph = Ph(iph);
  Phase_Restraints& r = Restraints_Of(iph);
  const std::string where = fortio::Format("(A,I0,A)", " restraints of phase ", iph, ":");
  // The three counts are tested before the phase's lists are emptied, so a refused count leaves
  // the earlier restraints in place. A failure on a later line does not: the lists then hold what
  // was read up to it.
  if (!Count_In_Range("Number of distance" + where, ph.Dis, lim::NCONST) ||
      !Count_In_Range("Number of angle" + where, ph.Ang, lim::NCONST) ||
      !Count_In_Range("Number of moment" + where, ph.Mom, lim::NCONST))
    return false;
  r = Phase_Restraints{};
  for (int k = 0; k < ph.Dis; ++k) {
    Distance_Restraint d;
    std::string a(6, ' '), b(6, ' ');
    // The format has one letter per value, and an array takes as many as it has elements: two
    // 6-character labels, the operator, then five reals for the translation, the distance and its
    // sigma.
    if (!Read_Data({"Atom1 Atom2 Operator T1 T2 T3 Distance Sigma",
                    "of distance restraint " + std::to_string(k + 1) + " " + Of_Phase(iph)},
                   "66ifffff", fortio::Chars{a, 6}, fortio::Chars{b, 6}, d.Operator, d.Translation, d.Distance, d.Sigma))
      return false;
    // a line that ends before its labels would be written back unreadable
    if (!Require_Word(a, "atom label of a distance restraint") || !Require_Word(b, "atom label of a distance restraint"))
      return false;
    d.Labels = {ftext::Trimmed(a), ftext::Trimmed(b)};
    // The floor also catches a zero or negative sigma. The replacement is what gets written back:
    // 1e-5 shows as 0.00001 in the F10.5 field.
    if (d.Sigma < 1.0e-8f) d.Sigma = 1.0e-5f;
    r.Distances.push_back(d);
  }
  // Matching waits until the list is complete and needs the phase's atoms in the model already. An
  // unmatched label gives a warning and does not fail the read.
  if (ph.Dis != 0) Match_Atoms(iph, r.Distances, "distance");
  for (int k = 0; k < ph.Ang; ++k) {
    Angle_Restraint g;
    std::array<std::string, 3> l;
    for (auto& s : l) s.assign(6, ' ');
    // The labels are read in 6-character fields, the length they are kept and written in.
    if (!Read_Data({"Atom1 Atom2 Atom3 Operator2 Operator3 T2x T2y T2z T3x T3y T3z Angle Sigma",
                    "of angle restraint " + std::to_string(k + 1) + " " + Of_Phase(iph)},
                   "666iiffffffff", fortio::Chars{l[0], 6}, fortio::Chars{l[1], 6}, fortio::Chars{l[2], 6}, g.Operators,
                   g.Translations[0], g.Translations[1], g.Angle, g.Sigma))
      return false;
    for (const std::string& label : l)
      if (!Require_Word(label, "atom label of an angle restraint")) return false;
    for (std::size_t e = 0; e < 3; ++e) g.Labels[e] = ftext::Trimmed(l[e]);
    // The replaced value survives a round trip: 0.0001 is written as 0.00 in the F5.2 field, and
    // reading that 0.00 brings the same 0.0001 back.
    if (g.Sigma < 1.0e-7f) g.Sigma = 1.0e-4f;
    r.Angles.push_back(g);
  }
  if (ph.Ang != 0) Match_Atoms(iph, r.Angles, "angle");
  // Moment restraints keep their label alone, with no atom number, so Match_Atoms is not called
  // for them. Their sigma is kept as read, with no floor.
  for (int k = 0; k < ph.Mom; ++k) {
    Moment_Restraint mo;
    std::string a(6, ' ');
    if (!Read_Data({"Atom Moment Sigma", "of moment restraint " + std::to_string(k + 1) + " " + Of_Phase(iph)}, "6ff",
                   fortio::Chars{a, 6}, mo.Moment, mo.Sigma))
      return false;
    if (!Require_Word(a, "atom label of a moment restraint")) return false;
    mo.Label = ftext::Trimmed(a);
    r.Moments.push_back(mo);
  }
  return true;
}

// The phase's counts decide whether a heading is written, but the lines come from the lists. Code
// that adds or removes a restraint must therefore change the list and the count together, or the
// file will not read back.
void Write_Restraints(Pcr_Text& out, int iph) {
  const Phase_Record& ph = Ph(iph);
  const Phase_Restraints& r = Restraints_Of(iph);
  if (ph.Dis != 0) {
    out.Line("! Soft distance constraints:");
    for (const auto& d : r.Distances)
      out.Put("(A,1X,A,1X,I3,5(1X,F10.5))", Label6(d.Labels[0]), Label6(d.Labels[1]), d.Operator, d.Translation,
              d.Distance, d.Sigma);
  }
  if (ph.Ang != 0) {
    out.Line("! Soft angle constraints:");
    // Every number has a blank before it, so that a translation of -1 or a wide sigma
    // does not run into the number before it.
    for (const auto& g : r.Angles)
      out.Put("(3(A,1X),I3,I4,6(1X,F7.4),1X,F7.2,1X,F5.2)", Label6(g.Labels[0]), Label6(g.Labels[1]),
              Label6(g.Labels[2]), g.Operators, g.Translations[0], g.Translations[1], g.Angle, g.Sigma);
  }
  if (ph.Mom != 0) {
    out.Line("! Soft moment constraints:");
    for (const auto& mo : r.Moments) out.Put("(A,F8.3,F8.5)", Label6(mo.Label), mo.Moment, mo.Sigma);
  }
}

bool Read_Run_Tail() {
  Run_Header& h = H();
  Run_Tail& t = Restraints_Tail().Tail;
  auto& par = Par();
  const int maxp = Max_Param();
  if (h.Nre != 0) {
    if (h.Nre < 0 || h.Nre > maxp) {
      Reject_Count("Number of limited parameters (Nre):", h.Nre, 0, maxp);
      return false;
    }
    // Clears the limits and the limited flag of the refined parameters, so that one without a
    // limits line does not keep those of an earlier read. The bound by maxp keeps the loop inside
    // the arrays.
    for (int n = 1; n <= std::min(h.Refined_Parameter_Count, maxp); ++n) {
      par.NUMPAR(n) = 0;
      par.VLIM1(n) = 0.0f;
      par.VLIM2(n) = 0.0f;
    }
    t.Given_Steps.assign(static_cast<std::size_t>(h.Nre), 0.0f);
    for (int l = 1; l <= h.Nre; ++l) {
      int ili = 0, jp = 0;
      float lo = 0, hi = 0, step = 0;
      std::string name(8, ' ');
      if (!Read_Data({"Parameter Low High Step Output Name", "of limits line " + std::to_string(l)}, "ifffi8", ili, lo, hi,
                     step, jp, fortio::Chars{name, 8}))
        return false;
      // The number becomes an index into the parameter arrays just below, so it must be tested
      // before anything is stored.
      if (ili < 1 || ili > maxp) {
        Reject_Count("Parameter number of a limits line:", ili, 1, maxp);
        return false;
      }
      if (!Limits_In_Order(l, ili, lo, hi, name)) return false;
      par.ILI(l) = ili;
      par.VLIM1(ili) = lo;
      par.VLIM2(ili) = hi;
      par.DVX(l) = step;
      par.JPOUT(l) = jp;
      par.NAMPAR(ili).Set(ftext::Trimmed(name));
      par.NUMPAR(ili) = 1;
      par.VX(l) = 0.0f;
      // The sign of the step is a switch, split off here: -0.02 is stored as a DVX of 0.02 with a
      // VX of 1. Write_Run_Tail joins the two again.
      if (step < 0.0f) {
        par.DVX(l) = -step;
        par.VX(l) = 1.0f;
      }
      t.Given_Steps[static_cast<std::size_t>(l - 1)] = par.DVX(l);
    }
  }
  auto largest_ili = [&] {
    int m = 0;
    for (int l = 1; l <= h.Nre; ++l) m = std::max(m, par.ILI(l));
    return m;
  };
  if (h.Cry == 2) {
    // For a search the count of refined parameters becomes the highest number named in the limits
    // lines, not how many lines there are: lines on parameters 3, 7 and 5 give 7. Without limits
    // lines it is 0.
    h.Refined_Parameter_Count = h.Nre < 1 ? 0 : largest_ili();
    if (!Read_Data({"Nconfg Nsolu Num_Ref Nscalef", ""}, "iiii", t.Nconfg, t.Nsolu, t.Num_Ref, t.Nscalef)) return false;
    if (!Search_Counts_In_Range(t, true)) return false;
  } else if (h.Cry == 3) {
    h.Refined_Parameter_Count = h.Nre < 1 ? 0 : largest_ili();
    int seed = 0;
    if (!Read_Data({"T_ini Anneal Accept NumTemps NumThCyc InitConf Seed_Random", ""}, "fffiiii", t.T_ini, t.Anneal,
                   t.Accept, t.NumTemps, t.NumThCyc, t.InitConf, seed))
      return false;
    // The file gives one seed, copied to each element of the array; the writer takes it back from
    // the first.
    t.Seed_Random.fill(seed);
    // The sign must be noted before fabs drops it. An Accept of -0.3 is kept as 0.3 with
    // Accept_Negative set, and is written as -0.3 again.
    t.Accept_Negative = t.Accept < 0.0f;
    t.Accept = std::fabs(t.Accept);
    if (!Read_Data({"NCyclM Nsolu Num_Ref Nscalef NAlgor", ""}, "iiiii", t.Nconfg, t.Nsolu, t.Num_Ref, t.Nscalef,
                   t.NAlgor))
      return false;
    if (!Search_Counts_In_Range(t, false) || !Annealing_Cycles_Counted(t)) return false;
    if (!Read_Data({"ISwap Var-Real/Imag", ""}, "iiiii", t.ISwap, t.Var_Real_Imag)) return false;
    // The coefficients line is expected under this very condition, which Write_Run_Tail repeats.
    // If the two differed, the lines after it would be taken one out of step.
    if (t.Var_Real_Imag != 0 && Ph(1).Isy == -2) {
      if (t.Var_Real_Imag > kMaxSwitchCoefficients) {
        Reject_Count("Number of coefficients of the real/imaginary switch:", t.Var_Real_Imag, 0, kMaxSwitchCoefficients);
        return false;
      }
      std::array<int, kMaxSwitchCoefficients> c{};
      if (!Read_Data({"Coefficient*", "of the real/imaginary switch"}, "iiiiiiiiiiii", c)) return false;
      // The whole line is read but the first Var_Real_Imag values are kept. A negative count
      // passes the test above, still reads its line and gives an empty list.
      t.Switch_Coefficients.assign(c.begin(), c.begin() + std::max(0, t.Var_Real_Imag));
    }
    if ((Pat(1).Ipr == -1 || Pat(1).Ipr == -2) && !Read_Profile_Points_File(1)) return false;
  } else if (h.Cry == 4) {
    if (!Read_Data({"Lambda itypd ipow Polarp Polarm UB_mat", ""}, "fiiffi", t.Lambda, t.itypd, t.ipow, t.Polarp,
                   t.Polarm, t.UB_Flag))
      return false;
    if (t.UB_Flag != 0) {
      for (std::size_t k = 0; k < t.UB.size(); ++k)
        if (!Read_Data({"UB" + std::to_string(k + 1) + "1 UB" + std::to_string(k + 1) + "2 UB" + std::to_string(k + 1) + "3",
                        "of the UB matrix"},
                       "fff", t.UB[k]))
          return false;
      // Set once the three rows are in. The writer goes by this flag and not by UB_Flag, so any
      // nonzero flag in the file comes back as 1.
      t.UB_Given = true;
    }
  }
  if (h.NLI < 0 || h.NLI > lim::N_LINC) {
    Reject_Count("Number of linear restraints (NLI):", h.NLI, 0, lim::N_LINC);
    return false;
  }
  // Adds a closing message to the reader's error list and returns false, so a caller can return
  // its result directly. The list holds five lines: with 2 in use the text becomes the third, and
  // with 5 it replaces the last.
  auto linear_fault = [&] {
    const std::string l = fortio::Format("(A,I3,A)", " Error reading the", h.NLI, " linear restraints# ");
    auto& m = gemlat::FindFMT_Messages;
    if (m.Count < 5) ++m.Count;
    m.Lines[static_cast<std::size_t>(std::max(m.Count, 1) - 1)] = ftext::Fixed(l, 132);
    gemlat::FindFMT_Error_Code = 100;
    return false;
  };
  for (int r = 1; r <= h.NLI; ++r) {
    Linear_Restraint lr;
    std::string id(8, ' ');
    int n = 0;
    const std::string of_restraint = "of linear restraint " + std::to_string(r);
    if (!Read_Data({"Identifier Count Value Sigma", of_restraint}, "8iff", fortio::Chars{id, 8}, n, lr.Value, lr.Sigma))
      return linear_fault();
    lr.Identifier = ftext::Trimmed(id);
    if (n < 0 || n > kMaxLinearCoefficients) {
      Reject_Count(fortio::Format("(A,I0,A)", "Number of coefficients of linear restraint ", r, ":"), n, 0,
                   kMaxLinearCoefficients);
      return false;
    }
    // The line of pairs is read even for a restraint of 0 coefficients, so such a restraint still
    // takes up two lines of the file.
    std::array<float, kMaxLinearCoefficients> c{};
    std::array<int, kMaxLinearCoefficients> p{};
    fortio::Targets tg;
    // The targets alternate between coefficient and parameter, in the order of the pairs on the
    // line; filling one array and then the other would mix them up.
    for (int k = 0; k < kMaxLinearCoefficients; ++k) {
      tg.Add(c[static_cast<std::size_t>(k)]);
      tg.Add(p[static_cast<std::size_t>(k)]);
    }
    if (!Read_Data_Line({"Coefficient1 Parameter1 Coefficient2 Parameter2 Coefficient3 Parameter3 Coefficient4 Parameter4 "
                         "Coefficient5 Parameter5 Coefficient6 Parameter6 Coefficient7 Parameter7 Coefficient8 Parameter8 "
                         "Coefficient9 Parameter9 Coefficient10 Parameter10",
                         of_restraint},
                        "fifififififififififi", tg))
      return linear_fault();
    // Pairs beyond the declared count are ignored, without a test of their numbers. Within the
    // count a parameter number of 0, the value p starts with, is refused.
    for (int k = 0; k < n; ++k) {
      const int np = p[static_cast<std::size_t>(k)];
      if (np < 1 || np > maxp) {
        Reject_Count(fortio::Format("(A,I0,A)", "Parameter number in linear restraint ", r, ":"), np, 1, maxp);
        return false;
      }
      lr.Coefficients.push_back(c[static_cast<std::size_t>(k)]);
      lr.Parameters.push_back(np);
    }
    t.Linear.push_back(lr);
  }
  return true;
}

// Scans what is left of the file for the line holding "Pattern to plot" and takes the range from
// the line after it. Nothing here fails the read: without that heading, or with an unreadable
// range, the defaults set at the start stand.
void Read_Plot_Range() {
  Run_Header& h = H();
  Run_Tail& t = Restraints_Tail().Tail;
  t.Plot_Pattern = 1;
  t.Plot_Line_Given = false;
  // Set before the scan, so that each way out of it leaves a usable range for pattern 1.
  t.Plot_Range[0] = {Inst(1).Thmin, Inst(1).Thmax};
  int lines = 0;
  std::string l;
  while (Read_Whole_Line(l)) {
    ++lines;
    if (l.find("Pattern to plot") == std::string::npos) continue;
    if (Read_Whole_Line(l)) {
      ++lines;
      float a = 0, b = 0;
      int n = 0;
      if (const fortio::Status st = fortio::Read_List(l, a, b, n); !st.ok()) {
        // The plot range stays the pattern's: the run says so.
        Note_Value_Taken(Pcr_Context().Code + ".pcr", gemlat::FindFMT_Line_Number + lines,
                         "the plot range of the line after \"Pattern to plot\" cannot be read (" + Read_Failure_Why(st, 3) +
                             "): pattern 1 is plotted over its range");
      } else {
        t.Plot_Line_Given = true;
        Note_Extra_Values(Pcr_Context().Code + ".pcr", gemlat::FindFMT_Line_Number + lines, l, 3);
        // A pattern number of 0 falls through without a warning, and the plot stays on pattern 1
        // with its own range. The range read is stored under its pattern: "10 90 2" in a run of
        // three patterns fills the second entry.
        if (n >= 1 && n <= h.NPATT) {
          t.Plot_Range[static_cast<std::size_t>(n - 1)] = {a, b};
          t.Plot_Pattern = n;
        } else if (n != 0) {
          Write_Screen_Line(fortio::Format("(A,I0,A)", "WARNING: the pattern to plot (", n,
                                           ") is not a pattern of the run: pattern 1 is plotted"));
        }
      }
    }
    break;
  }
  // The line counter moves once, after the scan. The notes above add lines to the old counter
  // value, so moving it inside the loop would count those lines twice.
  gemlat::Advance_Line_Counter(lines);
  if (h.NPATT == 1) {
    t.Plot_Pattern = 1;
    // The run's plot and intensity settings; a model read for editing keeps the file's.
    if (Reading_For_Run()) {
      if (h.Cry == 0) {
        for (int p = 1; p <= h.Nph && p <= lim::NPHT; ++p)
          if (Ph(p).Irf[0] == 4) {
            // The flags are held before Ls2 is changed. Write_Run_Tail asks Written_Output_Flags
            // about the plot switch, not the Ls2 altered for the run. The same order is kept
            // further down, where Ls2 becomes 4.
            Hold_Output_Flags(Pat(1));
            Pat(1).Ls2 = 0;
          }
      } else if (Ph(1).Irf[0] == 0) {
        Ph(1).Irf[0] = 4;
      }
    }
  }
  if (t.Plot_Pattern == 0) t.Plot_Pattern = 1;
  if (Pat(t.Plot_Pattern).Ls2 == 0 && Reading_For_Run()) {
    Hold_Output_Flags(Pat(t.Plot_Pattern));
    Pat(t.Plot_Pattern).Ls2 = 4;
  }
}

void Refresh_Cell_Parameter_Limits() {
  Pcr_Model& m = Pcr_Model_State();
  const Run_Header& h = m.Head;
  auto& par = Par();
  const int maxp = Max_Param();
  // The parameter arrays may not be set up yet when a file is written; there is then nothing to
  // refresh.
  if (!par.ILI.Allocated() || !par.VLIM1.Allocated() || !par.VLIM2.Allocated()) return;
  auto& pp = m.Phase_Pattern_Parameters;
  const int npatt = std::clamp(h.NPATT, 0, std::min(lim::NPATT, pp.patterns));
  const int nph = std::clamp(h.Nph, 0, lim::NPHT);
  for (int q = 1; q <= npatt; ++q) {
    if (h.Files[static_cast<std::size_t>(q - 1)].Flag == 0) continue;
    for (int p = 1; p <= nph; ++p) {
      const Cell_Limits& cl = m.Cell_Limit_Table[static_cast<std::size_t>(p - 1)];
      for (int l = 1; l <= std::min(h.Nre, maxp); ++l) {
        const int n = par.ILI(l);
        if (n < 1 || n > maxp) continue;
        // A code that is not decoded yet carries the parameter number in its tens: 71.0 and -71.0
        // both give 7, as the sign and what remains after the division by 10 are dropped. Where
        // several cells share a parameter, the last pair met stands, with patterns as the outer
        // loop and phases inside it.
        for (int k = 0; k < 6; ++k) {
          if (!cl.Given[static_cast<std::size_t>(k)]) continue;
          // The parameter number of the cell parameter, from either form of its code.
          const int number = Codes_Decoded ? pp.N(p, phase_slot::Cell + k, q)
                                           : static_cast<int>(std::fabs(pp.C(p, phase_slot::Cell + k, q)) / 10.0f);
          if (number != n) continue;
          par.VLIM1(n) = cl.Limit[static_cast<std::size_t>(k)][0];
          par.VLIM2(n) = cl.Limit[static_cast<std::size_t>(k)][1];
        }
      }
    }
  }
}

void Write_Run_Tail(Pcr_Text& out) {
  Run_Header& h = H();
  const Run_Tail& t = Restraints_Tail().Tail;
  auto& par = Par();
  if (h.Nre != 0) {
    // Must come before the loop, which prints VLIM1 and VLIM2 as they then stand.
    Refresh_Cell_Parameter_Limits();
    // The step and the boundary condition of each line are written for every kind of
    // run, so that the file keeps them.
    out.Line(std::abs(h.Cry) < 3 ? "! Limits for selected parameters :"
                                 : "! Limits for selected parameters (+ steps & BoundCond for SA):");
    for (int l = 1; l <= h.Nre; ++l) {
      const int n = par.ILI(l);
      float step = par.DVX(l);
      // A simulated annealing leaves its final steps in DVX. Where its steps start from the
      // given ones (NAlgor 1, and the populations of magnetic domains under NAlgor 0), those
      // are the user's setting of the search, which the written file runs again; the steps
      // of NAlgor 0 start from the whole interval, and the final ones are written.
      const bool starts_from_given = h.Cry == 3 && (t.NAlgor == 1 || (t.NAlgor == 0 && par.VX(l) > 0.01f));
      if (starts_from_given && static_cast<std::size_t>(l) <= t.Given_Steps.size())
        step = t.Given_Steps[static_cast<std::size_t>(l - 1)];
      // Puts the sign back for a line whose VX is set. The floor of 0.001 keeps it visible in the
      // four decimals of the field: a step of 0.00002 would print as zero and the switch would be
      // lost on the next read, whereas -0.0010 keeps it.
      if (par.VX(l) > 0.01f) step = -std::max(step, 0.001f);
      out.Owner("of limits line " + std::to_string(l));
      out.Names({"Parameter", "Low", "High", "Step", "Output", "Name"});
      out.Put("(I4,3F12.4,I4,2X,A)", n, par.VLIM1(n), par.VLIM2(n), step, par.JPOUT(l),
              ftext::Trimmed(par.NAMPAR(n).View()));
    }
    out.Owner("");
  }
  if (h.Cry == 2) {
    out.Line("! Nconfg   Nsolu  Num_Ref  Nscalef");
    out.Put("(4I8)", t.Nconfg, t.Nsolu, t.Num_Ref, t.Nscalef);
  } else if (h.Cry == 3) {
    const float accept = t.Accept_Negative ? -t.Accept : t.Accept;
    // A seed of 0 is left out along with its heading, so the line has six values instead of seven.
    if (t.Seed_Random[0] != 0) {
      out.Line("!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf  Seed_Random");
      out.Put("(F9.5,F9.4,F9.5,3I9,I13)", t.T_ini, t.Anneal, accept, t.NumTemps, t.NumThCyc, t.InitConf, t.Seed_Random[0]);
    } else {
      out.Line("!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf");
      out.Put("(F9.5,F9.4,F9.5,3I9)", t.T_ini, t.Anneal, accept, t.NumTemps, t.NumThCyc, t.InitConf);
    }
    out.Line("! NCyclM   Nsolu Num_Ref Nscalef  NAlgor");
    out.Put("(5I8)", t.Nconfg, t.Nsolu, t.Num_Ref, t.Nscalef, t.NAlgor);
    out.Line("! ISwap     Var-Real/Imag");
    out.Put("(2I8)", t.ISwap, t.Var_Real_Imag);
    if (t.Var_Real_Imag != 0 && Ph(1).Isy == -2) {
      // One line, as it is read; a line with a 0 stands for an empty list, since a blank
      // line would be skipped and the next one taken in its place.
      out.Line("! Coefficients for Real/Imag switch");
      if (t.Switch_Coefficients.empty())
        out.Put("(I8)", 0);
      else
        out.Put("(12I8)", t.Switch_Coefficients);
    }
  } else if (h.Cry == 4) {
    out.Line("! Parameters for Single X-tal calculations");
    out.Line("! Lambda   itypd    ipow    Polarp    Polarm  UB_mat");
    out.Put("(F8.4,2I8,2F10.5,I5)", t.Lambda, t.itypd, t.ipow, t.Polarp, t.Polarm, t.UB_Given ? 1 : 0);
    if (t.UB_Given) {
      out.Line("! UB_matrix");
      for (const auto& row : t.UB) out.Put("(3F12.6)", row);
    }
  }
  if (h.NLI >= 1) {
    out.Put("(A,I2,A)", "!  Set of ", h.NLI, " linear restraints:");
    out.Line("!  Identifier, number of coeff., value, sigma / List of coeff & Parameters ");
    for (const auto& lr : t.Linear) {
      // The count comes from the list itself, so it agrees with the pairs on the next line.
      out.Put("(A8,I3,2F16.6,A,F16.6)", ftext::Fixed(lr.Identifier, 8), static_cast<int>(lr.Parameters.size()), lr.Value,
              lr.Sigma, "          -> Current calculated value: ", lr.Linear_Restraint_Value);
      // The parameter number gets a field of its own: 3 columns after the coefficient
      // would join a number of three digits to it.
      fortio::Items it;
      for (std::size_t k = 0; k < lr.Parameters.size(); ++k) it.Add(lr.Coefficients[k]).Add(lr.Parameters[k]);
      // The pair of zeros gives a restraint without coefficients the second line that
      // Read_Run_Tail reads in any case.
      if (lr.Parameters.empty()) it.Add(0.0f).Add(0);
      out.Put_Items("(10(F8.4,I5,1X))", it);
    }
  }
  // A plotted pattern outside the run, for instance after patterns were removed, falls back to 1.
  // This also keeps the index into Plot_Range valid.
  const int pp = t.Plot_Pattern >= 1 && t.Plot_Pattern <= h.NPATT ? t.Plot_Pattern : 1;
  if (t.Plot_Line_Given || h.Rpa == 2 || std::abs(Written_Output_Flags(Pat(pp)).Ls2) == 4) {
    out.Line("!  2Th1/TOF1    2Th2/TOF2  Pattern to plot");
    const auto& r = t.Plot_Range[static_cast<std::size_t>(pp - 1)];
    out.Put("(2F12.3,I8)", r[0], r[1], pp);
  }
}

}  // namespace rivano
