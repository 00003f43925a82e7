// The parameter, constraint, restraint and restraint-cost listings.
#include "lib/codes/listings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "lib/codes/atom_codes.h"
#include "lib/codes/restraints.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

// Prints fixed-column listings to an output unit: the parameters in use, the fields tied to one
// another, the restraints and their costs. A field's code is a 1-based position in the shared Ref_
// vectors; the parameter listings walk the records' fields, skip codes outside those vectors and
// print the rest beside their vector entries. When several fields hold one parameter, the name
// built for each is compared with the name stored for the parameter, and a different name marks a
// tied field. The restraint lists must already hold their calculated values when the costs are
// written.
constexpr const char* kParam_Line = "(t5,a,t16,i3,t27,a,t33,4(tr6,f8.4),tr8,i2,tr6,f8.3,i9)";

void Line(int unit, std::string_view s) { units::Write_Record(unit, s); }
void Blank(int unit) { Line(unit, " "); }
std::string Count(int n) { return fortio::Format("(i5)", n); }

// An uncoded field has code 0 and fails the lower test. The upper one takes the smaller of count
// and capacity, so that an accepted code can index the Ref_ vectors.
bool Param_Ok(int c) { return c >= 1 && c <= std::min(Ref_Count, Ref_Capacity); }

// Callers pass c through Param_Ok first, because c - 1 is used as an index without a check. The
// format's group of four takes the value and the three entries of Ref_Bounds, so the argument
// order has to follow the column heading: value, lower, upper, step.
void Param_Line(int unit, const std::string& name, int c, float mult) {
  const std::size_t p = static_cast<std::size_t>(c - 1);
  Line(unit, fortio::Format(kParam_Line, name, c, ftext::Trimmed(Ref_Names[p]), Ref_Values[p],
                            Ref_Bounds[p][0], Ref_Bounds[p][1], Ref_Bounds[p][2],
                            Ref_Conditions[p], mult, Ref_Owners[p]));
}

// code_name counts from 1 and is not checked. The result is padded to 20 characters, so callers
// trim it before printing or comparing.
std::string Field_Name(int code_name, const Atom_Type& a) {
  return Fixed_Text(ftext::Trimmed(Atom_Code_Names[static_cast<std::size_t>(code_name - 1)]) + ftext::Trimmed(a.Label),
                    20);
}

// A restraint can be listed even when its atom index is out of range: the name column then shows
// "?".
std::string Label_Of(const Atom_List_Type& atoms, int index) {
  if (index < 1 || index > static_cast<int>(atoms.Atoms.size())) return "?";
  return ftext::Trimmed(atoms.Atoms[static_cast<std::size_t>(index - 1)].Label);
}

// ": " and the operator of the code (with its lattice translation), cut to 25.
std::string Symmetry_Text(const std::string& code, const Space_Group_Type& spg) {
  std::string text;
  // A blank code leaves the text empty, so the atom is followed by the colon alone.
  if (code.find_first_not_of(' ') != std::string::npos) {
    int m = 0;
    Vec3f t{};
    Read_Symmetry_Code(code, m, t);
    if (m >= 1 && m <= static_cast<int>(spg.Operators.size())) {
      const Sym_Oper_Type& op = spg.Operators[static_cast<std::size_t>(m - 1)];
      // The code's own shift is added to the operator's translation, so the text shows the full
      // one: a Tr of 0.5 with a shift of 1 gives 1.5.
      for (int i = 0; i < 3; ++i) t[i] += op.Tr[i];
      text = Get_Symop_Text(op.Rot, t);
    } else {
      text = "?";
    }
  }
  return ftext::Trimmed(Fixed_Text(": " + text, 25));
}

int Atom_Count(const Atom_List_Type& atoms) {
  return std::min<int>(atoms.N_Atoms, static_cast<int>(atoms.Atoms.size()));
}

}  // namespace

