// The FIX/VARY/EQUAL readers of a molecule and the EQUAL reader of magnetic domains.
#include "lib/codes/molecule_codes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "lib/codes/atom_codes.h"
#include "lib/codes/code_lines.h"
#include "lib/codes/group_parser.h"
#include "lib/codes/site_codes.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {


// Applies FIX, VARY and EQUAL lines to a molecule and to a molecular crystal, and ties the
// populations of magnetic domains. Line readers split lines into groups, group readers turn labels
// into atom numbers, and the setters add or delete parameters; EQUAL readers copy a reference's
// parameter number to other fields. A number of 0 marks an unrefined value. A deletion lowers the
// higher numbers, so codes are reached through pointers and read again afterwards. Atom counts are
// the smaller of the declared count and the array sizes, which keeps indexing in range.
int Atoms_Of(const Molecule_Type& m) {
  std::size_t n = static_cast<std::size_t>(std::max(0, m.N_Atoms));
  for (std::size_t s : {m.Atom_Label.size(), m.Atom_Coords.size(), m.Coord_Codes.size(), m.Coord_Param.size(),
                        m.Biso.size(), m.Biso_Codes.size(), m.Biso_Param.size(), m.Occ.size(), m.Occ_Codes.size(),
                        m.Occ_Param.size()})
    n = std::min(n, s);
  return static_cast<int>(n);
}

using code_lines::Take_Number;
constexpr auto Renumber = code_lines::Renumber_Field;

// Field f of the molecule (1-3 coordinate, 4 B, 5 occupancy of the atom; 13-15 centre,
// 16-18 orientation): its code, multiplier and value.
struct Field_Ref {
  // In a molecule the Param arrays hold the parameter numbers and the Codes arrays the
  // multipliers, so code points into the former and mult into the latter. Writing through these
  // pointers changes the molecule itself.
  int32_t* code;
  float* mult;
  float* value;
};
// An atom number below 1 is taken as 1, so the centre and the orientation can be asked for without
// an atom. Fields 6 to 12 do not exist here and must be refused by the caller: f - 13 would be
// negative for them. With f = 14 the result is Centre[1].
Field_Ref Field(Molecule_Type& m, int atom, int f) {
  const std::size_t i = static_cast<std::size_t>(std::max(atom, 1) - 1);
  if (f <= 3) {
    const std::size_t k = static_cast<std::size_t>(f - 1);
    return {&m.Coord_Param[i][k], &m.Coord_Codes[i][k], &m.Atom_Coords[i][k]};
  }
  if (f == 4) return {&m.Biso_Param[i], &m.Biso_Codes[i], &m.Biso[i]};
  if (f == 5) return {&m.Occ_Param[i], &m.Occ_Codes[i], &m.Occ[i]};
  if (f <= 15) {
    const std::size_t k = static_cast<std::size_t>(f - 13);
    return {&m.Centre_Param[k], &m.Centre_Codes[k], &m.Centre[k]};
  }
  const std::size_t k = static_cast<std::size_t>(f - 16);
  return {&m.Orient_Param[k], &m.Orient_Codes[k], &m.Orient[k]};
}

// Because p is passed by reference, the label has to be cut after p as it stands on return, so
// this call comes before Atom_Of.
int Code_Name_Of(const std::string& word, std::size_t& p) { return code_lines::Atom_Code_Name(word, p); }

// Looks up the label that follows position p, ignoring case and blanks around stored labels, and
// returns the number of the first match from 1. Labels longer than six characters are refused on
// both sides instead of being cut, so a long name cannot match a shorter one by its beginning.
int Atom_Of(const std::string& word, std::size_t p, const Molecule_Type& m) {
  if (ftext::Trim(word.substr(p + 1)).size() > 6) return 0;
  const std::string label = Fixed_Text(ftext::Upper(word.substr(p + 1)), 6);
  const int n = Atoms_Of(m);
  for (int i = 0; i < n; ++i) {
    const std::string l(ftext::Trim(ftext::Trimmed_Left(m.Atom_Label[static_cast<std::size_t>(i)])));
    if (l.size() <= 6 && Fixed_Text(ftext::Upper(l), 6) == label) return i + 1;
  }
  return 0;
}

}  // namespace

// Visits each field that can hold a parameter number, the T, L and S tensors included although the
// setters here do not vary them: a number held there must shift like the others. The result tells
// whether k was found.
bool Renumber_Molecule_Codes(int k, Molecule_Type& m) {
  bool found = false;
  for (std::size_t i = 0; i < 3; ++i) {
    // The call has to stay on the left of ||. On the right it would be skipped after the first
    // hit, and later fields would keep old numbers.
    found = Renumber(k, m.Centre_Param[i], m.Centre_Codes[i]) || found;
    found = Renumber(k, m.Orient_Param[i], m.Orient_Codes[i]) || found;
  }
  for (std::size_t i = 0; i < 6; ++i) {
    found = Renumber(k, m.T_Param[i], m.T_Codes[i]) || found;
    found = Renumber(k, m.L_Param[i], m.L_Codes[i]) || found;
  }
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) found = Renumber(k, m.S_Param[i][j], m.S_Codes[i][j]) || found;
  const int n = Atoms_Of(m);
  for (int a = 0; a < n; ++a) {
    const std::size_t i = static_cast<std::size_t>(a);
    for (std::size_t c = 0; c < 3; ++c) found = Renumber(k, m.Coord_Param[i][c], m.Coord_Codes[i][c]) || found;
    found = Renumber(k, m.Biso_Param[i], m.Biso_Codes[i]) || found;
    found = Renumber(k, m.Occ_Param[i], m.Occ_Codes[i]) || found;
  }
  return found;
}

// Callers pass the code of the very field being cleared; k is a copy, so it keeps its value while
// the renumbering changes that field.
void Delete_Code_Molecule(int k, Molecule_Type& molecule) {
  if (k < 1) return;
  code_lines::Finish_Code_Deletion(k, &molecule, Renumber_Molecule_Codes(k, molecule));
}

