/*
 * Builds magnetic space-group records from two sources: the loaded tables, addressed by number or
 * symbol, and the symmetry lines of a PCR control file. Read_Magnetic_Group_Pcr picks a layout;
 * the database layout only gathers a symbol, a setting and the parent, then hands over to
 * Set_Shubnikov_Group, whereas the explicit layout parses the operators itself. Both routes start
 * from a set of basic operators and expand it with lattice translations into lists of Multip
 * entries. Failures are reported through the shared magnetic error state, so callers must test it
 * before using the group.
 */
#include "lib/magnetic/shubnikov_groups.h"

#include <cmath>
#include <cstdio>

#include "lib/magnetic/magnetic_database.h"
#include "lib/magnetic/magnetic_groups.h"
#include "lib/magnetic/magnetic_settings.h"
#include "lib/magnetic/magnetic_support.h"
#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "lib/symmetry/operator_symbols.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

using namespace magnetic_detail;

namespace {

// Ranges follow the running number of the group, not its label, and join without gaps from 1 to
// 1651.
std::string Crystal_System_Of(int g) {
  if (g >= 1 && g <= 7) return "Triclinic";
  if (g >= 8 && g <= 98) return "Monoclinic";
  if (g >= 99 && g <= 660) return "Orthorhombic";
  if (g >= 661 && g <= 1230) return "Tetragonal";
  if (g >= 1231 && g <= 1338) return "Trigonal";
  if (g >= 1339 && g <= 1502) return "Hexagonal";
  if (g >= 1503 && g <= 1651) return "Cubic";
  return "Unknown";
}

Vec3f Fraction(const Vec3i& num, int den) {
  const float d = static_cast<float>(den);
  return {static_cast<float>(num[0]) / d, static_cast<float>(num[1]) / d, static_cast<float>(num[2]) / d};
}

}  // namespace

// Glides become mirrors and primes stay in place, except for type 4, where primes are dropped and
// the time inversion is appended as 1'. Pn'ma' gives m'mm', and P_Cbca of type 4 gives mmm1'. An
// all-blank symbol gives an empty text.
std::string Magnetic_Point_Group_Symbol(std::string_view bns_symbol, int magnetic_type) {
  std::string s;
  for (char c : bns_symbol)
    if (c != ' ') s += c;
  if (s.empty()) return {};
  std::size_t i = 1;                                // the lattice letter
  if (s.size() > 2 && s[1] == '_') i = 3;           // with its subscript (P_C, C_a, ...)
  std::string pg;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '_') {
      // The index of a screw axis: 4_2 is a 4 in the point group.
      while (i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9') ++i;
      continue;
    }
    if (c == 'a' || c == 'b' || c == 'c' || c == 'n' || c == 'd' || c == 'e') pg += 'm';
    else pg += c;
  }
  if (magnetic_type == 4) {
    std::string grey;
    for (char c : pg)
      if (c != '\'') grey += c;
    return grey + "1'";
  }
  return pg;
}

