// The FIX/VARY reader of an atom list.
#include "lib/codes/atom_codes.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "lib/codes/code_lines.h"
#include "lib/codes/group_parser.h"
#include "lib/codes/equal_lines.h"
#include "lib/codes/restraints.h"
#include "lib/codes/site_codes.h"
#include "lib/math/general_maths.h"
#include "lib/math/int_range.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

const std::array<std::string, 21> Atom_Code_Names = {
    "X_    ", "Y_    ", "Z_    ", "B_    ", "Occ_  ", "B11_  ", "B22_  ",
    "B33_  ", "B12_  ", "B13_  ", "B23_  ", "Bns_  ", "Xc_   ", "Yc_   ",
    "Zc_   ", "Theta_", "Phi_  ", "Chi_  ", "Th_L_ ", "Th_T_ ", "Th_S_ "};

namespace {

// Shared by the whole program. The record pointer serves only as an identity here and is not
// dereferenced, but the stored callback may reach the record, so a holder must be unregistered
// before its record goes away.
std::vector<Code_Holder> holders;

using code_lines::Renumber_Field;
using code_lines::Take_Number;

// The smaller of the declared count and the real vector size, so that loops up to it stay inside
// Atoms even when N_Atoms is larger.
int Atom_Count(const Atom_List_Type& atoms) {
  return std::min<int>(atoms.N_Atoms, static_cast<int>(atoms.Atoms.size()));
}


// code_name counts from 1, as the name table is read at code_name - 1; zero would index outside
// it.
void Fill(int p, float value, int code_name, const Atom_Type& a, float lower, float upper,
          float step, int condition, int owner) {
  Set_Refinable_Entry(p, value, Atom_Code_Names[static_cast<std::size_t>(code_name - 1)],
                      a.Label, lower, upper, step, condition, owner);
}

// A field that already has a code is left as it is and takes no number. The code is written only
// after Take_Number succeeds, so with full vectors the field stays uncoded and Codes_Error tells
// the caller.
void Vary_Scalar(int32_t& code, float& mult, float value, int code_name, const Atom_Type& a,
                 float lower, float upper, float step, int condition, int owner) {
  if (code != 0) return;
  int p = 0;
  if (!Take_Number(p)) return;
  code = p;
  mult = 1.0f;
  Fill(p, value, code_name, a, lower, upper, step, condition, owner);
}

// k counts from 0. The returned flag is dropped because a failure also sets Codes_Error, which the
// caller tests.
void Vary_Position(int k, Atom_Type& a, const Space_Group_Type& spg, float lower, float upper,
                   float step, int condition, int owner) {
  code_lines::Vary_Coordinate(a.X, a.X_Code, a.X_Mult, static_cast<std::size_t>(k), spg, a.Label, lower,
                              upper, step, condition, owner);
}

// The anisotropic components in mask, as one call of the site routine; every group of
// components the site ties together shares one new parameter, numbered in the order of
// its first component. Components not asked for and not coded take no number.
void Vary_Aniso(const std::array<bool, 6>& mask, Atom_Type& a, const Space_Group_Type& spg,
                float lower, float upper, float step, int condition, int owner) {
  // Components asked for start with multiplier 1 and uncoded ones not asked for with 0; a
  // component coded earlier, but not asked for, keeps its multiplier.
  for (std::size_t m = 0; m < 6; ++m) {
    if (mask[m]) a.U_Mult[m] = 1.0f;
    else if (a.U_Code[m] == 0) a.U_Mult[m] = 0.0f;
  }
  // R is the last number in use before the site routine runs, so a code above R is a provisional
  // one it has just handed out. It works on a copy of the count, because only Take_Number may
  // advance Ref_Count.
  const int R = Ref_Count;
  int count = R;
  get_atombet_ctr(a.X, a.U, spg, count, a.U_Code, a.U_Mult);
  // The loop overwrites U_Code, so ties are looked up in this snapshot. With R = 7 and provisional
  // codes 8, 8, 10, 0, 0, 0, the first component takes 8, the second copies it and the third takes
  // 9: the gap closes and the tie survives.
  std::array<int32_t, 6> handed = a.U_Code;
  for (std::size_t m = 0; m < 6; ++m) {
    if (a.U_Code[m] == 0) a.U_Mult[m] = 0.0f;
    if (handed[m] <= R) continue;
    bool shared = false;
    for (std::size_t j = 0; j < m; ++j)
      if (handed[j] == handed[m]) {
        a.U_Code[m] = a.U_Code[j];
        shared = true;
        break;
      }
    if (shared) continue;
    int p = 0;
    if (!Take_Number(p)) {
      // From m onwards no provisional number may survive, as it was never confirmed by
      // Take_Number. Components settled before m keep their codes and entries.
      for (std::size_t j = m; j < 6; ++j)
        if (handed[j] > R) a.U_Code[j] = 0, a.U_Mult[j] = 0.0f;
      return;
    }
    a.U_Code[m] = p;
    // Component m has name number m + 6: 0 gives B11_ and 5 gives B23_.
    Fill(p, a.U[m], static_cast<int>(m) + 6, a, lower, upper, step, condition, owner);
  }
}

}  // namespace

