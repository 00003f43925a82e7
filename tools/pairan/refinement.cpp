/*
 * Prepares the refinement of a pair distribution model and serves as the function a least-squares
 * driver calls on each trial. Setup_Refinement turns the input lines into numbered codes: each
 * code on a model field points to one entry of the library's parameter vector, and 0 means the
 * field is not refined. During the fit Pdf_Fit_Function puts the trial values into that vector,
 * Apply_Refined_Vector carries them through the parameter list into patterns, phases, cells and
 * atoms, and residuals or derivatives are taken from the updated model. All of this works on
 * shared global records, so the set-up must have finished before the first evaluation. A trial
 * that does not lower Chi2 is undone, which leaves the model at the best point found.
 */
#include "tools/pairan/refinement.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "lib/cell/cell_types.h"
#include "lib/codes/atom_codes.h"
#include "lib/codes/listings.h"
#include "lib/codes/nonatomic_codes.h"
#include "lib/codes/refinement_vectors.h"
#include "lib/codes/restraints.h"
#include "lib/codes/write_back.h"
#include "lib/optim/lsq_types.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "tools/pairan/cell_atoms.h"
#include "tools/pairan/cell_rule.h"
#include "tools/pairan/model_gr.h"
#include "tools/pairan/pdf_stops.h"
#include "tools/pairan/restraints.h"