// Turns the option, or code_name when option is 0, into a list of fields and fixes or varies them
// in order. Centre and orientation belong to the molecule, so when the function runs for several
// atoms, the first one varies them and the rest find them refined already.
void Set_Refinement_Code_Molecule(int option, std::string_view key, int atom, int code_name, float lower,
                                  float upper, float step, int condition, Molecule_Type& m,
                                  const Space_Group_Type& spg) {
  Reset_Codes_Error();
  // An atom outside the list names no record: refused like one below 1.
  if (atom < 1 || atom > Atoms_Of(m)) {
    Set_Codes_Error("Number of atom no defined");
    return;
  }
  if (key != "fix" && key != "var") return;
  const bool fix = key == "fix";
  // Atoms of a molecule have no anisotropic components, so option 4 and names 6 to 12 are refused.
  // This also keeps those numbers away from Field, which has no entry for them.
  if ((option == 0 && code_name == 0) || option == 4 || option < 0 || option > 8 ||
      (option == 0 && ((code_name >= 6 && code_name <= 12) || code_name < 0 || code_name > 21))) {
    Set_Codes_Error("Option not defined");
    return;
  }
  // The TLS option and names are accepted without an error, but no parameter is made for them.
  if (option == 8 || (option == 0 && code_name >= 19)) return;
  std::vector<int> fields;
  switch (option) {
    case 1: fields = {1, 2, 3}; break;
    case 2: fields = {5}; break;
    case 3: fields = {4}; break;
    // New parameters are numbered in the order of this list, so occupancy (5) comes before B (4).
    case 5: fields = {1, 2, 3, 5, 4, 13, 14, 15, 16, 17, 18}; break;
    case 6: fields = {13, 14, 15}; break;
    case 7: fields = {16, 17, 18}; break;
    default: fields = {code_name}; break;
  }
  const std::string label(ftext::Trim(ftext::Trimmed_Left(m.Atom_Label[static_cast<std::size_t>(atom - 1)])));
  for (int f : fields) {
    Field_Ref r = Field(m, atom, f);
    if (fix) {
      // The code is read again for each field, since a deletion shifts the others: codes 7, 8 and
      // 9 are removed by deleting 7 three times.
      if (*r.code != 0) Delete_Code_Molecule(*r.code, m);
      continue;
    }
    if (*r.code != 0) continue;
    const std::string prefix(ftext::Trim(Atom_Code_Names[static_cast<std::size_t>(f - 1)]));
    if (f <= 3) {
      const std::size_t i = static_cast<std::size_t>(atom - 1);
      // Vary_Coordinate receives all three codes and multipliers together with the space group, so
      // one call may set more than coordinate f. The copy is therefore written back as a whole,
      // and before the result is tested.
      std::array<int32_t, 3> codes = {m.Coord_Param[i][0], m.Coord_Param[i][1], m.Coord_Param[i][2]};
      const bool taken = code_lines::Vary_Coordinate(m.Atom_Coords[i], codes, m.Coord_Codes[i], static_cast<std::size_t>(f - 1),
                                                     spg, label, lower, upper, step, condition, atom);
      for (std::size_t j = 0; j < 3; ++j) m.Coord_Param[i][j] = codes[j];
      if (!taken) return;
      continue;
    }
    int p = 0;
    // The number is taken before anything is written, so when none is left the field stays
    // unrefined.
    if (!Take_Number(p)) return;
    *r.code = p;
    *r.mult = 1.0f;
    // Fields of an atom carry its label and number. Those of the molecule carry a fixed tail and
    // owner 0: with option 5 the tail is "entre_Mol" for the centre and "Orient_Mol" for the
    // orientation, otherwise "Mol".
    if (f <= 5) {
      Set_Refinable_Entry(p, *r.value, prefix, label, lower, upper, step, condition, atom);
    } else {
      const char* tail = option == 5 ? (f <= 15 ? "entre_Mol" : "Orient_Mol") : "Mol";
      Set_Refinable_Entry(p, *r.value, prefix, tail, lower, upper, step, condition, 0);
    }
  }
}

// Parse_Group finds the atoms and bounds and calls back once for each atom to act on. Atom numbers
// start at 1, hence k - 1 in the label lookup.
void Read_Fix_Vary_Group_Molecule(int option, std::string_view key, std::string_view group, Molecule_Type& m,
                                  const Space_Group_Type& spg) {
  code_groups::Parse_Group(
      group, Atoms_Of(m), [&m](int k) { return m.Atom_Label[static_cast<std::size_t>(k - 1)]; }, false,
      [&](int atom, int code_name, float lower, float upper, float step, int cond) {
        Set_Refinement_Code_Molecule(option, key, atom, code_name, lower, upper, step, cond, m, spg);
      });
}

// Runs through the lines in order, so an EQUAL line can only refer to a parameter that an earlier
// line has varied.
void Read_Refinement_Codes_Molecule(const File_Line_List_Type& lines, int first, int last, Molecule_Type& m,
                                    const Space_Group_Type& spg) {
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
        Read_Equal_Line_Molecule(line, m);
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
      else if (w == "all ") option = 5;
      else if (w == "cent") option = 6;
      else if (w == "orie") option = 7;
      else if (w == "ther") option = 8;
      else if (w == "bani") return;
      // The option word is removed so that it is not read as a label. With option 0 the first word
      // is itself a label or a field name and must stay.
      if (option != 0) Cut_First_Word(group);
      Read_Fix_Vary_Group_Molecule(option, key, group, m, spg);
      // Leaves at the first error, because the next group would reset the flag.
      if (Codes_Error) return;
    }
  }
}