// Duplicates are not filtered, and a record entered twice would have its codes lowered twice by
// one deletion. Code_Holder_Registered can be asked first.
void Register_Code_Holder(const void* record, std::function<bool(int)> renumber) {
  holders.push_back({record, std::move(renumber)});
}
void Clear_Code_Holders() { holders.clear(); }
bool Code_Holder_Registered(const void* record) {
  return std::any_of(holders.begin(), holders.end(), [record](const Code_Holder& h) { return h.record == record; });
}
void Unregister_Code_Holder(const void* record) {
  holders.erase(std::remove_if(holders.begin(), holders.end(), [record](const Code_Holder& h) { return h.record == record; }),
                holders.end());
}
// renumber(k) stands on the left of the ||, so it runs for each holder even after one has reported
// a match; the other way round, later records would keep their old numbers. self is left out
// because its own reader has already renumbered it, and a second pass would lower its codes again.
bool Renumber_Other_Code_Holders(int k, const void* self) {
  bool found = false;
  for (const Code_Holder& h : holders)
    if (h.record != self && h.renumber) found = h.renumber(k) || found;
  return found;
}

// Covers position, isotropic, occupancy and anisotropic codes. A coded field added to the atom has
// to be added here too, or it would point to the wrong parameter after a deletion.
bool Renumber_Atom_Codes(int k, Atom_List_Type& atoms) {
  bool found = false;
  for (int i = 0; i < Atom_Count(atoms); ++i) {
    Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
    for (std::size_t j = 0; j < 3; ++j) found = Renumber_Field(k, a.X_Code[j], a.X_Mult[j]) || found;
    found = Renumber_Field(k, a.Biso_Code, a.Biso_Mult) || found;
    found = Renumber_Field(k, a.Occ_Code, a.Occ_Mult) || found;
    for (std::size_t j = 0; j < 6; ++j) found = Renumber_Field(k, a.U_Code[j], a.U_Mult[j]) || found;
  }
  return found;
}

bool Renumber_NonAtomic_Codes(int k, NonAtomic_Parameter_List_Type& list) {
  bool found = false;
  const int n = std::min<int>(list.NPar, static_cast<int>(list.Par.size()));
  for (int e = 0; e < n; ++e) {
    NonAtomic_Parameter_Type& p = list.Par[static_cast<std::size_t>(e)];
    found = Renumber_Field(k, p.Code, p.Multiplier) || found;
  }
  return found;
}

// Code 0 means not refined, so without the guard k = 0 would match each uncoded field and clear
// its multiplier. k is taken by value on purpose of the calls below: they pass a code field that
// the renumbering itself sets to zero.
void Delete_Atom_Code(int k, Atom_List_Type& atoms) {
  if (k < 1) return;
  code_lines::Finish_Code_Deletion(k, &atoms, Renumber_Atom_Codes(k, atoms));
}