namespace {

void Parameter_Heading(int unit, const std::string& title, int n, int blanks) {
  Blank(unit);
  Line(unit, title + Count(n));
  for (int b = 0; b < blanks; ++b) Blank(unit);
  Line(unit, "    Name      N.Param   Code-Name       Value        L.Bound       "
             "U.Bound         Step    Condition   Multiplier    N.Atom");
  Line(unit, " " + std::string(123, '='));
}

// The heading shows the shared Constraint_Count; the relation lines below it carry a counter of
// their own, so the two numbers are independent.
void Constraint_Heading(int unit) {
  Blank(unit);
  Line(unit, " => Constraints relations: " + Count(Constraint_Count));
  Blank(unit);
  Line(unit, "       N.Constr     Name      Father    Factor");
  Line(unit, "    " + std::string(45, '='));
}

// A coded field of a listing: its printed name, code and multiplier.
struct Listed {
  std::string name;
  int32_t code;
  float mult;
};

// Joins prefix and label as Field_Name does, but returns the name trimmed, so that it can be
// compared directly with a trimmed entry of Ref_Names.
std::string Named(std::string_view prefix, std::string_view label) {
  return ftext::Trimmed(Fixed_Text(ftext::Trimmed(prefix) + ftext::Trimmed(label), 20));
}

// The atoms of a molecule: x, y, z, occupancy, B (the parameter-section order).
std::vector<Listed> Molecule_Atom_Fields(const Molecule_Type& m, bool constraint_order, std::size_t i) {
  const std::string& raw = m.Atom_Label[i];
  // For a blank label the search returns npos, and the min turns that into the string's length, so
  // substr gives an empty label instead of throwing.
  const std::string label = ftext::Trimmed(raw.substr(std::min(raw.find_first_not_of(' '), raw.size())));
  // The _Param arrays fill the multiplier of each entry, and the _Codes arrays its parameter
  // number.
  std::vector<Listed> f;
  for (std::size_t k = 0; k < 3; ++k)
    f.push_back({Named(Atom_Code_Names[k], label), m.Coord_Param[i][k], m.Coord_Codes[i][k]});
  const Listed occ{Named(Atom_Code_Names[4], label), m.Occ_Param[i], m.Occ_Codes[i]};
  const Listed b{Named(Atom_Code_Names[3], label), m.Biso_Param[i], m.Biso_Codes[i]};
  // Either way the two scalars sit at positions 3 and 4, which the flags given to Relations rely
  // on; the order decides which of them is examined first.
  if (constraint_order) f.push_back(b), f.push_back(occ);
  else f.push_back(occ), f.push_back(b);
  return f;
}

int Molecule_Atoms(const Molecule_Type& m) {
  // The molecule's arrays run in parallel, so the count is lowered to the shortest of them and an
  // index below it is valid in each. With N_Atoms 12 and one array of 10, ten atoms are listed.
  std::size_t n = static_cast<std::size_t>(std::max(0, m.N_Atoms));
  for (std::size_t s : {m.Atom_Label.size(), m.Coord_Param.size(), m.Coord_Codes.size(), m.Occ_Param.size(),
                        m.Occ_Codes.size(), m.Biso_Param.size(), m.Biso_Codes.size()})
    n = std::min(n, s);
  return static_cast<int>(n);
}

// The molecule's own codes: centre, orientation, T (named Th_L_), L (Th_T_), S (Th_S_).
std::vector<Listed> Molecule_Fields(const Molecule_Type& m) {
  std::vector<Listed> f;
  for (std::size_t k = 0; k < 3; ++k) f.push_back({Named(Atom_Code_Names[12 + k], "entre"), m.Centre_Param[k], m.Centre_Codes[k]});
  for (std::size_t k = 0; k < 3; ++k) f.push_back({Named(Atom_Code_Names[15 + k], "Orient"), m.Orient_Param[k], m.Orient_Codes[k]});
  // The six entries share one printed name, so only their parameter numbers tell them apart; the L
  // and S entries below do the same.
  for (std::size_t k = 0; k < 6; ++k) f.push_back({Named(Atom_Code_Names[18], ""), m.T_Param[k], m.T_Codes[k]});
  for (std::size_t k = 0; k < 6; ++k) f.push_back({Named(Atom_Code_Names[19], ""), m.L_Param[k], m.L_Codes[k]});
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 3; ++c) f.push_back({Named(Atom_Code_Names[20], ""), m.S_Param[r][c], m.S_Codes[r][c]});
  return f;
}