namespace {

// The group g of the loaded tables as a record in the standard setting.
bool Build_From_Tables(int g, Magnetic_Space_Group_Type& w, const std::string* parent, const bool* mcif) {
  // e refers into the loaded tables, so what the record needs is copied out before the caller's
  // finish step may free them.
  const Mag_Db_Group_Entry& e = Mag_Db_Group(g);
  w = Magnetic_Space_Group_Type{};
  w.Shubnikov_Number = g;
  w.BNS_Number = ftext::Fixed(e.Bns_Number_Label, 15);
  w.OG_Number = ftext::Fixed(e.Og_Number_Label, 15);
  w.BNS_Symbol = ftext::Fixed(e.Bns_Symbol, 34);
  w.OG_Symbol = ftext::Fixed(e.Og_Symbol, 34);
  w.Magnetic_Kind = e.Magnetic_Type;
  w.Mag_Point_Group = ftext::Fixed(Magnetic_Point_Group_Symbol(e.Bns_Symbol, e.Magnetic_Type), 34);
  // Without mcif the moment parts of the operator texts use u,v,w rather than mx,my,mz.
  w.Mxyz_Texts = mcif ? *mcif : false;
  w.Magnetic_Cell = true;
  w.Moment_Constraints = false;
  w.Trn_From_Parent = std::string(40, ' ');
  w.Trn_To_Standard = ftext::Fixed("a,b,c;0,0,0", 40);
  w.Trn_From_Standard = ftext::Fixed("a,b,c;0,0,0", 40);
  if (parent) {
    std::string work = ftext::Fixed(ftext::Adjustl(*parent), 132);
    std::string word;
    Cut_First_Word(work, nullptr, &word);
    w.Parent_Symbol = ftext::Fixed(ftext::Trim(word), 20);
    std::string next;
    Cut_First_Word(work, nullptr, &next);
    int number = 0;
    // The second word decides the form of parent: "Pnma 62 a,b,c;0,0,0" gives the number 62 and
    // the transformation, while "Pnma a,b,c;0,0,0" has no number, so 0 is stored and the word
    // itself is the transformation.
    if (Read_Integer(next, number)) {
      w.Parent_Number = number;
      std::string trn;
      Cut_First_Word(work, nullptr, &trn);
      w.Trn_From_Parent = ftext::Fixed(ftext::Trim(trn), 40);
    } else {
      w.Parent_Number = 0;
      w.Trn_From_Parent = ftext::Fixed(ftext::Trim(next), 40);
    }
  } else {
    std::string ps;
    // With no parent given, the text before the first point of the label is its number: 62.441
    // gives 62. From type 4 on the OG label is used, below that the BNS one.
    const std::string& number = w.Magnetic_Kind >= 4 ? w.OG_Number : w.BNS_Number;
    int pn = 0;
    if (!Read_Integer(std::string_view(number).substr(0, number.find('.')), pn)) pn = 0;
    w.Parent_Number = pn;
    if (w.Magnetic_Kind >= 4) {
      ps = ftext::Fixed(w.OG_Symbol, 20);
      const bool two = ps[2] == '2';
      // Removes the lattice subscript of an OG symbol: P_2s-1 loses "_2" and, because of the 2,
      // also the "s", which leaves P-1. Primes and blanks go afterwards.
      ps[1] = ps[2] = ' ';
      if (two) ps[3] = ' ';
    } else {
      ps = ftext::Fixed(w.BNS_Symbol, 20);
    }
    for (char& c : ps)
      if (c == '\'') c = ' ';
    w.Parent_Symbol = ftext::Fixed(Remove_Blanks(ps), 20);
  }
  w.Standard_Setting = true;
  w.Crystal_System = ftext::Fixed(Crystal_System_Of(g), 12);
  const std::string lk = w.Magnetic_Kind == 4 ? e.Bns_Symbol.substr(0, 3) : e.Bns_Symbol.substr(0, 1);
  w.Lattice_Kind = ftext::Fixed(lk, 3);
  w.Lattice_Symbol = ftext::Fixed(lk, 4);

  // The tables are checked against these expectations, so that a damaged entry cannot
  // make the lists run past their ends.
  const int m = e.Bns.Lattice_Count;
  // q is the number of operators before centring, taken from the first site. The first three
  // lattice vectors are not copied, so m - 2 translations remain with the zero vector: m = 4 and q
  // = 8 must give a multiplicity of 16.
  const int q = e.Site_Count >= 1 ? e.Sites[0].Orbit_Count : 0;
  if (m < 3 || e.Site_Count < 1 || q < 1 || q > e.Op_Count || e.Sites[0].Multiplicity != q * (m - 2)) {
    Set_Magnetic_Error(" => The data base entry of the Shubnikov group " + std::to_string(g) + " is inconsistent");
    return false;
  }
  w.Num_Lat = m - 2;
  w.Latt.assign(static_cast<std::size_t>(w.Num_Lat), Vec3f{0, 0, 0});
  for (int k = 4; k <= m; ++k) w.Latt[k - 3] = Fraction(e.Bns.Lattice[k - 1].Num, e.Bns.Lattice[k - 1].Den);
  w.Multip = e.Sites[0].Multiplicity;
  Allocate_Operators(w, w.Multip);
  const bool mx = w.Mxyz_Texts;
  for (int i = 0; i < q; ++i) {
    const Mag_Db_Position& pos = e.Bns.Positions[0][i];
    w.Sym_Ops[i] = {pos.Xyz, Fraction(pos.Num, pos.Den)};
    w.Msym_Ops[i] = {pos.Moment, static_cast<float>(e.Bns.Ops[i].Time)};
    Set_Operator_Texts(w, i, mx);
  }
  // Anti-translations are counted over the operators that fill the list.
  for (int L = 1; L < w.Num_Lat; ++L)
    for (int j = 0; j < q; ++j) {
      // Block L holds the copies shifted by Latt[L]: with q = 8 the first copy of operator 0 goes
      // to slot 8. Centring leaves the moment operator unchanged.
      const int k = L * q + j;
      w.Sym_Ops[k] = {w.Sym_Ops[j].Rot, Reduce_Modulo_Lattice(Add(w.Sym_Ops[j].Tr, w.Latt[L]))};
      w.Msym_Ops[k] = w.Msym_Ops[j];
      Set_Operator_Texts(w, k, mx);
    }
  // This needs the full list, so that the centred copies of an anti-translation are collected too.
  Set_Anti_Translations(w, w.Multip);
  // Num_Ops must be set before the next call, which halves it when -1 lies at the origin.
  w.Num_Ops = q;
  Set_Centre_Information(w, q);
  return true;
}

}  // namespace

