// The FIX/VARY/EQUAL readers of magnetic atoms and magnetic domains.
#include "lib/codes/magnetic_codes.h"

#include <algorithm>
#include <cmath>

#include "lib/codes/atom_codes.h"
#include "lib/codes/code_lines.h"
#include "lib/codes/group_parser.h"
#include "lib/codes/molecule_codes.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

// Turns the FIX, VARY and EQUAL lines of a magnetic structure into parameter numbers kept beside
// the values they refine, each with a multiplier. Read_Magnetic_Refinement_Codes walks the lines,
// splits each into option groups and passes every group to the atom or the domain reader, whose
// setters append or delete parameters. A code of 0 marks a value that is not refined; fields with
// the same code share one parameter. Deleting a parameter lowers the higher numbers in the
// registered holders, so a code must be read again after each deletion. Errors travel through the
// shared Codes_Error flag, which the setters reset on entry.
const std::array<std::string, 25> Magnetic_Code_Names = {
    "Rx_   ", "Ry_   ", "Rz_   ", "Ix_   ", "Iy_   ", "Iz_   ", "Rm_   ", "Rphi_ ", "Rth_  ",
    "Im_   ", "Iphi_ ", "Ith_  ", "MagPh_", "C1_   ", "C2_   ", "C3_   ", "C4_   ", "C5_   ",
    "C6_   ", "C7_   ", "C8_   ", "C9_   ", "C10_  ", "C11_  ", "C12_  "};

namespace {


// Limits the declared count to the stored atoms, so loops over it stay inside the vector: N_Atoms
// 5 with 3 atoms stored gives 3, a negative N_Atoms gives 0.
int Count(const Magnetic_Atom_List_Type& atoms) {
  return std::clamp<int>(atoms.N_Atoms, 0, static_cast<int>(atoms.Atoms.size()));
}

// The code and the multiplier are pointers into the atom, so a caller changes them in place; the
// value is a copy, read only as the starting value of a new parameter.
struct Mag_Field {
  int32_t* code = nullptr;
  float* mult = nullptr;
  float value = 0.0f;
};

// Field of code name n (1..22) of slot k (from 1) of an atom.
Mag_Field Field(Magnetic_Atom_Type& a, int k, int n) {
  const std::size_t s = static_cast<std::size_t>(k - 1);
  if (n <= 3) return {&a.Rk_Code[s][static_cast<std::size_t>(n - 1)], &a.Rk_Mult[s][static_cast<std::size_t>(n - 1)], a.Rk[s][static_cast<std::size_t>(n - 1)]};
  if (n <= 6) return {&a.Ik_Code[s][static_cast<std::size_t>(n - 4)], &a.Ik_Mult[s][static_cast<std::size_t>(n - 4)], a.Ik[s][static_cast<std::size_t>(n - 4)]};
  // The spherical names 7 to 12 use the code and multiplier cells of names 1 to 6; only the value
  // comes from another array. With n = 8 the cell is Rk_Code[s][1], the same as for n = 2, so a
  // component varied under one form counts as refined under the other too.
  if (n <= 9) return {&a.Rk_Code[s][static_cast<std::size_t>(n - 7)], &a.Rk_Mult[s][static_cast<std::size_t>(n - 7)], a.Rk_Spher[s][static_cast<std::size_t>(n - 7)]};
  if (n <= 12) return {&a.Ik_Code[s][static_cast<std::size_t>(n - 10)], &a.Ik_Mult[s][static_cast<std::size_t>(n - 10)], a.Ik_Spher[s][static_cast<std::size_t>(n - 10)]};
  if (n == 13) return {&a.Mphask_Code[s], &a.Mphask_Mult[s], a.Mphask[s]};
  // Basis-function coefficients begin at name 14, so n = 16 (C3_) gives index 2.
  const std::size_t c = static_cast<std::size_t>(n - 14);
  return {&a.Cbas_Code[s][c], &a.Cbas_Mult[s][c], a.Cbas[s][c]};
}

// Here p is the place of the underscore. The callers take 0 as an unknown name and use other
// results as numbers from 1 into Magnetic_Code_Names.
int Code_Name_Of(const std::string& word, std::size_t p) {
  return code_lines::Prefix_Code_Name(Magnetic_Code_Names, word, p);
}

// Compares without regard to case, with both labels brought to ten characters so that trailing
// blanks do not count. At most six characters of the wanted label are used. Returns the number,
// from 1, of the first atom that matches, or 0 if none does.
int Atom_Of(const std::string& label6, const Magnetic_Atom_List_Type& atoms) {
  const std::string key = Fixed_Text(ftext::Upper(label6.substr(0, std::min<std::size_t>(6, label6.size()))), 10);
  for (int i = 0; i < Count(atoms); ++i)
    if (Fixed_Text(ftext::Upper(atoms.Atoms[static_cast<std::size_t>(i)].Label), 10) == key) return i + 1;
  return 0;
}

constexpr auto Renumber = code_lines::Renumber_Field;

// The slot an atom's lines act on, or 0 (with the error) when it has none.
int Slot_Of(const Magnetic_Atom_Type& a) {
  // The result is used as k - 1 to index the per-slot arrays, so a count outside 1 to kMax_Mag_Sk
  // must be stopped here. With N_Sk 3 the lines act on slot 3.
  if (a.N_Sk < 1 || a.N_Sk > kMax_Mag_Sk) {
    Set_Codes_Error("The magnetic atom " + std::string(ftext::Trim(a.Label)) + " has no propagation vector");
    return 0;
  }
  return a.N_Sk;
}

}  // namespace

