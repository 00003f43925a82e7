/*
 * Closes the preliminary calculations: lists the parameter limits, rewrites those on cell
 * parameters as limits on reciprocal-metric terms, then lists the search settings and the refined
 * parameters. It works on the shared state behind Par() and Pcr_Model_State(), where ILI ties a
 * limits line to a parameter number, and VLIM1, VLIM2 and VALX are indexed by that number. The
 * limits have to be listed before the conversion, which overwrites them in place. Cell_Code links
 * a parameter number to the cell values it drives, and one number may drive several.
 */
#include "refine/run/parameter_limits.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "lib/cell/cell_types.h"
#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/names/parameter_name_table.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/pcr/restraints_tail.h"

namespace rivano {

namespace {

constexpr int kListing = 7;

template <class... A>
std::string F(std::string_view fmt, const A&... a) {
  return fortio::Format(fmt, a...);
}
void Out(const std::string& line) { units::Write_Record(kListing, line); }

Refinable_Parameters_Type& Par() { return Dims().Arrays.Refinable_Parameters; }
int Max_Param() { return Dims().Dimension_Limits.MaxPARAM; }

// Patterns and phases the phase-pattern arrays hold.
int Patterns() {
  const Pcr_Model& m = Pcr_Model_State();
  // NPATT is cut to what the arrays hold, so that loops over 1..Patterns() stay inside them.
  return std::clamp(m.Head.NPATT, 0, std::min(lim::NPATT, m.Phase_Pattern_Parameters.patterns));
}
int Phases() { return std::clamp(Pcr_Model_State().Head.Nph, 0, lim::NPHT); }

// Limits lines that can be read: within the arrays and naming a parameter that exists.
int Limit_Lines() {
  auto& par = Par();
  // If one of the three arrays is missing the count is 0, so the callers' loops never index them.
  if (!par.ILI.Allocated() || !par.VLIM1.Allocated() || !par.VLIM2.Allocated()) return 0;
  return std::clamp(Pcr_Model_State().Head.Nre, 0, Max_Param());
}
bool Valid_Parameter(int n) { return n >= 1 && n <= Max_Param(); }

// 57.29...: the limits of parameter n are held in radians for degrees given; else 1.
float Limits_Unit_Factor(int n) {
  auto& par = Par();
  // The number is tested before VL_Ch is indexed. The factor serves the listing only: a limit held
  // as 0.5236 is printed as about 30 while the stored value stays in radians.
  if (!Valid_Parameter(n) || !par.VL_Ch.Allocated() || !Is_True(par.VL_Ch(n))) return 1.0f;
  return 57.29577951308232f;
}

// Parameter number of cell parameter m (1..6) of phase j in pattern p, 0 when not refined.
int Cell_Code(int j, int m, int p) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  if (Codes_Decoded) return pp.N(j, phase_slot::Cell - 1 + m, p);
  // Until the codes are decoded the number is taken from the code itself: its tens, without the
  // sign. Both 121.0 and -121.0 give 12, and a code below 10 gives 0, which matches no parameter.
  return static_cast<int>(std::fabs(pp.C(j, phase_slot::Cell - 1 + m, p)) / 10.0f);
}

bool Build_Cell(const std::array<float, 6>& c, gemlat::Cell_Type& cell) {
  // The error flag is shared state, so it is cleared first; otherwise an earlier failure could be
  // taken for one of this cell.
  gemlat::Reset_Metrics_Error();
  gemlat::Set_Cell_From_Params({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell, 'A');
  return !gemlat::Metrics_Error;
}

// The refined cell term of slot 5 + m, from the reciprocal metric of a cell.
float Cell_Term(const gemlat::Cell_Type& cell, int m) {
  // The off-diagonal terms carry a factor 2 because the symmetric metric holds each of them twice
  // in the sum for 1/d^2. For an orthogonal cell with a = 10, term 1 is 0.01 and terms 4 to 6 are
  // 0.
  switch (m) {
    case 1: return cell.GR[0][0];
    case 2: return cell.GR[1][1];
    case 3: return cell.GR[2][2];
    case 4: return 2.0f * cell.GR[1][2];   // alpha: the kl term
    case 5: return 2.0f * cell.GR[0][2];   // beta: the hl term
    default: return 2.0f * cell.GR[0][1];  // gamma: the hk term
  }
}

void Write_Search_Conditions() {
  const Run_Header& h = pcr::H();
  const Run_Tail& t = Restraints_Tail().Tail;
  if (h.Cry == 2) {
    Out("");
    Out(F("(A,I7,A,I4,A)", "  => A number of ", t.Nconfg, " random configurations will be tested on ",
          t.Num_Ref, " observations"));
    Out(F("(A,I3,A)", "     The best ", t.Nsolu, " solutions will be printed"));
    if (t.Nscalef != 0) Out("     The scale factor will be calculated automatically");
  } else if (h.Cry == 3) {
    Out("");
    Out("  => SIMULATED ANNELING PARAMETERS    ");
    Out("");
    Out(F("(A,F9.5)", "  => The Initial temperature for SA is    :", t.T_ini));
    Out(F("(A,F9.3)", "  => The annealing parameter        is    :", t.Anneal));
    Out(F("(A,F9.5)", "  => The minimun accepted conf.(%)  is    :", t.Accept));
    Out(F("(A,I9)", "  => The maximum number of temperatures is:", t.NumTemps));
    Out(t.InitConf != 0 ? "  => The initial configuration is read from PCR file"
                        : "  => The initial configuration is selected at random");
    Out(F("(A,I7,A,I4,A)", "  => A number of ", t.Nconfg, " cycles/temperature will be performed on ",
          t.Num_Ref, " observations"));
    Out(F("(A,I7,A)", "  => A number of ", t.NumThCyc,
          " thermalization cycles will be performed before taking averages"));
    Out(F("(A,I3,A)", "     The best ", t.Nsolu, " solutions will be printed"));
    if (t.ISwap != 0) Out("  => Swaping of coordinates are allowed in this SAn run");
    if (t.Var_Real_Imag != 0) {
      Out(" => Coefficients allowed to switch Real/Imaginary:");
      // Twenty numbers to a line.
      const auto& list = t.Switch_Coefficients;
      // The count is bounded by the list itself, and a negative Var_Real_Imag becomes 0, so the
      // loop cannot run past the end. With 45 numbers the lines hold 20, 20 and 5.
      const std::size_t n = std::min<std::size_t>(list.size(), static_cast<std::size_t>(std::max(t.Var_Real_Imag, 0)));
      for (std::size_t i = 0; i < n; i += 20) {
        std::string line = "   ";
        for (std::size_t k = i; k < std::min(n, i + 20); ++k) line += F("(I5)", list[k]);
        Out(line);
      }
    }
    Out(t.Nscalef != 0 ? "     The scale factor will be calculated automatically"
                       : "     The scale factor is fixed (or in the parameter set)");
    Out(t.NAlgor != 0 ? "     The steps in parameter space are fixed by user"
                      : "     The Corana Algorithm is selected (variable steps)");
  }
}

// Names of runs with Cry not 0: cut before the last "_ph1", the first eight characters
// right-adjusted.
void Shorten_Names(int n) {
  auto& names = Par().NAMPAR;
  for (int k = 1; k <= n; ++k) {
    const std::string e(names(k).View());
    // The last match is used, so an earlier "_ph1" inside the name survives. "X_Fe1_ph1" becomes
    // "X_Fe1" moved to the right end of the first eight columns; a name without the suffix is left
    // as it is.
    const std::size_t at = e.rfind("_ph1");
    if (at == std::string::npos) continue;
    std::string out(20, ' ');
    out.replace(0, at, e.substr(0, at));
    std::string head = out.substr(0, 8);
    const std::size_t last = head.find_last_not_of(' ');
    // A name that is blank before the suffix has nothing to move. Characters from the ninth on
    // keep their place.
    if (last != std::string::npos) {
      head = head.substr(0, last + 1);
      out.replace(0, 8, std::string(8 - head.size(), ' ') + head);
    }
    names(k).Set(out);
  }
}

// Trailing blanks go before the padding, since the names come padded on the right: "Zero  " at
// width 6 gives "  Zero". A longer text keeps its first width characters.
std::string Right_Adjusted(std::string_view s, std::size_t width) {
  std::string t(s);
  const std::size_t last = t.find_last_not_of(' ');
  t = last == std::string::npos ? std::string() : t.substr(0, last + 1);
  if (t.size() >= width) return t.substr(0, width);
  return std::string(width - t.size(), ' ') + t;
}

void Write_Refined_Parameters() {
  Pcr_Model& m = Pcr_Model_State();
  auto& par = Par();
  const int n = std::min(m.Head.Refined_Parameter_Count, Max_Param());
  if (n <= 0 || !par.NAMPAR.Allocated() || !par.VALX.Allocated()) return;
  // The names have to exist before Shorten_Names can cut them.
  Build_Parameter_Names(n);
  if (m.Head.Cry != 0) Shorten_Names(n);
  const std::string rule = "     " + std::string(62, '-');
  Out("");
  Out(rule);
  Out("      SYMBOLIC NAMES AND INITIAL VALUES OF PARAMETERS TO BE VARIED:");
  Out(rule);
  Out("");
  // The cell start values come from the cells as read: for the classes whose refined
  // cell is a and c only, just those two.
  for (int p = 1; p <= Patterns(); ++p) {
    for (int j = 1; j <= Phases(); ++j) {
      const Phase_Record& ph = m.Phases[static_cast<std::size_t>(j - 1)];
      const bool a_and_c = ph.Laue >= 8 && ph.Laue <= 12;
      for (int k = 1; k <= 6; ++k) {
        if (a_and_c && k != 1 && k != 3) continue;
        const int code = Cell_Code(j, k, p);
        if (code < 1 || code > Max_Param()) continue;
        // This replaces the entry in VALX itself, not a copy for the listing. Where several cell
        // values share one parameter, the last pattern, phase and cell position visited sets it.
        par.VALX(code) = ph.Constrained_Cell[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(k - 1)];
      }
    }
  }
  for (int k = 1; k <= n; ++k) {
    Out(F("(A,I4,A,A,G18.8)", "      ->  Parameter number ", k, "   -> Symbolic Name: ",
          Right_Adjusted(par.NAMPAR(k).View(), 20), par.VALX(k)));
  }
}

}  // namespace

// Works phase by phase in two passes over the limits lines: the first collects a low and a high
// cell, the second stores the terms of both. The direct limits are taken from VLIM1 and VLIM2 on
// entry, so a second call without fresh limits would treat converted values as direct ones.
void Convert_Cell_Limits(bool& changed) {
  changed = false;
  Pcr_Model& m = Pcr_Model_State();
  auto& par = Par();
  const int nre = Limit_Lines();
  if (nre == 0) return;
  // The limits as read: a parameter shared by several patterns or phases is converted from
  // its direct limits every time, never from a value already converted.
  std::vector<std::array<float, 2>> direct(static_cast<std::size_t>(nre) + 1);
  for (int k = 1; k <= nre; ++k) {
    const int n = par.ILI(k);
    if (Valid_Parameter(n)) direct[static_cast<std::size_t>(k)] = {par.VLIM1(n), par.VLIM2(n)};
  }
  for (int p = 1; p <= Patterns(); ++p) {
    if (m.Head.Files[static_cast<std::size_t>(p - 1)].Flag == 0) continue;
    for (int j = 1; j <= Phases(); ++j) {
      Phase_Record& ph = m.Phases[static_cast<std::size_t>(j - 1)];
      Cell_Limits& table = m.Cell_Limit_Table[static_cast<std::size_t>(j - 1)];
      // Both cells start from the phase's own cell in this pattern, so a cell value without limits
      // enters both with its current value.
      std::array<float, 6> low = ph.Constrained_Cell[static_cast<std::size_t>(p - 1)];
      std::array<float, 6> high = low;
      bool limited = false;
      for (int k = 1; k <= nre; ++k) {
        const int n = par.ILI(k);
        if (!Valid_Parameter(n)) continue;
        for (int c = 1; c <= 6; ++c) {
          // There is no stop at the first match: in a cubic phase one parameter may drive a, b and
          // c, and all three must take the limits for the cell to keep its shape.
          if (Cell_Code(j, c, p) != n) continue;
          limited = true;
          const auto& d = direct[static_cast<std::size_t>(k)];
          low[static_cast<std::size_t>(c - 1)] = d[0];
          high[static_cast<std::size_t>(c - 1)] = d[1];
          // The table has one entry per phase, so a later pattern that limits the same cell value
          // replaces what an earlier one stored.
          table.Limit[static_cast<std::size_t>(c - 1)] = d;
          table.Given[static_cast<std::size_t>(c - 1)] = true;
        }
      }
      if (!limited) continue;   // later phases and patterns may still have cell limits
      changed = true;
      gemlat::Cell_Type low_cell{}, high_cell{};
      // Both cells must be valid before a limit is overwritten; a failure leaves VLIM1 and VLIM2
      // as they stood, and the loop goes on with the next phase.
      if (!Build_Cell(low, low_cell) || !Build_Cell(high, high_cell)) {
        const std::string msg =
            F("(A,I3,A,I3,A)", " => Warning: the cell limits of phase ", j, " in pattern ", p,
              " describe no cell; they are kept as read");
        Out(msg);
        Write_Screen_Line(msg);
        continue;
      }
      for (int k = 1; k <= nre; ++k) {
        const int n = par.ILI(k);
        if (!Valid_Parameter(n)) continue;
        for (int c = 1; c <= 6; ++c) {
          if (Cell_Code(j, c, p) != n) continue;
          const float from_high = Cell_Term(high_cell, c);
          const float from_low = Cell_Term(low_cell, c);
          // A longer edge gives a smaller reciprocal term, so low and high usually change places.
          // In an orthogonal cell, a from 9.9 to 10.1 gives 0.010203 from the low cell and
          // 0.009803 from the high one, stored as 0.009803 to 0.010203. An angle's term also
          // depends on the edges, so it cannot be converted from the angle alone.
          par.VLIM1(n) = std::min(from_high, from_low);
          par.VLIM2(n) = std::max(from_high, from_low);
        }
      }
    }
  }
}

void Setup_Parameter_Limits() {
  Pcr_Model& m = Pcr_Model_State();
  Flag_Fixed_Structure_Phases();
  auto& par = Par();
  const int nre = Limit_Lines();
  if (m.Head.Nre != 0 && nre > 0) {
    Out("");
    Out(" => The following parameter limits have been read:");
    Out("");
    // Steps and boundary codes are listed only when both arrays exist; otherwise both columns show
    // 0. They are indexed by limits line i, while the limits are indexed by parameter n.
    const bool steps = par.DVX.Allocated() && par.JPOUT.Allocated();
    for (int i = 1; i <= nre; ++i) {
      const int n = par.ILI(i);
      // In the unit of the control file: the limits of an angle the run holds in radians
      // are listed in the degrees they were given in.
      const float unit = Limits_Unit_Factor(n);
      // A line naming no existing parameter is still listed, with zeros, so that the arrays are
      // not read out of range.
      const float lo = Valid_Parameter(n) ? par.VLIM1(n) * unit : 0.0f;
      const float hi = Valid_Parameter(n) ? par.VLIM2(n) * unit : 0.0f;
      Out(F("(A,I4,A,2F10.4,A,F10.4,I5)", "  -> Parameter no.: ", n, " Limits: ", lo, hi,
            " Step for SA & BoundaryCond: ", steps ? par.DVX(i) * unit : 0.0f, steps ? par.JPOUT(i) : 0));
    }
    bool changed = false;
    Convert_Cell_Limits(changed);
    if (changed) {
      const int npatt = Patterns();
      for (int p = 1; p <= npatt; ++p)
        for (int j = 1; j <= Phases(); ++j)
          for (int i = 1; i <= nre; ++i) {
            const int n = par.ILI(i);
            if (!Valid_Parameter(n)) continue;
            for (int c = 1; c <= 6; ++c) {
              // One line is written for each cell value driven, so a parameter shared by a, b and
              // c appears three times for that phase.
              if (Cell_Code(j, c, p) != n) continue;
              Out(F("(A,I4,A,2F12.5)", "  -> Modified internal limit for cell parameter no.: ", n, " Limits: ",
                    par.VLIM1(n), par.VLIM2(n)));
            }
          }
    }
  }
  Write_Search_Conditions();
  Write_Refined_Parameters();
  Out("  ");
  Write_Screen_Line(" => End of preliminary calculations !");
}

}  // namespace rivano