void Set_Shubnikov_Group(std::string_view symbol, std::string_view setting, Magnetic_Space_Group_Type& group,
                         const std::string* parent, const bool* mcif, bool keep) {
  group = Magnetic_Space_Group_Type{};
  Reset_Magnetic_Error();
  // Every way out after this point passes through finish, so the tables are freed unless the
  // caller asked to keep them.
  auto finish = [keep] {
    if (!keep) Free_Magnetic_Database();
  };
  if (!(keep && Mag_Db_Loaded)) {
    Allocate_Magnetic_Database();
    Read_Magnetic_Database();
    if (Mag_Db_Error) {
      Set_Magnetic_Error(ftext::Trim(Mag_Db_Message));
      finish();
      return;
    }
  }
  int g = 0;
  // A symbol that reads as an integer is a group number; other text is compared with the BNS and
  // OG symbols, and the lowest matching number is taken.
  if (Read_Integer(symbol, g)) {
    if (g < 1 || g > Mag_Db_Num_Groups) {
      Set_Magnetic_Error(" => The number of the Shubnikov group: " + fortio::Format("(i4)", g) + " is illegal!");
      finish();
      return;
    }
  } else {
    const std::string_view s = ftext::Trim(symbol);
    g = 0;
    for (int k = 1; k <= Mag_Db_Num_Groups && g == 0; ++k) {
      const Mag_Db_Group_Entry& e = Mag_Db_Group(k);
      if (ftext::Trim(e.Bns_Symbol) == s || ftext::Trim(e.Og_Symbol) == s) g = k;
    }
    if (g == 0) {
      Set_Magnetic_Error(" => The BNS symbol: " + std::string(s) + " is illegal! ");
      finish();
      return;
    }
  }
  // The comparison is exact: the identity written in another way, such as with extra blanks, goes
  // through Set_Magnetic_Space_Group.
  const bool change = ftext::Len_Trim(setting) != 0 && setting != "a,b,c;0,0,0";
  Magnetic_Space_Group_Type w;
  // The record is built in w, so group stays in its initial state when the entry is refused.
  if (!Build_From_Tables(g, w, parent, mcif)) {
    finish();
    return;
  }
  if (change)
    Set_Magnetic_Space_Group(setting, w, group);
  else
    group = std::move(w);
  finish();
}