// Makes each later name on the line follow the first: it loses its own parameter and receives the
// reference's number with its own multiplier.
void Read_Equal_Line_Molecule(std::string_view text, Molecule_Type& m) {
  code_lines::Equal_Words words;
  int nw = 0;
  if (!code_lines::Split_Equal_Words(text, ftext::Trim(text), words, nw)) return;
  const std::string ref(ftext::Trim(words[0]));
  std::size_t rp = ref.find('_');
  if (rp == std::string::npos) {
    Set_Codes_Error("The name " + ref + " does not fit any known code-name of Gemlat ");
    return;
  }
  const int ref_name = Code_Name_Of(ref, rp);
  if (ref_name == 0) {
    Set_Codes_Error("Code-name not found for parameter name: " + ref);
    return;
  }
  if (ref_name >= 6 && ref_name <= 12) {
    Set_Codes_Error("Incompatible Code-name for parameter name: " + ref);
    return;
  }
  const int ref_atom = Atom_Of(ref, rp, m);
  // Only names 1 to 5 belong to an atom. For the centre and the orientation ref_atom may be 0,
  // which Field accepts.
  if (ref_name <= 5 && ref_atom == 0) {
    Set_Codes_Error("Incompatible relation: " + ref);
    return;
  }
  // The test on 19 must come first, so that || stops before Field is asked for a TLS name it has
  // no entry for.
  if (ref_name >= 19 || *Field(m, ref_atom, ref_name).code == 0) {
    Set_Codes_Error("No refinable parameter was selected for " + ref);
    return;
  }
  // These are pointers, so *rf.code gives the reference's current number even after deletions have
  // shifted it.
  const Field_Ref rf = Field(m, ref_atom, ref_name);
  const float ref_mult = *rf.mult;
  for (int i = 1; i < nw; ++i) {
    const std::string w(ftext::Trim(words[static_cast<std::size_t>(i)]));
    std::size_t p = w.find('_');
    if (p == std::string::npos) {
      Set_Codes_Error("No Gemlat code-name was found for " + w);
      return;
    }
    const int code_name = Code_Name_Of(w, p);
    if (code_name == 0) {
      Set_Codes_Error("Code-name not found for " + w);
      return;
    }
    if (code_name >= 6 && code_name <= 12) {
      Set_Codes_Error("Incompatible Code-name for " + w);
      return;
    }
    const int atom = Atom_Of(w, p, m);
    if (code_name <= 5 && atom == 0) {
      Set_Codes_Error("Incompatible relation: " + w);
      return;
    }
    const float mult = code_lines::Tied_Multiplier(words, nw, i, ref_mult);
    if (code_name >= 19) {   // a TLS group: counted, nothing tied
      ++Constraint_Count;
      continue;
    }
    const Field_Ref f = Field(m, atom, code_name);
    // Comparing the addresses shows that both names lead to one field. Without this test the
    // reference would delete its own parameter.
    if (f.code == rf.code) continue;   // the reference itself
    // The old parameter is removed before the reference's number is copied. If this field holds 3
    // and the reference 7, the deletion turns 7 into 6 and both end with 6.
    if (*f.code != 0) Delete_Code_Molecule(*f.code, m);
    *f.mult = mult;
    *f.code = *rf.code;
    ++Constraint_Count;
  }
}

// ------------------------------------------------------------------ molecular crystals
namespace {

// Both counts are limited to the stored entries, so the loops and the atom numbering built on them
// never leave the vectors.
int Mol_Count(const Molecular_Crystal_Type& c) { return std::clamp<int>(c.N_Mol, 0, static_cast<int>(c.Mol.size())); }
int Free_Count(const Molecular_Crystal_Type& c) { return std::clamp<int>(c.N_Free, 0, static_cast<int>(c.Atoms.size())); }
// Atoms are numbered through the whole crystal, free atoms first and then those of each molecule
// in turn; this is the largest valid number.
int Total_Atoms(const Molecular_Crystal_Type& c) {
  int n = Free_Count(c);
  for (int m = 0; m < Mol_Count(c); ++m) n += Atoms_Of(c.Mol[static_cast<std::size_t>(m)]);
  return n;
}
// The atom number of atom j (from 1) of molecule m (from 1).
int Number_Of(const Molecular_Crystal_Type& c, int m, int j) {
  // With 2 free atoms and 3 atoms in molecule 1, atom 1 of molecule 2 has number 2 + 3 + 1 = 6.
  int n = Free_Count(c);
  for (int q = 1; q < m; ++q) n += Atoms_Of(c.Mol[static_cast<std::size_t>(q - 1)]);
  return n + j;
}
// Molecule (0 for a free atom) and atom within it of atom number n.
void Locate(const Molecular_Crystal_Type& c, int n, int& m, int& j) {
  // The inverse of Number_Of; the two must keep the same order of atoms. Number 6 in a crystal
  // with 2 free atoms leaves 4; molecule 1 with 3 atoms takes 3 of them, so the result is molecule
  // 2, atom 1.
  if (n <= Free_Count(c)) {
    m = 0;
    j = n;
    return;
  }
  int rest = n - Free_Count(c);
  for (m = 1; m <= Mol_Count(c); ++m) {
    const int na = Atoms_Of(c.Mol[static_cast<std::size_t>(m - 1)]);
    if (rest <= na) {
      j = rest;
      return;
    }
    rest -= na;
  }
  // The number lies past the last atom. As m is -1 here, a caller must test it before using it as
  // an index.
  m = -1;
  j = 0;
}

// Keeps the text within two characters: 7 gives "7", 100 and above give "**".
std::string Mol_Number_Text(int m) { return m >= 100 ? "**" : std::to_string(m); }

// Field f (1-3 position, 4 B, 5 occupancy, 6-11 anisotropic) of a free atom.
Field_Ref Free_Field(Atom_Type& a, int f) {
  // In a free atom the Code members hold the parameter numbers and the Mult members the
  // multipliers, unlike in a molecule; the result hides this from the callers. Field 8 gives index
  // 2 of the anisotropic arrays.
  if (f <= 3) return {&a.X_Code[static_cast<std::size_t>(f - 1)], &a.X_Mult[static_cast<std::size_t>(f - 1)], &a.X[static_cast<std::size_t>(f - 1)]};
  if (f == 4) return {&a.Biso_Code, &a.Biso_Mult, &a.Biso};
  if (f == 5) return {&a.Occ_Code, &a.Occ_Mult, &a.Occ};
  const std::size_t k = static_cast<std::size_t>(f - 6);
  return {&a.U_Code[k], &a.U_Mult[k], &a.U[k]};
}

// One anisotropic component of a free atom, with the site's ties: the components handed the
// same new number share it; components not asked for take none.
void Vary_Aniso_Component(Atom_Type& a, std::size_t k, const Space_Group_Type& spg, const std::string& label, float lower,
                          float upper, float step, int condition, int owner) {
  if (a.U_Code[k] != 0) return;
  // Marks the component asked for with multiplier 1 and the other unrefined ones with 0 before the
  // site is analysed. Components that already have a number keep their multiplier.
  for (std::size_t m = 0; m < 6; ++m)
    if (m == k) a.U_Mult[m] = 1.0f;
    else if (a.U_Code[m] == 0) a.U_Mult[m] = 0.0f;
  // The site analysis counts on from R in a local copy, so each number above R is provisional and
  // Ref_Count does not move until Take_Number is called.
  const int R = Ref_Count;
  int count = R;
  get_atombet_ctr(a.X, a.U, spg, count, a.U_Code, a.U_Mult);
  const int handed = a.U_Code[k];
  int p = 0;
  // A number above R means the site leaves this component free. Otherwise p stays 0 and no
  // parameter is added.
  if (handed > R && !Take_Number(p)) p = 0;
  // Replaces provisional numbers by the one really taken. With R = 10, if the asked component and
  // a second one were handed 11 and a third one 12, the first two receive p and the third goes
  // back to 0 with multiplier 0.
  for (std::size_t m = 0; m < 6; ++m) {
    if (a.U_Code[m] > R) a.U_Code[m] = a.U_Code[m] == handed ? p : 0;
    if (a.U_Code[m] == 0) a.U_Mult[m] = 0.0f;
  }
  if (p > 0)
    Set_Refinable_Entry(p, a.U[k], ftext::Trim(Atom_Code_Names[5 + k]), label, lower, upper, step, condition, owner);
}

}  // namespace