void List_Fields(int unit, const std::vector<Listed>& fields) {
  for (const Listed& f : fields)
    if (Param_Ok(f.code)) Param_Line(unit, f.name, f.code, f.mult);
}

// Occupancy comes before B here, although their code names are 5 and 4; the constraint section
// examines them in code-name order instead.
void Free_Atom_Lines(int unit, const Atom_Type& a) {
  for (int k = 0; k < 3; ++k)
    if (Param_Ok(a.X_Code[k])) Param_Line(unit, ftext::Trimmed(Field_Name(k + 1, a)), a.X_Code[k], a.X_Mult[k]);
  if (Param_Ok(a.Occ_Code)) Param_Line(unit, ftext::Trimmed(Field_Name(5, a)), a.Occ_Code, a.Occ_Mult);
  if (Param_Ok(a.Biso_Code)) Param_Line(unit, ftext::Trimmed(Field_Name(4, a)), a.Biso_Code, a.Biso_Mult);
  for (int k = 0; k < 6; ++k)
    if (Param_Ok(a.U_Code[k])) Param_Line(unit, ftext::Trimmed(Field_Name(k + 6, a)), a.U_Code[k], a.U_Mult[k]);
}

// Relations among a group of fields (several atoms, each a list of fields in examination
// order): for every parameter p shared by two fields or more, the fields whose name is not
// the parameter's; with stop_at_scalar a B or occupancy father ends its atom's examination.
void Relations(int unit, int n, const std::vector<std::vector<Listed>>& atoms, const std::vector<bool>& scalar_at,
               bool stop_at_scalar, int& counter) {
  for (int p = 1; p <= n; ++p) {
    // Holders of p are counted over the whole group first, since one holder alone is no relation.
    // If Occ_Fe1 and Occ_Fe2 both hold parameter 3, named Occ_Fe1, users is 2: the first field is
    // passed over as the father, and the second gives a line with its multiplier as the factor.
    int users = 0;
    for (const auto& a : atoms)
      for (const Listed& f : a) users += f.code == p;
    if (users < 2) continue;
    const std::string father = ftext::Trimmed(Ref_Names[static_cast<std::size_t>(p - 1)]);
    for (const auto& a : atoms)
      for (std::size_t q = 0; q < a.size(); ++q) {
        const Listed& f = a[q];
        if (f.code != p) continue;
        if (f.name == father) {
          // With the father at B (q = 3), an occupancy of the same atom that also holds p (q = 4)
          // gets no line; a coordinate father passes over itself alone. The size test allows
          // scalar_at to be shorter than the field list.
          if (stop_at_scalar && q < scalar_at.size() && scalar_at[q]) break;
          continue;
        }
        ++counter;
        Line(unit, fortio::Format("(t10,i3,t21,a,t31,a,t39,f8.4)", counter, f.name, father, f.mult));
      }
  }
}

std::vector<Listed> Free_Atom_Constraint_Fields(const Atom_Type& a) {
  std::vector<Listed> f;
  for (int k = 0; k < 3; ++k)
    f.push_back({ftext::Trimmed(Field_Name(k + 1, a)), a.X_Code[static_cast<std::size_t>(k)],
                 a.X_Mult[static_cast<std::size_t>(k)]});
  f.push_back({ftext::Trimmed(Field_Name(4, a)), a.Biso_Code, a.Biso_Mult});
  f.push_back({ftext::Trimmed(Field_Name(5, a)), a.Occ_Code, a.Occ_Mult});
  for (int k = 0; k < 6; ++k)
    f.push_back({ftext::Trimmed(Field_Name(k + 6, a)), a.U_Code[static_cast<std::size_t>(k)],
                 a.U_Mult[static_cast<std::size_t>(k)]});
  return f;
}

// Positions match the order built in Free_Atom_Constraint_Fields: B at 3 and occupancy at 4 are
// the scalars. The two have to be changed together.
const std::vector<bool> kScalar_Atom = {false, false, false, true, true, false, false, false, false, false, false};