namespace {

// A control-file line left-adjusted into a 132-character work text.
std::string Work(const std::string& line) { return ftext::Fixed(ftext::Adjustl(line), 132); }

// Characters from 1-based column a up to column b of s (both within the text).
std::string Cols(const std::string& s, std::size_t a, std::size_t b) {
  // Bounds are clamped to the text and an empty range gives an empty text, so a marker found right
  // after a label simply yields nothing.
  if (a < 1) a = 1;
  if (b > s.size()) b = s.size();
  if (a > b) return "";
  return s.substr(a - 1, b - a + 1);
}

// 1-based column of sub in s, 0 when absent.
std::size_t Col(const std::string& s, std::string_view sub) {
  const std::size_t k = s.find(sub);
  return k == std::string::npos ? 0 : k + 1;
}

// Three reals in free format: false unless all three are read.
// Three reals of a line, or why they cannot be read.
bool Read_Vector(const std::string& line, Vec3f& v, std::string& why) {
  float a = 0, b = 0, c = 0;
  const fortio::Status st = fortio::Read_List(line, a, b, c);
  if (!st.ok()) {
    why = fortio::List_Failure_Why(st);
    return false;
  }
  v = {a, b, c};
  return true;
}

// first and last are 1-based and inclusive, while lines is 0-based, so lines[first] is the second
// line. The fixed start columns count from a line that begins with its label: "Transform from
// standard:" has 24 characters and the value is taken from column 26.
void Pcr_Database_Layout(std::span<const std::string> lines, int first, int last, Magnetic_Space_Group_Type& group) {
  const std::string l1 = Work(lines[first - 1]);
  if (!Col(l1, "Magnetic Space")) {
    Set_Magnetic_Error(" The Magnetic Space Group symbol is not provided in the PCR file! ");
    return;
  }
  const std::string symbol = ftext::Fixed(l1.substr(0, l1.find(' ')), 20);
  const std::string l2 = first + 1 <= last ? Work(lines[first]) : std::string(132, ' ');
  if (!Col(l2, "Transform from standard:")) {
    Set_Magnetic_Error(" The transformation from standard is needed even if it is: a,b,c;0,0,0 ");
    return;
  }
  std::string setting;
  if (const std::size_t arrow = Col(l2, "<--"))
    setting = Cols(l2, 26, arrow - 1);
  else {
    const std::string rest = ftext::Adjustl(Cols(l2, 26, 132));
    setting = rest.substr(0, rest.find(' '));
  }
  setting = std::string(ftext::Trim(ftext::Adjustl(setting)));
  std::string parent;
  if (first + 2 <= last) {
    const std::string l3 = Work(lines[first + 1]);
    const std::size_t it = Col(l3, "IT_number:");
    if (Col(l3, "Parent space group:") && it) {
      // The pieces are joined with blanks because Build_From_Tables splits parent into words:
      // symbol, number, transformation. The number is added only when the arrow marks its end.
      parent = std::string(ftext::Trim(ftext::Adjustl(Cols(l3, 20, it - 1)))) + " ";
      if (const std::size_t arrow = Col(l3, "<--")) parent += Cols(l3, it + 10, arrow - 1);
    }
  }
  if (first + 3 <= last) {
    const std::string l4 = Work(lines[first + 2]);
    if (Col(l4, "Transform from Parent:")) {
      const std::size_t arrow = Col(l4, "<--");
      parent = std::string(ftext::Trim(parent)) + "  " + Cols(l4, 23, arrow ? arrow - 1 : 132);
    }
  }
  if (ftext::Len_Trim(parent) != 0)
    Set_Shubnikov_Group(ftext::Trim(symbol), setting, group, &parent);
  else
    Set_Shubnikov_Group(ftext::Trim(symbol), setting, group);
}

void Pcr_Explicit_Layout(std::span<const std::string> lines, int first, int last, Magnetic_Space_Group_Type& group,
                         const std::string* moment_form) {
  const std::string l1 = Work(lines[first - 1]);
  const std::size_t i_ms = Col(l1, "Magnetic Space");
  if (!i_ms) {
    Set_Magnetic_Error(" The Magnetic Space Group symbol is not provided in the PCR file! ");
    return;
  }
  const std::size_t j_nb = Col(l1, "number:");
  if (j_nb) {
    group.BNS_Symbol = ftext::Fixed(ftext::Trim(Cols(l1, 1, j_nb - 1)), 34);
    // The number starts after the 7 characters of "number:" and ends so as to leave out the three
    // columns before "Magnetic Space", the width of an arrow "<--".
    group.BNS_Number = ftext::Fixed(ftext::Trim(ftext::Adjustl(Cols(l1, j_nb + 7, i_ms - 4))), 15);
  }
  const char* no_ops = " The number of symmetry operators is not provided in the PCR file! ";
  if (last < first + 1) {
    Set_Magnetic_Error(no_ops);
    return;
  }
  int nsym = 0, cen = 0, nclat = 0, nant = 0;
  int data_line = 0;   // 1-based index of the counts line
  // The heading lines may come in any order, but only those up to the N_Clat line are seen, as the
  // scan stops there. lines[k] is the line after it, since k is 1-based.
  for (int k = first + 1; k <= last; ++k) {
    const std::string w = Work(lines[k - 1]);
    if (const std::size_t c = Col(w, "Transform to standard:"))
      group.Trn_To_Standard = ftext::Fixed(ftext::Adjustl(Cols(w, c + 22, 132)), 40);
    if (const std::size_t c = Col(w, "Parent Space Group:")) {
      if (const std::size_t m = Col(w, "IT_number:")) {
        group.Parent_Symbol = ftext::Fixed(ftext::Adjustl(Cols(w, c + 19, m - 1)), 20);
        int pn = 0;
        group.Parent_Number = Read_Integer(Cols(w, m + 10, 132), pn) ? pn : 0;
      } else {
        group.Parent_Symbol = ftext::Fixed(ftext::Adjustl(Cols(w, c + 19, 132)), 20);
      }
    }
    if (const std::size_t c = Col(w, "Transform from Parent:"))
      group.Trn_From_Parent = ftext::Fixed(ftext::Adjustl(Cols(w, c + 22, 132)), 40);
    if (Col(w, "N_Clat")) {
      if (k + 1 > last) {
        Set_Magnetic_Error(" Error reading the counts (Nsym, Cen, N_Clat, N_Ant) in line: ");
        return;
      }
      const fortio::Status st = fortio::Read_List(lines[k], nsym, cen, nclat, nant);
      if (!st.ok()) {
        Set_Magnetic_Error(" Error reading the counts (Nsym, Cen, N_Clat, N_Ant), " + fortio::List_Failure_Why(st) +
                               ", in line: " + std::string(ftext::Trim(lines[k])),
                           k + 1);
        return;
      }
      data_line = k + 1;
      break;
    }
  }
  if (data_line == 0 || nsym == 0) {
    Set_Magnetic_Error(no_ops);
    return;
  }
  // The counts decide the sizes of the lists: a block that is not self-consistent is
  // refused rather than leaving entries that nothing fills.
  if (nsym < 0 || nsym > 192 || (cen != 1 && cen != 2) || nclat < 0 || nclat > 191 || nant < 0 || nant > 192) {
    Set_Magnetic_Error(" Wrong counts (Nsym, Cen, N_Clat, N_Ant) in line: " + std::string(ftext::Trim(lines[data_line - 1])));
    return;
  }
  group.Num_Lat = nclat + 1;
  group.Latt.assign(static_cast<std::size_t>(group.Num_Lat), Vec3f{0, 0, 0});
  group.Num_aLat = nant;
  if (nant >= 1) {
    group.aLatt.assign(static_cast<std::size_t>(nant), Vec3f{0, 0, 0});
    group.Magnetic_Kind = 4;
  }
  group.Centred = cen == 2 ? 2 : 1;
  group.Num_Ops = nsym;
  // Centred is 1 or 2 here and serves as a factor. Four operators with cen 2, one centring and two
  // anti-centring vectors give 4 * 2 * (2 + 2) = 32 entries, exactly what the expansion at the end
  // fills.
  group.Multip = nsym * group.Centred * (group.Num_Lat + group.Num_aLat);
  Allocate_Operators(group, group.Multip);

  int at = data_line + 1;   // next line to look at (1-based)
  // at only moves forward, so the centring block has to stand before the anti-centring block, and
  // both before the operators. The vectors follow their key line directly. Offset 1 for Latt keeps
  // entry 0 as the zero vector.
  auto read_vectors = [&](const char* key, const char* missing, std::vector<Vec3f>& dst, std::size_t offset, int count) {
    while (at <= last && !Col(Work(lines[at - 1]), key)) ++at;
    if (at > last) {
      Set_Magnetic_Error(missing);
      return false;
    }
    for (int v = 0; v < count; ++v) {
      ++at;
      std::string why;
      if (at > last) {
        Set_Magnetic_Error(" Error reading a vector (three reals) in line: ");
        return false;
      }
      if (!Read_Vector(lines[at - 1], dst[offset + static_cast<std::size_t>(v)], why)) {
        Set_Magnetic_Error(" Error reading a vector (three reals), " + why + ", in line: " +
                               std::string(ftext::Trim(lines[at - 1])),
                           at);
        return false;
      }
    }
    ++at;
    return true;
  };
  if (nclat >= 1 &&
      !read_vectors("Centring vectors", " 'Centring vectors' line is not provided in the PCR file! ", group.Latt, 1, nclat))
    return;
  if (nant >= 1 && !read_vectors("Anti-Centring vectors", " 'Anti-Centring vectors' line is not provided in the PCR file! ",
                                 group.aLatt, 0, nant))
    return;

  // Operator lines.
  enum class Form { Uvw, Mxyz, Derived } form = Form::Derived;
  int c = 0;
  int m = 0;
  for (; at <= last && m < nsym; ++at) {
    const std::string& raw = lines[at - 1];
    if (!raw.empty() && raw[0] == '!') continue;
    std::string line = raw;
    // Position 0 needs no search, as lines that begin with the mark were skipped above. Blank and
    // comment lines do not count towards nsym.
    const std::size_t bang = line.find('!', 1);
    if (bang != std::string::npos) line.erase(bang);
    if (ftext::Len_Trim(line) == 0) continue;
    const std::string shown = "Error in Shubnikov operator: " + std::string(ftext::Trim(raw));
    // The first operator line fixes the layout for the rest: its word count goes to c and its
    // letters to form. Two words are a serial number and a text ending in the time sign; a fourth
    // word is the time sign on its own.
    if (m == 0) {
      std::array<std::string, 6> w;
      for (auto& x : w) x = std::string(40, ' ');
      Split_Words_Quoted(line, w, c);
      if (c < 2 || c > 4) {
        Set_Magnetic_Error(" " + shown);
        return;
      }
      if (line.find_first_of("uU") != std::string::npos)
        form = Form::Uvw;
      else if (line.find("mx") != std::string::npos || line.find("MX") != std::string::npos)
        form = Form::Mxyz;
    }
    std::string rest = ftext::Adjustl(line);
    Cut_First_Word(rest);
    std::array<std::string, 6> w;
    for (auto& x : w) x = std::string(40, ' ');
    int nw = 0;
    Split_Words_Quoted(rest, w, nw);
    float phase = 0.0f;
    std::string sym, msym;
    auto read_time = [&](std::string_view text) {
      int t = 0;
      if (!Read_Integer(text, t)) {
        Set_Magnetic_Error(" Error reading the time inversion in line: " + std::string(ftext::Trim(raw)));
        return false;
      }
      phase = static_cast<float>(t);
      return true;
    };
    if (c == 2) {
      const std::string r(ftext::Trim(rest));
      // For "-x,-y,z,-1" the last comma separates the operator -x,-y,z from the time inversion -1.
      const std::size_t comma = r.rfind(',');
      if (comma == std::string::npos) {
        Set_Magnetic_Error(" Error reading the time inversion in line: " + std::string(ftext::Trim(raw)));
        return;
      }
      sym = r.substr(0, comma);
      if (!read_time(r.substr(comma + 1))) return;
    } else {
      sym = std::string(ftext::Trim(w[0]));
      msym = std::string(ftext::Trim(w[1]));
      if (c == 4 && !read_time(w[2])) return;
    }
    group.Symop_Text[m] = ftext::Fixed(sym, 40);
    group.Msymop_Text[m] = ftext::Fixed(msym, 40);
    Sym_Oper_Type op;
    // [operator text: own] (the operators of the database of magnetic groups)
    Read_Symop_Text(sym, 1, op.Rot, &op.Tr);
    // A text can be read and still be no symmetry operator, so the matrix is checked as well; the
    // time value may be just -1, 0 or 1.
    if (Symmetry_Error || !Is_Rotation(op.Rot) || std::fabs(phase) > 1.5f) {
      Set_Magnetic_Error(" " + shown);
      return;
    }
    Mat3i mrot{};
    if (form == Form::Derived) {
      // A moment is an axial vector, so its matrix is R times the determinant and the time sign.
      // The mirror x,-y,z with time +1 has f = -1 and turns the moment to -u,v,-w.
      const int f = Determinant3_I(op.Rot) * Nint(phase);
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) mrot[a][b] = f * op.Rot[a][b];
    } else {
      std::string mt = msym;
      if (form == Form::Mxyz) {
        std::string u;
        for (char ch : mt) {
          if (ch == 'm' || ch == 'M' || ch == ' ') continue;
          if (ch == 'x' || ch == 'X') ch = 'u';
          else if (ch == 'y' || ch == 'Y') ch = 'v';
          else if (ch == 'z' || ch == 'Z') ch = 'w';
          u += ch;
        }
        mt = u;
      }
      int dummy = 0;
      Read_Msym_Text(std::string(ftext::Trim(mt)) + ",0.0", mrot, dummy);
      if (Symmetry_Error || !Is_Rotation(mrot)) {
        Set_Magnetic_Error(" " + shown);
        return;
      }
    }
    group.Sym_Ops[m] = op;
    group.Msym_Ops[m] = {mrot, phase};
    const bool uvw = form != Form::Mxyz || moment_form != nullptr;
    int inv = 1;
    const std::string text = Get_Shubnikov_Op_Text(op.Rot, mrot, op.Tr, !uvw, &inv);
    // The sign returned with the text replaces the value read, so lines of three words, which
    // carry no time column, get one too.
    group.Msym_Ops[m].Phase = static_cast<float>(inv);
    group.Mxyz_Texts = !uvw;
    if (uvw) {
      const std::size_t semi = text.find(';'), close = text.rfind(')');
      group.Msymop_Text[m] =
          ftext::Fixed(semi != std::string::npos && close > semi ? text.substr(semi + 1, close - semi - 1) : "", 40);
    } else {
      std::string t2 = ftext::Adjustl(text);
      Cut_First_Word(t2);
      group.Msymop_Text[m] = ftext::Fixed(t2.substr(0, t2.find(' ')), 40);
    }
    ++m;
  }
  if (m < nsym) {
    Set_Magnetic_Error(" Error in Shubnikov operator: " + std::to_string(nsym) + " operators expected, " +
                       std::to_string(m) + " found");
    return;
  }