// Carries the deletion of parameter n through every slot up to N_Sk, not just the last one that
// code lines act on, so that no field is left with a number that has moved. The spherical
// components need no visit of their own because they share these codes. The result tells whether
// some field held n.
bool Renumber_Magnetic_Codes(int n, Magnetic_Atom_List_Type& atoms) {
  bool found = false;
  for (int i = 0; i < Count(atoms); ++i) {
    Magnetic_Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
    for (int k = 1; k <= std::clamp(a.N_Sk, 0, kMax_Mag_Sk); ++k) {
      const std::size_t s = static_cast<std::size_t>(k - 1);
      for (std::size_t c = 0; c < 3; ++c) {
        // Renumber stands to the left of || so that it runs on every field; the other way round,
        // the first hit would short-circuit the rest and leave their numbers unshifted.
        found = Renumber(n, a.Rk_Code[s][c], a.Rk_Mult[s][c]) || found;
        found = Renumber(n, a.Ik_Code[s][c], a.Ik_Mult[s][c]) || found;
      }
      found = Renumber(n, a.Mphask_Code[s], a.Mphask_Mult[s]) || found;
      for (std::size_t c = 0; c < 12; ++c) found = Renumber(n, a.Cbas_Code[s][c], a.Cbas_Mult[s][c]) || found;
    }
  }
  return found;
}

void Delete_Magnetic_Atom_Code(int n, Magnetic_Atom_List_Type& atoms) {
  // 0 is the mark of an unrefined field, not a parameter, so there is nothing to delete for it.
  if (n < 1) return;
  // This list is renumbered while the arguments are evaluated, before Finish_Code_Deletion runs;
  // the address passed is the one the list is registered under.
  code_lines::Finish_Code_Deletion(n, &atoms, Renumber_Magnetic_Codes(n, atoms));
}