// Covers the free atoms, with their anisotropic components, and then every molecule, because one
// sequence of numbers runs through the whole crystal.
bool Renumber_MolCrystal_Codes(int k, Molecular_Crystal_Type& c) {
  bool found = false;
  for (int i = 0; i < Free_Count(c); ++i) {
    Atom_Type& a = c.Atoms[static_cast<std::size_t>(i)];
    for (int f = 1; f <= 11; ++f) {
      Field_Ref r = Free_Field(a, f);
      found = Renumber(k, *r.code, *r.mult) || found;
    }
  }
  for (int m = 0; m < Mol_Count(c); ++m) found = Renumber_Molecule_Codes(k, c.Mol[static_cast<std::size_t>(m)]) || found;
  return found;
}

// Parameters of a molecule inside a crystal are deleted here as well, not with
// Delete_Code_Molecule: free atoms and other molecules may share the number or hold higher ones
// that must shift.
void Delete_Code_MolCrystal(int k, Molecular_Crystal_Type& crystal) {
  if (k < 1) return;
  code_lines::Finish_Code_Deletion(k, &crystal, Renumber_MolCrystal_Codes(k, crystal));
}

// Here atom is a number through the whole crystal, and selector says which molecules the centre
// and orientation fields are taken from: -1 none, 0 every one, otherwise that one. The atom's own
// fields are handled first, then those of the molecules.
void Set_Refinement_Code_MolCrystal(int option, std::string_view key, int atom, int code_name, float lower,
                                    float upper, float step, int condition, Molecular_Crystal_Type& c, int selector) {
  Reset_Codes_Error();
  if (atom < 1 || atom > Total_Atoms(c)) {
    Set_Codes_Error("Number of atom no defined");
    return;
  }
  if (selector > Mol_Count(c) || selector < -1) {
    Set_Codes_Error("Molecule number out of range: " + std::to_string(selector));
    return;
  }
  if (key != "fix" && key != "var") return;
  const bool fix = key == "fix";
  int m = 0, j = 0;
  Locate(c, atom, m, j);
  if (m < 0) {
    Set_Codes_Error("Number of atom no defined");
    return;
  }
  const bool mol_atom = m > 0;
  auto refuse = [] { Set_Codes_Error("Option Not defined"); };
  if (option < 0 || option > 8 || (option == 0 && (code_name <= 0 || code_name > 21))) return refuse();
  // Only free atoms have anisotropic components, so for an atom of a molecule they are refused
  // before Field could be called with 6 to 12.
  if (mol_atom && (option == 4 || (option == 0 && code_name >= 6 && code_name <= 12))) return refuse();
  // Without a molecule selected there is no centre or orientation to act on. Option 5 passes this
  // test, since it also covers the atom's own fields.
  if (selector == -1 && (option == 6 || option == 7 || (option == 0 && code_name >= 13 && code_name <= 18))) return refuse();
  if (option == 8 || (option == 0 && code_name >= 19)) return;

  // The atom's own fields, then the molecules' centre (13-15) and orientation (16-18).
  std::vector<int> own, molecular;
  switch (option) {
    case 1: own = {1, 2, 3}; break;
    case 2: own = {5}; break;
    case 3: own = {4}; break;
    case 4: own = {6, 7, 8, 9, 10, 11}; break;
    case 5:
      own = {1, 2, 3, 5, 4};
      // "All" includes the six anisotropic components for a free atom only.
      if (!mol_atom) own.insert(own.end(), {6, 7, 8, 9, 10, 11});
      molecular = {13, 14, 15, 16, 17, 18};
      break;
    case 6: molecular = {13, 14, 15}; break;
    case 7: molecular = {16, 17, 18}; break;
    default:
      // Name 12 stands for all six anisotropic components, 6 to 11 for one each; 13 to 18 belong
      // to the molecule.
      if (code_name == 12) own = {6, 7, 8, 9, 10, 11};
      else if (code_name <= 11) own = {code_name};
      else molecular = {code_name};
      break;
  }
  const std::string label(ftext::Trim(
      ftext::Trimmed_Left(mol_atom ? c.Mol[static_cast<std::size_t>(m - 1)].Atom_Label[static_cast<std::size_t>(j - 1)]
                                   : c.Atoms[static_cast<std::size_t>(j - 1)].Label)));
  for (int f : own) {
    Field_Ref r = mol_atom ? Field(c.Mol[static_cast<std::size_t>(m - 1)], j, f) : Free_Field(c.Atoms[static_cast<std::size_t>(j - 1)], f);
    if (fix) {
      // Goes through the crystal's own deletion, which may shift codes of the fields still to
      // come; each of them is read when its turn arrives.
      if (*r.code != 0) Delete_Code_MolCrystal(*r.code, c);
      continue;
    }
    if (*r.code != 0) continue;
    if (f <= 3) {
      if (mol_atom) {
        Molecule_Type& mol = c.Mol[static_cast<std::size_t>(m - 1)];
        const std::size_t i = static_cast<std::size_t>(j - 1);
        // As for a single molecule, the three codes are copied, passed together and written back,
        // because one call may set more than the coordinate asked for. The space group is that of
        // the crystal, and the owner is the crystal-wide atom number.
        std::array<int32_t, 3> codes = {mol.Coord_Param[i][0], mol.Coord_Param[i][1], mol.Coord_Param[i][2]};
        code_lines::Vary_Coordinate(mol.Atom_Coords[i], codes, mol.Coord_Codes[i], static_cast<std::size_t>(f - 1), c.SpG, label, lower,
                        upper, step, condition, atom);
        for (std::size_t q = 0; q < 3; ++q) mol.Coord_Param[i][q] = codes[q];
      } else {
        Atom_Type& a = c.Atoms[static_cast<std::size_t>(j - 1)];
        code_lines::Vary_Coordinate(a.X, a.X_Code, a.X_Mult, static_cast<std::size_t>(f - 1), c.SpG, label, lower, upper, step,
                        condition, atom);
      }
    } else if (f >= 6) {
      Vary_Aniso_Component(c.Atoms[static_cast<std::size_t>(j - 1)], static_cast<std::size_t>(f - 6), c.SpG, label, lower,
                           upper, step, condition, atom);
    } else {
      int p = 0;
      if (!Take_Number(p)) return;
      *r.code = p;
      *r.mult = 1.0f;
      Set_Refinable_Entry(p, *r.value, ftext::Trim(Atom_Code_Names[static_cast<std::size_t>(f - 1)]), label, lower,
                          upper, step, condition, atom);
    }
    // Tested after each field, so that an error stops the list and no molecule field is touched.
    if (Codes_Error) return;
  }
  if (selector == -1) {
    if (option == 5) refuse();   // the free atom's own fields are done
    return;
  }
  // Molecules of the selection: with selector 0 and "all", every centre, then every angle.
  std::vector<int> mols;
  if (selector == 0)
    for (int q = 1; q <= Mol_Count(c); ++q) mols.push_back(q);
  else
    mols.push_back(selector);
  std::vector<std::pair<int, int>> visits;   // (molecule, field)
  // The order of visits sets the order of the parameter numbers. With two molecules and "all" it
  // is centre 1, centre 2, orientation 1, orientation 2; for other selections each molecule is
  // finished before the next.
  if (option == 5 && selector == 0) {
    for (int q : mols)
      for (int f : {13, 14, 15}) visits.push_back({q, f});
    for (int q : mols)
      for (int f : {16, 17, 18}) visits.push_back({q, f});
  } else {
    for (int q : mols)
      for (int f : molecular) visits.push_back({q, f});
  }
  for (const auto& [q, f] : visits) {
    Molecule_Type& mol = c.Mol[static_cast<std::size_t>(q - 1)];
    // Atom 1 only fills the argument, as fields 13 to 18 do not depend on an atom.
    Field_Ref r = Field(mol, 1, f);
    if (fix) {
      if (*r.code != 0) Delete_Code_MolCrystal(*r.code, c);
      continue;
    }
    // This function runs once per atom of a group, so from the second atom on the molecule's
    // fields are already refined and are passed over.
    if (*r.code != 0) continue;
    int p = 0;
    if (!Take_Number(p)) return;
    *r.code = p;
    *r.mult = 1.0f;
    // A single centre name applied to every molecule gets the short tail, "Mol2" for molecule 2;
    // other ways of varying the centre give "entre_Mol2", and orientation fields have
    // "Orient_Mol2".
    const bool short_name = option == 0 && f <= 15 && selector == 0;
    const std::string tail = (f <= 15 ? (short_name ? "Mol" : "entre_Mol") : "Orient_Mol") + Mol_Number_Text(q);
    // The owner is minus the molecule number, which sets it apart from the positive atom numbers
    // used for atom fields.
    Set_Refinable_Entry(p, *r.value, ftext::Trim(Atom_Code_Names[static_cast<std::size_t>(f - 1)]), tail, lower, upper,
                        step, condition, -q);
  }
}

