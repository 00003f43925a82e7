// The EQUAL reader of an atom list.
#include "lib/codes/equal_lines.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "lib/codes/atom_codes.h"
#include "lib/codes/code_lines.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

// Ties fields of an atom list to one reference field, so that they share its parameter number
// while each has its own multiplier. The reader splits the line, resolves the first word to an
// atom and a field at its first "_", and requires that field to be coded already. It then takes
// the other words from left to right, deletes the parameter a tied field held before and copies
// the reference's code into it. An error stops the line but leaves the ties made before it in
// place.
int Code_Name_Of(const std::string& word, std::size_t p) {
  return code_lines::Prefix_Code_Name(Atom_Code_Names, word, p);
}

// Gives the 1-based place of the first atom whose label equals, in any case, the text after
// position p, or 0.
int Atom_Of(const std::string& word, std::size_t p, const Atom_List_Type& atoms) {
  const std::string label = Fixed_Text(ftext::Upper(word.substr(p + 1)), 6);
  // Tested on the uncut text, because label is already cut to six characters and a longer name
  // would match an atom by its first six.
  if (ftext::Trimmed_Both(word.substr(p + 1)).size() > 6) return 0;
  const int n = std::min<int>(atoms.N_Atoms, static_cast<int>(atoms.Atoms.size()));
  for (int i = 0; i < n; ++i) {
    const std::string l = ftext::Trimmed_Both(atoms.Atoms[static_cast<std::size_t>(i)].Label);
    if (l.size() <= 6 && Fixed_Text(ftext::Upper(l), 6) == label) return i + 1;
  }
  return 0;
}

// The code and multiplier of field code_name (1-11) of an atom.
std::pair<int32_t*, float*> Field(Atom_Type& a, int code_name) {
  if (code_name <= 3) {
    const std::size_t k = static_cast<std::size_t>(code_name - 1);
    return {&a.X_Code[k], &a.X_Mult[k]};
  }
  if (code_name == 4) return {&a.Biso_Code, &a.Biso_Mult};
  if (code_name == 5) return {&a.Occ_Code, &a.Occ_Mult};
  // Code names 6-11 are the six U components: 8 gives m = 2.
  const std::size_t m = static_cast<std::size_t>(code_name - 6);
  return {&a.U_Code[m], &a.U_Mult[m]};
}

}  // namespace

void Read_Equal_Line(std::string_view text, Atom_List_Type& atoms) {
  code_lines::Equal_Words words;
  int nw = 0;
  if (!code_lines::Split_Equal_Words(text, ftext::Trimmed_Both(text), words, nw)) return;
  const std::string ref = ftext::Trimmed_Both(words[0]);
  const std::size_t rp = ref.find('_');
  if (rp == std::string::npos) {
    Set_Codes_Error("The name " + ref + " does not fit any known code-name of Gemlat ");
    return;
  }
  const int ref_atom = Atom_Of(ref, rp, atoms);
  if (ref_atom == 0) {
    Set_Codes_Error(" Atom label not found for " + ftext::Trimmed_Both(text));
    return;
  }
  const int ref_name = Code_Name_Of(ref, rp);
  if (ref_name == 0) {
    Set_Codes_Error("Code-name not found for parameter name: " + ref);
    return;
  }
  if (ref_name >= 13) {
    Set_Codes_Error("Incompatible Code-name for parameter name: " + ref);
    return;
  }
  Atom_Type& ra = atoms.Atoms[static_cast<std::size_t>(ref_atom - 1)];
  // A Bns_ reference names no single parameter.
  const std::pair<int32_t*, float*> rf =
      ref_name == 12 ? std::pair<int32_t*, float*>{nullptr, &ra.U_Mult[0]} : Field(ra, ref_name);
  if (rf.first == nullptr || *rf.first == 0) {
    Set_Codes_Error("No refinable parameter was selected for " + ref);
    return;
  }
  const float ref_mult = *rf.second;
  for (int i = 1; i < nw; ++i) {
    const std::string w = ftext::Trimmed_Both(words[static_cast<std::size_t>(i)]);
    const std::size_t p = w.find('_');
    if (p == std::string::npos) {
      Set_Codes_Error("No Gemlat code-name was found for " + w);
      return;
    }
    const int atom = Atom_Of(w, p, atoms);
    if (atom == 0) {
      Set_Codes_Error(" Atom label not found for " + w);
      return;
    }
    const int code_name = Code_Name_Of(w, p);
    if (code_name == 0) {
      Set_Codes_Error("Code-name not found for " + w);
      return;
    }
    // Moves i past a number, so this has to run before the continues below, or the number would be
    // read as a name. In "Occ_Fe1 Occ_Fe2 0.5 Occ_Fe3", Fe2 gets 0.5 and Fe3 gets ref_mult.
    const float mult = code_lines::Tied_Multiplier(words, nw, i, ref_mult);
    if (code_name >= 13) {
      Set_Codes_Error("Incompatible Code-name for parameter name: " + w);
      return;
    }
    Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(atom - 1)];
    if (code_name == 12) {
      if (atom == ref_atom) continue;   // the atom's own components: nothing to tie
      for (std::size_t m = 0; m < 6; ++m) {
        if (a.U_Code[m] != 0) Delete_Atom_Code(a.U_Code[m], atoms);
        a.U_Mult[m] = mult;
        a.U_Code[m] = ra.U_Code[m];
        // A component that the reference atom leaves uncoded ends with code 0 and multiplier 0.
        if (a.U_Code[m] == 0) a.U_Mult[m] = 0.0f;
      }
      Constraint_Count += 6;
      continue;
    }
    const std::pair<int32_t*, float*> f = Field(a, code_name);
    // Tying the reference to itself would delete the parameter it names.
    if (f.first == rf.first) continue;
    // The reference's code is read after this deletion, so the number copied is the one it holds
    // once the deletion is done.
    if (*f.first != 0) Delete_Atom_Code(*f.first, atoms);
    *f.second = mult;
    *f.first = *rf.first;
    ++Constraint_Count;
  }
}

}  // namespace gemlat