// Cuts a line before each option word, in the order the words stand: "RXYZ Fe1 IXYZ Fe2" gives
// "RXYZ Fe1" and "IXYZ Fe2". Text before the first option word forms a group of its own, and a
// line without option words is a single group, even when it is empty. The vector has five entries
// on return, of which the first count are in use.
void Split_Magnetic_Option_Groups(std::string_view line, int& count, std::vector<std::string>& groups) {
  groups.assign(5, std::string());
  count = 0;
  // The search runs on an uppercase copy of the first 150 characters, while the groups are cut
  // from the line itself, so positions in the two must agree.
  std::string work = ftext::Upper(line.substr(0, std::min<std::size_t>(line.size(), 150)));
  static const char* words[] = {"RXYZ", "IXYZ", "MXYZ", "MAGD"};
  std::vector<std::size_t> found;
  for (const char* w : words) {
    // Each of the four words adds at most one position, so with the leading text there are never
    // more than five groups.
    const std::size_t p = work.find(w);
    if (p == std::string::npos) continue;
    // A label such as Rxyz_Fe1 is not an option word.
    std::string word = work.substr(p, std::min<std::size_t>(work.find(' ', p) == std::string::npos ? work.size() - p : work.find(' ', p) - p, 10));
    if (word.find('_') != std::string::npos) continue;
    found.push_back(p);
  }
  if (found.empty()) {
    count = 1;
    groups[0] = ftext::Trimmed_Left(line);
    return;
  }
  // Positions were collected word by word, not by place. Sorted, each group ends where the next
  // one begins.
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  if (found.front() > 0 && !ftext::Trim(line.substr(0, found.front())).empty())
    out.push_back(ftext::Trimmed_Left(line.substr(0, found.front())));
  for (std::size_t i = 0; i < found.size(); ++i) {
    const std::size_t e = i + 1 < found.size() ? found[i + 1] : line.size();
    out.push_back(ftext::Trimmed_Left(line.substr(found[i], e - found[i])));
  }
  for (std::size_t i = 0; i < out.size() && i < 5; ++i) groups[i] = out[i];
  count = static_cast<int>(std::min<std::size_t>(out.size(), 5));
}

// Collects the fields meant by the option, or the single field code_name when option is 0, and
// fixes or varies them one after the other. Option 2 with "var" on an atom whose three imaginary
// codes are 0 appends three parameters, Ix_, Iy_ and Iz_, in that order.
void Set_Magnetic_Atom_Code(int option, std::string_view action, int atom, int code_name, float lower,
                            float upper, float step, int condition, Magnetic_Atom_List_Type& atoms) {
  Reset_Codes_Error();
  if (atom < 1 || atom > Count(atoms)) {
    Set_Codes_Error("Number of atom no defined");
    return;
  }
  // Negative selectors and unknown actions leave the atoms as they are and raise no error.
  if (option < 0 || code_name < 0 || (action != "fix" && action != "var")) return;
  Magnetic_Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(atom - 1)];
  const bool fix = action == "fix";
  std::vector<int> fields;
  if (option >= 4) {
    Set_Codes_Error(fix ? "Incompatible information for this type of variable " : "Option Not defined by this type of variables");
    return;
  }
  if (option == 1) fields = {1, 2, 3};
  else if (option == 2) fields = {4, 5, 6};
  else if (option == 3) fields = {1, 2, 3, 4, 5, 6};
  else if (code_name == 0) {
    Set_Codes_Error("Option not defined");
    return;
  } else if (code_name == 23 && fix) {
    Set_Codes_Error("Option not defined for this type of variable ");
    return;
  } else if (code_name >= 23) {
    if (!fix) Set_Codes_Error("Option Not defined by this type of variables");
    return;
  } else {
    fields = {code_name};
  }
  const int k = Slot_Of(a);
  if (k == 0) return;
  for (int f : fields) {
    Mag_Field r = Field(a, k, f);
    if (fix) {
      // Each field's code is read just before its deletion, because the previous deletion may have
      // shifted it. Fixing fields with codes 4, 5 and 6 deletes parameter 4 three times.
      if (*r.code != 0) Delete_Magnetic_Atom_Code(*r.code, atoms);
      continue;
    }
    // A field already refined keeps its parameter, bounds and multiplier, so varying it twice adds
    // nothing.
    if (*r.code != 0) continue;
    const int p = Append_Refinable_Parameter(r.value, Magnetic_Code_Names[static_cast<std::size_t>(f - 1)],
                                             ftext::Trim(a.Label), lower, upper, step, condition, atom);
    // The code is written only once a parameter exists, so a failed append leaves this field
    // unrefined; fields handled earlier in the call keep theirs.
    if (p == 0) return;
    *r.code = p;
    *r.mult = 1.0f;
  }
}