// Builds the list of atoms the selector allows and lets Parse_Group work on positions in that
// list; each position is turned into a crystal-wide atom number before the setter is called.
void Read_Fix_Vary_Group_MolCrystal(int option, std::string_view key, std::string_view group,
                                    Molecular_Crystal_Type& c, int selector) {
  Reset_Codes_Error();
  if (selector > Mol_Count(c) || selector < -1) {
    Set_Codes_Error("Molecule number out of range: " + std::to_string(selector));
    return;
  }
  // The atoms of the selection by their atom numbers, and the order labels are searched in.
  std::vector<int> atoms, order;
  // The selector is -1 for the free atoms, 0 for the atoms of every molecule and m for those of
  // molecule m alone. Free atoms are never mixed with atoms of molecules.
  if (selector == -1) {
    for (int i = 1; i <= Free_Count(c); ++i) atoms.push_back(i);
  } else {
    for (int q = 1; q <= Mol_Count(c); ++q) {
      if (selector != 0 && q != selector) continue;
      for (int j = 1; j <= Atoms_Of(c.Mol[static_cast<std::size_t>(q - 1)]); ++j) atoms.push_back(Number_Of(c, q, j));
    }
  }
  // Under every molecule, the last molecule holding a label gives the atom.
  std::vector<int> starts;
  // The order holds positions in the atom list, not atom numbers. With molecules of 3 and 2 atoms,
  // starts is 0, 3 and the order is 4, 5, 1, 2, 3: the last molecule comes first, its atoms in
  // their usual order.
  if (selector == 0) {
    int at = 0;
    for (int q = 1; q <= Mol_Count(c); ++q) {
      starts.push_back(at);
      at += Atoms_Of(c.Mol[static_cast<std::size_t>(q - 1)]);
    }
    for (int q = Mol_Count(c); q >= 1; --q) {
      const int na = Atoms_Of(c.Mol[static_cast<std::size_t>(q - 1)]);
      for (int j = 1; j <= na; ++j) order.push_back(starts[static_cast<std::size_t>(q - 1)] + j);
    }
  }
  // Positions count from 1. Locate finds whether the atom is free (m is 0) or part of a molecule,
  // which decides where its label is stored.
  auto label_of = [&](int k) {
    int m = 0, j = 0;
    Locate(c, atoms[static_cast<std::size_t>(k - 1)], m, j);
    return m == 0 ? c.Atoms[static_cast<std::size_t>(j - 1)].Label
                  : c.Mol[static_cast<std::size_t>(m - 1)].Atom_Label[static_cast<std::size_t>(j - 1)];
  };
  code_groups::Parse_Group(
      group, static_cast<int>(atoms.size()), label_of, false,
      [&](int k, int code_name, float lower, float upper, float step, int cond) {
        Set_Refinement_Code_MolCrystal(option, key, atoms[static_cast<std::size_t>(k - 1)], code_name, lower, upper, step,
                                       cond, c, selector);
      },
      selector == 0 ? &order : nullptr);
}