// A molecule's own codes for parameter p: when two or more hold it, each whose name is not
// the parameter's is a relation.
void Relations_Of_One(int unit, int p, const std::vector<Listed>& fields, int& counter) {
  // Holders are counted within this one molecule, so two molecules that each hold p once give no
  // line. Unlike in Relations, no field ends the search early.
  int users = 0;
  for (const Listed& f : fields) users += f.code == p;
  if (users < 2) return;
  const std::string father = ftext::Trimmed(Ref_Names[static_cast<std::size_t>(p - 1)]);
  for (const Listed& f : fields) {
    if (f.code != p || f.name == father) continue;
    ++counter;
    Line(unit, fortio::Format("(t10,i3,t21,a,t31,a,t39,f8.4)", counter, f.name, father, f.mult));
  }
}

}  // namespace

void Write_Refinable_Parameters_MolCrystal(const Molecular_Crystal_Type& c, int unit) {
  const int n = std::min(Ref_Count, Ref_Capacity);
  const int nf = std::clamp<int>(c.N_Free, 0, static_cast<int>(c.Atoms.size()));
  const int nm = std::clamp<int>(c.N_Mol, 0, static_cast<int>(c.Mol.size()));
  if (n >= 1) {
    Parameter_Heading(unit, " =>  Refinable Parameters: ", n, 1);
    for (int i = 0; i < nf; ++i) Free_Atom_Lines(unit, c.Atoms[static_cast<std::size_t>(i)]);
    for (int q = 0; q < nm; ++q) {
      const Molecule_Type& m = c.Mol[static_cast<std::size_t>(q)];
      for (int i = 0; i < Molecule_Atoms(m); ++i) List_Fields(unit, Molecule_Atom_Fields(m, false, static_cast<std::size_t>(i)));
      Blank(unit);
      List_Fields(unit, Molecule_Fields(m));
    }
  }
  if (Constraint_Count >= 1) {
    Constraint_Heading(unit);
    int counter = 0;
    std::vector<std::vector<Listed>> free_fields;
    for (int i = 0; i < nf; ++i) free_fields.push_back(Free_Atom_Constraint_Fields(c.Atoms[static_cast<std::size_t>(i)]));
    Relations(unit, n, free_fields, kScalar_Atom, true, counter);
    // The parameter loop is the outer one, so these relations are ordered by parameter number and
    // then by molecule, with numbers continuing from the free atoms.
    for (int p = 1; p <= n; ++p)
      for (int q = 0; q < nm; ++q)
        Relations_Of_One(unit, p, Molecule_Fields(c.Mol[static_cast<std::size_t>(q)]), counter);
  }
}

void Write_Refinable_Parameters_Molecule(const Molecule_Type& m, int unit) {
  const int n = std::min(Ref_Count, Ref_Capacity);
  if (n >= 1) {
    Parameter_Heading(unit, " => Refinable Parameters: ", n, 2);
    for (int i = 0; i < Molecule_Atoms(m); ++i) List_Fields(unit, Molecule_Atom_Fields(m, false, static_cast<std::size_t>(i)));
    Blank(unit);
    List_Fields(unit, Molecule_Fields(m));
  }
  if (Constraint_Count >= 1) {
    Constraint_Heading(unit);
    int counter = 0;
    std::vector<std::vector<Listed>> atoms;
    for (int i = 0; i < Molecule_Atoms(m); ++i) atoms.push_back(Molecule_Atom_Fields(m, true, static_cast<std::size_t>(i)));
    // The flags fit the constraint order asked for above: x, y, z, B, occupancy. The molecule's
    // own codes are examined afterwards and take the next numbers.
    Relations(unit, n, atoms, {false, false, false, true, true}, true, counter);
    for (int p = 1; p <= n; ++p) Relations_Of_One(unit, p, Molecule_Fields(m), counter);
  }
}