  // The full list: inversions, centring copies, anti-centring copies.
  int n = nsym;
  auto text_of = [&](int k) {
    group.Symop_Text[k] = ftext::Fixed(Get_Symop_Text(group.Sym_Ops[k].Rot, group.Sym_Ops[k].Tr), 40);
    std::string mt;
    // The result takes the length of the input, so the text is padded to 40 first: x,-y,z has 6
    // characters but mx,-my,mz needs 9.
    Convert_To_Moment_Text(mt, ftext::Fixed(Get_Symop_Text(group.Msym_Ops[k].Rot, Vec3f{0, 0, 0}), 40), group.Mxyz_Texts);
    group.Msymop_Text[k] = ftext::Fixed(mt, 40);
  };
  if (cen == 2) {
    for (int i = 0; i < nsym; ++i) {
      Mat3i r = group.Sym_Ops[i].Rot;
      for (auto& row : r)
        for (int& x : row) x = -x;
      const Vec3f& t = group.Sym_Ops[i].Tr;
      group.Sym_Ops[nsym + i] = {r, Reduce_Modulo_Lattice(Vec3f{-t[0], -t[1], -t[2]})};
      // Inversion does not change an axial vector, so the moment operator and time sign are copied
      // while rotation and translation change sign.
      group.Msym_Ops[nsym + i] = group.Msym_Ops[i];
      text_of(nsym + i);
    }
    n = 2 * nsym;
  }
  // n already includes the inversions, so each translation copies the whole block: with n = 8 the
  // first centring vector fills slots 8 to 15. The anti-centring copies follow on from the same k.
  int k = n;
  for (int L = 1; L < group.Num_Lat; ++L)
    for (int j = 0; j < n; ++j, ++k) {
      group.Sym_Ops[k] = {group.Sym_Ops[j].Rot, Reduce_Modulo_Lattice(Add(group.Sym_Ops[j].Tr, group.Latt[L]))};
      group.Msym_Ops[k] = group.Msym_Ops[j];
      text_of(k);
    }
  for (int A = 0; A < group.Num_aLat; ++A)
    for (int j = 0; j < n; ++j, ++k) {
      group.Sym_Ops[k] = {group.Sym_Ops[j].Rot, Reduce_Modulo_Lattice(Add(group.Sym_Ops[j].Tr, group.aLatt[A]))};
      Mat3i mr = group.Msym_Ops[j].Rot;
      for (auto& row : mr)
        for (int& x : row) x = -x;
      // An anti-translation includes time inversion, so the moment matrix and the phase both
      // change sign.
      group.Msym_Ops[k] = {mr, -group.Msym_Ops[j].Phase};
      text_of(k);
    }
}

}  // namespace