namespace pairan {

// Reset at each set-up, then filled from the lsq_conditions block. During the fit nfev counts the
// trials that lowered Chi2, not all trials, and njev counts the derivative calls.
gemlat::LSQ_Conditions_Type Lsq_Conditions;
std::vector<std::string> GVARY_Lines, VARY_Lines;
// One flag per entry of the parameter list, set by List_Model_Parameters: true for the first entry
// that holds a given code, false for later holders and for entries without a code.
std::vector<bool> NonAtomic_Free;
// Indexed by phase, atom and slot, all from 0. Slot 0 is the occupancy, 1 is Biso, 2 to 4 are the
// coordinates and 5 to 10 the six U values.
std::vector<std::vector<std::array<bool, 11>>> Atom_Free;
// Cosines and sines of the cell angles by phase from 0. They are copies: code that changes an
// angle has to refresh them, as Update_Phase_Cell does.
std::array<std::array<float, 3>, kMax_Phases + 1> Cos_Angles{}, Sin_Angles{};
// Each phase owns a contiguous run of the restraint lists: First is the number of restraints read
// before it, Stored the number it added. With 4 distances in the first phase and 3 in the second,
// First is 0 and 4, Stored is 4 and 3, and the second phase covers restraints 5 to 7 counted from
// 1.
std::array<int, kMax_Phases + 1> Dist_Stored{}, Angle_Stored{}, Dist_First{}, Angle_First{};
std::array<int, kMax_Phases + 1> Torsion_Stored{}, Torsion_First{};

// The ranges handed to the library's parameter listing. A phase whose distances or angles are
// switched off reports a count of 0 but keeps its first index, so the stored run itself is not
// lost.
gemlat::Restraint_Range Phase_Restraints(int f) {
  const std::size_t fi = static_cast<std::size_t>(f);
  gemlat::Restraint_Range r;
  r.Dist_First = Dist_First[fi];
  r.Dist_Count = NoRest_Dist[fi] ? 0 : Dist_Stored[fi];
  r.Angle_First = Angle_First[fi];
  r.Angle_Count = NoRest_Angl[fi] ? 0 : Angle_Stored[fi];
  r.Torsion_First = Torsion_First[fi];
  r.Torsion_Count = Torsion_Stored[fi];
  return r;
}
// The lowest Chi2 accepted so far, compared with every trial in Pdf_Fit_Function. Setup_Refinement
// does not touch it, so a second fit in the same process competes with the earlier best unless its
// caller raises the value again.
float Best_Chi2 = 1.0e35f;
// Last_RF is written on every completed trial, accepted or not; the other three change just when a
// trial is accepted, so after a rejected trial they belong to a different point than Last_RF.
float Last_RF = 0.0f, Last_Chi2 = 0.0f, Last_Rest_Dist = 0.0f, Last_Rest_Ang = 0.0f;

namespace {

constexpr double kDeg = 0.017453292519943295;

// Removes leading blanks but not tabs; a text of blanks gives an empty string. The keyword tests
// compare at position 0 and rely on this shift.
std::string Left(const std::string& s) {
  const std::size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

// A negative unit means that no listing is wanted, so callers can pass their unit on without
// testing it.
void Out(int unit, const std::string& text) {
  if (unit >= 0) units::Write_Record(unit, text);
}

void Screen(const std::string& text) { units::Write_Record(units::STDOUT_UNIT, text); }

// The first word after the keyword as a number of the field's kind; false when it is not
// one (or not finite).
// why: what the read met when it gives no value.
bool Read_Value(const std::string& rest, bool integer, double& v, std::string& why) {
  // Blanks, equals signs and commas between keyword and value are skipped, so "tol = 0.001" and
  // "tol,0.001" both give 0.001.
  std::size_t b = rest.find_first_not_of(" =,");
  if (b == std::string::npos) {
    why = "it ends before value 1";
    return false;
  }
  // The value list-directed (a repeat count such as 1*0.0001 stands for it); a null or a
  // slash gives none.
  const std::string text = rest.substr(b);
  if (integer) {
    int n = 0;
    const fortio::Status st = fortio::Read_List_Each(text, n);
    if (!st.ok()) {
      why = fortio::List_Failure_Why(st);
      return false;
    }
    v = static_cast<double>(n);
    return true;
  }
  // A real by the rule of the suite's readers (no hexadecimal, NaN or infinity).
  double d = 0.0;
  const fortio::Status st = fortio::Read_List_Each(text, d);
  if (!st.ok() || !std::isfinite(d)) {
    why = st.ok() ? "value 1 is no finite number" : fortio::List_Failure_Why(st);
    return false;
  }
  v = d;
  return true;
}

std::string Name2(const char* text, int n) {
  return gemlat::Fixed_Text(fortio::Format("(A,I2.2)", std::string(text), n), gemlat::kRef_Name_Length);
}

// The crystal system and the axis word of the library's cell rule: the table setting (the
// unique axis of a monoclinic group), "R" for a trigonal group on rhombohedral axes.
std::string System_Text(const gemlat::Space_Group_Type& spg) {
  const Cell_Rule rule = Phase_Cell_Rule(spg);
  return rule.system + " " + (rule.axes == "rhombohedral axes" ? std::string("R") : ftext::Trimmed_Both(spg.Table_Setting));
}

// A fault of a code reader, on the screen and in the listing (the set-up goes on).
void Report_Codes_Error(int unit) {
  if (!gemlat::Codes_Error) return;
  const std::string line = " => " + ftext::Trimmed_Both(gemlat::Codes_Error_Message);
  Screen(line);
  Out(unit, line);
}

// Every record holding codes is renumbered when a parameter is deleted.
void Register_Holders() {
  // The callbacks hold references to the elements of Asym_Atoms, not to copies. They stay valid
  // after this loop, but Asym_Atoms must not be resized until Clear_Code_Holders has been called.
  gemlat::Clear_Code_Holders();
  for (auto& atoms : Asym_Atoms)
    gemlat::Register_Code_Holder(&atoms, [&atoms](int k) { return gemlat::Renumber_Atom_Codes(k, atoms); });
  gemlat::Register_Code_Holder(&NonAtomic_Params,
                               [](int k) { return gemlat::Renumber_NonAtomic_Codes(k, NonAtomic_Params); });
}

// The restraints the library read, into the lists of the fit.
void Copy_Restraints() {
  // The order of the library's lists is kept, so the per-phase First and Stored numbers, which
  // were counted on those lists, index these copies as well.
  Dist_Restraints.clear();
  Ang_Restraints.clear();
  Tor_Restraints.clear();
  for (int k = 0; k < gemlat::N_Dist_Restraints; ++k) {
    const auto& r = gemlat::Dist_Restraints[static_cast<std::size_t>(k)];
    Dist_Restraints.push_back({r.Obs, r.Calc, r.Sigma, r.Atoms[0], r.Atoms[1], ftext::Trimmed_Both(r.Sym_Codes[0])});
  }
  for (int k = 0; k < gemlat::N_Angle_Restraints; ++k) {
    const auto& r = gemlat::Angle_Restraints[static_cast<std::size_t>(k)];
    Ang_Restraints.push_back({r.Obs, r.Calc, r.Sigma, r.Atoms[0], r.Atoms[1], r.Atoms[2],
                              ftext::Trimmed_Both(r.Sym_Codes[0]), ftext::Trimmed_Both(r.Sym_Codes[1])});
  }
}

// Whether a field other than the non-atomic entry `skip` holds code c.
bool Code_Held_Elsewhere(int c, int skip) {
  // Looks through the parameter list and through the occupancy, Biso, coordinate and U codes of
  // all phases. The answer decides whether a parameter may be deleted or must survive because
  // another field still moves with it.
  for (int i = 0; i < NonAtomic_Params.NPar; ++i)
    if (i != skip && NonAtomic_Params.Par[static_cast<std::size_t>(i)].Code == c) return true;
  for (const auto& atoms : Asym_Atoms)
    for (const auto& a : atoms.Atoms) {
      if (a.Occ_Code == c || a.Biso_Code == c) return true;
      for (int x : a.X_Code) if (x == c) return true;
      for (int u : a.U_Code) if (u == c) return true;
    }
  return false;
}

// A cell entry named alone that the crystal system sets (b, c from a; the angles it fixes)
// would be a parameter that moves nothing: it is not refined, and the screen and the
// listing say why. An entry that shares a's code (the "cell" word) is a's own. Called while
// the code holders are registered, so that the later numbers close up everywhere.
void Release_Cell_Entries_The_System_Sets(int unit) {
  static const char* names[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
  for (int h = 0; h < NPhase; ++h) {
    const Cell_Rule rule = Phase_Cell_Rule(Space_Groups[static_cast<std::size_t>(h)]);
    const std::string sys = rule.system + " cell" + (rule.axes.empty() ? std::string() : " on " + rule.axes);
    for (int k = 0; k < 6; ++k) {
      // source gives the entry that determines entry k: k itself when it is free, another index
      // when it is tied, a negative number when the angle is fixed. With b taken from a, k is 1
      // and from is 0. Phase_Param counts its fields from 1, and the cell takes 4 to 9, hence 4 +
      // k.
      const int from = rule.source[static_cast<std::size_t>(k)];
      const int idx = Phase_Param(h, 4 + k);
      auto& e = NonAtomic_Params.Par[static_cast<std::size_t>(idx)];
      if (e.Code == 0 || from == k) continue;
      // With one code on a, b and c, as one common cell parameter gives, b and c already follow a
      // through that code. Dropping them here would print a needless message, so they are passed
      // over.
      if (from >= 0 && NonAtomic_Params.Par[static_cast<std::size_t>(Phase_Param(h, 4 + from))].Code == e.Code) continue;
      const std::string line =
          " => " + ftext::Trimmed_Both(e.Name) + " is not refined: the " + sys + " " +
          (from >= 0 ? std::string("takes ") + names[k] + " from " +
                           ftext::Trimmed_Both(NonAtomic_Params.Par[static_cast<std::size_t>(Phase_Param(h, 4 + from))].Name)
                     : std::string("fixes ") + names[k] + " at " +
                           std::to_string(static_cast<int>(rule.fixed[static_cast<std::size_t>(k)])) + " degrees");
      Screen(line);
      Out(unit, line);
      // A code that also drives another field must keep its parameter, so just this entry lets go
      // of it. Otherwise the parameter has no holder left and is deleted: with codes 1 to 5,
      // deleting 3 turns 4 and 5 into 3 and 4 in every registered record. The message is put
      // together before this point because it reads the entry as it was.
      if (Code_Held_Elsewhere(e.Code, idx)) {
        e.Code = 0;
        e.Multiplier = 0.0f;
      } else {
        gemlat::Delete_NonAtomic_Parameter(e.Code, NonAtomic_Params);
      }
    }
  }
}

}  // namespace

// Loads the current model into the flat list on which the codes work. The list holds 3 entries per
// pattern and 11 per phase, so 2 patterns and 1 phase give 17. A larger n reserves more room, but
// NPar is set to the full count, and loops bounded by NPar stop there.
void Build_NonAtomic_Parameter_List(int n) {
  for (int f = 0; f < NPhase; ++f)
    for (int k = 0; k < 3; ++k) {
      Cos_Angles[static_cast<std::size_t>(f)][static_cast<std::size_t>(k)] =
          static_cast<float>(std::cos(Cells[static_cast<std::size_t>(f)].Angles[static_cast<std::size_t>(k)] * kDeg));
      Sin_Angles[static_cast<std::size_t>(f)][static_cast<std::size_t>(k)] =
          static_cast<float>(std::sin(Cells[static_cast<std::size_t>(f)].Angles[static_cast<std::size_t>(k)] * kDeg));
    }
  const int full = 3 * NPatt + 11 * NPhase;
  gemlat::Allocate_NonAtomic_List(NonAtomic_Params, std::max(n, full));
  auto set = [](int idx, const char* name, int num, float value) {
    auto& e = NonAtomic_Params.Par[static_cast<std::size_t>(idx)];
    e.Name = Name2(name, num);
    e.Value = value;
  };
  for (int p = 0; p < NPatt; ++p) {
    const PDF_Pattern& pat = Patterns[static_cast<std::size_t>(p)];
    set(Pattern_Param(p, 1), "Scalef_", p + 1, pat.Scale);
    set(Pattern_Param(p, 2), "Qdamp_", p + 1, pat.QDamp);
    set(Pattern_Param(p, 3), "Qbroad_", p + 1, pat.QBroad);
  }
  float fsum = 0.0f;
  for (int f = 0; f < NPhase; ++f) {
    const PDF_Phase_Type& ph = Phases[static_cast<std::size_t>(f)];
    const gemlat::Cell_Type& c = Cells[static_cast<std::size_t>(f)];
    // The last phase takes what the others leave, so the fractions sum to 1 whatever its own
    // record says. Fractions of 0.25 and 0.35 for the first two of three phases give 0.40 for the
    // third.
    const float x = f + 1 < NPhase ? ph.Concentration : 1.0f - fsum;
    fsum += ph.Concentration;
    set(Phase_Param(f, 1), "xfract_", f + 1, x);
    set(Phase_Param(f, 2), "delta1_", f + 1, ph.Delta1);
    set(Phase_Param(f, 3), "delta2_", f + 1, ph.Delta2);
    const char* cn[6] = {"Cell-a_", "Cell-b_", "Cell-c_", "Cell-alpha_", "Cell-beta_", "Cell-gamma_"};
    for (int k = 0; k < 3; ++k) {
      set(Phase_Param(f, 4 + k), cn[k], f + 1, c.Lengths[static_cast<std::size_t>(k)]);
      set(Phase_Param(f, 7 + k), cn[3 + k], f + 1, c.Angles[static_cast<std::size_t>(k)]);
    }
    set(Phase_Param(f, 10), "Size_", f + 1, ph.Diameter);
    set(Phase_Param(f, 11), "Sharpf_", f + 1, ph.Sharp_Factor);
  }
  NonAtomic_Params.NPar = full;
}

// Returns false with a text in error when the model or the lsq_conditions block cannot be used;
// the global records may then be partly rewritten. True means that the set-up ran through, while
// refine tells whether a fit was asked for. Faults in the code lines are reported and do not
// change the return value. The order of the steps matters: the parameter list first, then the
// codes, then the clean-up of tied cell entries, and at the end whatever depends on the final
// numbering.
bool Setup_Refinement(bool& refine, std::string& error, int unit, int* n_vary, std::vector<std::string>* vary_lines) {
  refine = false;
  error.clear();
  Lsq_Conditions = gemlat::LSQ_Conditions_Type{};
  Lsq_Conditions.corrmax = 50;
  Lsq_Conditions.tol = 1.0e-5f;
  int natoms = 0;
  for (const auto& a : Asym_Atoms) natoms += a.N_Atoms;
  // Room for the case that everything is refined: 3 values per pattern, 11 per phase and 11 per
  // atom (occupancy, Biso, three coordinates, six U values). One pattern and one phase with 4
  // atoms need 3 + 11 + 44 = 58.
  gemlat::Allocate_Refinement_Vectors(3 * NPatt + 11 * NPhase + 11 * natoms);
  gemlat::Constraint_Count = 0;   // the relations of this set-up only
  Build_NonAtomic_Parameter_List(3 * NPatt + 11 * NPhase);

  // A phase the model cannot normalise, or pairs that would have no width.
  for (int f = 0; f < NPhase; ++f) {
    const std::size_t fi = static_cast<std::size_t>(f);
    if (Cell_Atoms[fi].N_Atoms <= 0) {
      error = "Phase " + std::to_string(f + 1) + " has no atoms in its cell: its G(r) cannot be refined";
      return false;
    }
    // The test is written as "not greater than zero" so that a NaN is refused along with zero and
    // negative values. Atoms whose thermal type does not begin with "isotr" are not tested.
    for (const auto& a : Asym_Atoms[fi].Atoms)
      if (a.Th_Type.rfind("isotr", 0) == 0 && !(a.Biso > 0.0f)) {
        error = "Atom " + ftext::Trimmed_Both(a.Label) + " of phase " + std::to_string(f + 1) +
                " has no positive Biso: its pairs would have no width";
        return false;
      }
    if (Sharp_Active[fi] && Phases[fi].Sharp_Factor == 0.0f) {
      error = "The sharpening factor of phase " + std::to_string(f + 1) + " is zero: its pairs would have no width";
      return false;
    }
  }

  GVARY_Lines.clear();
  VARY_Lines.clear();
  bool block = false, gvary = false;
  // The smaller of the stated line count and the real size of the vector, so a count that is too
  // large cannot lead past the stored lines.
  const int nl = std::min<int>(Input_Lines.Nlines, static_cast<int>(Input_Lines.Line.size()));
  auto cut132 = [](const std::string& s) { return s.size() > 132 ? s.substr(0, 132) : s; };
  for (int i = 1; i <= nl; ++i) {
    // Keywords are matched without regard to case or indentation, and text beyond column 132 is
    // ignored. The GVARY and VARY lines kept below are stored in this cut, lower-case form.
    std::string buf = Left(ftext::Lower(cut132(Input_Lines.Line[static_cast<std::size_t>(i - 1)])));
    if (buf.rfind("lsq_conditions", 0) == 0) {
      // At most six lines, and none past the end of the file.
      for (int j = 1; j <= 6 && i + j <= nl; ++j) {
        buf = ftext::Lower(cut132(Input_Lines.Line[static_cast<std::size_t>(i + j - 1)]));
        if (buf.rfind("end", 0) == 0) break;
        static const char* keys[] = {"boxp", "corrmax", "maxfun", "maxcyc", "tol"};
        // The keys are tried in this order and the first one found ends the search, so a line
        // supplies one value. The key may stand anywhere in the line. maxfun and maxcyc set the
        // same limit, and when both are given the later line wins.
        for (int k = 0; k < 5; ++k) {
          const std::size_t at = buf.find(keys[k]);
          if (at == std::string::npos) continue;
          double v = 0.0;
          std::string why;
          if (!Read_Value(buf.substr(at + std::string(keys[k]).size()), k == 1 || k == 2 || k == 3, v, why)) {
            error = "Wrong value in the lsq_conditions block, line read as: " + ftext::Trimmed_Both(buf) + " (line " +
                    std::to_string(i + j) + " of " + (Gmx_File.empty() ? std::string("the input file") : Gmx_File) + ": " +
                    why + ")";
            return false;
          }
          switch (k) {
            // The percentage is stored in any case, but the box is applied just for values
            // strictly between 0 and 300: 10 switches it on, while 0 and 300 leave the parameters
            // unbounded.
            case 0:
              Lsq_Conditions.percent = static_cast<float>(v);
              Lsq_Conditions.constr = v > 0.0 && v < 300.0;
              break;
            case 1: Lsq_Conditions.corrmax = static_cast<int>(v); break;
            case 2:
            case 3: Lsq_Conditions.ncyc = static_cast<int>(v); break;
            default: Lsq_Conditions.tol = static_cast<float>(v); break;
          }
          break;
        }
      }
      block = true;
    }
    if (buf.rfind("gvary", 0) == 0) {
      if (static_cast<int>(GVARY_Lines.size()) >= kMax_Vary_Lines) Terminate_With_Message("ERROR! Too many (>50) GVARY lines! ");
      GVARY_Lines.push_back(buf);
      gvary = true;
    } else if (buf.rfind("vary", 0) == 0) {
      if (static_cast<int>(VARY_Lines.size()) >= kMax_Vary_Lines) Terminate_With_Message("ERROR! Too many (>50) VARY lines! ");
      VARY_Lines.push_back(buf);
    }
  }

  // Restraint lists.
  bool any_rest = false;
  // One phase with restraints is enough to pass on the restraint lines of all phases. Without any,
  // an empty set is passed for the allocation.
  for (int f = 0; f < NPhase; ++f) any_rest = any_rest || Restraints_On[static_cast<std::size_t>(f)];
  std::vector<gemlat::File_Line_List_Type> lists;
  for (int f = 0; f <= kMax_Phases; ++f) lists.push_back(Restraint_Lines[static_cast<std::size_t>(f)]);
  std::vector<int> nd, na, nt;
  gemlat::Allocate_Restraints_Lists(any_rest ? lists : std::vector<gemlat::File_Line_List_Type>{}, nd, na, nt);
  Dist_Stored.fill(0);
  Angle_Stored.fill(0);
  Dist_First.fill(0);
  Angle_First.fill(0);
  Torsion_Stored.fill(0);
  Torsion_First.fill(0);

  // Must come before the first reading of codes: a parameter deleted while a later line is read
  // shifts the numbers above it, and the records filled earlier have to follow.
  Register_Holders();
  const gemlat::File_Line_List_Type& L = Input_Lines;
  // Reads the codes of one phase, then its restraint lines when they are switched on. The phase's
  // share is the growth of the library's running totals: a distance count that goes from 4 to 7
  // gives First 4 and Stored 3. The phases therefore have to be read one after the other, with
  // nothing else adding restraints in between.
  auto read_phase = [&](int f, int first, int last) {
    const std::size_t fi = static_cast<std::size_t>(f);
    Dist_First[fi] = gemlat::N_Dist_Restraints;
    Angle_First[fi] = gemlat::N_Angle_Restraints;
    Torsion_First[fi] = gemlat::N_Torsion_Restraints;
    gemlat::Read_Refinement_Codes(L, first, last, Asym_Atoms[fi], Space_Groups[fi]);
    Report_Codes_Error(unit);
    if (Restraints_On[fi]) {
      const auto& rl = Restraint_Lines[fi];
      gemlat::Read_Refinement_Codes(rl, 1, rl.Nlines, Asym_Atoms[fi], Space_Groups[fi]);
      Report_Codes_Error(unit);
    }
    Dist_Stored[fi] = gemlat::N_Dist_Restraints - Dist_First[fi];
    Angle_Stored[fi] = gemlat::N_Angle_Restraints - Angle_First[fi];
    Torsion_Stored[fi] = gemlat::N_Torsion_Restraints - Torsion_First[fi];
  };
  // With a single pattern and phase the whole file is searched, so the code lines may stand
  // anywhere. Otherwise each block is read between its own start and the next one, which needs a
  // start entry after the last pattern and the last phase too. The block's number, counted from 1,
  // goes with the call.
  if (NPatt == 1 && NPhase == 1) {
    gemlat::Clear_Refinement_Codes(&Asym_Atoms[0]);
    gemlat::Read_NonAtomic_Refinement_Codes(L, 1, nl, NonAtomic_Params, System_Text(Space_Groups[0]));
    Report_Codes_Error(unit);
    read_phase(0, 1, nl);
  } else {
    for (int p = 0; p < NPatt; ++p) {
      const int first = Pattern_Start[static_cast<std::size_t>(p)];
      const int last = Pattern_Start[static_cast<std::size_t>(p) + 1];
      gemlat::Read_NonAtomic_Refinement_Codes(L, first, last, NonAtomic_Params, System_Text(Space_Groups[0]), p + 1);
      Report_Codes_Error(unit);
    }
    for (int f = 0; f < NPhase; ++f) {
      const std::size_t fi = static_cast<std::size_t>(f);
      gemlat::Clear_Refinement_Codes(&Asym_Atoms[fi]);
      const int first = Phase_Start[fi];
      const int last = Phase_Start[fi + 1];
      gemlat::Read_NonAtomic_Refinement_Codes(L, first, last, NonAtomic_Params, System_Text(Space_Groups[fi]), f + 1);
      Report_Codes_Error(unit);
      read_phase(f, first, last);
    }
  }
  // Runs once all codes are known, because an entry can share its code with a field read later,
  // and while the holders are still registered, because it may delete parameters.
  Release_Cell_Entries_The_System_Sets(unit);
  // The holders point into the model's lists: registered for the reading only.
  gemlat::Clear_Code_Holders();
  Copy_Restraints();
  // Needs the final numbering, since it uses the occupancy codes as indices into the parameter
  // vector.
  Set_Occupancy_Multipliers();

  // Taken after the tied cell entries are released, as that can lower the count. The evaluation
  // limit below is raised to suit: 5 free parameters give at least 600, none gives 200, and a
  // larger value from the input is kept.
  Lsq_Conditions.nfree = gemlat::Ref_Count;
  // At least 100 evaluations per free parameter and 200 in all.
  Lsq_Conditions.ncyc = std::max({Lsq_Conditions.ncyc, 100 * (gemlat::Ref_Count + 1), 200});
  // A conditions block or a GVARY line asks for a fit. VARY lines alone do not set refine; a
  // caller can see them through n_vary and vary_lines.
  refine = block || gvary;

  if (unit >= 0) {
    Out(unit, "");
    Out(unit, " => CONDITIONS of refinement:");
    Out(unit, fortio::Format("(A,I4)", std::string("      Number of free parameters:"), Lsq_Conditions.nfree));
    Out(unit, fortio::Format("(A,I4,A)", std::string("      Output correlations higher than "), Lsq_Conditions.corrmax,
                             std::string("%")));
    Out(unit, fortio::Format("(A,G12.5)", std::string("      Tolerance for convergence: "), Lsq_Conditions.tol));
    Out(unit, fortio::Format("(A,I6)", std::string("      Number of cycles/function evaluations: "), Lsq_Conditions.ncyc));
    if (Lsq_Conditions.constr)
      Out(unit, fortio::Format("(A,F6.1,A)", std::string("      Box constraints applied for a percentage +/-"),
                               Lsq_Conditions.percent, std::string(" of the initial values")));
    else
      Out(unit, "      NO Box constraints applied ");
    Out(unit, "");
    Out(unit, fortio::Format("(A,I3)", std::string(" => GVARY instructions read (Non-atomic parameters): "),
                             static_cast<int>(GVARY_Lines.size())));
    for (const auto& l : GVARY_Lines) Out(unit, "       " + ftext::Trimmed_Both(l));
    if (!GVARY_Lines.empty()) gemlat::Write_NonAtomic_Refinable_Parameters(NonAtomic_Params, unit);
    Out(unit, "");
    Out(unit, fortio::Format("(A,I3)", std::string(" => VARY instructions read (Atomic parameters): "),
                             static_cast<int>(VARY_Lines.size())));
    for (const auto& l : VARY_Lines) Out(unit, "       " + ftext::Trimmed_Both(l));
    if (!VARY_Lines.empty())
      for (int f = 0; f < NPhase; ++f)
        gemlat::Write_Refinable_Parameters(Asym_Atoms[static_cast<std::size_t>(f)], Space_Groups[static_cast<std::size_t>(f)], unit,
                                           Phase_Restraints(f));
  }
  // Both pointers must be given for either of them to be filled.
  if (n_vary && vary_lines) {
    *n_vary = static_cast<int>(VARY_Lines.size());
    vary_lines->clear();
    for (const auto& l : VARY_Lines) vary_lines->push_back(ftext::Trimmed_Both(l));
  }
  // Called even when unit is negative, because it also sets the free flags.
  List_Model_Parameters(unit);
  return true;
}

// Works in two stages: the free flags are computed for every call, then the table is written when
// unit is not negative. Among the fields sharing a code the first is marked free, so codes 1, 0,
// 1, 2 give true, false, false, true.
void List_Model_Parameters(int unit) {
  const int n = NonAtomic_Params.NPar;
  NonAtomic_Free.assign(static_cast<std::size_t>(std::max(0, n)), true);
  for (int i = 0; i < n; ++i) {
    // An earlier entry with the same code has already claimed the parameter and cleared this flag.
    if (!NonAtomic_Free[static_cast<std::size_t>(i)]) continue;
    const int c = NonAtomic_Params.Par[static_cast<std::size_t>(i)].Code;
    if (c == 0) {
      NonAtomic_Free[static_cast<std::size_t>(i)] = false;
      continue;
    }
    for (int j = i + 1; j < n; ++j)
      if (NonAtomic_Params.Par[static_cast<std::size_t>(j)].Code == c) NonAtomic_Free[static_cast<std::size_t>(j)] = false;
  }
  Atom_Free.assign(static_cast<std::size_t>(NPhase), {});
  for (int f = 0; f < NPhase; ++f) {
    const auto& atoms = Asym_Atoms[static_cast<std::size_t>(f)].Atoms;
    auto& fl = Atom_Free[static_cast<std::size_t>(f)];
    const int na = Asym_Atoms[static_cast<std::size_t>(f)].N_Atoms;
    fl.assign(static_cast<std::size_t>(na), {});
    for (auto& a : fl) a.fill(true);
    // One kind of field: the slots (atom, index) in order, the code of each, the flag slot.
    auto rule = [&](int per_atom, auto code_of, int flag0) {
      // Slots run atom by atom. With 3 coordinates per atom, slot 7 is atom 2, index 1, and its
      // flag is number 2 + 1 = 3. Each kind of field is ranked by itself, so a code shared by a
      // coordinate and a Biso shows a free flag in both.
      const int total = na * per_atom;
      for (int s = 0; s < total; ++s) {
        bool& flag = fl[static_cast<std::size_t>(s / per_atom)][static_cast<std::size_t>(flag0 + s % per_atom)];
        if (!flag) continue;
        const int c = code_of(s / per_atom, s % per_atom);
        if (c == 0) {
          flag = false;
          continue;
        }
        for (int t = s + 1; t < total; ++t)
          if (code_of(t / per_atom, t % per_atom) == c)
            fl[static_cast<std::size_t>(t / per_atom)][static_cast<std::size_t>(flag0 + t % per_atom)] = false;
      }
    };
    rule(1, [&](int a, int) { return atoms[static_cast<std::size_t>(a)].Occ_Code; }, 0);
    rule(1, [&](int a, int) { return atoms[static_cast<std::size_t>(a)].Biso_Code; }, 1);
    rule(3, [&](int a, int k) { return atoms[static_cast<std::size_t>(a)].X_Code[static_cast<std::size_t>(k)]; }, 2);
    rule(6, [&](int a, int k) { return atoms[static_cast<std::size_t>(a)].U_Code[static_cast<std::size_t>(k)]; }, 5);
  }
  if (unit < 0) return;
  Out(unit, "");
  Out(unit, " -----------------------------------------------------------------------");
  Out(unit, " LIST OF ALL PARAMETERS OF THE MODEL TOGETHER WITH CODES AND FREE STATUS");
  Out(unit, " -----------------------------------------------------------------------");
  Out(unit, "");
  Out(unit, "    N   Parameter Name          Value      L-code Multiplier   Free");
  for (int i = 0; i < n; ++i) {
    const auto& e = NonAtomic_Params.Par[static_cast<std::size_t>(i)];
    Out(unit, fortio::Format("(I5,3X,A20,G14.5,I5,F10.4,L7)", i + 1, gemlat::Fixed_Text(e.Name, 20), e.Value, e.Code,
                             e.Multiplier, static_cast<bool>(NonAtomic_Free[static_cast<std::size_t>(i)])));
  }
  static const char* kinds[3] = {"Restr_Dist", "Intra_Dist", "All_Dist"};
  for (int f = 0; f < NPhase; ++f) {
    // A phase without MODEL_SHARPF has the defaults: model "Factor", kind Intra_Dist.
    const int given = Sharp_Dist_Mode[static_cast<std::size_t>(f)];
    const int mode = given >= 1 && given <= 3 ? given : 2;
    const std::string model = ftext::Trimmed_Both(Sharp_Model[static_cast<std::size_t>(f)]).empty()
                                  ? "Factor"
                                  : ftext::Trimmed_Both(Sharp_Model[static_cast<std::size_t>(f)]);
    Out(unit, "");
    Out(unit, " => Model and type of Sharpening: " + model + "  " + kinds[mode - 1]);
    Out(unit, "");
  }
  for (int f = 0; f < NPhase; ++f) {
    Out(unit, "");
    Out(unit, fortio::Format("(A,I3.3)", std::string(" => PHASE #"), f + 1) + "  " +
                  ftext::Trimmed_Both(Phases[static_cast<std::size_t>(f)].Title));
    Out(unit, "");
    Out(unit, "       Label        ScattFact          X           Y           Z         Biso         Occ         U(11)       U(22)       U(33)       U(12)       U(13)       U(23)");
    const auto& atoms = Asym_Atoms[static_cast<std::size_t>(f)];
    for (int i = 0; i < atoms.N_Atoms; ++i) {
      const auto& a = atoms.Atoms[static_cast<std::size_t>(i)];
      const auto& fl = Atom_Free[static_cast<std::size_t>(f)][static_cast<std::size_t>(i)];
      Out(unit, fortio::Format("(I5,2X,A20,A4,4F12.6,7F12.5)", i + 1, gemlat::Fixed_Text(a.Label, 20),
                               gemlat::Fixed_Text(a.Sfac_Symbol, 4), a.X[0], a.X[1], a.X[2], a.Biso, a.Occ, a.U[0], a.U[1],
                               a.U[2], a.U[3], a.U[4], a.U[5]));
      Out(unit, fortio::Format("(T31,11I12)", a.X_Code[0], a.X_Code[1], a.X_Code[2], a.Biso_Code, a.Occ_Code, a.U_Code[0],
                               a.U_Code[1], a.U_Code[2], a.U_Code[3], a.U_Code[4], a.U_Code[5]));
      // The flags are stored with occupancy and Biso first, while the columns run x, y, z, Biso,
      // occupancy, U. The indices are reordered here so that each flag stands under its value and
      // code.
      Out(unit, fortio::Format("(T31,11L12)", static_cast<bool>(fl[2]), static_cast<bool>(fl[3]), static_cast<bool>(fl[4]),
                               static_cast<bool>(fl[1]), static_cast<bool>(fl[0]), static_cast<bool>(fl[5]),
                               static_cast<bool>(fl[6]), static_cast<bool>(fl[7]), static_cast<bool>(fl[8]),
                               static_cast<bool>(fl[9]), static_cast<bool>(fl[10])));
    }
  }
}

// Takes the phase number counted from 1 and does nothing for a number outside the model. The six
// cell entries of the parameter list are the source: they are first brought in line with the
// crystal system, then copied to the run's cell, the unit cell and the stored cosines and sines.
void Update_Phase_Cell(int f) {
  const int h = f - 1;
  if (h < 0 || h >= NPhase) return;
  auto& P = NonAtomic_Params.Par;
  auto val = [&](int k) -> float& { return P[static_cast<std::size_t>(Phase_Param(h, k))].Value; };
  // The entries the system ties or fixes take their rule values (b and c from a, beta and
  // gamma from alpha, the fixed angles); one that follows another takes its deviation too.
  const Cell_Rule rule = Phase_Cell_Rule(Space_Groups[static_cast<std::size_t>(h)]);
  std::array<float, 6> six{};
  for (int k = 0; k < 6; ++k) six[static_cast<std::size_t>(k)] = val(4 + k);
  const std::array<float, 6> tied = Tied_Cell(rule, six);
  // The corrected values go back into the list, so it agrees with the cell. A fixed angle gets
  // deviation 0, a tied entry that of its source: if a has 0.002 and b follows a, b gets 0.002
  // too.
  for (int k = 0; k < 6; ++k) {
    val(4 + k) = tied[static_cast<std::size_t>(k)];
    const int from = rule.source[static_cast<std::size_t>(k)];
    auto& sigma = P[static_cast<std::size_t>(Phase_Param(h, 4 + k))].Sigma;
    if (from < 0) sigma = 0.0f;
    else if (from != k) sigma = P[static_cast<std::size_t>(Phase_Param(h, 4 + from))].Sigma;
  }
  const gemlat::Vec3f len{val(4), val(5), val(6)}, ang{val(7), val(8), val(9)};
  const gemlat::Vec3f sl{P[static_cast<std::size_t>(Phase_Param(h, 4))].Sigma, P[static_cast<std::size_t>(Phase_Param(h, 5))].Sigma,
                         P[static_cast<std::size_t>(Phase_Param(h, 6))].Sigma};
  const gemlat::Vec3f sa{P[static_cast<std::size_t>(Phase_Param(h, 7))].Sigma, P[static_cast<std::size_t>(Phase_Param(h, 8))].Sigma,
                         P[static_cast<std::size_t>(Phase_Param(h, 9))].Sigma};
  gemlat::Set_Cell_From_Params(len, ang, Cells[static_cast<std::size_t>(h)], std::nullopt, &sl, &sa);
  // The unit cell follows (the cell of the run may be a super-cell of it).
  if (static_cast<std::size_t>(h) < Unit_Cells.size()) {
    // Lengths and their deviations are divided by the number of repeats along each axis, while the
    // angles are the same in both cells. With 2 repeats, a length of 10.0 with deviation 0.004
    // becomes 5.0 with 0.002. A repeat count below 1 is taken as 1.
    const auto& sc = Phases[static_cast<std::size_t>(h)].Supercell;
    const gemlat::Vec3f ul{len[0] / static_cast<float>(std::max(1, sc[0])), len[1] / static_cast<float>(std::max(1, sc[1])),
                           len[2] / static_cast<float>(std::max(1, sc[2]))};
    const gemlat::Vec3f usl{sl[0] / static_cast<float>(std::max(1, sc[0])), sl[1] / static_cast<float>(std::max(1, sc[1])),
                            sl[2] / static_cast<float>(std::max(1, sc[2]))};
    gemlat::Set_Cell_From_Params(ul, ang, Unit_Cells[static_cast<std::size_t>(h)], std::nullopt, &usl, &sa);
  }
  for (int k = 0; k < 3; ++k) {
    Cos_Angles[static_cast<std::size_t>(h)][static_cast<std::size_t>(k)] = static_cast<float>(std::cos(ang[static_cast<std::size_t>(k)] * kDeg));
    Sin_Angles[static_cast<std::size_t>(h)][static_cast<std::size_t>(k)] = static_cast<float>(std::sin(ang[static_cast<std::size_t>(k)] * kDeg));
  }
}

// A code is used as an index after subtracting 1, so 1 to Ref_Count are usable and 0 means not
// refined. The test covers the parameter list and the atoms of all phases.
bool Model_Codes_Valid() {
  auto bad = [](int c) { return c < 0 || c > gemlat::Ref_Count; };
  bool wrong = std::any_of(NonAtomic_Params.Par.begin(), NonAtomic_Params.Par.end(),
                           [&](const gemlat::NonAtomic_Parameter_Type& e) { return bad(e.Code); });
  for (const auto& atoms : Asym_Atoms)
    for (const auto& a : atoms.Atoms) {
      wrong = wrong || bad(a.Occ_Code) || bad(a.Biso_Code);
      for (int c : a.X_Code) wrong = wrong || bad(c);
      for (int c : a.U_Code) wrong = wrong || bad(c);
    }
  return !wrong;
}

bool Apply_Refined_Vector(std::string_view mode) {
  // Every record's codes checked first: a wrong one leaves the whole model as it was.
  if (!Model_Codes_Valid()) {
    gemlat::Set_Codes_Error("Number of Refinable parameters is wrong");
    Screen(" => " + ftext::Trimmed_Both(gemlat::Codes_Error_Message));
    return false;
  }
  // The values pass from the parameter vector into the list and from there into the patterns and
  // phases. A field without a code is not copied, so it keeps the value and deviation in its own
  // record. mode is passed through to both library calls.
  gemlat::Apply_Refined_Values_NonAtomic(NonAtomic_Params, mode);
  auto& P = NonAtomic_Params.Par;
  auto e = [&](int idx) -> gemlat::NonAtomic_Parameter_Type& { return P[static_cast<std::size_t>(idx)]; };
  for (int p = 0; p < NPatt; ++p) {
    PDF_Pattern& pat = Patterns[static_cast<std::size_t>(p)];
    if (e(Pattern_Param(p, 1)).Code != 0) {
      pat.Scale = e(Pattern_Param(p, 1)).Value;
      pat.Scale_Sigma = e(Pattern_Param(p, 1)).Sigma;
    }
    if (e(Pattern_Param(p, 2)).Code != 0) {
      // The model gets the magnitude while the list and the vector keep the sign, so the fit can
      // pass through zero without a jump. Take_Magnitudes_Of_Squared_Parameters brings the signs
      // into agreement afterwards.
      pat.QDamp = std::fabs(e(Pattern_Param(p, 2)).Value);
      pat.QDamp_Sigma = e(Pattern_Param(p, 2)).Sigma;
    }
    if (e(Pattern_Param(p, 3)).Code != 0) {
      pat.QBroad = std::fabs(e(Pattern_Param(p, 3)).Value);
      pat.QBroad_Sigma = e(Pattern_Param(p, 3)).Sigma;
    }
  }
  float fsum = 0.0f;
  for (int f = 0; f < NPhase; ++f) {
    PDF_Phase_Type& ph = Phases[static_cast<std::size_t>(f)];
    // Every phase but the last has its own fraction and the last gets the remainder. With two
    // phases, a refined 0.7 leaves 0.3 for the second, even if the second phase's own entry
    // carries a code.
    if (f + 1 < NPhase) {
      if (e(Phase_Param(f, 1)).Code != 0) {
        ph.Concentration = e(Phase_Param(f, 1)).Value;
        ph.Conc_Sigma = e(Phase_Param(f, 1)).Sigma;
      }
      fsum += ph.Concentration;
    } else {
      ph.Concentration = 1.0f - fsum;
    }
    if (e(Phase_Param(f, 2)).Code != 0) {
      ph.Delta1 = e(Phase_Param(f, 2)).Value;
      ph.Delta1_Sigma = e(Phase_Param(f, 2)).Sigma;
    }
    if (e(Phase_Param(f, 3)).Code != 0) {
      ph.Delta2 = e(Phase_Param(f, 3)).Value;
      ph.Delta2_Sigma = e(Phase_Param(f, 3)).Sigma;
    }
    bool cell = false;
    // One coded entry is enough, because the entries tied to it must be recomputed as well. A cell
    // without codes is left untouched.
    for (int k = 4; k <= 9; ++k) cell = cell || e(Phase_Param(f, k)).Code != 0;
    if (cell) Update_Phase_Cell(f + 1);
    if (e(Phase_Param(f, 10)).Code != 0) {
      ph.Diameter = e(Phase_Param(f, 10)).Value;
      ph.Diameter_Sigma = e(Phase_Param(f, 10)).Sigma;
    }
    if (e(Phase_Param(f, 11)).Code != 0) {
      ph.Sharp_Factor = e(Phase_Param(f, 11)).Value;
      ph.Sharp_Sigma = e(Phase_Param(f, 11)).Sigma;
    }
    gemlat::Apply_Refined_Values_Atoms(Asym_Atoms[static_cast<std::size_t>(f)], mode);
    // A density counted from the atoms follows their occupancies and the cell volume.
    if (ph.Mass_Density < 0.0f && static_cast<std::size_t>(f) < Unit_Cells.size() &&
        Unit_Cells[static_cast<std::size_t>(f)].Direct_Volume > 0.0f) {
      // Occ already contains the site's share of the general multiplicity, so the product is the
      // number of atoms in the cell. A full site of 4 positions in a group of multiplicity 192 has
      // Occ 4/192 and adds 4; in a volume of 160 that alone gives a density of 0.025. The updated
      // volume and occupancies are needed, hence the place after both steps.
      const float multip = static_cast<float>(Space_Groups[static_cast<std::size_t>(f)].Multiplicity);
      float wsum = 0.0f;
      for (const auto& a : Asym_Atoms[static_cast<std::size_t>(f)].Atoms) wsum += multip * a.Occ;
      ph.Number_Density = wsum / Unit_Cells[static_cast<std::size_t>(f)].Direct_Volume;
    }
    // Comes last for each phase because the expanded atom list is built from the coordinates,
    // occupancies and thermal values that have just been applied.
    Build_Cell_Atom_Arrays(f + 1, Asym_Atoms[static_cast<std::size_t>(f)], Space_Groups[static_cast<std::size_t>(f)], ph,
                           Cell_Atoms[static_cast<std::size_t>(f)]);
  }
  return true;
}

// Turns a negative refined QDamp or QBroad into its positive equivalent in the vector as well.
// Changing a parameter's sign also changes the sign of its correlations: -0.03 with a correlation
// of -0.8 becomes 0.03 with 0.8. The diagonal stays, since its sign changes twice. The matrix must
// already belong to the current parameters.
void Take_Magnitudes_Of_Squared_Parameters() {
  const auto& P = NonAtomic_Params.Par;
  // Counts the fields that use a code. A parameter with more than one holder is left negative,
  // because flipping it would also reverse the other fields.
  auto holders = [&](int code) {
    int n = 0;
    for (const auto& e : P) n += e.Code == code ? 1 : 0;
    for (const auto& atoms : Asym_Atoms)
      for (const auto& a : atoms.Atoms) {
        n += (a.Occ_Code == code) + (a.Biso_Code == code);
        for (int c : a.X_Code) n += c == code;
        for (int c : a.U_Code) n += c == code;
      }
    return n;
  };
  bool flipped = false;
  gemlat::Matrix<float>& V = gemlat::Correlation_Matrix;
  for (int p = 0; p < NPatt; ++p)
    for (int k : {2, 3}) {
      const auto& e = P[static_cast<std::size_t>(Pattern_Param(p, k))];
      if (e.Code < 1 || e.Code > gemlat::Ref_Count || !(e.Value < 0.0f) || holders(e.Code) != 1) continue;
      const std::size_t c = static_cast<std::size_t>(e.Code - 1);
      gemlat::Ref_Values[c] = -gemlat::Ref_Values[c];
      // The bounds test skips the loop when the matrix has no row for this parameter, for example
      // when it is empty.
      for (std::size_t j = 0; c < V.rows() && j < V.cols(); ++j)
        if (j != c) {
          V(c, j) = -V(c, j);
          V(j, c) = -V(j, c);
        }
      flipped = true;
    }
  // The changed vector is carried into the list and the model once, after all patterns have been
  // handled.
  if (flipped) Apply_Refined_Vector("v");
}

// Converts occupancy codes to the scale of Occ, which includes the site multiplicity. With site
// multiplicity 4, group multiplicity 192 and a multiplier of 1, the multiplier becomes 0.0208 and
// a full site starts at a parameter value of 1. The multiplier is scaled in place, so this must
// run once per reading of the codes; a second run would scale it again.
void Set_Occupancy_Multipliers() {
  for (int f = 0; f < NPhase; ++f) {
    const float multip = static_cast<float>(Space_Groups[static_cast<std::size_t>(f)].Multiplicity);
    for (auto& a : Asym_Atoms[static_cast<std::size_t>(f)].Atoms) {
      if (a.Occ_Code < 1 || a.Occ_Code > gemlat::Ref_Count || multip <= 0.0f) continue;
      a.Occ_Mult *= static_cast<float>(a.Mult) / multip;
      const std::size_t p = static_cast<std::size_t>(a.Occ_Code - 1);
      // The start value is reset just for parameters named as occupancies. When several atoms
      // share one, the last atom visited sets the value.
      if (a.Occ_Mult != 0.0f && gemlat::Ref_Names[p].rfind("Occ_", 0) == 0) gemlat::Ref_Values[p] = a.Occ / a.Occ_Mult;
    }
  }
}

// The number of residual rows the restraints add. It has to use the same switches as the restraint
// step in Pdf_Fit_Function, or the degrees of freedom would not match the rows filled.
int Restraint_Rows() {
  int n = 0;
  for (int f = 0; f < NPhase; ++f) {
    const std::size_t fi = static_cast<std::size_t>(f);
    if (!Restraints_On[fi]) continue;
    if (!NoRest_Dist[fi]) n += Dist_Stored[fi];
    if (!NoRest_Angl[fi]) n += Angle_Stored[fi];
  }
  return n;
}

// With iflag 1 it fills fvec for the trial x, with iflag 2 it fills fjac, and other values do
// nothing. Rows hold the points of all patterns in order, then the restraints. The derivative call
// does not read x: it uses the model as the last residual call left it, so a residual call has to
// come first.
void Pdf_Fit_Function(int m, int n, std::span<float> x, std::span<float> fvec, gemlat::Matrix<float>& fjac, int& iflag) {
  if (iflag != 1 && iflag != 2) return;
  const bool any_pattern = std::any_of(Patterns.begin(), Patterns.end(), [](const PDF_Pattern& p) { return p.NPoints > 0; });
  bool any_rest = false;
  for (int f = 0; f < NPhase; ++f) any_rest = any_rest || Restraints_On[static_cast<std::size_t>(f)];
  // Fills either residuals or derivatives, depending on whether f is given. Rows count from 1 and
  // run phase by phase, distances before angles. After 100 data points, a phase with 4 distances
  // and 3 angles takes rows 101 to 104 and 105 to 107.
  auto restraints = [&](int row0, std::vector<float>* f, gemlat::Matrix<float>* J, float& rd, float& ra) {
    rd = ra = 0.0f;
    int row = row0;
    for (int h = 0; h < NPhase; ++h) {
      const std::size_t hi = static_cast<std::size_t>(h);
      if (!Restraints_On[hi]) continue;
      const auto& cell = Cells[hi];
      const auto& atoms = Asym_Atoms[hi];
      const auto& spg = Space_Groups[hi];
      for (int kind = 0; kind < 2; ++kind) {
        const int cnt = kind == 0 ? Dist_Stored[hi] : Angle_Stored[hi];
        const bool off = kind == 0 ? NoRest_Dist[hi] : NoRest_Angl[hi];
        if (cnt <= 0 || off) continue;
        const int k1 = (kind == 0 ? Dist_First[hi] : Angle_First[hi]) + 1, k2 = k1 + cnt - 1;
        float cost = 0.0f;
        if (f) {
          if (kind == 0) Distance_Restraint_Residuals(k1, k2, row, cell, atoms, spg, f, &cost, nullptr);
          else Angle_Restraint_Residuals(k1, k2, row, cell, atoms, spg, f, &cost, nullptr);
          (kind == 0 ? rd : ra) += cost;
        } else {
          // The restraint routines address rows by their absolute number, so the temporary reaches
          // up to the last row of this group. Just the group's own rows get columns; the earlier
          // ones stay empty and are not copied.
          Jacobian t(static_cast<std::size_t>(row + cnt - 1));
          for (int r = row; r < row + cnt; ++r) t[static_cast<std::size_t>(r - 1)].assign(static_cast<std::size_t>(n), 0.0f);
          if (kind == 0) Distance_Restraint_Residuals(k1, k2, row, cell, atoms, spg, nullptr, nullptr, &t);
          else Angle_Restraint_Residuals(k1, k2, row, cell, atoms, spg, nullptr, nullptr, &t);
          for (int r = row; r < row + cnt && r <= m; ++r)
            for (int c = 0; c < n; ++c) (*J)(static_cast<std::size_t>(r - 1), static_cast<std::size_t>(c)) = t[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c)];
        }
        row += cnt;
      }
    }
  };
  int npts = 0;
  for (const auto& p : Patterns) npts += std::max(0, p.NPoints);

  if (iflag == 1) {
    // Kept so that a failed or rejected trial can be undone.
    std::vector<float> saved(gemlat::Ref_Values.begin(), gemlat::Ref_Values.begin() + n);
    for (int i = 0; i < n; ++i) {
      // The shift is measured from the last accepted values, because rejected trials are put back
      // below. It has to be taken before the value is overwritten.
      gemlat::Ref_Shifts[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)] - gemlat::Ref_Values[static_cast<std::size_t>(i)];
      gemlat::Ref_Values[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)];
    }
    // A refused update has not touched the model, so restoring the vector is enough. iflag -1
    // passes the failure to the caller, and fvec is left unfilled.
    if (!Apply_Refined_Vector()) {
      std::copy(saved.begin(), saved.end(), gemlat::Ref_Values.begin());
      iflag = -1;
      return;
    }
    if (any_pattern) Calc_Gr_And_Derivatives();
    int r = 0;
    double T = 0.0, rf = 0.0;
    for (const auto& p : Patterns) {
      double dsum = 0.0;
      for (int k = 0; k < p.NPoints; ++k, ++r) {
        const float dg = p.G_Obs[static_cast<std::size_t>(k)] - p.G_Calc[static_cast<std::size_t>(k)];
        const float s = p.Sigma[static_cast<std::size_t>(k)];
        // A point without a positive deviation gives a zero residual but keeps its row, so the
        // numbering stays aligned with the derivatives. A difference of 0.2 with weight 1 and
        // deviation 0.1 gives 2 and adds 4 to the sum of squares.
        const float v = s > 0.0f ? dg * p.Weight / s : 0.0f;
        if (r < m) fvec[static_cast<std::size_t>(r)] = v;
        T += static_cast<double>(v) * v;
        dsum += std::fabs(dg);
      }
      // A pattern without observed signal has no R-F (instead of a division by zero).
      if (p.NPoints > 0 && p.Sum_Abs_G > 0.0f) rf += p.Weight * 100.0 * dsum / p.Sum_Abs_G;
    }
    float rd = 0.0f, ra = 0.0f;
    if (any_rest) {
      // The restraint routines take a vector, so the residuals are copied out and back. The copy
      // already holds the data rows, which therefore survive the return copy.
      std::vector<float> f(fvec.begin(), fvec.end());
      restraints(r + 1, &f, nullptr, rd, ra);
      std::copy(f.begin(), f.begin() + std::min<std::ptrdiff_t>(m, static_cast<std::ptrdiff_t>(f.size())), fvec.begin());
      T += static_cast<double>(rd) + ra;
    }
    // As many rows as parameters leave no degree of freedom: Chi2 is then the sum of squares
    // itself (a quotient by 0 would refuse every trial of an exactly determined fit).
    const int nu = npts + Restraint_Rows() - n;
    // With 100 points, 7 restraint rows and 5 parameters the divisor is 102, so a sum of 204 gives
    // a Chi2 of 2.
    const float chi2 = static_cast<float>(T / std::max(1, nu));
    Last_RF = static_cast<float>(rf);
    // Needs a strict improvement: an equal Chi2 is rejected, and so is a NaN, since the comparison
    // is then false.
    if (chi2 < Best_Chi2) {
      ++Lsq_Conditions.nfev;
      Last_Chi2 = chi2;
      Last_Rest_Dist = rd;
      Last_Rest_Ang = ra;
      const std::string head = fortio::Format("(I3)", Lsq_Conditions.nfev);
      const std::string rf_t = fortio::Format("(F8.3)", Last_RF), c_t = fortio::Format("(G11.4)", chi2);
      bool dist = false, ang = false;
      for (int f = 0; f < NPhase; ++f) {
        const std::size_t fi = static_cast<std::size_t>(f);
        if (!Restraints_On[fi]) continue;
        dist = dist || (Dist_Stored[fi] > 0 && !NoRest_Dist[fi]);
        ang = ang || (Angle_Stored[fi] > 0 && !NoRest_Angl[fi]);
      }
      const std::string d_t = "  Rest_dist:" + fortio::Format("(G11.4)", rd), a_t = "  Rest_ang:" + fortio::Format("(G11.4)", ra);
      if (any_rest) {
        // When restraints are switched on but none of them counts, no iteration line is written.
        // The trial is still accepted below.
        if (dist || ang) {
          const std::string tail = "  R-F(Sum(|Gobs-Gcal|)/Sum|Gobs|):" + rf_t + "  Chi2=" + c_t + (dist ? d_t : "") + (ang ? a_t : "");
          Screen((dist && ang ? "    Iteration:" : "    Iteration: ") + head + tail);
          Out(Lun_Out, "    Iteration: " + head + tail);
        }
      } else {
        const std::string tail = "  R-F(Sum(|Gobs-Gcal|)/Sum|Gobs|): " + rf_t + "  Chi2=" + c_t;
        Screen("    Iteration: " + head + tail);
        Out(Lun_Out, " => Iteration: " + head + tail);
      }
      Best_Chi2 = chi2;
    } else {
      // The vector and the model go back to the best point, while fvec keeps the residuals of the
      // rejected trial, so the caller can judge the step it proposed.
      std::copy(saved.begin(), saved.end(), gemlat::Ref_Values.begin());
      std::fill(gemlat::Ref_Shifts.begin(), gemlat::Ref_Shifts.end(), 0.0f);
      Apply_Refined_Vector("v");
    }
    return;
  }