// Three kinds of group are told apart: an empty one acts on every atom with zero bounds, one
// without labels gives its bounds to every atom, and one with labels acts on each named atom with
// the bounds read for that label.
void Read_Magnetic_Fix_Vary_Group(int option, std::string_view action, std::string_view group,
                                  Magnetic_Atom_List_Type& atoms) {
  Reset_Codes_Error();
  const int na = Count(atoms);
  if (ftext::Trim(group).empty()) {
    // The code name passed is 0, so the option must supply the fields; with option 0 as well, the
    // setter reports an undefined option.
    for (int i = 1; i <= na; ++i) Set_Magnetic_Atom_Code(option, action, i, 0, 0, 0, 0, 0, atoms);
    return;
  }
  const code_groups::Group_Words w = code_groups::Split_Group(group);
  float lower = 0, upper = 0, step = 0;
  int cond = 0;
  if (!w.any_label) {
    if (!code_groups::Group_Bounds(group, lower, upper, step, cond)) return;
    for (int i = 1; i <= na; ++i) Set_Magnetic_Atom_Code(option, action, i, 0, lower, upper, step, cond, atoms);
    return;
  }
  for (int i = 0; i < w.count; ++i) {
    // Numbers are not names; Label_Bounds reads them for the label they belong to.
    if (w.is_num[static_cast<std::size_t>(i)]) continue;
    const std::string word(ftext::Trim(w.words[static_cast<std::size_t>(i)]));
    int code_name = 0, atom = 0;
    // A word such as Rx_Fe1 names one field of one atom. Without an underscore the whole word is
    // the label, code_name stays 0, and the option has to choose the fields.
    const std::size_t p = word.find('_');
    if (p != std::string::npos) {
      code_name = Code_Name_Of(word, p);
      if (code_name == 0) {
        Set_Codes_Error("Code-name not found for " + word);
        return;
      }
      atom = Atom_Of(word.substr(p + 1), atoms);
    } else {
      atom = Atom_Of(word, atoms);
    }
    if (atom == 0) {
      Set_Codes_Error(" Atom label not found for " + std::string(ftext::Trim(group)));
      return;
    }
    code_groups::Label_Bounds(w, i, lower, upper, step, cond);
    Set_Magnetic_Atom_Code(option, action, atom, code_name, lower, upper, step, cond, atoms);
    // Stops at once, since the next call would reset the error flag and hide the failure.
    if (Codes_Error) return;
  }
}

// The counterpart of Set_Magnetic_Atom_Code for one population, with domain and chirality counted
// from 1. Chirality picks the second index, so 2 addresses [i][1].
void Set_Domain_Code(int option, std::string_view action, int domain, int chirality, float lower, float upper,
                     float step, int condition, Magnetic_Domain_Type& d) {
  Reset_Codes_Error();
  if (domain < 1 || domain > std::clamp(d.Num_Domains, 0, Max_Mag_Domains) || chirality < 1 || chirality > 2) {
    Set_Codes_Error("Number of domains no defined");
    return;
  }
  if (action != "fix" && action != "var") return;
  if (option == 1 || option < 0) return;
  if (option != 4) {
    Set_Codes_Error("Option not defined");
    return;
  }
  const std::size_t i = static_cast<std::size_t>(domain - 1), j = static_cast<std::size_t>(chirality - 1);
  // For domains the parameter number sits in Pop_Param, as a float, and the multiplier in
  // Pop_Code. The number is rounded to an integer before it is compared or deleted.
  const int c = static_cast<int>(std::lround(d.Pop_Param[i][j]));
  if (action == "fix") {
    if (c != 0) Delete_Domain_Code(c, d);
    return;
  }
  if (c != 0) return;
  const int p = Append_Refinable_Parameter(d.Pop[i][j], "", ftext::Trim(d.Lab[i][j]), lower, upper, step, condition, 0);
  if (p == 0) return;
  d.Pop_Param[i][j] = static_cast<float>(p);
  d.Pop_Code[i][j] = 1.0f;
}