// Works like the reader of a single molecule, with a molecule selector read from the start of each
// FIX or VARY line and applied to every group of that line.
void Read_Refinement_Codes_MolCrystal(const File_Line_List_Type& lines, int first, int last,
                                      Molecular_Crystal_Type& c) {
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
        Read_Equal_Line_MolCrystal(line, c);
      }
      continue;
    }
    Cut_First_Word(line);
    int selector = -1;
    if (ftext::Upper(line.substr(0, std::min<std::size_t>(3, line.size()))) == "MOL") {
      const std::size_t blank = line.find(' ');
      // The number is written right after MOL, as in MOL2, so its text runs from the fourth
      // character to the next blank.
      const std::string num = line.substr(3, blank == std::string::npos ? std::string::npos : blank - 3);
      std::array<float, 5> reals{};
      std::array<int, 5> ints{};
      int n = 0;
      GETNUM(num, reals, ints, n);
      Reset_Strings_Error();
      // When the text is not exactly one number, as with MOL alone, the selector is 0 and the line
      // applies to every molecule.
      selector = n == 1 ? ints[0] : 0;
      if (selector < 0 || selector > Mol_Count(c)) {
        Set_Codes_Error("Molecule number out of range: MOL" + num);
        return;
      }
    }
    Cut_First_Word(line);
    int n = 0;
    Split_Option_Groups(ftext::Trim(line), groups, n);
    for (int g = 0; g < n; ++g) {
      std::string group = groups[static_cast<std::size_t>(g)];
      const std::string w = code_lines::Head_Word(group);
      static const char* words[] = {"xyz ", "occ ", "biso", "bani", "all ", "cent", "orie", "ther"};
      int option = 0;
      // The option number is the place in the table plus one, so the order of the words must match
      // the option numbers that the setter uses.
      for (int o = 0; o < 8 && option == 0; ++o)
        if (w == words[o]) option = o + 1;
      if (option != 0) Cut_First_Word(group);
      Read_Fix_Vary_Group_MolCrystal(option, key, group, c, selector);
      if (Codes_Error) return;
    }
  }
}

namespace {

// The parts of one name on an EQUAL line. A molecule text that is not a number leaves mol at -2
// with bad_mol set.
struct Crystal_Name {
  int code_name = 0;
  int mol = -1;    // -1 no MOL, 0 every molecule, m
  int atom = 0;    // atom number, 0 none
  bool bad_mol = false;
};

// Takes a name apart without raising an error, since whether a missing atom or molecule matters
// depends on the code name: names up to 12 need an atom, 13 to 18 a molecule.
Crystal_Name Read_Name(const std::string& w, std::size_t p, const Molecular_Crystal_Type& c) {
  Crystal_Name n;
  std::size_t pp = p;
  n.code_name = Code_Name_Of(w, pp);
  const std::string up = ftext::Upper(w);
  const std::size_t q = up.find("MOL");
  if (q != std::string::npos) {
    // Padding to five characters makes the test for two blanks work at the end of the word too. A
    // name ending in MOL gives 0, one ending in MOL2 gives 2, and at most two characters are read
    // as the number.
    const std::string rest = Fixed_Text(ftext::Trimmed_Left(w.substr(q + 3)), 5);
    if (rest.substr(0, 2) == "  ") {
      n.mol = 0;
    } else {
      std::array<float, 5> reals{};
      std::array<int, 5> ints{};
      int cnt = 0;
      GETNUM(rest.substr(0, 2), reals, ints, cnt);
      Reset_Strings_Error();
      n.mol = cnt == 1 ? ints[0] : -2;
      // Not a number, or no such molecule: refused by the caller.
      n.bad_mol = cnt != 1 || n.mol < 1 || n.mol > Mol_Count(c);
    }
  }
  // The start is limited to the word's length, because substr throws when it begins past the end.
  // With nothing after the underscore the label is empty.
  const std::string lab = w.substr(std::min(pp + 1, w.size()));
  if (ftext::Trim(lab).size() <= 6) {
    const std::string key = Fixed_Text(ftext::Upper(lab), 6);
    auto match = [&key](const std::string& l) {
      const std::string t(ftext::Trim(ftext::Trimmed_Left(l)));
      return t.size() <= 6 && Fixed_Text(ftext::Upper(t), 6) == key;
    };
    // Free atoms are searched first, and the first match ends the search; molecules are tried only
    // when no free atom has the label.
    for (int i = 1; i <= Free_Count(c) && n.atom == 0; ++i)
      if (match(c.Atoms[static_cast<std::size_t>(i - 1)].Label)) n.atom = i;
    if (n.atom == 0)
      for (int m = 1; m <= Mol_Count(c); ++m) {
        const Molecule_Type& mol = c.Mol[static_cast<std::size_t>(m - 1)];
        // The break leaves only this molecule's loop, so a later molecule with the same label
        // replaces the result. The last molecule wins, and within it the first matching atom.
        for (int j = 1; j <= Atoms_Of(mol); ++j)
          if (match(mol.Atom_Label[static_cast<std::size_t>(j - 1)])) {
            n.atom = Number_Of(c, m, j);
            break;
          }
      }
  }
  return n;
}

}  // namespace