  // The matrix is sized and zeroed before the model fills it, so rows that nobody writes stay 0.
  fjac.resize(static_cast<std::size_t>(m), static_cast<std::size_t>(n), 0.0f);
  if (any_pattern) Calc_Gr_And_Derivatives(&fjac);
  int r = 0;
  for (const auto& p : Patterns)
    for (int k = 0; k < p.NPoints; ++k, ++r) {
      const float s = p.Sigma[static_cast<std::size_t>(k)];
      // The residual is observed minus calculated, so the derivative of the calculated curve
      // enters with a minus sign and the same weighting: weight 1 and deviation 0.1 give a factor
      // of -10. A point without a positive deviation gets a zero row, matching its zero residual.
      const float fac = s > 0.0f ? -p.Weight / s : 0.0f;
      for (int j = 0; j < n; ++j) fjac(static_cast<std::size_t>(r), static_cast<std::size_t>(j)) *= fac;
    }
  if (any_rest) {
    float rd = 0.0f, ra = 0.0f;
    // r now equals the number of data points, so the restraints start in the next row, as in the
    // residual call. Their rows do not take the factor applied to the data rows.
    restraints(r + 1, nullptr, &fjac, rd, ra);
  }
  ++Lsq_Conditions.njev;
}

}  // namespace pairan
