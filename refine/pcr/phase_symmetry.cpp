#include "refine/pcr/phase_symmetry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "lib/magnetic/magnetic_groups.h"
#include "lib/magnetic/shubnikov_groups.h"
#include "lib/math/geometry_3d.h"
#include "lib/symmetry/group_identification.h"
#include "lib/symmetry/group_relations.h"
#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/operator_input.h"
#include "lib/symmetry/operator_symbols.h"
#include "lib/symmetry/point_groups.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/standard_rotations.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symmetry_elements.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/text/findfmt.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "refine/base/message_sink.h"
#include "refine/base/read_notes.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/run_files.h"

namespace rivano {
namespace {

using namespace pcr;

Phase_Record& Ph(int iph) { return Pcr_Model_State().Phases[static_cast<std::size_t>(iph - 1)]; }

// Whether a record may differ from a new one: set whenever the records are handed out,
// cleared by a reset, which leaves records nobody has reached since they were made or last
// reset as they are.
bool Handed_Out = false;

std::array<Phase_Symmetry, lim::NPHT>& Storage() {
  static std::array<Phase_Symmetry, lim::NPHT> all;
  return all;
}

std::array<Phase_Symmetry, lim::NPHT>& All() {
  Handed_Out = true;
  return Storage();
}

bool Is_Magnetic(int jbt) {
  const int a = std::abs(jbt);
  return a == 1 || a == 5 || a == 10 || a == 15;
}
bool Is_Modulated(int jbt) { return std::abs(jbt) == 15; }

std::string Line_Ref() {
  return fortio::Format("(A,I6,A)", " => Please check your input file at line: ", gemlat::FindFMT_Line_Number, " !");
}

void Phase_Error(const std::string& text) { Set_Pcr_Error({text, Line_Ref()}); }

constexpr std::size_t kTextLineWidth = 512;   // columns of a text line of the block the reader takes

// The next line of the block that is not a comment, left-adjusted; stored as read.
bool Next_Text_Line(int iph, std::string& line, const Pcr_Fields& fields) {
  Phase_Symmetry& s = Symmetry_Of(iph);
  std::string l;
  int count = 0;
  while (Read_Whole_Line(l)) {
    ++count;
    const std::string a = ftext::Adjustl(ftext::Fixed(l, kTextLineWidth));
    if (!a.empty() && a[0] == '!') continue;
    gemlat::Advance_Line_Counter(count);
    line = ftext::Trimmed(a);
    // Kept in the columns the line was read in, so that the line written back reads the same.
    s.Symmetry_Text.push_back(ftext::Trimmed(ftext::Fixed(l, kTextLineWidth)));
    return true;
  }
  gemlat::Advance_Line_Counter(count);
  (void)iph;
  Report_Missing_Line(fields, gemlat::FindFMT_Line_Number + 1);
  return false;
}

std::string Tail(const std::string& s, std::size_t from) { return from < s.size() ? s.substr(from) : std::string(); }

// The real after the last comma of a matrix text ("u,v,w,0.5").
float Phase_After_Last_Comma(const std::string& text) {
  const std::size_t c = text.rfind(',');
  float v = 0.0f;
  if (c == std::string::npos || !fortio::Read_List(text.substr(c + 1), v).ok()) v = 0.0f;
  return v;
}

gemlat::Mat3i Scaled(const gemlat::Mat3i& r, int f) {
  gemlat::Mat3i m = r;
  for (auto& row : m)
    for (int& e : row) e *= f;
  return m;
}

gemlat::Mat3i Table_Matrix(int n) {
  if (n == 0) return {};
  return Scaled(gemlat::Standard_Rotation_Table[static_cast<std::size_t>(std::abs(n) - 1)], n > 0 ? 1 : -1);
}

void Matrix_Not_Found() {
  Write_Screen_Line(" Try to re-write your S.O. using a rotational part identical to a S.O. of the space group P m -3 m or P 6/m m m");
  gemlat::Reset_Symmetry_Error();
}

// One numeric matrix line: nine integers, row by row, and the phase.
bool Read_Matrix_Line(const std::string& owner, gemlat::Mat3i& m, float& phase) {
  std::array<int, 9> e{};
  if (!Read_Data({"M11 M12 M13 M21 M22 M23 M31 M32 M33 Phase", owner}, "iiiiiiiiif", e, phase)) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = e[static_cast<std::size_t>(3 * i + j)];
  return true;
}

// The whole group of a phase given by its operators: the operators as given,
// then their products with the centre at the origin (centric) and with the centring
// translations, each operator once (modulo whole translations). The file may give the
// operators of one coset of the centre, leaving out the centring copies; the group that
// the exported files describe has them all.
std::vector<gemlat::Sym_Oper_Type> Whole_Group_Ops(const std::vector<gemlat::Sym_Oper_Type>& given, bool centric,
                                                   const std::vector<gemlat::Vec3f>& centring) {
  std::vector<gemlat::Sym_Oper_Type> all;
  auto reduced = [](gemlat::Vec3f t) {
    for (float& x : t) {
      x -= std::floor(x);
      if (x > 0.9999f) x = 0.0f;
    }
    return t;
  };
  auto add = [&](const gemlat::Mat3i& R, const gemlat::Vec3f& t) {
    const gemlat::Vec3f r = reduced(t);
    for (const gemlat::Sym_Oper_Type& o : all) {
      if (o.Rot != R) continue;
      float d = 0.0f;
      for (int i = 0; i < 3; ++i) {
        const float e = std::fabs(o.Tr[static_cast<std::size_t>(i)] - r[static_cast<std::size_t>(i)]);
        d += std::min(e, 1.0f - e);
      }
      if (d < 0.0006f) return;
    }
    all.push_back({R, r});
  };
  for (const gemlat::Sym_Oper_Type& o : given) add(o.Rot, o.Tr);
  const std::size_t n = all.size();
  if (centric)
    for (std::size_t k = 0; k < n; ++k) {
      gemlat::Mat3i R = all[k].Rot;
      for (auto& row : R)
        for (int& x : row) x = -x;
      add(R, {-all[k].Tr[0], -all[k].Tr[1], -all[k].Tr[2]});
    }
  const std::size_t m = all.size();
  for (const gemlat::Vec3f& L : centring)
    for (std::size_t k = 0; k < m; ++k)
      add(all[k].Rot, {all[k].Tr[0] + L[0], all[k].Tr[1] + L[1], all[k].Tr[2] + L[2]});
  return all;
}

// The same group as operator texts, for the group builder.
std::vector<std::string> Whole_Group_Texts(const std::vector<gemlat::Sym_Oper_Type>& given, bool centric,
                                           const std::vector<gemlat::Vec3f>& centring) {
  std::vector<std::string> texts;
  for (const gemlat::Sym_Oper_Type& o : Whole_Group_Ops(given, centric, centring))
    texts.push_back(gemlat::Get_Symop_Text(o.Rot, o.Tr));
  return texts;
}

// The read operator and its matrices, before it is kept.
struct Read_Op {
  gemlat::Mat3i R{};
  gemlat::Vec3f t{};
  std::vector<gemlat::Mat3i> Mag, Disp;
  std::vector<float> Mag_Phase, Disp_Phase;
  std::vector<std::vector<std::array<float, 3>>> Basis_Real, Basis_Imaginary;
};

bool Read_Basis_Line(int iph, const char* kind, int n, std::vector<std::array<float, 3>>& out, const std::string& owner) {
  std::string line;
  if (!Next_Text_Line(iph, line, {std::string(kind) + " Basis*", owner})) return false;
  std::vector<float> v(static_cast<std::size_t>(3 * n));
  fortio::Targets t;
  for (float& x : v) t.Add(x);
  const std::string values = Tail(ftext::Fixed(line, 256), 4);
  fortio::String_Source src(values);
  const fortio::Status st = fortio::Read_List_Each_Records(src, t.view());
  if (!st.ok()) {
    Set_Pcr_Error({fortio::Format("(A,A,A,I2)", " Error Reading ", kind, "! ...less Basis Functions than asked. Phase: ", iph),
                   " => line " + std::to_string(gemlat::FindFMT_Line_Number) + " of " + Pcr_Context().Code + ".pcr: the " +
                       std::to_string(3 * n) + " values of " + kind + " cannot be read (" + Read_Failure_Why(st, v.size()) +
                       ")",
                   Line_Ref()});
    return false;
  }
  out.assign(static_cast<std::size_t>(n), {});
  for (int k = 0; k < 3 * n; ++k) out[static_cast<std::size_t>(k / 3)][static_cast<std::size_t>(k % 3)] = v[static_cast<std::size_t>(k)];
  return true;
}

// A moment-operator line that gives no whole operator (why: the reason, empty when it
// does), refused naming its line (what: the kind of operator).
bool Moment_Operator_Read(const std::string& line, const std::string& why, const std::string& what, int iph) {
  gemlat::Reset_Symmetry_Error();
  if (why.empty()) return true;
  std::vector<std::string> lines = {fortio::Format("(A,I2)", " Error reading the " + what + " operator of phase ", iph) + ": " +
                                    ftext::Visible(ftext::Trimmed(ftext::Adjustl(line)))};
  for (std::string& l : Message_Lines("=> line " + std::to_string(gemlat::FindFMT_Line_Number) + " of " +
                                          Run_File_Code() + ".pcr: " + why,
                                      2))
    lines.push_back(std::move(l));
  lines.push_back(Line_Ref());
  Set_Pcr_Error(lines);
  return false;
}

// Text matrix lines (msym or dsym keyword allowed) into matrices and phases.
bool Read_Text_Matrices(int iph, int n, std::vector<gemlat::Mat3i>& m, std::vector<float>& ph, const char* what,
                        const std::string& owner) {
  for (int k = 0; k < n; ++k) {
    std::string line;
    if (!Next_Text_Line(iph, line, {std::string(what), "(matrix " + std::to_string(k + 1) + ") " + owner})) return false;
    gemlat::Mat3i r{};
    int iphase = 0;
    gemlat::Read_Msym_Text(line, r, iphase);
    if (!Moment_Operator_Read(line, gemlat::Msym_Text_Fault(line), what, iph)) return false;
    m.push_back(r);
    ph.push_back(Phase_After_Last_Comma(line));
  }
  return true;
}

// An operator of a SYMM, GEN or SHUB line, by the rule of every reader of operator text: a
// damaged text is refused naming its line, a decimal translation is said.
bool Read_Operator_Line(const std::string& text, gemlat::Mat3i& R, gemlat::Vec3f& t, int iph) {
  // [operator text: control-symm control-gen] (and the SHUB lines of a Shubnikov group)
  gemlat::Sym_Oper_Type op;
  std::vector<std::string> notes;
  std::string error;
  const bool ok = gemlat::Read_Operator_Text(text, Run_File_Code() + ".pcr", gemlat::FindFMT_Line_Number, op, notes, error);
  R = op.Rot;
  t = op.Tr;
  if (iph > 0)
    for (std::string& n : notes) Symmetry_Of(iph).Operator_Notes.push_back(std::move(n));
  if (ok) return true;
  std::vector<std::string> lines = Message_Lines(error, 3);   // whole, on lines of the listing's width
  lines.push_back(Line_Ref());
  Set_Pcr_Error(lines);
  return false;
}

// A Shubnikov operator line (Isy 2). numeric: the form of the first operator, kept for
// the rest of the block.
bool Read_Shubnikov_Line(int iph, const std::string& raw, bool first, bool& numeric, Read_Op& op, std::string& text) {
  std::string line = raw;
  const std::size_t bang = line.find('!');
  if (bang != std::string::npos && bang > 0) line.resize(bang);
  std::array<std::string, 10> w;
  int n = 0;
  gemlat::Split_Words_Quoted(line, w, n);
  if (n < 2 || n > 4) {
    Phase_Error(
        fortio::Format("(A,I2)", " Error in Shubnikov operator: " + ftext::Trimmed(raw) + ", for phase: ", iph));
    return false;
  }
  int theta = 1;
  gemlat::Mat3i mag{};
  if (n == 2) {
    const std::string& s = w[1];
    const std::size_t c = s.rfind(',');
    text = c == std::string::npos ? s : s.substr(0, c);
    if (c == std::string::npos || !fortio::Read_List(s.substr(c + 1), theta).ok()) {
      Phase_Error(fortio::Format(
          "(A,I2)",
          " Error Reading the time inversion part of the operator: " + ftext::Trimmed(raw) + "  for phase: ", iph));
      return false;
    }
    if (!Read_Operator_Line(text, op.R, op.t, iph)) return false;
    mag = Scaled(op.R, theta * gemlat::Determinant3_I(op.R));
  } else {
    text = w[1];
    if (!Read_Operator_Line(text, op.R, op.t, iph)) return false;
    std::string m = w[2];
    const bool has_u = m.find_first_of("uU") != std::string::npos;
    const bool has_mx = m.find("mx") != std::string::npos || m.find("MX") != std::string::npos;
    if (first && !has_u && !has_mx) numeric = true;
    // A moment part of neither form is a number, whichever form the first operator took.
    if (numeric || (!has_u && !has_mx)) {
      if (!fortio::Read_List(m, theta).ok()) theta = 1;
      mag = Scaled(op.R, theta * gemlat::Determinant3_I(op.R));
    } else {
      if (has_mx) {
        for (char& ch : m) {
          if (ch == 'm' || ch == 'M') ch = ' ';
          else if (ch == 'x' || ch == 'X') ch = 'u';
          else if (ch == 'y' || ch == 'Y') ch = 'v';
          else if (ch == 'z' || ch == 'Z') ch = 'w';
        }
        m = gemlat::Remove_Blanks(m);
      }
      int iphase = 0;
      gemlat::Read_Msym_Text(m + ",0.0", mag, iphase);
      std::string why = gemlat::Msym_Text_Fault(m + ",0.0");
      if (!gemlat::Symmetry_Error && !why.empty())
        why = "its moment part '" + ftext::Visible(w[2]) + "' gives " + std::to_string(gemlat::Msym_Text_Components(m + ",0.0")) +
              " of the three components";
      if (!Moment_Operator_Read(raw, why, "Shubnikov", iph)) return false;
    }
  }
  op.Mag = {mag};
  op.Mag_Phase = {0.0f};
  return true;
}

}  // namespace

Phase_Symmetry& Symmetry_Of(int iph) { return All()[static_cast<std::size_t>(iph - 1)]; }

void Reset_Phase_Symmetry() {
  if (Handed_Out) {
    // Copied from one record made once: the texts and tables keep their storage.
    static const Phase_Symmetry fresh{};
    for (auto& s : Storage()) s = fresh;
  }
  Handed_Out = false;
}

namespace {

// Whether an operator (rotation R, translation t) repeats one of kept, alone or times one of
// the centring translations or, with Cen 2, the centre at the origin. The rotations are
// compared as matrices: a rotation that is no entry of the table the Laue number chooses
// (hexagonal operators under a Laue number of another system) has no number to tell it
// from another.
bool Repeats_Kept(const std::vector<Phase_Operator>& kept, const gemlat::Mat3i& R, const gemlat::Vec3f& t,
                  const std::vector<gemlat::Vec3f>& centring, int cen) {
  for (const Phase_Operator& k : kept) {
    const auto same = [&](int sign) {
      if (k.Rot != Scaled(R, sign)) return false;
      for (std::size_t j = 0; j <= centring.size(); ++j) {
        float sum = 0.0f;
        for (std::size_t x = 0; x < 3; ++x) {
          float f = static_cast<float>(sign) * k.Tr[x] + (j == 0 ? 0.0f : centring[j - 1][x]) - t[x];
          f -= std::floor(f + 0.5f);
          sum += std::fabs(f);
        }
        if (sum < 0.0001f) return true;
      }
      return false;
    };
    if (same(1) || (cen == 2 && same(-1))) return true;
  }
  return false;
}

}  // namespace

int Rotation_Table_Number(const gemlat::Mat3i& rot, int first, int last) {
  for (int n = first; n <= last; ++n) {
    const gemlat::Mat3i& t = gemlat::Standard_Rotation_Table[static_cast<std::size_t>(n - 1)];
    if (rot == t) return n;
    if (rot == Scaled(t, -1)) return -n;
  }
  return 0;
}

namespace {

bool Same_Seitz(const gemlat::Sym_Oper_Type& a, const gemlat::Sym_Oper_Type& b) {
  return a.Rot == b.Rot && gemlat::Same_Translation_Modulo(a.Tr, b.Tr);
}

bool Holds(const std::vector<gemlat::Sym_Oper_Type>& set, const gemlat::Sym_Oper_Type& o) {
  return std::any_of(set.begin(), set.end(), [&](const gemlat::Sym_Oper_Type& x) { return Same_Seitz(x, o); });
}

// The group that the texts generate; false when they make none (more operators than a
// space group has, a rotation of no finite order, ...).
bool Group_Of(const std::vector<std::string>& texts, gemlat::Space_Group_Type& g) {
  // [operator text: own] (texts of the operators read by the rule)
  gemlat::Set_SpaceGroup(" ", g, texts, static_cast<int>(texts.size()), "GEN");
  const bool built = !gemlat::Symmetry_Error && g.Multiplicity > 0;
  gemlat::Reset_Symmetry_Error();
  gemlat::Reset_Current_Lattice();
  return built;
}

bool Builds(const std::string& symbol, const gemlat::Space_Group_Type& group) {
  if (symbol.empty() || symbol.size() > 20) return false;
  gemlat::Space_Group_Type g;
  gemlat::Set_SpaceGroup(symbol, g);
  const bool same = !gemlat::Symmetry_Error && g.Multiplicity > 0 && gemlat::Same_Operator_Set(g, group);
  gemlat::Reset_Symmetry_Error();
  gemlat::Reset_Current_Lattice();
  return same;
}

// A symbol that builds exactly the group: the typed one with the lattice letter of the
// group, or the symbol of any tabulated setting (other axes, origin or cell choice,
// rhombohedral or hexagonal axes) whose operators are the group's; empty when none does.
std::string Symbol_Building(const gemlat::Space_Group_Type& group, const std::string& typed) {
  std::vector<std::string> candidates;
  const char letter = gemlat::Lattice_Letter_Of(gemlat::Lattice_Translations_Of(group));
  const std::size_t at = typed.find_first_not_of(" -");
  if (letter != '\0' && at != std::string::npos) candidates.push_back(typed.substr(0, at) + letter + typed.substr(at + 1));
  for (int row : gemlat::Tabulated_Settings_Of(group)) candidates.push_back(gemlat::Tabulated_Setting_Symbol(row));
  for (const std::string& c : candidates)
    if (Builds(c, group)) return c;
  return {};
}

// Whether every translation of a is one of b.
bool Translations_Within(const std::vector<gemlat::Vec3f>& a, const std::vector<gemlat::Vec3f>& b) {
  return std::all_of(a.begin(), a.end(), [&](const gemlat::Vec3f& t) {
    return std::any_of(b.begin(), b.end(), [&](const gemlat::Vec3f& o) { return gemlat::Same_Translation_Modulo(t, o); });
  });
}

// Whether the translations of a group are those of the symbol's lattice (own), or those of
// a lattice letter (the phase is then read in the group, under that letter).
bool Lattice_Fits(const gemlat::Space_Group_Type& g, const std::vector<gemlat::Vec3f>& own) {
  const std::vector<gemlat::Vec3f> lattice = gemlat::Lattice_Translations_Of(g);
  return Translations_Within(lattice, own) || gemlat::Lattice_Letter_Of(lattice) != '\0';
}

// The operator of the list that does not fit the others: the only one without which the
// rest, the centre and the centring make a group whose translations fit. -1 when no
// operator, or more than one, is that one.
int Misfit_Operator(const std::vector<gemlat::Sym_Oper_Type>& given, bool centric, const std::vector<gemlat::Vec3f>& centring,
                    const std::vector<gemlat::Vec3f>& own) {
  const gemlat::Mat3i one{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  int found = -1;
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (given[i].Rot == one && gemlat::Same_Translation_Modulo(given[i].Tr, gemlat::Vec3f{})) continue;   // the identity changes nothing
    std::vector<gemlat::Sym_Oper_Type> rest = given;
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
    gemlat::Space_Group_Type g;
    if (Group_Of(Whole_Group_Texts(rest, centric, centring), g) && Lattice_Fits(g, own)) {
      if (found >= 0) return -1;
      found = static_cast<int>(i);
    }
  }
  return found;
}

// The translation of lattice that other lacks, as lattice holds it (of the smallest
// component sum): what each of two centrings holds that the other does not.
gemlat::Vec3f Translation_Missing(const std::vector<gemlat::Vec3f>& lattice, const std::vector<gemlat::Vec3f>& other) {
  gemlat::Vec3f best{};
  float best_sum = 1e9f;
  for (const gemlat::Vec3f& t : lattice) {
    if (std::any_of(other.begin(), other.end(), [&](const gemlat::Vec3f& o) { return gemlat::Same_Translation_Modulo(t, o); })) continue;
    float sum = 0.0f;
    for (float x : t) sum += x - std::floor(x + 1e-4f);
    if (sum < best_sum - 1e-4f) best = t, best_sum = sum;
  }
  return best;
}

// The line of the operator that shows a translation beyond the symbol's lattice (own):
// extra itself, else another; the last line when none does.
int Line_Showing(const std::vector<gemlat::Sym_Oper_Type>& given, const std::vector<int>& given_line, bool centric,
                 const gemlat::Vec3f& extra, const std::vector<gemlat::Vec3f>& own) {
  const int j = gemlat::Operator_Showing_Translation(given, centric, extra, own);
  if (j >= 0 && static_cast<std::size_t>(j) < given_line.size()) return given_line[static_cast<std::size_t>(j)];
  return given_line.empty() ? gemlat::FindFMT_Line_Number : given_line.back();
}

// A group no symbol builds: the tabulated setting it is with the origin moved, if any, into
// Origin_Setting and Origin of s.
void Find_Moved_Setting(const gemlat::Space_Group_Type& group, Phase_Symmetry& s) {
  const int row = gemlat::Tabulated_Setting_At_Origin(group, s.Origin);
  s.Origin_Setting = row > 0 ? gemlat::Tabulated_Setting_Symbol(row) : std::string();
}

// Whether the operators without the symbol's centring (their group alone) are a group the
// phase can be read in: that of a symbol, named, or a tabulated setting at another origin,
// read as the operators' own group under that setting's symbol (the operators of R 3 on
// rhombohedral axes with the origin moved, under R 3).
bool Read_Alone(const gemlat::Space_Group_Type& alone, const std::string& typed, Phase_Symmetry& s, std::string& named) {
  named = Symbol_Building(alone, typed);
  if (!named.empty()) return true;
  gemlat::Vec3f origin{};
  const int row = gemlat::Tabulated_Setting_At_Origin(alone, origin);
  if (row <= 0) return false;
  s.Own_Group = true;
  s.Origin_Setting = named = gemlat::Tabulated_Setting_Symbol(row);
  s.Origin = origin;
  return true;
}

// The symbol such a group is read under when the typed one has another lattice: that of the
// tabulated setting it is at another origin, else the typed symbol with the group's lattice
// letter (B 1 2/m 1 for the P of P 1 2/m 1).
std::string Own_Letter_Symbol(const Phase_Symmetry& s, const std::string& typed, char letter) {
  if (!s.Origin_Setting.empty()) return s.Origin_Setting;
  std::string symbol = typed;
  const std::size_t at = symbol.find_first_not_of(" -");
  if (at != std::string::npos) symbol[at] = letter;
  return symbol;
}

// A phase given by its whole list of operators: the group they make with the centre and the
// centring of the symbol is built, and the phase is read in it.
// - The symbol builds that group: the phase is read as given.
// - The operators hold centring translations the symbol's lattice lacks (the operators of
//   R -3 m under P -3 m 1), or another symbol builds their group (the operators of R -3 c on
//   rhombohedral axes under P -3 c 1), or the symbol's centring does not fit them at all
//   (those operators under R -3 c, on hexagonal axes): the phase is read with the symbol of
//   their group, that group's centring leaving the copies out, as when the file names that
//   symbol, so that every exported file (reflection lists, Fourier and SHELX files, the
//   Fourier job, the control file written back) is that symbol's.
// - The operators hold a centring of their own, of a lattice letter, that the symbol's
//   lattice lacks while it holds one they lack (the operators of B 1 2/m 1 under
//   C 1 2/m 1): the phase is read in the group of the operators alone, never in the one the
//   two centrings together would make.
// - No symbol builds their group: reflections are generated with the Laue class and the
//   conditions of the operators' own group. The symbol stays when its lattice is theirs;
//   when it lacks their centring, the phase is read under their lattice letter: the symbol
//   of the tabulated setting the group is at another origin (R 3 moved by (1/4,1/6,1/12)
//   under P 3), else the typed one with their letter.
// A list that is no group is completed (the listing names the operators added); an operator
// given twice is left out (the listing names its line). Translations that no lattice letter
// gives and operators that make no group are refused with the line of the operator that
// does not fit the others. False on refusal (the error set); symbol becomes the group's
// symbol when it changes.
bool Recognise_Group(int iph, std::vector<gemlat::Sym_Oper_Type>& given, std::vector<int>& given_line, int first,
                     int last, std::vector<gemlat::Vec3f>& centring, std::string& symbol) {
  Phase_Symmetry& s = Symmetry_Of(iph);
  const bool centric = s.Cen == 2;
  const std::string typed = ftext::Trimmed(symbol);
  std::vector<gemlat::Vec3f> own = {gemlat::Vec3f{}};
  own.insert(own.end(), centring.begin(), centring.end());
  const std::string line_text = " => Please check your input file at line: ";
  auto refuse = [&](const std::vector<std::string>& what, int misfit, int line) {
    std::vector<std::string> lines = what;
    if (misfit >= 0) {
      lines.push_back(" => The operator " +
                      ftext::Trimmed(gemlat::Get_Symop_Text(given[static_cast<std::size_t>(misfit)].Rot,
                                                            given[static_cast<std::size_t>(misfit)].Tr)) +
                      " does not fit the others");
      line = given_line[static_cast<std::size_t>(misfit)];
    }
    lines.push_back(fortio::Format("(A,I6,A)", line_text, line, " !"));
    Set_Pcr_Error(lines);
    return false;
  };

  gemlat::Space_Group_Type probe;
  std::string named;
  Operator_Group_Reading how = Operator_Group_Reading::As_Symbol;
  // The group of the operators without the symbol's centring, when they make one.
  gemlat::Space_Group_Type alone;
  const bool alone_group = !centring.empty() && Group_Of(Whole_Group_Texts(given, centric, {}), alone);
  const std::vector<gemlat::Vec3f> alone_lattice = alone_group ? gemlat::Lattice_Translations_Of(alone) : std::vector<gemlat::Vec3f>{};
  if (alone_group && gemlat::Lattice_Letter_Of(alone_lattice) != '\0' && !Translations_Within(alone_lattice, own) &&
      !Translations_Within(own, alone_lattice)) {
    // The two centrings disagree: the operators' own group, named by its symbol, else under
    // their lattice letter.
    how = Operator_Group_Reading::Lattice_Disagrees;
    s.Operators_Centring = Translation_Missing(alone_lattice, own);
    s.Operators_Centring_Line = Line_Showing(given, given_line, centric, s.Operators_Centring, own);
    s.Symbol_Centring = Translation_Missing(own, alone_lattice);
    named = Symbol_Building(alone, typed);
    if (named.empty()) {
      s.Own_Group = true;
      Find_Moved_Setting(alone, s);
      named = Own_Letter_Symbol(s, typed, gemlat::Lattice_Letter_Of(alone_lattice));
    }
    probe = std::move(alone);
  } else if (!Group_Of(Whole_Group_Texts(given, centric, centring), probe)) {
    // No group with the symbol's centring: the operators may make one by themselves.
    if (alone_group && Read_Alone(alone, typed, s, named)) {
      probe = std::move(alone);
      how = Operator_Group_Reading::Lattice_Dropped;
    } else {
      const int misfit = Misfit_Operator(given, centric, centring, own);
      return refuse({fortio::Format("(A,I2,A)", " The operators of phase ", iph, " make no space group") +
                         (centring.empty() ? std::string() : " with the centring of the symbol '" + typed + "'")},
                    misfit, given_line.empty() ? gemlat::FindFMT_Line_Number : given_line.back());
    }
  }
  std::vector<gemlat::Vec3f> lattice = gemlat::Lattice_Translations_Of(probe);
  if (how == Operator_Group_Reading::As_Symbol) {
    const bool extra = lattice.size() > own.size();
    const char letter = extra ? gemlat::Lattice_Letter_Of(lattice) : '\0';
    if (extra && letter == '\0' && alone_group && gemlat::Lattice_Letter_Of(alone_lattice) != '\0' &&
        Read_Alone(alone, typed, s, named)) {
      // The symbol's centring under the rotations of the operators gives translations no
      // lattice letter gives, while the operators alone make the group of a symbol, at its
      // origin or another (those of R 3 on rhombohedral axes under R 3, whose centring the
      // 3-fold along [111] turns into thirds of c): the phase is read in the group of the
      // operators.
      how = Operator_Group_Reading::Lattice_Dropped;
      probe = std::move(alone);
      lattice = gemlat::Lattice_Translations_Of(probe);
    } else if (extra) {
      if (letter == '\0') {
        const gemlat::Vec3f t = gemlat::Translation_Beyond(lattice, own);
        const int misfit = Misfit_Operator(given, centric, centring, own);
        return refuse({fortio::Format("(A,I2,A)", " The operators of phase ", iph, " hold the centring translation ") +
                           gemlat::Translation_Decimal_Text(t) + ": no lattice letter gives it",
                       " => The lattice of the symbol '" + typed + "' lacks it: give the symbol of the group the operators make"},
                      misfit, Line_Showing(given, given_line, centric, t, own));
      }
      named = Symbol_Building(probe, typed);
      if (named.empty()) {
        how = Operator_Group_Reading::Own_Lattice;
        s.Own_Group = true;
        Find_Moved_Setting(probe, s);
        named = Own_Letter_Symbol(s, typed, letter);
      } else {
        how = Operator_Group_Reading::Centring_Added;
      }
    } else if (!Builds(typed, probe)) {
      named = Symbol_Building(probe, typed);
      how = named.empty() ? Operator_Group_Reading::Own_Group : Operator_Group_Reading::Other_Symbol;
      s.Own_Group = named.empty();
      if (s.Own_Group) Find_Moved_Setting(probe, s);
    }
  }
  // A group no symbol builds is read with its own Laue class, whose reflections and cell
  // constraints are those of its axes in the tabulated settings: a rotation along another
  // axis (a 4-fold along a, a lone 2-fold along [110]) is refused, naming it.
  if (s.Own_Group) {
    const std::vector<gemlat::Sym_Oper_Type> ops(
        probe.Operators.begin(),
        probe.Operators.begin() + std::clamp(probe.Multiplicity, 0, static_cast<int>(probe.Operators.size())));
    const int off = gemlat::Operator_Off_Tabulated_Axes(ops);
    if (off >= 0) {
      const gemlat::Sym_Oper_Type* named_op = &ops[static_cast<std::size_t>(off)];
      int line = given_line.empty() ? gemlat::FindFMT_Line_Number : given_line.back();
      for (int sign : {1, -1}) {
        const auto at = std::find_if(given.begin(), given.end(), [&](const gemlat::Sym_Oper_Type& g) {
          return g.Rot == Scaled(named_op->Rot, sign);
        });
        if (at == given.end()) continue;
        const std::size_t q = static_cast<std::size_t>(at - given.begin());
        if (q < given_line.size() && given_line[q] > 0) line = given_line[q];
        named_op = &*at;
        break;
      }
      return refuse(Off_Tabulated_Axes_Lines(iph, *named_op, ftext::Trimmed(probe.Laue_Class)), -1, line);
    }
  }
  s.Group_Reading = how;
  centring.assign(lattice.begin() + 1, lattice.end());
  // The operators the list lacks to be the group, one at a time with its products with the
  // centre and (unless the list gives centring copies itself, when each missing copy is
  // named) the centring.
  bool gives_copies = false;
  for (std::size_t q = 1; q < given.size() && !gives_copies; ++q)
    for (std::size_t p = 0; p < q && !gives_copies; ++p) {
      if (given[p].Rot != given[q].Rot) continue;
      const gemlat::Vec3f d{given[q].Tr[0] - given[p].Tr[0], given[q].Tr[1] - given[p].Tr[1], given[q].Tr[2] - given[p].Tr[2]};
      gives_copies = !gemlat::Same_Translation_Modulo(d, gemlat::Vec3f{}) &&
                     std::any_of(centring.begin(), centring.end(), [&](const gemlat::Vec3f& L) { return gemlat::Same_Translation_Modulo(d, L); });
    }
  const std::vector<gemlat::Vec3f> implied = gives_copies ? std::vector<gemlat::Vec3f>{} : centring;
  std::vector<gemlat::Sym_Oper_Type> whole = Whole_Group_Ops(given, centric, implied);
  for (int k = 0; k < probe.Multiplicity && k < static_cast<int>(probe.Operators.size()); ++k) {
    const gemlat::Sym_Oper_Type& o = probe.Operators[static_cast<std::size_t>(k)];
    if (Holds(whole, o)) continue;
    given.push_back(o);
    given_line.push_back(0);
    s.Operators_Added.push_back(ftext::Trimmed(gemlat::Get_Symop_Text(o.Rot, o.Tr)));
    whole = Whole_Group_Ops(given, centric, implied);
  }
  // Lines given twice.
  for (std::size_t q = 1; q < given.size(); ++q) {
    if (q >= given_line.size() || given_line[q] == 0) continue;
    for (std::size_t p = 0; p < q; ++p)
      if (Same_Seitz(given[p], given[q])) {
        s.Lines_Repeated.push_back({given_line[q], given_line[p]});
        break;
      }
  }
  if (!named.empty()) {
    s.Symbol_Given = typed;
    symbol = named;
    Pcr_Model_State().Phases[static_cast<std::size_t>(iph - 1)].Space_Group_Symbol = named;
    // The Laue class of the group, and the rotation table of its axes (the cyclic rotations
    // of rhombohedral axes are no entries of the hexagonal table).
    const int laue = gemlat::Get_Laue_Number(ftext::Trimmed(probe.Laue_Class));
    if (laue >= 1) s.Laue = laue;
    first = probe.Hexagonal_Axes ? 25 : 1;
    last = probe.Hexagonal_Axes ? 36 : 24;
  }
  if (named.empty() && s.Operators_Added.empty()) return true;
  // Read as the symbol's own: its centring, the copies of the kept operators under it left out.
  const int nlat = static_cast<int>(lattice.size());
  s.Centring_Factor = static_cast<float>(nlat * s.Cen);
  s.Centring_Factor_Squared = nlat * s.Cen * nlat * s.Cen;
  std::vector<Phase_Operator> kept;
  s.Repeats_Left_Out = 0;
  for (std::size_t q = 0; q < given.size(); ++q) {
    const int c = Rotation_Table_Number(given[q].Rot, first, last);
    if (q != 0 && Repeats_Kept(kept, given[q].Rot, given[q].Tr, centring, s.Cen)) {
      ++s.Repeats_Left_Out;
      continue;
    }
    if (static_cast<int>(kept.size()) >= kMaxPhaseOperators) continue;
    Phase_Operator k;
    k.Rot = given[q].Rot;
    k.Tr = {given[q].Tr[0], given[q].Tr[1], given[q].Tr[2]};
    k.Rotation = c;
    k.Line = q < given_line.size() ? given_line[q] : 0;
    kept.push_back(std::move(k));
  }
  s.Ops = std::move(kept);
  return true;
}

}  // namespace

std::vector<std::string> Off_Tabulated_Axes_Lines(int iph, const gemlat::Sym_Oper_Type& op, std::string_view laue_class) {
  return {fortio::Format("(A,I2,A)", " The operators of phase ", iph, " hold the element ") +
              ftext::Trimmed(gemlat::Get_Symmetry_Element(op.Rot, op.Tr)) + " (" + ftext::Trimmed(gemlat::Get_Symop_Text(op.Rot, op.Tr)) +
              ")",
          " => No tabulated setting of the Laue class " + std::string(laue_class) +
              " has that axis: give the operators and the cell in the axes of one"};
}

namespace {

// The identity first: the group record and the sums over the kept operators take their
// first operator for it (a reflection's multiplicity counts its images under the others, so
// that P 4 listed from -x,-y,z on gave 6 for 0 1 1). A list that gives it later is read with
// it moved to the front, the others in their order.
void Identity_First(Phase_Symmetry& s, std::vector<gemlat::Sym_Oper_Type>& given, std::vector<int>& given_line) {
  const gemlat::Mat3i one{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  auto front = [&](auto& list, std::size_t k) {
    if (k > 0 && k < list.size()) std::rotate(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(k), list.begin() + static_cast<std::ptrdiff_t>(k) + 1);
  };
  for (std::size_t k = 0; k < s.Ops.size(); ++k)
    if (s.Ops[k].Rot == one && gemlat::Same_Translation_Modulo({s.Ops[k].Tr[0], s.Ops[k].Tr[1], s.Ops[k].Tr[2]}, gemlat::Vec3f{})) {
      front(s.Ops, k);
      break;
    }
  for (std::size_t k = 0; k < given.size(); ++k)
    if (given[k].Rot == one && gemlat::Same_Translation_Modulo(given[k].Tr, gemlat::Vec3f{})) {
      front(given, k);
      front(given_line, k);
      if (s.Operator_Text.size() == given.size()) front(s.Operator_Text, k);
      break;
    }
}

// Generators read as the whole list of the group they generate, so that the sums over the
// kept operators take every one of them and the list is held to the rules of a list given
// whole (the centre and the centring of the counts line and the symbol stand beside it): each
// operator takes the line of the generator it is, else that of the first. False, with nothing
// changed, when they generate no group (the group builder then says why).
bool Read_Generated_Group(Phase_Symmetry& s, std::vector<gemlat::Sym_Oper_Type>& given, std::vector<int>& given_line,
                          const std::vector<gemlat::Vec3f>& centring, int first, int last) {
  gemlat::Space_Group_Type g;
  if (!Group_Of(s.Operator_Text, g)) return false;
  const std::vector<gemlat::Sym_Oper_Type> generators = std::move(given);
  const std::vector<int> lines = std::move(given_line);
  given.clear();
  given_line.clear();
  s.Ops.clear();
  s.Operator_Text.clear();
  const int n = std::clamp(g.Multiplicity, 0, static_cast<int>(g.Operators.size()));
  for (int k = 0; k < n; ++k) {
    const gemlat::Sym_Oper_Type& o = g.Operators[static_cast<std::size_t>(k)];
    int line = lines.empty() ? gemlat::FindFMT_Line_Number : lines.front();
    for (std::size_t j = 0; j < generators.size() && j < lines.size(); ++j)
      if (generators[j].Rot == o.Rot && gemlat::Same_Translation_Modulo(generators[j].Tr, o.Tr)) {
        line = lines[j];
        break;
      }
    given.push_back({o.Rot, o.Tr});
    given_line.push_back(line);
    s.Operator_Text.push_back(ftext::Trimmed(gemlat::Get_Symop_Text(o.Rot, o.Tr)));
    if (!s.Ops.empty() && Repeats_Kept(s.Ops, o.Rot, o.Tr, centring, s.Cen)) {
      ++s.Repeats_Left_Out;
      continue;
    }
    if (static_cast<int>(s.Ops.size()) >= kMaxPhaseOperators) continue;
    Phase_Operator kept;
    kept.Rot = o.Rot;
    kept.Tr = {o.Tr[0], o.Tr[1], o.Tr[2]};
    kept.Rotation = Rotation_Table_Number(o.Rot, first, last);
    kept.Line = line;
    s.Ops.push_back(std::move(kept));
  }
  return true;
}

}  // namespace

bool Read_Phase_Symmetry(int iph, const std::string& symbol) {
  const int symbol_line = gemlat::FindFMT_Line_Number;
  Phase_Record& ph = Ph(iph);
  Phase_Symmetry& s = Symmetry_Of(iph);
  s = Phase_Symmetry{};
  s.Symbol_Line = symbol_line;
  const bool magnetic = Is_Magnetic(ph.Jbt), modulated = Is_Modulated(ph.Jbt);
  gemlat::Reset_Current_Lattice();
  int first = 1, last = 24, n_ops = 0;
  std::vector<gemlat::Vec3f> centring;              // the centring translations of the symbol
  std::vector<gemlat::Sym_Oper_Type> given;         // every operator of the file
  std::vector<int> given_line;                      // the line of each
  if (ph.Isy == 0) {
    const gemlat::Space_Group_Type& g = ph.Space_Group;
    s.Laue = gemlat::Get_Laue_Number(ftext::Trimmed(g.Laue_Class));
    s.Cen = g.Centred < 2 ? 1 : g.Centred;
    gemlat::Set_Lattice_From_Symbol(g.Lattice_Letter);
    const int nlat = gemlat::Current_Num_Lattice;
    s.Centring_Factor = static_cast<float>(nlat * s.Cen);
    s.Centring_Factor_Squared = nlat * s.Cen * nlat * s.Cen;
    if (g.Hexagonal_Axes) first = 25, last = 36;
    n_ops = g.Multiplicity;
  } else {
    int nsym = 0;
    if (modulated) {
      if (!Read_Data({"Nsym Cen Laue DepMat MagMat", Of_Phase(iph)}, "iiiii", nsym, s.Cen, s.Laue, s.DepMat, s.MagMat))
        return false;
    } else if (ph.Isy == -2) {
      if (!Read_Data({"Nsym Cen Laue Ireps N_Bas", Of_Phase(iph)}, "iiiii", nsym, s.Cen, s.Laue, s.Ireps, s.N_Bas))
        return false;
      if (s.N_Bas < 0 || s.N_Bas > kMaxBasisFunctions) {
        Reject_Count(fortio::Format("(A,I0,A)", "Number of basis functions (N_Bas) of phase ", iph, ":"), s.N_Bas, 0,
                     kMaxBasisFunctions);
        return false;
      }
      if (!Read_Data({"Ci*", Of_Phase(iph)}, "iiiiiiiiiiii", s.Ci_Indicators)) return false;
      for (int k = s.N_Bas; k < kMaxBasisFunctions; ++k) s.Ci_Indicators[static_cast<std::size_t>(k)] = 0;
      s.MagMat = s.Ireps;
    } else {
      if (!Read_Data({"Nsym Cen Laue MagMat", Of_Phase(iph)}, "iiii", nsym, s.Cen, s.Laue, s.MagMat)) return false;
    }
    if (nsym < 0 || nsym > kMaxPhaseOperators) {
      Reject_Count(fortio::Format("(A,I0,A)", "Number of symmetry operators (Nsym) of phase ", iph, ":"), nsym, 0,
                   kMaxPhaseOperators);
      return false;
    }
    s.Cen = std::max(s.Cen, 1);
    if (ph.Isy == 2) s.MagMat = 1;
    if (magnetic && ph.Isy == -2) {
      long long earlier = 0;
      for (int p = 1; p < iph; ++p) earlier += std::llabs(static_cast<long long>(Symmetry_Of(p).MagMat));
      s.Irrep_Offset = static_cast<int>(std::min<long long>(earlier, kMaxRepresentations));
      if (std::llabs(static_cast<long long>(s.Ireps)) + earlier > kMaxRepresentations) {
        Phase_Error(fortio::Format("(A,I3)", " Too many irreducible representations. Phase: ", iph));
        return false;
      }
    }
    if (!magnetic) s.MagMat = 0;
    if (!modulated) s.DepMat = 0;
    if (s.MagMat > kMaxOperatorMatrices) {
      Phase_Error(fortio::Format("(A,I2)", " Too many magnetic rotation matrices in phase ", iph));
      return false;
    }
    if (s.DepMat > kMaxOperatorMatrices || s.DepMat < 0) {
      Phase_Error(fortio::Format("(A,I2)", " Too many atomic shifts rotation matrices in phase ", iph));
      return false;
    }
    if (s.MagMat < 0 && ph.Isy != -2) {
      Reject_Count(fortio::Format("(A,I0,A)", "Number of magnetic matrices (MagMat) of phase ", iph, ":"), s.MagMat, 0,
                   kMaxOperatorMatrices);
      return false;
    }
    // The centring of the group the symbol names: its first letter, but for the
    // rhombohedral axes (R -3 m:R) the primitive lattice the setting has.
    {
      gemlat::Space_Group_Type named;
      gemlat::Set_SpaceGroup(symbol, named);
      const bool known = !gemlat::Symmetry_Error && named.Multiplicity > 0;
      gemlat::Reset_Symmetry_Error();
      if (known) gemlat::Set_Lattice_From_Symbol(std::string(1, named.Lattice_Letter[0]));
      else gemlat::Set_Lattice_From_Symbol(symbol);
    }
    gemlat::Reset_Symmetry_Error();
    const int nlat = gemlat::Current_Num_Lattice;
    for (int j = 2; j <= nlat; ++j) centring.push_back(gemlat::Current_Lattice_Vectors[static_cast<std::size_t>(j - 1)]);
    if (s.MagMat == 0) {
      s.Centring_Factor = static_cast<float>(nlat * s.Cen);
      s.Centring_Factor_Squared = nlat * s.Cen * nlat * s.Cen;
      gemlat::Reset_Current_Lattice();   // no operator is taken for a centring copy
    } else {
      s.Centring_Factor = static_cast<float>(nlat);
      s.Centring_Factor_Squared = nlat * nlat;
    }
    if (s.Laue >= 8 && s.Laue <= 12) first = 25, last = 36;
    n_ops = s.Nsym_Read = nsym;
  }
  const int nlat = gemlat::Current_Num_Lattice;
  bool generators = false, numeric = false;
  const int nmag = ph.Isy == -2 ? 0 : std::max(s.MagMat, 0);
  for (int i = 1; i <= n_ops; ++i) {
    Read_Op op;
    int op_line = 0;   // the line of the operator (its matrices follow it)
    if (ph.Isy == 0) {
      const auto& g = ph.Space_Group.Operators[static_cast<std::size_t>(i - 1)];
      op.R = g.Rot;
      op.t = g.Tr;
    } else if (ph.Isy == 1) {
      std::array<float, 12> e{};
      std::array<int, 3> r0{}, r1{}, r2{};
      const std::string of_operator = "of symmetry operator " + std::to_string(i) + " " + Of_Phase(iph);
      if (!Read_Data({"R11 R12 R13 T1 R21 R22 R23 T2 R31 R32 R33 T3", of_operator}, "iiifiiifiiif", r0, e[0], r1, e[1], r2,
                     e[2]))
        return false;
      op_line = gemlat::FindFMT_Line_Number;
      op.R = {r0, r1, r2};
      op.t = {e[0], e[1], e[2]};
      s.Operator_Text.push_back(gemlat::Get_Symop_Text(op.R, op.t));
      for (int k = 0; k < s.DepMat; ++k) {
        gemlat::Mat3i m{};
        float p = 0;
        if (!Read_Matrix_Line("(displacement matrix " + std::to_string(k + 1) + ") " + of_operator, m, p)) return false;
        op.Disp.push_back(m);
        op.Disp_Phase.push_back(p);
      }
      for (int k = 0; k < nmag; ++k) {
        gemlat::Mat3i m{};
        float p = 0;
        if (!Read_Matrix_Line("(magnetic matrix " + std::to_string(k + 1) + ") " + of_operator, m, p)) return false;
        op.Mag.push_back(m);
        op.Mag_Phase.push_back(p);
      }
    } else {
      std::string line;
      const std::string of_operator = "of symmetry operator " + std::to_string(i) + " " + Of_Phase(iph);
      if (!Next_Text_Line(iph, line, {ph.Isy == 2 ? "SHUB" : "SYMM", of_operator})) return false;
      op_line = gemlat::FindFMT_Line_Number;
      if (i == 1 && (line.rfind("gen", 0) == 0 || line.rfind("GEN", 0) == 0)) generators = true;
      std::string text;
      if (ph.Isy == 2) {
        if (!Read_Shubnikov_Line(iph, line, i == 1, numeric, op, text)) return false;
      } else {
        text = ftext::Trimmed(Tail(line, 5));
        if (!Read_Operator_Line(text, op.R, op.t, iph)) return false;
        if (!(magnetic && ph.Isy == -2)) {
          if (modulated && !Read_Text_Matrices(iph, s.DepMat, op.Disp, op.Disp_Phase, "DSYM", of_operator)) return false;
          if (magnetic && !Read_Text_Matrices(iph, nmag, op.Mag, op.Mag_Phase, "MSYM", of_operator)) return false;
        } else {
          for (int r = 0; r < std::abs(s.Ireps); ++r) {
            op.Basis_Real.emplace_back();
            if (!Read_Basis_Line(iph, "BASR", s.N_Bas, op.Basis_Real.back(), of_operator)) return false;
            if (s.Ireps < 0) {
              op.Basis_Imaginary.emplace_back();
              if (!Read_Basis_Line(iph, "BASI", s.N_Bas, op.Basis_Imaginary.back(), of_operator)) return false;
            }
          }
        }
      }
      s.Operator_Text.push_back(text);
    }
    given.push_back({op.R, op.t});
    given_line.push_back(ph.Isy == 0 ? gemlat::FindFMT_Line_Number : op_line);
    // Keeping the operator: a centring copy of one kept already is left out.
    const int c = Rotation_Table_Number(op.R, first, last);
    bool copy = false;
    if (i != 1 && nlat != 1)
      for (auto k = s.Ops.rbegin(); k != s.Ops.rend() && !copy; ++k) {
        if (k->Rot != op.R) continue;
        for (int j = 2; j <= nlat && !copy; ++j) {
          const gemlat::Vec3f& L = gemlat::Current_Lattice_Vectors[static_cast<std::size_t>(j - 1)];
          float sum = 0.0f;
          for (int x = 0; x < 3; ++x) {
            float f = k->Tr[static_cast<std::size_t>(x)] + L[static_cast<std::size_t>(x)];
            if (f >= 1.0f) f -= 1.0f;
            sum += std::fabs(f - op.t[static_cast<std::size_t>(x)]);
          }
          copy = sum < 0.0001f;
        }
      }
    // A phase without magnetic or displacement matrices sums its kept operators times the
    // centring and the centre: an operator that repeats one kept already, alone or times a
    // centring translation or the centre (a list given whole), is left out, or its atoms
    // would count twice. The listing names how many were left out.
    if (!copy && ph.Isy != 0 && ph.Isy != 2 && s.MagMat == 0 && s.DepMat == 0 && i != 1 &&
        Repeats_Kept(s.Ops, op.R, op.t, centring, s.Cen)) {
      copy = true;
      ++s.Repeats_Left_Out;
    }
    if (copy && ph.Isy != 2) continue;
    if (static_cast<int>(s.Ops.size()) >= kMaxPhaseOperators) {
      Write_Screen_Line(" Warning!!, symmetry op. are possibly wrong!");
      Write_Screen_Line(" Please, supply your own symmetry operators");
      continue;
    }
    Phase_Operator kept;
    kept.Rot = op.R;
    kept.Tr = {op.t[0], op.t[1], op.t[2]};
    kept.Rotation = c;
    kept.Line = op_line;
    kept.Displacement = op.Disp;
    kept.Displacement_Phase = op.Disp_Phase;
    for (const auto& m : op.Disp) kept.Displacement_Rotation.push_back(Rotation_Table_Number(m, 1, 36));
    kept.Magnetic = op.Mag;
    kept.Magnetic_Phase = op.Mag_Phase;
    for (const auto& m : op.Mag) {
      const int n = Rotation_Table_Number(m, 1, 36);
      if (n == 0) Matrix_Not_Found();
      kept.Magnetic_Rotation.push_back(n);
    }
    kept.Basis_Real = std::move(op.Basis_Real);
    kept.Basis_Imaginary = std::move(op.Basis_Imaginary);
    s.Ops.push_back(std::move(kept));
  }
  if (generators && ph.Isy != 2 && ph.Isy != -2 && s.MagMat == 0 && s.DepMat == 0 &&
      Read_Generated_Group(s, given, given_line, centring, first, last))
    generators = false;
  if (ph.Isy != 0 && ph.Isy != 2 && !generators) Identity_First(s, given, given_line);
  std::string group_symbol = symbol;
  if (ph.Isy != 0 && ph.Isy != 2 && ph.Isy != -2 && s.MagMat == 0 && s.DepMat == 0 && !generators && !given.empty() &&
      !Recognise_Group(iph, given, given_line, first, last, centring, group_symbol))
    return false;
  if (ph.Isy != 0) {
    // The group of the phase: its generators with the centre and the centring, or the whole
    // list of the given operators times the centre and the centring.
    std::vector<std::string> texts = s.Operator_Text;
    if (generators) {
      if (s.Cen == 2) texts.push_back("-x,-y,-z");
      for (const gemlat::Vec3f& L : centring) texts.push_back(gemlat::Get_Symop_Text(gemlat::Mat3i{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, L));
    } else if (s.Cen == 2 || !centring.empty() || s.Repeats_Left_Out > 0 || !s.Operators_Added.empty()) {
      texts = Whole_Group_Texts(given, s.Cen == 2, centring);
    }
    // Generators make a group by the rule of every reader of operator lists: one whose
    // translations are those of no lattice letter, or no space group, is refused naming the
    // operator and its line.
    if (generators) {
      // [operator text: control-gen]
      gemlat::Space_Group_Type probe;
      std::vector<std::string> notes;
      std::string error;
      if (gemlat::Build_Operator_Group(texts, given_line, Run_File_Code() + ".pcr", gemlat::Operator_List_Kind::Generators, false,
                                       probe, notes, error) != gemlat::Operator_List_Verdict::Group) {
        gemlat::Reset_Current_Lattice();
        // Whole: what the group holds on a line, the operator that shows it on the next.
        std::vector<std::string> lines;
        for (std::size_t at = 0; at != std::string::npos;) {
          const std::size_t end = error.find("; ", at);
          std::string part = error.substr(at, end == std::string::npos ? end : end - at);
          if (!lines.empty() && !part.empty()) part[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(part[0])));
          lines.push_back(" " + part);
          at = end == std::string::npos ? end : end + 2;
        }
        Set_Pcr_Error(lines);
        return false;
      }
      gemlat::Reset_Current_Lattice();
    }
    const int n = static_cast<int>(texts.size());
    // [operator text: own] (the texts read above by the rule)
    gemlat::Set_SpaceGroup(group_symbol, ph.Space_Group, texts, n, generators ? "GEN" : "FIX");
    if (gemlat::Symmetry_Error || ph.Space_Group.Multiplicity < 1) {
      // (The builder's words on a line of their own: a screen line cut them.)
      Set_Pcr_Error({fortio::Format("(A,I2,A)", " Error building the space group of phase ", iph, " from its operators:"),
                     " => " + ftext::Trimmed_Both(gemlat::Symmetry_Error_Message), Line_Ref()});
      return false;
    }
    s.Operators_Complete = !generators;
    ph.Table_Setting = ftext::Trimmed(ph.Space_Group.Table_Setting);
  } else if (ph.Space_Group.Centred == 2) {
    std::vector<Phase_Operator> proper;
    for (auto& o : s.Ops)
      if (o.Rotation > 0) proper.push_back(std::move(o));
    s.Ops = std::move(proper);
  }
  ph.Nsym = static_cast<int>(s.Ops.size());
  // The Laue class of the cell constraints (1-14): the group's, else the file's; the two
  // spellings m3 and m3m are m-3 and m-3m.
  int laue = gemlat::Get_Laue_Number(ftext::Trimmed(ph.Space_Group.Laue_Class));
  if (laue < 1) laue = s.Laue;
  if (laue == 15) laue = 13;
  if (laue == 16) laue = 14;
  ph.Laue = laue >= 1 && laue <= 14 ? laue : 0;
  // The time reversal of each operator of a magnetic phase given by its symbol.
  if (ph.Isy == 0 && (std::abs(ph.Jbt) == 10 || std::abs(ph.Jbt) == 15) && ph.Magnetic_Symmetry_Below == 1) {
    s.MagMat = 1;
    const int n = s.Cen == 1 ? ph.Nsym : ph.Nsym + 1;
    if (n > kMaxTimeReversal) {
      Reject_Count(fortio::Format("(A,I0,A)", "Time-reversal symbols of phase ", iph, " (one line holds 25):"), n, 1,
                   kMaxTimeReversal);
      return false;
    }
    if (!Read_Data({"Time-reversal*", Of_Phase(iph)}, std::string(kMaxTimeReversal, 'i'), s.Time_Reversal)) return false;
    s.Time_Reversal_Count = n;
    // Each symbol multiplies the number of a rotation in the table: only +1 and -1 keep it
    // there.
    for (int k = 0; k < n; ++k)
      if (s.Time_Reversal[static_cast<std::size_t>(k)] != 1 && s.Time_Reversal[static_cast<std::size_t>(k)] != -1) {
        Phase_Error(fortio::Format("(A,I2,A)", " Error Reading time reversal symbols! ...please provide +1 or -1 for the first ",
                                   n, " symmetry operators"));
        return false;
      }
    for (int k = n; k < kMaxTimeReversal; ++k) s.Time_Reversal[static_cast<std::size_t>(k)] = 0;
    const int nsym = ph.Nsym;
    for (int j = 0; j < nsym; ++j) {
      Phase_Operator& o = s.Ops[static_cast<std::size_t>(j)];
      int m = s.Time_Reversal[static_cast<std::size_t>(j)] * o.Rotation;
      if (gemlat::Determinant3_I(o.Rot) < 0) m = -m;
      o.Magnetic_Rotation = {m};
      o.Magnetic = {Table_Matrix(m)};
      o.Magnetic_Phase = {0.0f};
    }
    // The operators times the centre, with the centre's time reversal.
    if (s.Cen != 1 && s.Time_Reversal[static_cast<std::size_t>(n - 1)] == -1)
      for (int j = 0; j < nsym; ++j) {
        // {-1|0}{R|t} = {-R|-t}, the translation brought back into the cell.
        Phase_Operator o = s.Ops[static_cast<std::size_t>(j)];
        o.Rot = Scaled(o.Rot, -1);
        for (float& t : o.Tr) t = -t - std::floor(-t);
        o.Rotation = -o.Rotation;
        o.Magnetic_Rotation = {-o.Magnetic_Rotation[0]};
        o.Magnetic = {Table_Matrix(o.Magnetic_Rotation[0])};
        s.Ops.push_back(o);
      }
  }
  return true;
}

bool Read_Shubnikov_Group_Text(int iph) {
  Phase_Symmetry& s = Symmetry_Of(iph);
  std::string l;
  int count = 0;
  bool closed = false;
  // The file's line of the block's first: the group's line, read already, when it stands in the text.
  const long long first_line = gemlat::FindFMT_Line_Number + 1 - static_cast<long long>(s.Symmetry_Text.size());
  while (Read_Whole_Line(l)) {
    ++count;
    if (l.find("Atom") != std::string::npos) {
      closed = true;
      break;
    }
    s.Symmetry_Text.push_back(ftext::Trimmed(ftext::Fixed(l, kTextLineWidth)));
  }
  gemlat::Advance_Line_Counter(count);
  auto append = [](const std::string& text) {
    auto& m = gemlat::FindFMT_Messages;
    gemlat::FindFMT_Error_Code = 100;
    m.Count = std::min(std::max(m.Count, 0) + 1, 5);
    m.Lines[static_cast<std::size_t>(m.Count - 1)] = ftext::Fixed(text, 132);
  };
  if (!closed) {
    gemlat::FindFMT_Messages.Count = 0;
    append("Error trying to read Shubnikov Group information ");
    append(Missing_Line_Note("the Atom heading that ends the magnetic group of phase " + std::to_string(iph),
                             gemlat::FindFMT_Line_Number + 1));
    return false;
  }
  const std::string uvw = "uvw";
  gemlat::Mag_Error = false;
  gemlat::Read_Magnetic_Group_Pcr(s.Symmetry_Text, 1, static_cast<int>(s.Symmetry_Text.size()), s.Magnetic_Group, "pcr",
                                  &uvw);
  if (gemlat::Mag_Error) {
    gemlat::FindFMT_Messages.Count = 0;
    append(" " + ftext::Trimmed(gemlat::Mag_Error_Message));
    append(gemlat::Mag_Error_Line > 0 ? " => Please check line " + std::to_string(first_line + gemlat::Mag_Error_Line - 1) +
                                            " of " + Pcr_Context().Code + ".pcr !"
                                      : Line_Ref());
    return false;
  }
  const auto& mg = s.Magnetic_Group;
  s.Cen = std::max(mg.Centred, 1);
  const int nlat = mg.Num_Lat + mg.Num_aLat;
  s.Centring_Factor = static_cast<float>(s.Cen * nlat);
  s.Centring_Factor_Squared = s.Cen * nlat * s.Cen * nlat;
  // The symmetry module's lattice: the group's translations, then its anti-translations.
  const int kept = std::clamp(nlat, 1, gemlat::Max_Lattice_Points);
  gemlat::Current_Num_Lattice = kept;
  gemlat::Current_Lattice_Vectors.fill(gemlat::Vec3f{0, 0, 0});
  for (int k = 0; k < kept; ++k) {
    const std::size_t u = static_cast<std::size_t>(k);
    if (k < mg.Num_Lat) {
      if (u < mg.Latt.size()) gemlat::Current_Lattice_Vectors[u] = mg.Latt[u];
    } else if (u - static_cast<std::size_t>(mg.Num_Lat) < mg.aLatt.size()) {
      gemlat::Current_Lattice_Vectors[u] = mg.aLatt[u - static_cast<std::size_t>(mg.Num_Lat)];
    }
  }
  Phase_Record& ph = Ph(iph);
  Set_SpaceGroup_From_Magnetic(mg, ph.Space_Group);
  ph.Nsym = mg.Num_Ops;
  // The Laue class of its operators ties the cell as that of a group by its symbol does.
  int laue = gemlat::Get_Laue_Number(ftext::Trimmed(ph.Space_Group.Laue_Class));
  if (laue == 15) laue = 13;
  if (laue == 16) laue = 14;
  ph.Laue = laue >= 1 && laue <= 14 ? laue : 0;
  return true;
}

void Set_SpaceGroup_From_Magnetic(const gemlat::Magnetic_Space_Group_Type& mg, gemlat::Space_Group_Type& sg) {
  gemlat::Init_Space_Group(sg);
  auto fit = [](std::string& field, std::string_view text) { field = ftext::Fixed(text, field.size()); };
  sg.SG_Number = mg.Parent_Number;
  fit(sg.HM_Symbol, mg.Parent_Symbol);
  fit(sg.CrystalSys, mg.Crystal_System);
  fit(sg.Bravais_Symbol, mg.BNS_Symbol.substr(0, 2));
  fit(sg.Setting_Type, ftext::Trimmed(mg.Trn_From_Parent));
  sg.Num_Lattice = mg.Num_Lat + mg.Num_aLat;
  sg.Lattice_Vectors.clear();
  for (int k = 0; k < mg.Num_Lat && k < static_cast<int>(mg.Latt.size()); ++k) sg.Lattice_Vectors.push_back(mg.Latt[static_cast<std::size_t>(k)]);
  for (int k = 0; k < mg.Num_aLat && k < static_cast<int>(mg.aLatt.size()); ++k) sg.Lattice_Vectors.push_back(mg.aLatt[static_cast<std::size_t>(k)]);
  if (sg.Num_Lattice < 0) sg.Num_Lattice = 0;
  fit(sg.Bravais_Text, mg.BNS_Symbol);
  fit(sg.Centre_Text, mg.Centre_Text);
  sg.Centred = mg.Centred;
  sg.Centre_Position = mg.Centre_Coord;
  sg.Num_Reduced_Ops = mg.Num_Ops;
  sg.Multiplicity = mg.Multip;
  sg.Operators.clear();
  sg.Operator_Texts.clear();
  for (int k = 0; k < mg.Multip; ++k) {
    sg.Operators.push_back(k < static_cast<int>(mg.Sym_Ops.size()) ? mg.Sym_Ops[static_cast<std::size_t>(k)] : gemlat::Sym_Oper_Type{});
    sg.Operator_Texts.push_back(ftext::Fixed(k < static_cast<int>(mg.Symop_Text.size()) ? ftext::Fixed(mg.Symop_Text[static_cast<std::size_t>(k)], 40) : std::string(), 50));
  }
  gemlat::Get_Laue_And_Point_Group(sg, sg.Laue_Class, sg.Point_Group);
}

void Set_Phase_Lattice(const Phase_Record& ph) {
  const std::string letter = ftext::Trimmed(ph.Space_Group.Lattice_Letter);
  if (ph.Space_Group.Multiplicity > 0 && !letter.empty() && std::string("PABCIRF").find(letter[0]) != std::string::npos)
    gemlat::Set_Lattice_From_Symbol(letter.substr(0, 1));
  else
    gemlat::Set_Lattice_From_Symbol(ph.Space_Group_Symbol);
}

void Write_Phase_Symmetry(Pcr_Text& out, int iph) {
  const Phase_Record& ph = Ph(iph);
  const Phase_Symmetry& s = Symmetry_Of(iph);
  if (ph.Isy == 0 || ph.Magnetic_Group_Given) {
    if (ph.Magnetic_Symmetry_Below == 1 && (std::abs(ph.Jbt) == 10 || std::abs(ph.Jbt) == 15) && ph.Isy != 2 &&
        s.Time_Reversal_Count > 0) {
      out.Line("! Time Reversal Operations on Crystal Space Group");
      std::vector<int> t(s.Time_Reversal.begin(), s.Time_Reversal.begin() + s.Time_Reversal_Count);
      out.Put("(25I3)", t);
    }
    return;
  }
  const int nsym = static_cast<int>(s.Ops.size());
  if (std::abs(ph.Jbt) == 15) {
    out.Line("!Nsym Cen Laue DepMat MagMat");
    out.Put("(5I4)", ph.Isy == 1 ? nsym : s.Nsym_Read, s.Cen, s.Laue, s.DepMat, s.MagMat);
  } else if (ph.Isy != -2) {
    out.Line("!Nsym Cen Laue MagMat");
    out.Put("(4I4)", ph.Isy == 1 ? nsym : s.Nsym_Read, s.Cen, s.Laue, s.MagMat);
  } else {
    out.Line("! Nsym   Cen  Laue Ireps N_Bas");
    out.Put("(5I6)", s.Nsym_Read, s.Cen, s.Laue, s.Ireps, s.N_Bas);
    out.Line("! Real(0)-Imaginary(1) indicator for Ci");
    std::vector<int> ci(s.Ci_Indicators.begin(), s.Ci_Indicators.begin() + std::max(s.N_Bas, 1));
    out.Put("(12I3)", ci);
  }
  if (ph.Isy == 1) {
    if (nsym == 0) return;
    out.Put("(A,A)", "!S11 S12 S13     T1        S21 S22 S23     T2", "    S31 S32 S33       T3");
    if (s.MagMat != 0) out.Line("!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph");
    if (s.DepMat != 0) out.Line("!D11 D12 D13  D21 D22 D23  D31 D32 D33     Ph");
    auto matrix = [&out](const gemlat::Mat3i& m, float p) {
      out.Put("(9I4,F12.6)", m[0], m[1], m[2], p);
    };
    for (const Phase_Operator& o : s.Ops) {
      out.Put("(3(3I4,F12.6))", o.Rot[0], o.Tr[0], o.Rot[1], o.Tr[1], o.Rot[2], o.Tr[2]);
      for (std::size_t k = 0; k < o.Displacement.size(); ++k) matrix(o.Displacement[k], o.Displacement_Phase[k]);
      for (std::size_t k = 0; k < o.Magnetic.size(); ++k) matrix(o.Magnetic[k], o.Magnetic_Phase[k]);
    }
    return;
  }
  out.Line("!");
  for (const std::string& l : s.Symmetry_Text) out.Line(ftext::Trimmed(l));
  out.Line("!");
}

}  // namespace rivano
