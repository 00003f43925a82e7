#include "lib/magnetic/shubnikov_groups.h"

#include <cstdio>

#include "lib/magnetic/magnetic_database.h"
#include "lib/magnetic/magnetic_groups.h"
#include "lib/magnetic/magnetic_settings.h"
#include "lib/magnetic/magnetic_support.h"
#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "lib/symmetry/operator_symbols.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

using namespace magnetic_detail;

namespace {

// True when the tables hold a complete database read by this module.
bool g_tables_valid = false;

bool Read_Int(std::string_view text, int& v) {
  int x = 0;
  if (ftext::Len_Trim(text) == 0) return false;
  const fortio::Status st = fortio::Read_List(text, x);
  if (!st.ok()) return false;
  v = x;
  return true;
}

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

// The group g of the loaded tables as a record in the standard setting.
bool Build_From_Tables(int g, Magnetic_Space_Group_Type& w, const std::string* parent, const bool* mcif) {
  const Mag_Db_Group_Entry& e = Mag_Db_Group(g);
  w = Magnetic_Space_Group_Type{};
  w.Shubnikov_Number = g;
  w.BNS_Number = ftext::Fixed(e.Bns_Number_Label, 15);
  w.OG_Number = ftext::Fixed(e.Og_Number_Label, 15);
  w.BNS_Symbol = ftext::Fixed(e.Bns_Symbol, 34);
  w.OG_Symbol = ftext::Fixed(e.Og_Symbol, 34);
  w.Magnetic_Kind = e.Magnetic_Type;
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
    if (Read_Int(next, number)) {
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
    const std::string& number = w.Magnetic_Kind >= 4 ? w.OG_Number : w.BNS_Number;
    int pn = 0;
    if (!Read_Int(std::string_view(number).substr(0, number.find('.')), pn)) pn = 0;
    w.Parent_Number = pn;
    if (w.Magnetic_Kind >= 4) {
      ps = ftext::Fixed(w.OG_Symbol, 20);
      const bool two = ps[2] == '2';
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
      const int k = L * q + j;
      w.Sym_Ops[k] = {w.Sym_Ops[j].Rot, Reduce_Modulo_Lattice(Add(w.Sym_Ops[j].Tr, w.Latt[L]))};
      w.Msym_Ops[k] = w.Msym_Ops[j];
      Set_Operator_Texts(w, k, mx);
    }
  for (int i = 0; i < w.Multip; ++i)
    if (w.Sym_Ops[i].Rot == Identity3 && w.Msym_Ops[i].Phase < 0.0f) w.aLatt.push_back(w.Sym_Ops[i].Tr);
  w.Num_aLat = static_cast<int>(w.aLatt.size());
  w.Centred = 0;
  Vec3f centre{};
  for (int i = 0; i < q; ++i) {
    if (w.Sym_Ops[i].Rot != Minus_Identity3 || w.Msym_Ops[i].Phase <= 0.0f) continue;
    if (Abs_Sum(w.Sym_Ops[i].Tr) < 0.001f) {
      w.Centred = 2;
      break;
    }
    w.Centred = 1;
    centre = w.Sym_Ops[i].Tr;
  }
  w.Num_Ops = q;
  w.Centre_Text = ftext::Fixed("Non-Centrosymmetric", 80);
  if (w.Centred == 1) {
    w.Centre_Text = ftext::Fixed("Centrosymmetric, -1 not @the origin ", 80);
    w.Centre_Coord = {0.5f * centre[0], 0.5f * centre[1], 0.5f * centre[2]};
  } else if (w.Centred == 2) {
    w.Centre_Text = ftext::Fixed("Centrosymmetric, -1@the origin ", 80);
    w.Num_Ops = q / 2;
  }
  return true;
}

}  // namespace

void Set_Shubnikov_Group(std::string_view symbol, std::string_view setting, Magnetic_Space_Group_Type& group,
                         const std::string* parent, const bool* mcif, bool keep) {
  group = Magnetic_Space_Group_Type{};
  Reset_Magnetic_Error();
  auto finish = [keep] {
    if (!keep) {
      Free_Magnetic_Database();
      g_tables_valid = false;
    }
  };
  if (!(keep && g_tables_valid && Mag_Db_Allocated)) {
    Allocate_Magnetic_Database();
    Read_Magnetic_Database();
    g_tables_valid = !Mag_Db_Error;
    if (Mag_Db_Error) {
      Set_Magnetic_Error(ftext::Trim(Mag_Db_Message));
      finish();
      return;
    }
  }
  int g = 0;
  if (Read_Int(symbol, g)) {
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
  const bool change = ftext::Len_Trim(setting) != 0 && setting != "a,b,c;0,0,0";
  Magnetic_Space_Group_Type w;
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