// atom counts from 1. Options 1 to 5 choose whole sets of fields and ignore code_name; option 0
// uses code_name alone. Any key other than "fix" is treated as a request to vary.
void Set_Atom_Refinement_Code(int option, std::string_view key, int atom, int code_name,
                              float lower, float upper, float step, int condition,
                              Atom_List_Type& atoms, const Space_Group_Type& spg) {
  Reset_Codes_Error();
  if (atom < 1 || atom > Atom_Count(atoms)) {
    Set_Codes_Error("Number of atom no defined");
    return;
  }
  const bool fix = key == "fix";
  if (option == 0 && code_name == 0) {
    Set_Codes_Error("Option not defined");
    return;
  }
  if (option < 0 || option > 5) {
    Set_Codes_Error(fix ? "Incompatible information for this type of variable "
                        : "Option Not defined by this type of variables");
    return;
  }
  // Names 13 to 21 exist in the table but have no field here, so they are refused. Number 12,
  // Bns_, stands for the six anisotropic components together.
  if (option == 0 && (code_name < 0 || code_name > 12)) {
    Set_Codes_Error(fix ? "Option not defined for this type of variable "
                        : "Option Not defined by this type of variables");
    return;
  }
  // The fields concerned: 1-3 position, 4 B, 5 occupancy, 6-11 aniso, 12 all six.
  std::vector<int> fields;
  // When varying, this order is also the order in which new parameters are numbered; option 5 puts
  // occupancy before B.
  switch (option) {
    case 1: fields = {1, 2, 3}; break;
    case 2: fields = {5}; break;
    case 3: fields = {4}; break;
    case 4: fields = {12}; break;
    case 5: fields = {1, 2, 3, 5, 4, 12}; break;
    default: fields = {code_name}; break;
  }
  Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(atom - 1)];
  if (fix) {
    // Each code is read again just before its deletion, since an earlier deletion may have lowered
    // it, or cleared it if the two fields shared a parameter. Deleting removes the parameter from
    // each field tied to it, on other atoms as well.
    for (int f : fields) {
      if (f <= 3) {
        if (a.X_Code[static_cast<std::size_t>(f - 1)] != 0)
          Delete_Atom_Code(a.X_Code[static_cast<std::size_t>(f - 1)], atoms);
      } else if (f == 4) {
        if (a.Biso_Code != 0) Delete_Atom_Code(a.Biso_Code, atoms);
      } else if (f == 5) {
        if (a.Occ_Code != 0) Delete_Atom_Code(a.Occ_Code, atoms);
      } else {
        // Fields 6 to 11 map to components 0 to 5, and field 12 to the full range.
        const int lo = f == 12 ? 0 : f - 6, hi = f == 12 ? 5 : f - 6;
        for (int m = lo; m <= hi; ++m)
          if (a.U_Code[static_cast<std::size_t>(m)] != 0)
            Delete_Atom_Code(a.U_Code[static_cast<std::size_t>(m)], atoms);
      }
    }
    return;
  }
  for (int f : fields) {
    if (f <= 3) {
      Vary_Position(f - 1, a, spg, lower, upper, step, condition, atom);
    } else if (f == 4) {
      Vary_Scalar(a.Biso_Code, a.Biso_Mult, a.Biso, 4, a, lower, upper, step, condition, atom);
    } else if (f == 5) {
      Vary_Scalar(a.Occ_Code, a.Occ_Mult, a.Occ, 5, a, lower, upper, step, condition, atom);
    } else if (f == 12) {
      Vary_Aniso({true, true, true, true, true, true}, a, spg, lower, upper, step, condition, atom);
    } else if (a.U_Code[static_cast<std::size_t>(f - 6)] == 0) {
      std::array<bool, 6> mask{};
      mask[static_cast<std::size_t>(f - 6)] = true;
      Vary_Aniso(mask, a, spg, lower, upper, step, condition, atom);
    }
    // Stops at the first failure; fields varied before it keep their parameters.
    if (Codes_Error) return;
  }
}