// Applies the action to each population whose label equals one of the words, ignoring case. The
// group arrives with its option word still in front, and that word is compared like the others.
void Read_Domain_Fix_Vary_Group(int option, std::string_view action, std::string_view group, Magnetic_Domain_Type& d) {
  Reset_Codes_Error();
  std::array<std::string, 30> words;
  int nw = 0;
  Split_Words_Quoted(group, words, nw);
  // The array holds 30 words, so the count is limited to that before it is used as a loop bound.
  nw = std::clamp(nw, 0, 30);
  Reset_Strings_Error();
  for (int i = 1; i <= std::clamp(d.Num_Domains, 0, Max_Mag_Domains); ++i)
    for (int j = 1; j <= (d.Chirality ? 2 : 1); ++j)
      for (int w = 0; w < nw; ++w)
        if (ftext::Upper(ftext::Trim(d.Lab[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)])) ==
            ftext::Upper(ftext::Trim(words[static_cast<std::size_t>(w)]))) {
          // Populations get fixed settings, limits 0 to 1 with step 0.01 and condition 1; numbers
          // in the group are not read as bounds.
          Set_Domain_Code(option, action, i, j, 0.0f, 1.0f, 0.01f, 1, d);
          if (Codes_Error) return;
        }
}

// The first word names the reference, which must already be refined. Every later name gives up its
// own parameter and takes over the code of the reference with a multiplier of its own.
void Read_Equal_Line_Magnetic(std::string_view line, Magnetic_Atom_List_Type& atoms) {
  code_lines::Equal_Words words;
  int nw = 0;
  if (!code_lines::Split_Equal_Words(line, ftext::Trim(line), words, nw)) return;
  const std::string ref(ftext::Trim(words[0]));
  const std::size_t rp = ref.find('_');
  if (rp == std::string::npos) {
    Set_Codes_Error("The name " + ref + " does not fit any known code-name of Gemlat ");
    return;
  }
  const int ra = Atom_Of(ref.substr(rp + 1), atoms);
  if (ra == 0) {
    Set_Codes_Error(" Atom label not found for " + std::string(ftext::Trim(line)));
    return;
  }
  const int rn = Code_Name_Of(ref, rp);
  if (rn == 0) {
    Set_Codes_Error("Code-name not found for parameter name: " + ref);
    return;
  }
  if (rn >= 23) {
    Set_Codes_Error("Incompatible Code-name for parameter name: " + ref);
    return;
  }
  Magnetic_Atom_Type& rat = atoms.Atoms[static_cast<std::size_t>(ra - 1)];
  const int rk = Slot_Of(rat);
  if (rk == 0) return;
  if (*Field(rat, rk, rn).code == 0) {
    Set_Codes_Error("No refinable parameter was selected for " + ref);
    return;
  }
  const float ref_mult = *Field(rat, rk, rn).mult;
  for (int i = 1; i < nw; ++i) {
    const std::string w(ftext::Trim(words[static_cast<std::size_t>(i)]));
    const std::size_t p = w.find('_');
    if (p == std::string::npos) {
      Set_Codes_Error("No Gemlat code-name was found for " + w);
      return;
    }
    const int a = Atom_Of(w.substr(p + 1), atoms);
    if (a == 0) {
      Set_Codes_Error(" Atom label not found for " + w);
      return;
    }
    const int n = Code_Name_Of(w, p);
    if (n == 0 || n > 21) {
      Set_Codes_Error("Code-name not found for " + w);
      return;
    }
    const float mult = code_lines::Tied_Multiplier(words, nw, i, ref_mult);
    Magnetic_Atom_Type& at = atoms.Atoms[static_cast<std::size_t>(a - 1)];
    const int k = Slot_Of(at);
    if (k == 0) return;
    Mag_Field f = Field(at, k, n);
    // Cells are compared, not names: Rx_ and Rm_ of one atom lead to the same code, so either one
    // stands for the reference.
    if (f.code == Field(rat, rk, rn).code) continue;   // the reference itself
    // The old parameter goes first and the reference's code is read afterwards, because the
    // deletion may lower it. If this field holds 2 and the reference 5, both end with 4.
    if (*f.code != 0) Delete_Magnetic_Atom_Code(*f.code, atoms);
    *f.mult = mult;
    *f.code = *Field(rat, rk, rn).code;
    ++Constraint_Count;
  }
}