void Write_Refinable_Parameters_Magnetic(const Magnetic_Atom_List_Type& atoms, const Magnetic_Domain_Type& d,
                                         const Magnetic_Structure_Type& structure, int unit) {
  const int n = std::min(Ref_Count, Ref_Capacity);
  if (n < 1) return;
  Parameter_Heading(unit, " => Refinable Parameters: ", n, 1);
  // rfind with position 0 can match at the start alone, so this tests whether Frame begins with
  // the word, whatever follows it.
  const bool spherical = structure.Frame.rfind("Spherical_Frame", 0) == 0;
  static const char* crystal_names[6] = {"Rx_", "Ry_", "Rz_", "Ix_", "Iy_", "Iz_"};
  static const char* spherical_names[6] = {"Rm_", "Rphi_", "Rth_", "Im_", "Iphi_", "Ith_"};
  const int na = std::clamp<int>(atoms.N_Atoms, 0, static_cast<int>(atoms.Atoms.size()));
  // The label is cut to ten characters before a prefix is added, which keeps the whole name within
  // the 20 characters of Named.
  auto label_of = [](const Magnetic_Atom_Type& a) {
    return ftext::Trimmed(a.Label.substr(0, std::min<std::size_t>(10, a.Label.size())));
  };
  for (int i = 0; i < na; ++i) {
    const Magnetic_Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
    const int k = std::clamp(a.N_Sk, 0, kMax_Mag_Sk);
    // With k = 0, k - 1 would wrap to a huge unsigned index, so the atom is skipped before s is
    // formed.
    if (k == 0) continue;
    const std::size_t s = static_cast<std::size_t>(k - 1);
    const std::string label = label_of(a);
    for (std::size_t c = 0; c < 3; ++c)
      if (Param_Ok(a.Rk_Code[s][c])) Param_Line(unit, Named(spherical ? spherical_names[c] : crystal_names[c], label), a.Rk_Code[s][c], a.Rk_Mult[s][c]);
    for (std::size_t c = 0; c < 3; ++c)
      if (Param_Ok(a.Ik_Code[s][c])) Param_Line(unit, Named(spherical ? spherical_names[3 + c] : crystal_names[3 + c], label), a.Ik_Code[s][c], a.Ik_Mult[s][c]);
    if (Param_Ok(a.Mphask_Code[s])) Param_Line(unit, Named("MagPh_", label), a.Mphask_Code[s], a.Mphask_Mult[s]);
  }
  // A second pass over the atoms puts the Cbas_Code lines after all lines of the first pass. c
  // counts from 0 and the printed name from 1, C1_ to C12_.
  for (int i = 0; i < na; ++i) {
    const Magnetic_Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
    const int k = std::clamp(a.N_Sk, 0, kMax_Mag_Sk);
    if (k == 0) continue;
    const std::size_t s = static_cast<std::size_t>(k - 1);
    for (std::size_t c = 0; c < 12; ++c)
      if (Param_Ok(a.Cbas_Code[s][c])) Param_Line(unit, Named("C" + std::to_string(c + 1) + "_", label_of(a)), a.Cbas_Code[s][c], a.Cbas_Mult[s][c]);
  }
  for (int i = 0; i < std::clamp(d.Num_Domains, 0, Max_Mag_Domains); ++i)
    for (int j = 0; j < (d.Chirality ? 2 : 1); ++j) {
      const int code = static_cast<int>(std::lround(d.Pop_Param[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]));
      if (Param_Ok(code))
        Param_Line(unit, Named("", d.Lab[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]), code,
                   d.Pop_Code[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]);
    }
}

// The entries [first, end) of a list of n entries that a range of first and count takes.
static std::pair<int, int> Range_Of(int n, int first, int count) {
  // first counts from 0 and is clamped into the list; a negative count means up to the end. With n
  // = 10 and first = 7, a count of 2 gives {7, 9}, while 5 and -1 both give {7, 10}; first = 12
  // gives the empty {10, 10}. Callers detect an empty range by comparing the two ends.
  const int b = std::clamp(first, 0, std::max(n, 0));
  return {b, count < 0 ? std::max(n, b) : std::clamp(b + count, b, std::max(n, b))};
}