void Read_Magnetic_Group_Pcr(std::span<const std::string> lines, int first, int last,
                             Magnetic_Space_Group_Type& group, std::string_view mode_in,
                             const std::string* moment_form) {
  group = Magnetic_Space_Group_Type{};
  Init_Magnetic_Space_Group(group);
  if (last > static_cast<int>(lines.size())) last = static_cast<int>(lines.size());
  std::string mode(ftext::Trim(ftext::Lower(ftext::Fixed(ftext::Adjustl(mode_in), 8))));
  // A line with "Transform from standard:" selects the database layout whatever mode was asked
  // for.
  if (mode != "database")
    for (int k = std::max(first, 1); k <= last; ++k)
      if (ftext::Lower(ftext::Adjustl(lines[k - 1])).find("transform from standard:") != std::string::npos) {
        mode = "database";
        break;
      }
  if (mode == "gmx") {
    units::Write_Record(units::STDOUT_UNIT, " => GMX file not yet implemented!");
    return;
  }
  if (mode != "pcr" && mode != "database") return;
  if (first < 1 || first > last) {
    Set_Magnetic_Error(" The Magnetic Space Group symbol is not provided in the PCR file! ");
    return;
  }
  if (mode == "database")
    Pcr_Database_Layout(lines, first, last, group);
  else
    Pcr_Explicit_Layout(lines, first, last, group, moment_form);
}

// Only lower-case x, y and z are renamed; signs, digits and commas pass and blanks are dropped.
// For -x,y,z the result is -mx,my,mz or -u,v,w.
void Convert_To_Moment_Text(std::string& result, std::string_view text, bool mxyz) {
  std::string out;
  for (char c : ftext::Trim(text)) {
    if (c == ' ') continue;
    if (c == 'x' || c == 'y' || c == 'z') {
      if (mxyz) {
        out += 'm';
        out += c;
      } else {
        out += c == 'x' ? 'u' : (c == 'y' ? 'v' : 'w');
      }
    } else {
      out += c;
    }
  }
  result = ftext::Fixed(out, text.size());
}

}  // namespace gemlat