// Line order matters: an EQUAL line needs a reference varied before it, and last_option remembers
// the kind of the latest group to choose between domains and atoms.
void Read_Magnetic_Refinement_Codes(const File_Line_List_Type& lines, int first, int last,
                                    Magnetic_Atom_List_Type& atoms, Magnetic_Domain_Type& domains) {
  Reset_Codes_Error();
  if (last < first) return;
  // The atoms and the domains hold codes of one vector: a deletion in either renumbers both
  // (registered for this reading when the caller has not registered them).
  struct Scope {
    // Lists just the holders this call registered. The destructor runs on every return path, so
    // callbacks that refer to the arguments do not outlive the call, and registrations made by the
    // caller stay in place.
    std::vector<const void*> added;
    ~Scope() {
      for (const void* r : added) Unregister_Code_Holder(r);
    }
  } scope;
  if (!Code_Holder_Registered(&atoms)) {
    Register_Code_Holder(&atoms, [&atoms](int k) { return Renumber_Magnetic_Codes(k, atoms); });
    scope.added.push_back(&atoms);
  }
  if (!Code_Holder_Registered(&domains)) {
    Register_Code_Holder(&domains, [&domains](int k) { return Renumber_Domain_Codes(k, domains); });
    scope.added.push_back(&domains);
  }
  code_lines::Line_Range(lines, first, last);
  int last_option = 0;
  std::vector<std::string> groups;
  std::string line, head;
  for (int l = first; l <= last; ++l) {
    if (!code_lines::Code_Line(lines, l, line, head)) continue;
    if (head == "equa") {
      Cut_First_Word(line);
      if (last_option == 4) Read_Equal_Line_Domains(line, domains);
      else Read_Equal_Line_Magnetic(line, atoms);
      continue;
    }
    const std::string action = code_lines::Fix_Vary_Key(head);
    if (action.empty()) continue;
    Cut_First_Word(line);
    int n = 0;
    Split_Magnetic_Option_Groups(ftext::Trim(line), n, groups);
    for (int g = 0; g < n; ++g) {
      std::string group = groups[static_cast<std::size_t>(g)];
      const std::string w = code_lines::Head_Word(group);
      const int option = w == "rxyz" ? 1 : w == "ixyz" ? 2 : w == "mxyz" ? 3 : w == "magd" ? 4 : 0;
      last_option = option;
      if (option == 4) {
        Read_Domain_Fix_Vary_Group(option, action, group, domains);
      } else {
        // The option word must go, because the atom reader would look it up as a label. With
        // option 0 the first word already is a label or a field name and has to stay.
        if (option != 0) Cut_First_Word(group);
        Read_Magnetic_Fix_Vary_Group(option, action, group, atoms);
      }
      if (Codes_Error) return;
    }
  }
}

}  // namespace gemlat