void Write_Refinable_Parameters(const Atom_List_Type& atoms, const Space_Group_Type& spg,
                                int unit, const Restraint_Range& range) {
  const int n = std::min(Ref_Count, Ref_Capacity);
  const int na = Atom_Count(atoms);
  if (n >= 1) {
    Blank(unit);
    Line(unit, " => Refinable Parameters: " + Count(n));
    Blank(unit);
    Line(unit, "    Name      N.Param   Code-Name       Value        L.Bound       "
               "U.Bound         Step    Condition   Multiplier    N.Atom");
    Line(unit, " " + std::string(123, '='));
    for (int i = 0; i < na; ++i) {
      const Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
      for (int k = 0; k < 3; ++k)
        if (Param_Ok(a.X_Code[k])) Param_Line(unit, ftext::Trimmed(Field_Name(k + 1, a)), a.X_Code[k], a.X_Mult[k]);
      if (Param_Ok(a.Occ_Code)) Param_Line(unit, ftext::Trimmed(Field_Name(5, a)), a.Occ_Code, a.Occ_Mult);
      if (Param_Ok(a.Biso_Code)) Param_Line(unit, ftext::Trimmed(Field_Name(4, a)), a.Biso_Code, a.Biso_Mult);
      for (int k = 0; k < 6; ++k)
        if (Param_Ok(a.U_Code[k])) Param_Line(unit, ftext::Trimmed(Field_Name(k + 6, a)), a.U_Code[k], a.U_Mult[k]);
    }
  }
  if (Constraint_Count >= 1) {
    Blank(unit);
    Line(unit, " => Constraints relations: " + Count(Constraint_Count));
    Blank(unit);
    Line(unit, "       N.Constr     Name      Father    Factor");
    Line(unit, "    " + std::string(45, '='));
    int counter = 0;
    // Parameters are taken one by one, and the atoms are scanned twice for a shared one: once to
    // count holders, once to print those that are not the father.
    for (int p = 1; p <= n; ++p) {
      int users = 0;
      for (int i = 0; i < na; ++i) {
        const Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
        for (int c : a.X_Code) users += c == p;
        for (int c : a.U_Code) users += c == p;
        users += (a.Occ_Code == p) + (a.Biso_Code == p);
      }
      if (users < 2) continue;
      const std::string father = ftext::Trimmed(Ref_Names[static_cast<std::size_t>(p - 1)]);
      for (int i = 0; i < na; ++i) {
        const Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
        struct F { int code_name; int32_t code; float mult; };
        // The table follows the code names 1 to 11, so that code_name serves both to build the
        // name and to recognise the scalars 4 and 5 below.
        const F fields[] = {{1, a.X_Code[0], a.X_Mult[0]}, {2, a.X_Code[1], a.X_Mult[1]},
                            {3, a.X_Code[2], a.X_Mult[2]}, {4, a.Biso_Code, a.Biso_Mult},
                            {5, a.Occ_Code, a.Occ_Mult},   {6, a.U_Code[0], a.U_Mult[0]},
                            {7, a.U_Code[1], a.U_Mult[1]}, {8, a.U_Code[2], a.U_Mult[2]},
                            {9, a.U_Code[3], a.U_Mult[3]}, {10, a.U_Code[4], a.U_Mult[4]},
                            {11, a.U_Code[5], a.U_Mult[5]}};
        for (const F& f : fields) {
          if (f.code != p) continue;
          const std::string name = ftext::Trimmed(Field_Name(f.code_name, a));
          if (name == father) {
            // The same rule as in Relations with stop_at_scalar: a B or occupancy father ends the
            // search of its atom, so U components after it give no line.
            if (f.code_name == 4 || f.code_name == 5) break;
            continue;
          }
          ++counter;
          Line(unit, fortio::Format("(t10,i3,t21,a,t31,a,t39,f8.4)", counter, name, father, f.mult));
        }
      }
    }
  }
  // The stored count is limited by the vector's size before the requested range is applied; an
  // empty result drops the whole section, heading included.
  const auto [d0, d1] = Range_Of(std::min(N_Dist_Restraints, static_cast<int>(Dist_Restraints.size())), range.Dist_First,
                                 range.Dist_Count);
  if (d1 > d0) {
    Blank(unit);
    Line(unit, " => Distance Restraints relations: " + Count(d1 - d0));
    Blank(unit);
    Line(unit, "   N.Rest  Distance    Sigma    Atom1     Atom2: Symmetry_Op");
    Line(unit, " " + std::string(63, '='));
    for (int i = d0; i < d1; ++i) {
      const auto& r = Dist_Restraints[static_cast<std::size_t>(i)];
      // The number is the restraint's place in the full list, not in the range: with d0 = 3 the
      // first line carries 4, while the heading counts d1 - d0.
      Line(unit, fortio::Format("(i7,tr3,f8.4,tr4,f6.3,t34,a,t43,a)", i + 1, r.Obs, r.Sigma,
                                Label_Of(atoms, r.Atoms[0]),
                                Label_Of(atoms, r.Atoms[1]) + Symmetry_Text(r.Sym_Codes[0], spg)));
    }
  }
  const auto [a0, a1] = Range_Of(std::min(N_Angle_Restraints, static_cast<int>(Angle_Restraints.size())),
                                 range.Angle_First, range.Angle_Count);
  if (a1 > a0) {
    Blank(unit);
    Line(unit, " => Angle Restraints relations: " + Count(a1 - a0));
    Blank(unit);
    Line(unit, "   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op              Angle   Sigma");
    Line(unit, " " + std::string(94, '='));
    for (int i = a0; i < a1; ++i) {
      // The first atom has no symmetry code, so code j - 1 belongs to atom j: Sym_Codes[0] goes
      // with Atoms[1] and Sym_Codes[1] with Atoms[2].
      const auto& r = Angle_Restraints[static_cast<std::size_t>(i)];
      Line(unit, fortio::Format("(i7,tr5,a,t22,a,t50,a,t75,f12.4,tr3,f7.4)", i + 1,
                                Label_Of(atoms, r.Atoms[0]),
                                Label_Of(atoms, r.Atoms[1]) + Symmetry_Text(r.Sym_Codes[0], spg),
                                Label_Of(atoms, r.Atoms[2]) + Symmetry_Text(r.Sym_Codes[1], spg),
                                r.Obs, r.Sigma));
    }
  }
  const auto [t0, t1] = Range_Of(std::min(N_Torsion_Restraints, static_cast<int>(Torsion_Restraints.size())),
                                 range.Torsion_First, range.Torsion_Count);
  if (t1 > t0) {
    Blank(unit);
    Line(unit, " => Torsion Angle Restraints relations: " + Count(t1 - t0));
    Blank(unit);
    Line(unit, "   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op      "
               "Atom4: Symmetry_Op              Angle   Sigma");
    Line(unit, " " + std::string(118, '='));
    for (int i = t0; i < t1; ++i) {
      const auto& r = Torsion_Restraints[static_cast<std::size_t>(i)];
      Line(unit, fortio::Format("(i7,tr5,a,t26,a,t34,a,t52,a,t75,f12.4,tr3,f7.4)", i + 1,
                                Label_Of(atoms, r.Atoms[0]),
                                Label_Of(atoms, r.Atoms[1]) + Symmetry_Text(r.Sym_Codes[0], spg),
                                Label_Of(atoms, r.Atoms[2]) + Symmetry_Text(r.Sym_Codes[1], spg),
                                Label_Of(atoms, r.Atoms[3]) + Symmetry_Text(r.Sym_Codes[2], spg),
                                r.Obs, r.Sigma));
    }
  }
}

