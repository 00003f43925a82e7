/*
 * Writes the kept configurations of a search, nine at most, as text in the layout of the control
 * file's phase blocks. Write_Solution_Files opens a file per configuration and asks
 * Solution_Phase_Block for the lines of each phase. That routine lists the heading and symmetry
 * records, then has Set_Atoms_To load the configuration and Atom_Lines print the atoms. The shared
 * model carries the values between those two, so their order is fixed. Building a block is not a
 * read-only act: atom values, domain command lines and a pattern setting in the model can change.
 */
#include "refine/anneal/solution_files.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/units.h"
#include "refine/anneal/anneal_listings.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/anneal/anneal_parameters.h"
#include "refine/anneal/search_common.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/phase_commands.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/pcr/run_files.h"

namespace rivano {

namespace {

// Turns a number counted from 1 into a vector index. The argument must be at least 1, since 0
// would wrap round to the largest std::size_t.
std::size_t Z(int i) { return static_cast<std::size_t>(i - 1); }

// One unit serves all the solution files in turn, so each file is closed before the next is
// opened.
constexpr int Solution_Unit = 96;

// Appends the lines of a formatted write (it may span several lines).
void Put(std::vector<std::string>& out, const std::string& text) {
  std::stringstream s(text);
  std::string l;
  bool any = false;
  while (ftext::Get_Line(s, l)) {
    out.push_back(l);
    any = true;
  }
  // An empty text still counts as one record, so it adds one empty line instead of vanishing.
  if (!any) out.emplace_back();
}

// The atoms of the phase take configuration s.
void Set_Atoms_To(int phase, int s) {
  Pcr_Model& m = Pcr_Model_State();
  auto& r = Dims().Arrays.Refinable_Parameters;
  const int maxp = static_cast<int>(r.IANA.Extent(0));
  // IANA serves here as a mark per parameter: 0 until the first slot that uses the parameter has
  // been met, 1 afterwards. Marks left from earlier use would make a first slot look like a later
  // one and apply an old shift.
  for (int P = 1; P <= maxp; ++P) r.IANA(P) = 0;
  auto& ap = m.Atom_Parameters;
  const int offset = m.Atom_Offset(phase);
  const int nat = std::clamp(m.Phases[Z(phase)].Nat, 0, lim::NATS - offset);
  for (int n = 1; n <= nat; ++n)
    for (int k = 1; k <= lim::NAT_P; ++k) {
      const int g = offset + n, P = ap.N(g, k);
      // Slots without a parameter number, with one beyond the table, or whose NUMPAR is not 1 keep
      // their present value.
      if (P < 1 || P > maxp || r.NUMPAR(P) != 1) continue;
      // The first slot of a parameter takes the stored value and records the shift; later slots
      // tied to it move by their own coefficient times that shift. With 0.20 going to 0.25 the
      // shift is 0.05, and a tied slot at 0.80 with coefficient -1 goes to 0.75. As shifts are
      // taken from the present values, configurations can be loaded one after another without
      // restoring the start values.
      if (r.IANA(P) == 0) {
        r.SHF(P) = r.SOLUC(P, s) - ap.V(g, k);
        ap.V(g, k) = r.SOLUC(P, s);
        r.IANA(P) = 1;
      } else {
        ap.V(g, k) += ap.C(g, k) * r.SHF(P);
      }
    }
}

// Joins a slot's parameter number and coefficient, the pair Set_Atoms_To works from, into the
// single code number printed with the value.
float Code_Of(int g, int k) {
  auto& ap = Pcr_Model_State().Atom_Parameters;
  return Code_Word(ap.N(g, k), ap.C(g, k), false);
}

// The order of the slots given is the order on the printed line. A line of values and its line of
// codes must be given the same list, or codes would stand under the wrong values.
std::vector<float> Values(int g, std::initializer_list<int> slots) {
  std::vector<float> v;
  for (int k : slots) v.push_back(Pcr_Model_State().Atom_Parameters.V(g, k));
  return v;
}
std::vector<float> Codes(int g, std::initializer_list<int> slots) {
  std::vector<float> v;
  for (int k : slots) v.push_back(Code_Of(g, k));
  return v;
}

// Pairs the command lines that hold MAGDOM and a colon with the phase's domains by order of
// appearance: the second such line gets the second domain. It edits the stored command lines
// themselves, so the change outlasts the block being built. A phase without a valid domain set
// leaves them untouched.
void Rewrite_Domain_Lines(int phase) {
  Pcr_Model& m = Pcr_Model_State();
  const int set = m.Phases[Z(phase)].Domain_Set_Of_Phase;
  if (set < 1 || set > lim::N_DOMAIN_SETS) return;
  const Magnetic_Domain_Set& ds = m.Domain_Sets[Z(set)];
  int d = 0;
  for (std::string& line : Commands_Of(phase).Command_Lines) {
    const std::size_t colon = line.find(':');
    if (ftext::Upper(line).find("MAGDOM") == std::string::npos || colon == std::string::npos) continue;
    ++d;
    // More domain lines than domains: the surplus lines stay as they were.
    if (static_cast<std::size_t>(d) > ds.domains.size()) break;
    const Magnetic_Domain& dm = ds.domains[Z(d)];
    // Parameter number and coefficient packed in one value: number 12 with coefficient 0.5 gives
    // 120.5.
    auto code = [&](int h) { return 10.0f * dm.number[static_cast<std::size_t>(h)] + dm.code[static_cast<std::size_t>(h)]; };
    std::string rest = ds.chirality ? fortio::Format("(2F10.5,2F8.2)", dm.population[0], dm.population[1], code(0), code(1))
                                    : fortio::Format("(F10.5,F8.2)", dm.population[0], code(0));
    // The text up to and including the colon is kept, and what followed it is replaced by the
    // populations and codes.
    line = ftext::Fixed(line.substr(0, colon + 1) + rest, 132);
  }
}

// Prints the atoms with the values the model holds now, so Set_Atoms_To must have run for the
// wanted configuration. Jbt picks the layout: 0, 10 or -10, and 4 or -4 have branches that return
// early, and all other values use the last one. A slash in a format starts a new record, which Put
// turns into a separate line.
void Atom_Lines(std::vector<std::string>& out, int phase) {
  Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[Z(phase)];
  const int offset = m.Atom_Offset(phase);
  const int nat = std::clamp(ph.Nat, 0, lim::NATS - offset);
  const int ajbt = std::abs(ph.Jbt);
  auto label = [&](int g) { return ftext::Fixed(m.Atoms[Z(g)].Label, 6); };
  auto type = [&](int g) { return ftext::Fixed(m.Atoms[Z(g)].Type, 4); };
  // Fill the code lines of the records that are written with zero codes instead of the slots' own.
  const std::vector<float> zeros6(6, 0.0f), zeros7(7, 0.0f), zeros5(5, 0.0f);
  if (ph.Jbt == 0) {
    Put(out, fortio::Format("(A,A)", "!Atom   Typ       X        Y        Z     Biso", "      Occ     In Fin N_t  /Codes"));
    if (ph.Atom_Content_Indicator != 0)
      Put(out, fortio::Format("(A,A)", "!      beta11   beta22   beta33   beta12", "   beta13   beta23  /Codes"));
    for (int n = 1; n <= nat; ++n) {
      const int g = offset + n;
      const Atom_Record& a = m.Atoms[Z(g)];
      // Label 6, blank 1, type 4 and 2 blanks make 13 columns, so the 13X of the second record
      // puts each code beneath its value.
      Put(out, fortio::Format("(A,1X,A,2X,5F9.5,3I4/13X,5F9.2)", label(g), type(g), Values(g, {1, 2, 3, 4, 5}), a.In, a.Fin,
                              a.N_t, Codes(g, {1, 2, 3, 4, 5})));
      // The sign of N_t does not matter for the extra lines: 2 adds slots 13 to 18, 4 adds the
      // form-factor slots 19 to 32, and 5 adds both, form factor first.
      const int nt = std::abs(a.N_t);
      if (nt == 2) Put(out, fortio::Format("(4X,6F9.5/4X,6F9.2)", Values(g, {13, 14, 15, 16, 17, 18}), zeros6));
      if (nt == 4 || nt == 5) {
        Put(out, "! Form-factor refinable parameters");
        Put(out, fortio::Format("(4X,7F9.5/4X,7F9.2)", Values(g, {19, 20, 21, 22, 23, 24, 25}), zeros7));
        Put(out, fortio::Format("(4X,7F9.5/4X,7F9.2)", Values(g, {26, 27, 28, 29, 30, 31, 32}), zeros7));
        if (nt == 5) Put(out, fortio::Format("(4X,6F9.5/4X,6F9.2)", Values(g, {13, 14, 15, 16, 17, 18}), zeros6));
      }
    }
    return;
  }
  if (ajbt == 10) {
    Put(out, fortio::Format("(A,A/A)", "!Atom   Typ    Mag Vek      X         Y    ", "     Z       Biso      Occ    N_type",
                            "!Line below:Codes"));
    // The sign of Jbt changes just the column titles, spherical or Cartesian; the atom lines below
    // are the same for both.
    if (ph.Jbt < 0)
      Put(out, fortio::Format("(A,A/A)", "!       Rm      Rphi   Rtheta        Im   ", "    Rphi     Rtheta      MagPh",
                              "!Line below:Codes or..."));
    else
      Put(out, fortio::Format("(A,A/A)", "!       Rx       Ry        Rz        Ix   ", "     Iy        Iz      MagPh",
                              "!Line below:Codes or..."));
    Put(out, fortio::Format("(A,A)", "!    beta11   beta22   beta33   beta12", "   beta13   beta23  /Line below:Codes"));
    for (int n = 1; n <= nat; ++n) {
      const int g = offset + n;
      const Atom_Record& a = m.Atoms[Z(g)];
      // The columns before the values add up to 6+1+4+3+4+1+2+1 = 22, which is the 22X of the code
      // line that follows.
      Put(out, fortio::Format("(A,1X,A,3X,I4,1X,I2,1X,5F10.5,I5)", label(g), type(g), a.Mag, a.Vek,
                              Values(g, {1, 2, 3, 4, 5}), a.N_t));
      Put(out, fortio::Format("(22X,5F10.2)", Codes(g, {1, 2, 3, 4, 5})));
      // N_t chooses the extra pairs of lines: 1 gives the magnetic slots, 2 the betas, 3 both in
      // this order, and other values neither.
      if (a.N_t == 1 || a.N_t == 3) {
        Put(out, fortio::Format("(7F10.5,A)", Values(g, {6, 7, 8, 9, 10, 11, 12}), " <-MagPar"));
        Put(out, fortio::Format("(7F10.2)", Codes(g, {6, 7, 8, 9, 10, 11, 12})));
      }
      if (a.N_t == 2 || a.N_t == 3) {
        Put(out, fortio::Format("(6F10.5,A)", Values(g, {13, 14, 15, 16, 17, 18}), " <-Betas"));
        Put(out, fortio::Format("(6F10.2)", Codes(g, {13, 14, 15, 16, 17, 18})));
      }
    }
    return;
  }
  if (ajbt == 4) {
    // Rigid-body groups are not rebuilt here: every atom is written with the free-atom layout.
    Put(out, "!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc");
    for (int n = 1; n <= nat; ++n) {
      const int g = offset + n;
      const Atom_Record& a = m.Atoms[Z(g)];
      // The 20X leaves the P6, THETA and PHI columns blank, and the four integers are N_t, two
      // zeros and Spc. The codes of this layout are written as zeros.
      Put(out, fortio::Format("(A,1X,A,2X,5F9.5,20X,4I3,2X,A/13X,5F9.2)", label(g), type(g), Values(g, {1, 2, 3, 4, 5}),
                              a.N_t, 0, 0, a.Spc, ftext::Trim(a.Comment), zeros5));
    }
    return;
  }
  const std::string head = "!Atom   Typ  Mag Vek    X      Y      Z    ";
  if (ph.Jbt == 1 && ph.Isy == -2) {
    Put(out, fortio::Format("(A,A)", head, "   Biso   Occ      C1      C2      C3"));
    Put(out, fortio::Format("(A,A)", "!       C4     C5     C6      C7      C8    ", "  C9     MagPh"));
  } else if (ph.Jbt == 1) {
    Put(out, fortio::Format("(A,A)", head, "   Biso   Occ      Rx      Ry      Rz"));
    Put(out, fortio::Format("(A,A)", "!       Ix     Iy     Iz    beta11  beta22  ", "beta33   MagPh"));
  } else if (ph.Jbt == -1) {
    Put(out, fortio::Format("(A,A)", head, "   Biso   Occ      Rm      Rphi  Rtheta"));
    Put(out, fortio::Format("(A,A)", "!       Im   Iphi   Itheta  beta11  beta22  ", "beta33   MagPh"));
  } else {
    Put(out, fortio::Format("(A,A)", head, "   Biso   Occ      Mom     Phic   Phase"));
    Put(out, "!     Phi & Theta  of Cone-axis + unused params");
  }
  // Among the layouts, this one alone puts a blank line where a phase has no atoms.
  if (nat == 0) out.emplace_back();
  for (int n = 1; n <= nat; ++n) {
    const int g = offset + n;
    const Atom_Record& a = m.Atoms[Z(g)];
    // The first record has 18 columns before its values, matching the 18X of the codes. Slot 12,
    // the magnetic phase, is printed after slots 13 to 15, so the lists of values and codes both
    // name it last. Slots 16 to 18 have no place in this layout.
    Put(out, fortio::Format("(A,1X,A,I3,1X,I2,1X,5F8.5,3F8.3/18X,8F8.2/2X,6F8.3,F8.5/2X,7F8.2)", label(g), type(g), a.Mag,
                            a.Vek, Values(g, {1, 2, 3, 4, 5, 6, 7, 8}), Codes(g, {1, 2, 3, 4, 5, 6, 7, 8}),
                            Values(g, {9, 10, 11, 13, 14, 15, 12}), Codes(g, {9, 10, 11, 13, 14, 15, 12})));
  }
}

}  // namespace

// Builds the whole block in file order. Pattern, phase and s count from 1 and are used as indexes
// without a check, so the caller must keep them in range.
std::vector<std::string> Solution_Phase_Block(int pattern, int phase, int s) {
  std::vector<std::string> out;
  Pcr_Model& m = Pcr_Model_State();
  Phase_Record& ph = m.Phases[Z(phase)];
  const auto& pp = ph.Pp[Z(pattern)];
  const Phase_Symmetry& sy = Symmetry_Of(phase);
  out.emplace_back("!");
  // The cost of the configuration: an R-factor, or the chi-square of a search that scores
  // by it, in a field that holds it, over the reflections the search scores (the control file
  // written gives it over all of them).
  const std::string over = " (" + std::to_string(Restraints_Tail().Tail.Num_Ref) + " reflections): ";
  Put(out, Search_Record("(A,I3,A,F8.2)", "!  Data for PHASE number: ", phase,
                         (Search_Cost_Is_Chi2() ? "  ==> Current Chi2" : "  ==> Current R_Bragg") + over, Solution_RF2()[Z(s)]));
  out.push_back(ftext::Fixed(ph.Phase_Name, 164));
  out.emplace_back("!");
  Phase_Commands& pc = Commands_Of(phase);
  // The domain lines are renewed before the copy, so the block shows the model's present
  // populations. Without command lines the COMMANDS pair is left out altogether.
  if (!pc.Command_Lines.empty()) {
    Rewrite_Domain_Lines(phase);
    out.emplace_back("COMMANDS");
    for (const std::string& l : pc.Command_Lines) out.push_back(ftext::Fixed(l, 132));
    out.emplace_back("END COMMANDS");
  }
  // Stays set in the model after the call. The record below does not show it, as its Irf column is
  // written as 0.
  if (std::abs(ph.Jbt) == 2) ph.Irf[Z(pattern)] = 2;
  // With Minus_K set to 'Y' the count is halved and made negative, so a stored 4 is written as -2.
  const int nvk = ph.Minus_K == 'Y' ? -(ph.Nvk / 2) : ph.Nvk;
  Put(out, fortio::Format("(A,A)", "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt", " Irf Isy Str Furth     ATZ   Nvk Npr More"));
  Put(out, fortio::Format("(3I4,3F4.1,5I4,F12.2,3I4)", ph.Nat, ph.Dis, ph.Ang, pp.Pr[0], pp.Pr[1], pp.Pr[2], ph.Jbt, 0,
                          ph.Isy, ph.Str, ph.Furth, ph.ATZ, nvk, pp.Npr, ph.More));
  out.emplace_back("!");
  // The extra record depends on the same More that was just printed, so the flag and the lines
  // that follow it agree.
  if (ph.More != 0) {
    Put(out, fortio::Format("(A,A)", "!Jvi Jdi Hel Sol Mom Ter  Brind", "   RMua    RMub    RMuc   Jtyp"));
    Put(out, fortio::Format("(6I4,4F8.4,I4)", ph.Jvi, ph.Jdi, ph.Hel, ph.Sol, ph.Mom, ph.Ter, pp.Brind, pp.RMu[0], pp.RMu[1],
                            pp.RMu[2], pp.Jtyp));
    out.emplace_back("!");
  }
  const std::string symbol = ftext::Fixed(ph.Space_Group_Symbol, 20);
  if (ph.Magnetic_Symmetry_Below == 0) out.push_back(symbol + "     <--Space group symbol");
  else out.push_back(symbol + " Magnetic symmetry below");
  if (ph.Isy == 0) {
    if (std::abs(ph.Jbt) == 10 && ph.Magnetic_Symmetry_Below == 1) {
      out.emplace_back("! Time Reversal Operations on Crystal Space Group");
      // One entry per operator, plus one more when Cen is not 1: Nsym 8 with Cen 2 gives 9. The
      // count is capped at the table size, and a negative one is taken as 0. More than 24 entries
      // run on to further lines, since the format starts again.
      const int count = std::min(sy.Cen == 1 ? ph.Nsym : ph.Nsym + 1, kMaxTimeReversal);
      std::vector<int> tr(sy.Time_Reversal.begin(), sy.Time_Reversal.begin() + std::max(count, 0));
      Put(out, fortio::Format("(24I3)", tr));
    }
  } else {
    out.emplace_back("!Nsym Cen Laue MagMat");
    Put(out, fortio::Format("(4I4)", ph.Nsym, sy.Cen, sy.Laue, sy.MagMat));
    // Isy 1 prints the numeric operators, or nothing more when Nsym is 0; other nonzero values
    // copy the symmetry text as it was kept.
    if (ph.Isy == 1 && ph.Nsym != 0) {
      Put(out, fortio::Format("(A,A)", "!S11 S12 S13     T1        S21 S22 S23     T2", "    S31 S32 S33       T3"));
      if (sy.MagMat != 0) out.emplace_back("!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph");
      const int ajbt = std::abs(ph.Jbt);
      for (const Phase_Operator& o : sy.Ops) {
        Put(out, fortio::Format("(3(3I4,F12.6))", o.Rot[0][0], o.Rot[0][1], o.Rot[0][2], o.Tr[0], o.Rot[1][0], o.Rot[1][1],
                                o.Rot[1][2], o.Tr[1], o.Rot[2][0], o.Rot[2][1], o.Rot[2][2], o.Tr[2]));
        // Magnetic matrices follow their own operator directly, one line per matrix, and just for
        // these kinds of phase.
        if ((ajbt == 1 || ajbt == 5 || ajbt == 10) && sy.MagMat >= 1)
          for (std::size_t k = 0; k < o.Magnetic.size(); ++k) {
            const auto& M = o.Magnetic[k];
            // A matrix without a phase of its own is written with phase 0.
            const float phs = k < o.Magnetic_Phase.size() ? o.Magnetic_Phase[k] : 0.0f;
            Put(out, fortio::Format("(9I4,F12.6)", M[0][0], M[0][1], M[0][2], M[1][0], M[1][1], M[1][2], M[2][0], M[2][1],
                                    M[2][2], phs));
          }
      }
    } else if (ph.Isy != 1) {
      for (const std::string& l : sy.Symmetry_Text) out.push_back(std::string(ftext::Trim(l)));
      out.emplace_back("!");
    }
  }
  // Must come before Atom_Lines, which reads the atom values from the shared model and not from s.
  Set_Atoms_To(phase, s);
  Atom_Lines(out, phase);
  return out;
}

namespace {

// How many configurations the search kept of the Nsolu asked for, and their files.
void Say_Solutions_Found(const std::string& code, int files) {
  // When no configurations were asked for, nothing is said. The number of files can be lower than
  // the number found: 12 found and 9 files name .so1 to .so9.
  const int asked = Kept_Solutions(), found = Found_Solutions();
  if (asked == 0) return;
  std::string t = " => The search kept " + std::to_string(found) + (found == 1 ? " configuration" : " configurations") +
                  " of the " + std::to_string(asked) + " asked for (Nsolu)";
  if (files == 0) t += ": no solution file is written";
  else if (files == 1) t += ": solution file " + code + ".so1";
  else t += ": solution files " + code + ".so1 to " + code + ".so" + std::to_string(files);
  Search_All(t);
}

}  // namespace

void Write_Solution_Files(int pattern) {
  // A model without phases gives no files, and the limit of nine keeps the suffix at one digit.
  const int nsolu = std::min(Pcr_Model_State().Head.Nph > 0 ? Found_Solutions() : 0, 9);
  const std::string code(ftext::Trim(Run_File_Code()));
  Say_Solutions_Found(code, nsolu);
  // Each block leaves its configuration in the atoms, so counting down makes configuration 1 the
  // last one loaded.
  for (int s = nsolu; s >= 1; --s) {
    units::Open_Options o;
    o.status = "replace";
    o.action = "write";
    // A file that cannot be opened is passed over, and the loop goes on with the others.
    if (units::Open(Solution_Unit, code + ".so" + std::to_string(s), o) != 0) continue;
    for (int phase = 1; phase <= Pcr_Model_State().Head.Nph; ++phase)
      for (const std::string& l : Solution_Phase_Block(pattern, phase, s)) units::Write_Record(Solution_Unit, l);
    units::Close(Solution_Unit);
  }
}

void Write_Solution_Files_Entry(int pattern) { Write_Solution_Files(pattern); }

}  // namespace rivano