// Ties the later names of the line to the first, across free atoms, atoms of molecules and the
// molecules' centres and orientations. All checks on the reference come before the first change,
// while later names are checked one by one, so ties made before a bad name stay.
void Read_Equal_Line_MolCrystal(std::string_view text, Molecular_Crystal_Type& c) {
  code_lines::Equal_Words words;
  int nw = 0;
  if (!code_lines::Split_Equal_Words(text, ftext::Trim(text), words, nw)) return;
  const std::string ref(ftext::Trim(words[0]));
  const std::size_t rp = ref.find('_');
  if (rp == std::string::npos) {
    Set_Codes_Error("The name " + ref + " does not fit any known code-name of Gemlat ");
    return;
  }
  const Crystal_Name rn = Read_Name(ref, rp, c);
  if (rn.code_name == 0) {
    Set_Codes_Error("Code-name not found for parameter name: " + ref);
    return;
  }
  if (rn.code_name <= 12 && rn.atom == 0) {
    Set_Codes_Error("Incompatible option for parameter name: " + ref);
    return;
  }
  if (rn.bad_mol) {
    Set_Codes_Error("Molecule number out of range: " + ref);
    return;
  }
  // The reference field (its code read afresh after every deletion).
  int rm = 0, rj = 0;
  if (rn.atom > 0) Locate(c, rn.atom, rm, rj);
  // Gives one way to reach the reference, whichever kind of field it is. Every call reads the
  // field anew, so callers see its number after renumbering.
  std::function<Field_Ref()> ref_field;
  if (rn.code_name <= 5) {
    ref_field = [&c, rm, rj, code = rn.code_name]() {
      return rm > 0 ? Field(c.Mol[static_cast<std::size_t>(rm - 1)], rj, code) : Free_Field(c.Atoms[static_cast<std::size_t>(rj - 1)], code);
    };
  } else if (rn.code_name <= 12) {
    if (rm > 0) {
      Set_Codes_Error("Option no valid");
      return;
    }
    if (rn.code_name == 12) {
      Set_Codes_Error("No refinable parameter was selected for " + ref);
      return;
    }
    ref_field = [&c, rj, code = rn.code_name]() { return Free_Field(c.Atoms[static_cast<std::size_t>(rj - 1)], code); };
  } else if (rn.code_name <= 18) {
    if (rn.mol == -1) {
      Set_Codes_Error("Option no valid");
      return;
    }
    // A reference has to be a single field, so MOL without a number means molecule 1 here, while
    // for a tied name it means every molecule.
    const int mm = std::max(rn.mol, 1);
    if (mm > Mol_Count(c)) {
      Set_Codes_Error("Molecule number out of range: " + ref);
      return;
    }
    ref_field = [&c, mm, code = rn.code_name]() { return Field(c.Mol[static_cast<std::size_t>(mm - 1)], 1, code); };
  } else {
    Set_Codes_Error("No refinable parameter was selected for " + ref);
    return;
  }
  if (*ref_field().code == 0) {
    Set_Codes_Error("No refinable parameter was selected for " + ref);
    return;
  }
  const float ref_mult = *ref_field().mult;
  for (int i = 1; i < nw; ++i) {
    const std::string w(ftext::Trim(words[static_cast<std::size_t>(i)]));
    const std::size_t p = w.find('_');
    if (p == std::string::npos) {
      Set_Codes_Error("No Gemlat code-name was found for " + w);
      return;
    }
    const Crystal_Name dn = Read_Name(w, p, c);
    if (dn.code_name == 0) {
      Set_Codes_Error("Code-name not found for " + w);
      return;
    }
    if (dn.code_name <= 12 && dn.atom == 0) {
      Set_Codes_Error("Incompatible option for parameter name: " + w);
      return;
    }
    // The multiplier is worked out before any deletion for this name and is used for every field
    // the name stands for.
    const float mult = code_lines::Tied_Multiplier(words, nw, i, ref_mult);
    int dm = 0, dj = 0;
    if (dn.atom > 0) Locate(c, dn.atom, dm, dj);
    // The rules for the reference hold for tied names too: no anisotropic components for an atom
    // of a molecule, and no centre or orientation without MOL.
    if ((dn.code_name >= 6 && dn.code_name <= 12 && dm > 0) || (dn.code_name >= 13 && dn.code_name <= 18 && dn.mol == -1)) {
      Set_Codes_Error("Option no valid");
      return;
    }
    if (dn.bad_mol) {
      Set_Codes_Error("Molecule number out of range: " + w);
      return;
    }
    auto tie = [&](const std::function<Field_Ref()>& field, const std::function<int32_t()>& ref_code) {
      Field_Ref f = field();
      const Field_Ref r = ref_field();
      if (f.code == r.code) {   // the reference itself: its parameter goes, as for any dependent
        if (*f.code != 0) Delete_Code_MolCrystal(*f.code, c);
        f = field();
        *f.mult = mult;
        *f.code = 0;
        return;
      }
      // The field's own parameter goes first, then the reference's code is fetched. If the field
      // holds 2 and the reference 6, the deletion makes that 5, and 5 is what gets stored.
      if (*f.code != 0) Delete_Code_MolCrystal(*f.code, c);
      f = field();
      *f.mult = mult;
      *f.code = ref_code();
    };
    auto ref_code = [&]() { return *ref_field().code; };
    if (dn.code_name >= 19) {
      ++Constraint_Count;
      continue;
    }
    if (dn.code_name <= 11) {
      const int code = dn.code_name;
      tie([&c, dm, dj, code]() {
            return dm > 0 ? Field(c.Mol[static_cast<std::size_t>(dm - 1)], dj, code) : Free_Field(c.Atoms[static_cast<std::size_t>(dj - 1)], code);
          },
          ref_code);
      ++Constraint_Count;
    } else if (dn.code_name == 12) {
      // One name covers six ties, all with the same multiplier. If the reference's atom is part of
      // a molecule, ref_k gives 0, because such an atom has no anisotropic codes.
      for (int k = 6; k <= 11; ++k) {
        // Each component takes the code of the same component of the reference's atom.
        auto ref_k = [&c, rm, rj, k]() -> int32_t {
          return rm == 0 && rj > 0 ? *Free_Field(c.Atoms[static_cast<std::size_t>(rj - 1)], k).code : 0;
        };
        tie([&c, dj, k]() { return Free_Field(c.Atoms[static_cast<std::size_t>(dj - 1)], k); }, ref_k);
      }
      Constraint_Count += 6;
    } else {
      const int code = dn.code_name;
      if (dn.mol == 0) {
        for (int q = 1; q <= Mol_Count(c); ++q)
          tie([&c, q, code]() { return Field(c.Mol[static_cast<std::size_t>(q - 1)], 1, code); }, ref_code);
        Constraint_Count += 1 + Mol_Count(c);
      } else {
        // One molecule is named, and its number was checked above, so only its field is tied.
        const int q = dn.mol;
        tie([&c, q, code]() { return Field(c.Mol[static_cast<std::size_t>(q - 1)], 1, code); }, ref_code);
        ++Constraint_Count;
      }
    }
  }
}