void Write_NonAtomic_Refinable_Parameters(const NonAtomic_Parameter_List_Type& list, int unit) {
  if (std::min(Ref_Count, Ref_Capacity) < 1) return;
  Blank(unit);
  Line(unit, " => Non-atomic refinable Parameters: " + Count(list.NPar));
  Blank(unit);
  Line(unit, "    Name      N.Param   Code-Name       Value        L.Bound       "
             "U.Bound         Step    Condition   Multiplier   Order in Model");
  Line(unit, " " + std::string(125, '='));
  // The heading gives NPar itself, while the loop stops at the end of Par and skips entries
  // without a valid code, so fewer lines can follow.
  const int n = std::min<int>(list.NPar, static_cast<int>(list.Par.size()));
  for (int i = 0; i < n; ++i) {
    const NonAtomic_Parameter_Type& e = list.Par[static_cast<std::size_t>(i)];
    if (Param_Ok(e.Code))
      Param_Line(unit, ftext::Trimmed(Fixed_Text(ftext::Trimmed(e.Name), 20)), e.Code, e.Multiplier);
  }
}

void Write_Refinement_Vectors(int unit) {
  const int n = std::min(Ref_Count, Ref_Capacity);
  if (n < 1) return;
  Blank(unit);
  Line(unit, " => Number of Refinable Parameters: " + Count(n));
  Blank(unit);
  // Goes through the vectors themselves, not through the records, so each parameter appears once,
  // in number order and without a multiplier.
  for (int k = 1; k <= n; ++k) {
    const std::size_t p = static_cast<std::size_t>(k - 1);
    Line(unit, fortio::Format("(i6,5x,a,4f14.5,i4,i6)", k, Fixed_Text(Ref_Names[p], 20),
                              Ref_Values[p], Ref_Bounds[p][0], Ref_Bounds[p][1], Ref_Bounds[p][2],
                              Ref_Conditions[p], Ref_Owners[p]));
  }
}

