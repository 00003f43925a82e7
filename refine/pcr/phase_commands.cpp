#include "refine/pcr/phase_commands.h"

#include <array>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

#include "lib/symmetry/operator_input.h"
#include "lib/symmetry/operator_symbols.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/tables/chemical_tables.h"
#include "lib/text/findfmt.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "lib/symmetry/operator_input.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"
#include "refine/base/read_notes.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/pcr_access.h"

namespace rivano {
namespace {

using namespace pcr;

Phase_Record& Ph(int iph) { return Pcr_Model_State().Phases[static_cast<std::size_t>(iph - 1)]; }
std::string Tail(const std::string& s, std::size_t from) { return from < s.size() ? s.substr(from) : std::string(); }


// The real after the last comma of an operator text ("u,v,w,0.5"): 0 when there is none.
float Value_After_Last_Comma(const std::string& text) {
  const std::size_t c = text.rfind(',');
  float v = 0.0f;
  if (c != std::string::npos && !fortio::Read_List(text.substr(c + 1), v).ok()) v = 0.0f;
  return v;
}

// CONTENT: pairs of a symbol and a count from column 8 on.
void Read_Content(const std::string& line, int iph) {
  std::string text = ftext::Fixed(Tail(line, 7), 512), format(512, ' ');
  auto& content = Phase_Command_Data().Content;
  content.clear();
  // The line is the block's, already counted: the check of its fields counts no line.
  const int line_number = gemlat::FindFMT_Line_Number;
  gemlat::FindFMT(0, text, "2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i", format, 0);
  gemlat::FindFMT_Line_Number = line_number;
  std::array<std::string, 16> sym;
  std::array<int, 16> num{};
  fortio::Targets t;
  for (std::size_t k = 0; k < 16; ++k) {
    sym[k].assign(2, ' ');
    t.Add(fortio::Chars{sym[k], 2});
    t.Add(num[k]);
  }
  if (gemlat::FindFMT_Error_Code == 0) {
    fortio::String_Source src(text);
    fortio::Read_Records(src, ftext::Trim(format), t.view());
  }
  gemlat::FindFMT_Error_Code = 0;
  for (std::size_t k = 0; k < 16 && num[k] != 0; ++k) {
    Content_Species s;
    s.Number = num[k];
    s.Symbol.assign(2, ' ');
    gemlat::Get_Chem_Symbol(sym[k], s.Symbol, &s.Z);
    s.Symbol = ftext::Trimmed(s.Symbol);
    content.push_back(s);
  }
  Commands_Of(iph).Content_Given = true;
}

// One MAGDOM or MAGDOMT line of domain set b, line `at_line` of the control file.
bool Read_Domain_Line(const std::string& up, int iph, int b, long long at_line, const std::string& line) {
  Pcr_Model& m = Pcr_Model_State();
  Magnetic_Domain_Set& set = m.Domain_Sets[static_cast<std::size_t>(b - 1)];
  Ph(iph).Domain_Set_Of_Phase = b;
  set.domains.emplace_back();
  Magnetic_Domain& d = set.domains.back();
  if (up.find("TWIN") != std::string::npos) set.twin = true;
  const std::size_t colon = up.find(':');
  const std::size_t at = up.find("MAGDOM");
  const bool with_t = up.find("MAGDOMT") != std::string::npos;
  const std::size_t from = at + (with_t ? 7 : 6);
  const std::size_t to = colon == std::string::npos ? up.size() : colon;
  const std::string op = from < to ? up.substr(from, std::min<std::size_t>(to - from, 30)) : std::string();
  float v = 0.0f;
  gemlat::Mat3i rot{};
  if (with_t) {
    set.translations = true;
    // [operator text: control-magdomt] (in the case it is typed: the columns of up are those
    // of the line left-adjusted)
    const std::string typed = ftext::Adjustl(line);
    const std::string op_text = from < to && to <= typed.size() ? typed.substr(from, std::min<std::size_t>(to - from, 30)) : op;
    gemlat::Sym_Oper_Type t_op;
    std::vector<std::string> notes;
    std::string error;
    if (!gemlat::Read_Operator_Text(op_text, Pcr_Context().Code + ".pcr", static_cast<int>(at_line), t_op, notes, error)) {
      Set_Pcr_Error({" " + error, fortio::Format("(A,I3)", " Error reading a magnetic domain of Phase: ", iph)});
      return false;
    }
    for (std::string& n : notes) Commands_Of(iph).Operator_Notes.push_back(std::move(n));
    rot = t_op.Rot;
    for (int k = 0; k < 3; ++k) d.translation[static_cast<std::size_t>(k)] = t_op.Tr[static_cast<std::size_t>(k)];
  } else {
    int iphase = 0;
    gemlat::Read_Msym_Text(op, rot, iphase);
    v = Value_After_Last_Comma(op);
    if (const std::string why = gemlat::Msym_Text_Fault(op); !why.empty()) {
      gemlat::Reset_Symmetry_Error();
      std::vector<std::string> said = {fortio::Format("(A,I3)", " Error reading a magnetic domain of Phase: ", iph)};
      for (std::string& l : Message_Lines("=> line " + std::to_string(at_line) + " of " + Pcr_Context().Code +
                                              ".pcr: the operator '" + ftext::Visible(ftext::Trimmed(ftext::Adjustl(op))) +
                                              "' does not read: " + why,
                                          2))
        said.push_back(std::move(l));
      Set_Pcr_Error(said);
      return false;
    }
  }
  gemlat::Reset_Symmetry_Error();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) d.rotation[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = rot[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  if (v > 0.001f) set.chirality = true;
  // Populations and codes after the ":", read list-directed (blanks or commas between them).
  // A chiral set has two of each; a line written before the set was found chiral may give
  // one of each.
  const std::string file = Pcr_Context().Code + ".pcr";
  const std::string rest = colon == std::string::npos ? std::string() : Tail(up, colon + 1);
  const std::size_t want = set.chirality ? 4 : 2;
  std::array<float, 4> num{};
  fortio::Targets t;
  t.Add(std::span<float>(num.data(), want));
  fortio::String_Source src(rest);
  fortio::List_Rest left;
  fortio::List_Given given;
  const fortio::Status st = fortio::Read_List_Records(src, t.view(), left, given);
  const std::size_t got = given.First_Missing();   // the first value the line does not give
  // One population and its code where two of each stand: the line ends, or a slash, after them.
  const bool one_pair = want == 4 && got == 2 && (st.end_of_file() || (st.ok() && given.slash));
  if (colon == std::string::npos || (!one_pair && (!st.ok() || got < want))) {
    // A value the read did not reach is told before the end of the line that the read met.
    const std::string why = colon == std::string::npos          ? "it holds no ':' before them"
                            : !st.ok() && !st.end_of_file() ? Read_Failure_Why(st, want)
                                                            : fortio::No_Value_Why(given, got);
    std::vector<std::string> said = {fortio::Format("(A,I3)", " Error reading population of magnetic domains. Phase: ", iph)};
    for (std::string& l : Message_Lines("=> line " + std::to_string(at_line) + " of " + file + ": '" +
                                            ftext::Visible(ftext::Trimmed(ftext::Adjustl(line))) + "'",
                                        2))
      said.push_back(std::move(l));
    for (std::string& l : Message_Lines("the " + std::to_string(want) +
                                            (want == 4 ? " populations and codes" : " values, population and code,") +
                                            " of the MAGDOM line cannot be read (" + why + ")" +
                                            (fortio::Has_Digit_Comma(rest) ? ": is a decimal comma meant?" : ""),
                                        2))
      said.push_back(std::move(l));
    Set_Pcr_Error(said);
    return false;
  }
  if (!one_pair) Note_Extra_Values(file, at_line, rest, want);
  if (set.chirality && !one_pair) {
    d.population = {num[0], num[1]};
    d.code = {num[2], num[3]};
  } else {
    d.population[0] = num[0];
    d.code[0] = num[1];
  }
  return true;
}

// A command whose values cannot be read: the phase's heading, then the line of the file, what
// the values are and why, and the line as it stands.
void Command_Error(const char* text, int iph, long long at_line, const std::string& what, const fortio::Status& st,
                   std::size_t wanted, const std::string& line) {
  std::vector<std::string> said = {fortio::Format("(A,I3)", text, iph)};
  for (std::string& l : Message_Lines("=> line " + std::to_string(at_line) + " of " + Pcr_Context().Code + ".pcr: " + what +
                                          " cannot be read (" + Read_Failure_Why(st, wanted) + "): '" +
                                          ftext::Visible(ftext::Trimmed(ftext::Adjustl(line))) + "'",
                                      4))
    said.push_back(std::move(l));
  Set_Pcr_Error(said);
}

bool Examine_Command(const std::string& line, int iph, int b, bool& domain, long long at_line) {
  Phase_Commands& pc = Commands_Of(iph);
  const std::string up = ftext::Upper(ftext::Adjustl(line));
  if (up.find("CONTENT") != std::string::npos) Read_Content(ftext::Adjustl(line), iph);
  std::size_t k = up.find("NN_GRID");
  if (k != std::string::npos) {
    auto& g = pc.Density_Grid;
    const fortio::Status st = fortio::Read_List(Tail(up, k + 7), g[0], g[1], g[2]);
    if (!st.ok()) {
      Command_Error(" Error reading the grid for density map in phase number: ", iph, at_line,
                    "the three divisions of NN_GRID", st, 3, line);
      return false;
    }
  }
  static const char* kLayers[] = {"LAYER_A", "LAYER_B", "LAYER_C"};
  for (int a = 0; a < 3; ++a) {
    k = up.find(kLayers[a]);
    if (k == std::string::npos) continue;
    pc.Layer_Axis = a + 1;
    const fortio::Status st = fortio::Read_List(Tail(up, k + 7), pc.Layer_Order);
    if (!st.ok()) {
      Command_Error(" Error reading the order of the supercell in layered structure. Phase: ", iph, at_line,
                    std::string("the order of ") + kLayers[a], st, 1, line);
      return false;
    }
    return true;
  }
  if (up.find("MAG_MERGE") != std::string::npos) {
    pc.Mag_Merge = true;
  } else if (up.find("EFF_MOMENT") != std::string::npos) {
    pc.Eff_Moment = true;
  } else if (up.find("SAVE_MAG_STRF") != std::string::npos) {
    pc.Save_Mag_Strf = true;
  } else if (up.find("MAG_ONLY") != std::string::npos) {
    pc.Mag_Only = true;
  } else if (up.find("MAGDOM") != std::string::npos && b >= 1 && b <= lim::N_DOMAIN_SETS) {
    domain = true;
    return Read_Domain_Line(up, iph, b, at_line, line);
  }
  return true;
}

// The domain set a phase's MAGDOM lines go to: the one after the last earlier phase's.
int Domain_Set_Number(int iph) {
  int last = 0;
  for (int p = 1; p < iph; ++p) last = std::max(last, Ph(p).Domain_Set_Of_Phase);
  return last + 1;
}

}  // namespace

Phase_Command_State& Phase_Command_Data() {
  static Phase_Command_State state;
  return state;
}

void Reset_Phase_Commands() {
  // Phase by phase: a whole fresh state would be a 42 KB temporary on the stack.
  Phase_Command_State& s = Phase_Command_Data();
  for (Phase_Commands& p : s.Phase) p = Phase_Commands{};
  std::vector<Content_Species>().swap(s.Content);
}

bool Read_Phase_Commands(int iph) {
  Phase_Commands& pc = Commands_Of(iph);
  pc = Phase_Commands{};
  int count = 0;
  std::string l;
  bool found = false;
  while (Read_Whole_Line(l)) {
    ++count;
    const std::string up = ftext::Upper(ftext::Adjustl(ftext::Fixed(l, kCommandLineWidth)));
    if (!up.empty() && (up[0] == '!' || up[0] == '#')) continue;
    found = true;
    if (up.rfind("COMMANDS", 0) != 0) {
      Give_Back_Line();
      --count;
      gemlat::Advance_Line_Counter(count);
      return true;
    }
    break;
  }
  gemlat::Advance_Line_Counter(count);
  if (!found) {
    Set_Pcr_Error({fortio::Format("(A,I3)", " Error reading the command lines of Phase: ", iph),
                   Missing_Line_Note("the line of Nat Dis Ang ... of phase " + std::to_string(iph),
                                     gemlat::FindFMT_Line_Number + 1)});
    return false;
  }
  const int b = Domain_Set_Number(iph);
  std::vector<std::string> lines;
  bool ended = false;
  while (Read_Whole_Line(l)) {
    gemlat::Advance_Line_Counter(1);
    const std::string line = ftext::Fixed(l, kCommandLineWidth);
    if (ftext::Upper(ftext::Adjustl(line)).rfind("END", 0) == 0) {
      ended = true;
      break;
    }
    // Lines past the limit are refused after the block; they need no room.
    lines.push_back(lines.size() < static_cast<std::size_t>(kMaxCommandLines) ? ftext::Trimmed(line) : std::string());
  }
  if (!ended) {
    // A block without its END line would swallow the rest of the file.
    Set_Pcr_Error({fortio::Format("(A,I3)", " End of file inside the COMMANDS block of Phase: ", iph),
                   " The block must be closed by a line beginning with END",
                   Missing_Line_Note("the END line of the COMMANDS block of phase " + std::to_string(iph),
                                     gemlat::FindFMT_Line_Number + 1)});
    return false;
  }
  // A set is chiral when any of its domain operators has a phase: every line of the set
  // then carries two populations, as the writer writes them.
  if (b >= 1 && b <= lim::N_DOMAIN_SETS)
    for (const std::string& line : lines) {
      const std::string up = ftext::Upper(ftext::Adjustl(line));
      const std::size_t at = up.find("MAGDOM");
      if (at == std::string::npos || up.find("MAGDOMT") != std::string::npos) continue;
      const std::size_t colon = up.find(':');
      const std::size_t to = colon == std::string::npos ? up.size() : colon;
      if (at + 6 < to && Value_After_Last_Comma(up.substr(at + 6, to - at - 6)) > 0.001f)
        Pcr_Model_State().Domain_Sets[static_cast<std::size_t>(b - 1)].chirality = true;
    }
  pc.Domain_Line.assign(lines.size(), false);
  // The line of the file of each line of the block: the END line is the one reached.
  const long long first_line = gemlat::FindFMT_Line_Number - static_cast<long long>(lines.size());
  for (std::size_t k = 0; k < lines.size() && k < static_cast<std::size_t>(kMaxCommandLines); ++k) {
    bool domain = false;
    if (!Examine_Command(lines[k], iph, b, domain, first_line + static_cast<long long>(k))) return false;
    pc.Domain_Line[k] = domain;
  }
  if (lines.size() > static_cast<std::size_t>(kMaxCommandLines)) {
    Set_Pcr_Error({fortio::Format("(2(A,I3))", " Too many command lines for Phase: ", iph, " # limited to: ",
                                  kMaxCommandLines)});
    return false;
  }
  pc.Command_Lines = std::move(lines);
  pc.First_Line = first_line;
  return true;
}

bool Read_Hkl_File_Commands(int iph) {
  Phase_Commands& pc = Commands_Of(iph);
  for (const std::string& line : pc.Command_Lines) {
    const std::string adj = ftext::Adjustl(line);
    if (gemlat::To_Upper_Case(adj).rfind("FILE_HKL", 0) != 0) continue;
    // FILE_HKL [pattern] name: the name is the rest of the line, blanks included.
    std::string rest = ftext::Trimmed(ftext::Adjustl(Tail(adj, 8)));
    int p = 1;
    const std::size_t sp = rest.find(' ');
    const std::string first = rest.substr(0, sp);
    if (!first.empty() && first.find_first_not_of("+-0123456789") == std::string::npos &&
        fortio::Read_List(first, p).ok()) {
      rest = sp == std::string::npos ? std::string() : ftext::Trimmed(ftext::Adjustl(rest.substr(sp)));
    } else {
      p = 1;
    }
    if (p < 1 || p > H().NPATT) {
      Reject_Count("Pattern number of the FILE_HKL command of phase " + std::to_string(iph) + ":", p, 1, H().NPATT);
      return false;
    }
    pc.Hkl_File_Name[static_cast<std::size_t>(p - 1)] = rest;
  }
  return true;
}

bool Check_Hkl_File_Symbols(int iph, std::string& symbol) {
  const Phase_Commands& pc = Commands_Of(iph);
  for (int p = 1; p <= H().NPATT; ++p) {
    const std::string& name = pc.Hkl_File_Name[static_cast<std::size_t>(p - 1)];
    if (name.empty()) continue;
    // A look at the file that the reflection reader then reads, which tells a block of NULs.
    units::Text_Line_Reader in(name, false);
    std::string first, second;
    if (!in && Reading_To_Check()) continue;   // a file of the folder, not of the text
    if (!in) {
      Set_Pcr_Error({" => Error opening the file " + name + " when checking space group",
                     fortio::Format("(A,I3,A,I3)", " FILE_HKL command of phase ", iph, ", pattern ", p)});
      return false;
    }
    // The second line holds the symbol between the first ":" and the ";" after it.
    if (!in.Next(first) || !in.Next(second)) continue;
    second = ftext::Fixed(second, 132);
    const std::size_t c = second.find(':');
    const std::size_t sc = c == std::string::npos ? std::string::npos : second.find(';', c + 1);
    if (sc == std::string::npos) continue;
    const std::string between = second.substr(c + 1, sc - c - 1);
    if (between.find(ftext::Trimmed(symbol)) != std::string::npos) continue;
    symbol = ftext::Trimmed(ftext::Fixed(ftext::Adjustl(between), 20));
  }
  return true;
}

namespace {

// A domain line: the text up to its ":" and the populations and codes in their fields. A
// line that would reach past the columns the reader takes loses first the blanks before
// the ":", then the widths of the fields; one that still cannot fit is not a line the
// reader takes back.
void Write_Domain_Line(Pcr_Text& out, const std::string& head, const Magnetic_Domain& d, bool chiral, bool twin) {
  std::vector<float> pop{d.population[0]}, code{d.code[0]};
  if (chiral) {
    pop.push_back(d.population[1]);
    code.push_back(d.code[1]);
  }
  const std::string n = std::to_string(pop.size());
  const std::string wide = "(A," + n + "F10.5," + n + "F8.2" + (twin ? ",4X,A)" : ")");
  const std::string narrow = "(A," + n + "(1X,F0.5)," + n + "(1X,F0.2)" + (twin ? ",1X,A)" : ")");
  const std::string tight = ftext::Trimmed(head.substr(0, head.size() - 1)) + ":";
  auto record = [&](const std::string& fmt, const std::string& h) {
    return twin ? fortio::Format(fmt, h, pop, code, "TWIN") : fortio::Format(fmt, h, pop, code);
  };
  for (const auto& [fmt, h] : {std::pair{wide, head}, std::pair{wide, tight}, std::pair{narrow, tight}})
    if (record(fmt, h).size() <= static_cast<std::size_t>(kCommandLineWidth)) {
      if (twin)
        out.Put(fmt, h, pop, code, "TWIN");
      else
        out.Put(fmt, h, pop, code);
      return;
    }
  out.Text_Too_Long(record(narrow, tight), "A magnetic domain line");
}

}  // namespace

void Write_Phase_Commands(Pcr_Text& out, int iph) {
  const Phase_Commands& pc = Commands_Of(iph);
  if (pc.Command_Count() < 1) return;
  out.Line("COMMANDS");
  Pcr_Model& m = Pcr_Model_State();
  const int b = Ph(iph).Domain_Set_Of_Phase;
  Magnetic_Domain_Set* set = b >= 1 && b <= lim::N_DOMAIN_SETS ? &m.Domain_Sets[static_cast<std::size_t>(b - 1)] : nullptr;
  if (set && !set->domains.empty()) set->domains.back().code[set->chirality ? 1 : 0] = 0.0f;
  std::size_t k = 0;
  for (std::size_t n = 0; n < pc.Command_Lines.size(); ++n) {
    const std::string& line = pc.Command_Lines[n];
    const std::size_t colon = line.find(':');
    if (set && pc.Domain_Line[n] && colon != std::string::npos && k < set->domains.size()) {
      Write_Domain_Line(out, line.substr(0, colon + 1), set->domains[k++], set->chirality, set->twin);
      continue;
    }
    out.Line(ftext::Trimmed(line));
  }
  out.Line("END COMMANDS");
}

}  // namespace rivano