// ------------------------------------------------------------------ magnetic domains
namespace {

// Without chirality only the first of the two places of a domain is in use, and the loops below
// must not go past it.
int Populations(const Magnetic_Domain_Type& d) { return d.Chirality ? 2 : 1; }
int Domains(const Magnetic_Domain_Type& d) { return std::clamp(d.Num_Domains, 0, Max_Mag_Domains); }
// The parameter number is stored as a float, so it is rounded to the nearest integer before it is
// compared.
int Pop_Code_Of(const Magnetic_Domain_Type& d, int i, int j) {
  return static_cast<int>(std::lround(d.Pop_Param[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]));
}

// The last population whose label matches the name on its first p + 8 characters.
bool Find_Population(const Magnetic_Domain_Type& d, const std::string& name, std::size_t p, int& di, int& pj) {
  // Both texts are brought to ten characters before they are cut, so blanks are compared as well.
  // With p = 1 the first 9 characters count, from p = 2 on all 10.
  const std::size_t len = std::min<std::size_t>(p + 8, 10);
  const std::string key = Fixed_Text(ftext::Upper(name), 10).substr(0, len);
  bool found = false;
  for (int i = 0; i < Domains(d); ++i)
    for (int j = 0; j < Populations(d); ++j)
      if (Fixed_Text(ftext::Upper(d.Lab[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]), 10)
              .substr(0, len) == key)
        di = i, pj = j, found = true;
  return found;
}

}  // namespace

// Removes parameter k from the populations and moves the higher numbers down by one: with k = 3,
// the codes 2, 3 and 5 become 2, 0 and 4. Returns whether some population held k.
bool Renumber_Domain_Codes(int k, Magnetic_Domain_Type& d) {
  bool found = false;
  for (int i = 0; i < Domains(d); ++i)
    for (int j = 0; j < Populations(d); ++j) {
      // Pop_Param holds the parameter number and Pop_Code the multiplier, so both are cleared when
      // the parameter goes.
      float& code = d.Pop_Param[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      float& mult = d.Pop_Code[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      const int c = Pop_Code_Of(d, i, j);
      if (c == k) {
        code = 0.0f;
        mult = 0.0f;
        found = true;
      } else if (c > k) {
        code = static_cast<float>(c - 1);
      }
    }
  return found;
}

void Delete_Domain_Code(int k, Magnetic_Domain_Type& domains) {
  if (k < 1) return;
  code_lines::Finish_Code_Deletion(k, &domains, Renumber_Domain_Codes(k, domains));
}

// Ties the populations named after the first word to that of the first. Names are recognised by
// the letter d, whose place also sets how many characters of the label are compared.
void Read_Equal_Line_Domains(std::string_view text, Magnetic_Domain_Type& d) {
  code_lines::Equal_Words words;
  int nw = 0;
  if (!code_lines::Split_Equal_Words(text, ftext::Trim(text), words, nw)) return;
  const std::string ref(ftext::Trim(words[0]));
  const std::size_t rp = ref.find('d');
  if (rp == std::string::npos) {
    Set_Codes_Error("The name " + ref + " does not fit any known code-name of Gemlat ");
    return;
  }
  int ri = -1, rj = -1;
  const bool ref_found = Find_Population(d, ref, rp, ri, rj);
  const float ref_mult = ref_found ? d.Pop_Code[static_cast<std::size_t>(ri)][static_cast<std::size_t>(rj)] : 0.0f;
  for (int w_i = 1; w_i < nw; ++w_i) {
    const std::string w(ftext::Trim(words[static_cast<std::size_t>(w_i)]));
    const std::size_t p = w.find('d');
    if (p == std::string::npos) {
      Set_Codes_Error("No Gemlat code-name was found for " + w);
      return;
    }
    const float mult = code_lines::Tied_Multiplier(words, nw, w_i, ref_mult);
    int ti = -1, tj = -1;
    // A tied name that names no population would tie nothing: the line is refused.
    if (!Find_Population(d, w, p, ti, tj)) {
      Set_Codes_Error("Domain population label not found for " + w);
      return;
    }
    // The reference keeps its own parameter; going on would delete it.
    if (ref_found && ti == ri && tj == rj) continue;
    const int c = Pop_Code_Of(d, ti, tj);
    if (c != 0) Delete_Domain_Code(c, d);
    // Read after the deletion, which may have lowered it: with the reference at 4 and the tied
    // population at 2, rc is 3. When rc is 0, the tied population is left unrefined and its
    // multiplier is set to 0.
    const int rc = ref_found ? Pop_Code_Of(d, ri, rj) : 0;
    d.Pop_Param[static_cast<std::size_t>(ti)][static_cast<std::size_t>(tj)] = static_cast<float>(rc);
    d.Pop_Code[static_cast<std::size_t>(ti)][static_cast<std::size_t>(tj)] = rc != 0 ? mult : 0.0f;
    ++Constraint_Count;
  }
}

}  // namespace gemlat