void Write_Restraints_Costs(const Atom_List_Type& atoms, int unit, const Restraint_Range& range) {
  auto field = [&](int index, const std::string* code) {
    std::string s = Label_Of(atoms, index);
    // The code is padded to 8 characters and the whole field to 14, so a label of up to six
    // characters keeps its code in full and the columns stay aligned.
    if (code) s += Fixed_Text(*code, 8);
    return Fixed_Text(s, 14);
  };
  // One body serves the three restraint kinds: auto&& accepts each list type, and the length of
  // Atoms in an entry decides how many name columns are written.
  auto section = [&](int n, int first, int count, int rule, const char* title, const char* header, const char* cost_text,
                     auto&& list) {
    const auto [b, e] = Range_Of(std::min(n, static_cast<int>(list.size())), first, count);
    if (e <= b) return;
    Line(unit, "");
    Line(unit, " " + std::string(static_cast<std::size_t>(rule), '='));
    Line(unit, title);
    Line(unit, " " + std::string(static_cast<std::size_t>(rule), '='));
    Line(unit, "");
    Line(unit, header);
    float cost = 0.0f;
    for (int i = b; i < e; ++i) {
      const auto& r = list[static_cast<std::size_t>(i)];
      std::string s = fortio::Format("(i6)", i + 1) + "    " + field(r.Atoms[0], nullptr);
      for (std::size_t j = 1; j < r.Atoms.size(); ++j) s += field(r.Atoms[j], &r.Sym_Codes[j - 1]);
      // The printed deviation keeps its sign, and its square is what the cost adds: Obs 2.10, Calc
      // 2.06 and Sigma 0.02 give 2 here and 4 below. Sigma has to be non-zero.
      const float d = (r.Obs - r.Calc) / r.Sigma;
      s += fortio::Format("(4f12.5)", r.Obs, r.Calc, r.Sigma, d);
      Line(unit, s);
      cost += (r.Obs - r.Calc) * (r.Obs - r.Calc) / (r.Sigma * r.Sigma);
    }
    Line(unit, "");
    // The sum covers the restraints of the chosen range, not the whole list.
    Line(unit, cost_text + fortio::Format("(f12.5)", cost));
  };
  section(N_Dist_Restraints, range.Dist_First, range.Dist_Count, 60, "   Distance Restraints: Atoms, Dobs, Dcalc, Sigma, delt/Sigma",
          " Rest#    Atom1         Atom2              Dobs        Dcalc       Sigma   (Do-Dc)/Sigma",
          "   Distance Restraints Cost = Sum{[(dobs-dcalc)/Sigma]^2} = ", Dist_Restraints);
  section(N_Angle_Restraints, range.Angle_First, range.Angle_Count, 61, "   Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma",
          " Rest#    Atom1         Atom2          Atom3            Ang_obs    Ang_calc      Sigma   (Ao-Ac)/Sigma",
          "   Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} = ", Angle_Restraints);
  section(N_Torsion_Restraints, range.Torsion_First, range.Torsion_Count, 69,
          "   Torsion Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma",
          " Rest#    Atom1         Atom2          Atom3          Atom4            Ang_obs    Ang_calc      Sigma   (Ao-Ac)/Sigma",
          "   Torsion Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} = ",
          Torsion_Restraints);
}

}  // namespace gemlat