// Finds the first place of each option word and cuts the text there. "xyz Fe1 occ O1" has words at
// 0 and 8 and gives "xyz Fe1 " and "occ O1", with n = 2. Option words are searched in the first
// 150 characters only.
void Split_Option_Groups(std::string_view text, std::vector<std::string>& groups, int& n) {
  static const char* kWords[] = {"XYZ ", "OCC ", "BIS ", "BAN ", "ALL ", "CEN ", "ORI ", "THE "};
  groups.assign(5, std::string());
  n = 0;
  std::string work = ftext::Upper(text.substr(0, std::min<std::size_t>(text.size(), 150)));
  // The search words end in a blank; the padding lets one match at the very end of a shorter text.
  work.resize(150, ' ');
  std::vector<std::size_t> found;
  bool absent = false;
  for (const char* w : kWords) {
    std::size_t p = work.find(w);
    if (p != std::string::npos && p < text.size()) found.push_back(p);
    else absent = true;
  }
  if (found.empty()) {
    n = 1;
    groups[0] = ftext::Trimmed_Left(text);
    return;
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  // Text ahead of the first option word becomes a group of its own, provided at least one of the
  // eight words is absent: "X_Fe1 occ O1" gives "X_Fe1 " and "occ O1".
  std::vector<std::string> out;
  if (found.front() > 0 && absent && !ftext::Trim(text.substr(0, found.front())).empty())
    out.push_back(ftext::Trimmed_Left(text.substr(0, found.front())));
  for (std::size_t i = 0; i < found.size(); ++i) {
    std::size_t e = i + 1 < found.size() ? found[i + 1] : text.size();
    out.push_back(ftext::Trimmed_Left(text.substr(found[i], e - found[i])));
  }
  // Only five groups fit: the others are not read.
  for (std::size_t i = 0; i < out.size() && i < 5; ++i) groups[i] = out[i];
  n = static_cast<int>(std::min<std::size_t>(out.size(), 5));
}

// A group takes one of three forms: empty, numbers only, or labels each followed by its own
// numbers. The first two act on all na atoms, the third on the atoms named. The set callback does
// the work and reports through Codes_Error.
void code_groups::Parse_Group(std::string_view group, int na, const std::function<std::string(int)>& label_of,
                              bool call_for_none, const Set_Function& set, const std::vector<int>* search_order) {
  Reset_Codes_Error();
  if (ftext::Trim(group).empty()) {
    // One failing atom does not stop the others. Set_Atom_Refinement_Code clears Codes_Error on
    // entry, so the last message is kept aside and put back after the loop.
    bool failed = false;
    std::string msg;
    for (int i = 1; i <= na; ++i) {
      set(i, 0, 0, 0, 0, 0);
      if (Codes_Error) failed = true, msg = Codes_Error_Message;
    }
    // With no atoms the loop does nothing; calling with atom 0 lets the callback raise its own
    // error instead of passing silently.
    if (na == 0 && call_for_none) set(0, 0, 0, 0, 0, 0);
    else if (failed) Set_Codes_Error(msg);
    return;
  }
  const Group_Words w = Split_Group(group);
  if (!w.any_label) {
    float lower = 0, upper = 0, step = 0;
    int cond = 0;
    if (!Group_Bounds(group, lower, upper, step, cond)) return;
    bool failed = false;
    std::string msg;
    for (int i = 1; i <= na; ++i) {
      set(i, 0, lower, upper, step, cond);
      if (Codes_Error) failed = true, msg = Codes_Error_Message;
    }
    if (failed) Set_Codes_Error(msg);
    return;
  }
  // Numbers are skipped here because Label_Bounds has read them with the label before them.
  for (int i = 0; i < w.count; ++i) {
    if (w.is_num[static_cast<std::size_t>(i)]) continue;
    std::string word(ftext::Trim(w.words[static_cast<std::size_t>(i)]));
    int code_name = 0;
    // "X_Fe1" splits at the underscore into code name 1 and label "Fe1"; a word without one is a
    // plain label with code name 0.
    std::size_t p = word.find('_');
    std::string label = word;
    if (p != std::string::npos) {
      code_name = code_lines::Atom_Code_Name(word, p);
      if (code_name == 0) {
        Set_Codes_Error("Code-name not found for " + word);
        return;
      }
      label = word.substr(p + 1);
    }
    label = Fixed_Text(ftext::Upper(label.substr(0, std::min<std::size_t>(label.size(), 6))), 6);
    // Labels are compared as six upper-case characters. Without this test a longer word would be
    // cut to six and could match a different atom.
    const bool too_long = ftext::Trim(word.substr(p == std::string::npos ? 0 : p + 1)).size() > 6;
    int atom = 0;
    // The first match wins when labels repeat. search_order, where it is long enough, decides
    // which atom is tried at step q.
    for (int q = 1; q <= na && atom == 0 && !too_long; ++q) {
      const int k = search_order && static_cast<int>(search_order->size()) >= q
                        ? (*search_order)[static_cast<std::size_t>(q - 1)] : q;
      if (Fixed_Text(ftext::Upper(ftext::Trim(label_of(k))), 6) == label && ftext::Trim(label_of(k)).size() <= 6)
        atom = k;
    }
    if (atom == 0) {
      Set_Codes_Error(" Atom label not found for " + std::string(ftext::Trim(group)));
      return;
    }
    float lower = 0, upper = 0, step = 0;
    int cond = 0;
    Label_Bounds(w, i, lower, upper, step, cond);
    set(atom, code_name, lower, upper, step, cond);
    if (Codes_Error) return;
  }
}

// A word is a number when GETNUM reads exactly one value from it without error. Trying labels this
// way can raise Strings_Error, so the flag is cleared before returning.
code_groups::Group_Words code_groups::Split_Group(std::string_view group) {
  Group_Words w;
  Split_Words_Quoted(group, w.words, w.count);
  w.count = std::clamp(w.count, 0, 30);
  std::array<float, 5> reals{};
  std::array<int, 5> ints{};
  for (int i = 0; i < w.count; ++i) {
    int c = 0;
    GETNUM(w.words[static_cast<std::size_t>(i)], reals, ints, c);
    w.is_num[static_cast<std::size_t>(i)] = c == 1 && !Strings_Error;
    w.any_label = w.any_label || !w.is_num[static_cast<std::size_t>(i)];
  }
  Reset_Strings_Error();
  return w;
}

// Takes one to four numbers as lower, upper, step and condition. "0 1 0.01" gives 0, 1, 0.01 and
// condition 0; a single number sets both lower and upper. Room for five values lets a fifth be
// noticed and refused.
bool code_groups::Group_Bounds(std::string_view group, float& lower, float& upper, float& step, int& condition) {
  std::array<float, 5> reals{};
  std::array<int, 5> ints{};
  int c = 0;
  GETNUM(group, reals, ints, c);
  Reset_Strings_Error();
  if (c < 1 || c > 4) {
    Set_Codes_Error("Only numbers in " + std::string(ftext::Trim(group)));
    return false;
  }
  lower = reals[0];
  upper = c >= 2 ? reals[1] : reals[0];
  step = c >= 3 ? reals[2] : 0.0f;
  condition = c >= 4 ? gemlat::Whole_Int(reals[3]) : 0;
  return true;
}

// Collects the numbers that directly follow word i. In "Fe1 0 0.5 O1" the label Fe1 gets lower 0
// and upper 0.5, and the scan ends at O1. Without numbers the bounds are zero; beyond four they
// are ignored, unlike in Group_Bounds.
void code_groups::Label_Bounds(const Group_Words& w, int i, float& lower, float& upper, float& step, int& condition) {
  std::array<float, 5> reals{};
  std::array<int, 5> ints{};
  float v[4] = {0, 0, 0, 0};
  int nv = 0;
  for (int j = i + 1; j < w.count && w.is_num[static_cast<std::size_t>(j)]; ++j) {
    int c = 0;
    GETNUM(w.words[static_cast<std::size_t>(j)], reals, ints, c);
    if (nv < 4) v[nv++] = reals[0];
  }
  Reset_Strings_Error();
  lower = v[0];
  upper = nv >= 2 ? v[1] : v[0];
  step = v[2];
  condition = nv >= 4 ? gemlat::Whole_Int(v[3]) : 0;
}

void Read_Fix_Vary_Group(int option, std::string_view key, std::string_view group,
                         Atom_List_Type& atoms, const Space_Group_Type& spg) {
  code_groups::Parse_Group(
      group, Atom_Count(atoms), [&atoms](int k) { return atoms.Atoms[static_cast<std::size_t>(k - 1)].Label; }, true,
      [&](int atom, int code_name, float lower, float upper, float step, int cond) {
        Set_Atom_Refinement_Code(option, key, atom, code_name, lower, upper, step, cond, atoms, spg);
      });
}

// Each FIX or VARY line is split into option groups, and these are applied in order. Earlier
// changes stay in force when a later group fails, since nothing is rolled back.
void Read_Refinement_Codes(const File_Line_List_Type& lines, int first, int last,
                           Atom_List_Type& atoms, const Space_Group_Type& spg) {
  Reset_Codes_Error();
  if (!code_lines::Line_Range(lines, first, last)) return;
  std::vector<std::string> groups;
  std::string line, head;
  for (int l = first; l <= last; ++l) {
    if (!code_lines::Code_Line(lines, l, line, head)) continue;
    const std::string key = code_lines::Fix_Vary_Key(head);
    if (key.empty()) {
      if (head == "equa") {
        Cut_First_Word(line);
        Read_Equal_Line(line, atoms);
      } else if (head == "afix" || head == "dfix" || head == "tfix") {
        Cut_First_Word(line);
        if (head == "afix") Read_AFIX_Line(line, atoms, &spg);
        else if (head == "dfix") Read_DFIX_Line(line, atoms, &spg);
        else Read_TFIX_Line(line, atoms, &spg);
      }
      continue;
    }
    Cut_First_Word(line);
    int n = 0;
    Split_Option_Groups(ftext::Trim(line), groups, n);
    for (int g = 0; g < n; ++g) {
      std::string group = groups[static_cast<std::size_t>(g)];
      const std::string w = code_lines::Head_Word(group);
      int option = 0;
      if (w == "xyz ") option = 1;
      else if (w == "occ ") option = 2;
      else if (w == "biso") option = 3;
      else if (w == "bani") option = 4;
      else if (w == "all ") option = 5;
      else if (w == "cent" || w == "orie" || w == "ther") return;
      // With option 0 the first word is itself a label or number, so it must stay in the group.
      if (option != 0) Cut_First_Word(group);
      Read_Fix_Vary_Group(option, key, group, atoms, spg);
      if (Codes_Error) return;
    }
  }
}

}  // namespace gemlat
