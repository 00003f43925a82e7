// The parameter, constraint, restraint and restraint-cost listings.
#include "lib/codes/listings.h"

#include <algorithm>
#include <string>
#include <vector>

#include "lib/codes/atom_codes.h"
#include "lib/codes/restraints.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/fortio/fortio.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

constexpr const char* kParam_Line = "(t5,a,t16,i3,t27,a,t33,4(tr6,f8.4),tr8,i2,tr6,f8.3,i9)";

std::string Trim(std::string_view s) {
  std::size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

void Line(int unit, std::string_view s) { units::Write_Record(unit, s); }
void Blank(int unit) { Line(unit, " "); }
std::string Count(int n) { return fortio::Format("(i5)", n); }

bool Param_Ok(int c) { return c >= 1 && c <= std::min(Ref_Count, Ref_Capacity); }

void Param_Line(int unit, const std::string& name, int c, float mult) {
  const std::size_t p = static_cast<std::size_t>(c - 1);
  Line(unit, fortio::Format(kParam_Line, name, c, Trim(Ref_Names[p]), Ref_Values[p],
                            Ref_Bounds[p][0], Ref_Bounds[p][1], Ref_Bounds[p][2],
                            Ref_Conditions[p], mult, Ref_Owners[p]));
}

std::string Field_Name(int code_name, const Atom_Type& a) {
  return Fixed_Text(Trim(Atom_Code_Names[static_cast<std::size_t>(code_name - 1)]) + Trim(a.Label), 20);
}

std::string Label_Of(const Atom_List_Type& atoms, int index) {
  if (index < 1 || index > static_cast<int>(atoms.Atoms.size())) return "?";
  return Trim(atoms.Atoms[static_cast<std::size_t>(index - 1)].Label);
}

// ": " and the operator of the code (with its lattice translation), cut to 25.
std::string Symmetry_Text(const std::string& code, const Space_Group_Type& spg) {
  std::string text;
  if (code.find_first_not_of(' ') != std::string::npos) {
    int m = 0;
    Vec3f t{};
    Read_Symmetry_Code(code, m, t);
    if (m >= 1 && m <= static_cast<int>(spg.Operators.size())) {
      const Sym_Oper_Type& op = spg.Operators[static_cast<std::size_t>(m - 1)];
      for (int i = 0; i < 3; ++i) t[i] += op.Tr[i];
      text = Get_Symop_Text(op.Rot, t);
    } else {
      text = "?";
    }
  }
  return Trim(Fixed_Text(": " + text, 25));
}

int Atom_Count(const Atom_List_Type& atoms) {
  return std::min<int>(atoms.N_Atoms, static_cast<int>(atoms.Atoms.size()));
}

}  // namespace

void Write_Refinable_Parameters(const Atom_List_Type& atoms, const Space_Group_Type& spg,
                                int unit) {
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
        if (Param_Ok(a.X_Code[k])) Param_Line(unit, Trim(Field_Name(k + 1, a)), a.X_Code[k], a.X_Mult[k]);
      if (Param_Ok(a.Occ_Code)) Param_Line(unit, Trim(Field_Name(5, a)), a.Occ_Code, a.Occ_Mult);
      if (Param_Ok(a.Biso_Code)) Param_Line(unit, Trim(Field_Name(4, a)), a.Biso_Code, a.Biso_Mult);
      for (int k = 0; k < 6; ++k)
        if (Param_Ok(a.U_Code[k])) Param_Line(unit, Trim(Field_Name(k + 6, a)), a.U_Code[k], a.U_Mult[k]);
    }
  }
  if (Constraint_Count >= 1) {
    Blank(unit);
    Line(unit, " => Constraints relations: " + Count(Constraint_Count));
    Blank(unit);
    Line(unit, "       N.Constr     Name      Father    Factor");
    Line(unit, "    " + std::string(45, '='));
    int counter = 0;
    for (int p = 1; p <= n; ++p) {
      int users = 0;
      for (int i = 0; i < na; ++i) {
        const Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
        for (int c : a.X_Code) users += c == p;
        for (int c : a.U_Code) users += c == p;
        users += (a.Occ_Code == p) + (a.Biso_Code == p);
      }
      if (users < 2) continue;
      const std::string father = Trim(Ref_Names[static_cast<std::size_t>(p - 1)]);
      for (int i = 0; i < na; ++i) {
        const Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
        struct F { int code_name; int32_t code; float mult; };
        const F fields[] = {{1, a.X_Code[0], a.X_Mult[0]}, {2, a.X_Code[1], a.X_Mult[1]},
                            {3, a.X_Code[2], a.X_Mult[2]}, {4, a.Biso_Code, a.Biso_Mult},
                            {5, a.Occ_Code, a.Occ_Mult},   {6, a.U_Code[0], a.U_Mult[0]},
                            {7, a.U_Code[1], a.U_Mult[1]}, {8, a.U_Code[2], a.U_Mult[2]},
                            {9, a.U_Code[3], a.U_Mult[3]}, {10, a.U_Code[4], a.U_Mult[4]},
                            {11, a.U_Code[5], a.U_Mult[5]}};
        for (const F& f : fields) {
          if (f.code != p) continue;
          const std::string name = Trim(Field_Name(f.code_name, a));
          if (name == father) {
            if (f.code_name == 4 || f.code_name == 5) break;
            continue;
          }
          ++counter;
          Line(unit, fortio::Format("(t10,i3,t21,a,t31,a,t39,f8.4)", counter, name, father, f.mult));
        }
      }
    }
  }
  if (N_Dist_Restraints >= 1) {
    Blank(unit);
    Line(unit, " => Distance Restraints relations: " + Count(N_Dist_Restraints));
    Blank(unit);
    Line(unit, "   N.Rest  Distance    Sigma    Atom1     Atom2: Symmetry_Op");
    Line(unit, " " + std::string(63, '='));
    for (int i = 0; i < N_Dist_Restraints; ++i) {
      const auto& r = Dist_Restraints[static_cast<std::size_t>(i)];
      Line(unit, fortio::Format("(i7,tr3,f8.4,tr4,f6.3,t34,a,t43,a)", i + 1, r.Obs, r.Sigma,
                                Label_Of(atoms, r.Atoms[0]),
                                Label_Of(atoms, r.Atoms[1]) + Symmetry_Text(r.Sym_Codes[0], spg)));
    }
  }
  if (N_Angle_Restraints >= 1) {
    Blank(unit);
    Line(unit, " => Angle Restraints relations: " + Count(N_Angle_Restraints));
    Blank(unit);
    Line(unit, "   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op              Angle   Sigma");
    Line(unit, " " + std::string(94, '='));
    for (int i = 0; i < N_Angle_Restraints; ++i) {
      const auto& r = Angle_Restraints[static_cast<std::size_t>(i)];
      Line(unit, fortio::Format("(i7,tr5,a,t22,a,t50,a,t75,f12.4,tr3,f7.4)", i + 1,
                                Label_Of(atoms, r.Atoms[0]),
                                Label_Of(atoms, r.Atoms[1]) + Symmetry_Text(r.Sym_Codes[0], spg),
                                Label_Of(atoms, r.Atoms[2]) + Symmetry_Text(r.Sym_Codes[1], spg),
                                r.Obs, r.Sigma));
    }
  }
  if (N_Torsion_Restraints >= 1) {
    Blank(unit);
    Line(unit, " => Torsion Angle Restraints relations: " + Count(N_Torsion_Restraints));
    Blank(unit);
    Line(unit, "   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op      "
               "Atom4: Symmetry_Op              Angle   Sigma");
    Line(unit, " " + std::string(118, '='));
    for (int i = 0; i < N_Torsion_Restraints; ++i) {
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
  const int n = std::min<int>(list.NPar, static_cast<int>(list.Par.size()));
  for (int i = 0; i < n; ++i) {
    const NonAtomic_Parameter_Type& e = list.Par[static_cast<std::size_t>(i)];
    if (Param_Ok(e.Code)) Param_Line(unit, Trim(Fixed_Text(Trim(e.Name), 20)), e.Code, e.Multiplier);
  }
}

void Write_Refinement_Vectors(int unit) {
  const int n = std::min(Ref_Count, Ref_Capacity);
  if (n < 1) return;
  Blank(unit);
  Line(unit, " => Number of Refinable Parameters: " + Count(n));
  Blank(unit);
  for (int k = 1; k <= n; ++k) {
    const std::size_t p = static_cast<std::size_t>(k - 1);
    Line(unit, fortio::Format("(i6,5x,a,4f14.5,i4,i6)", k, Fixed_Text(Ref_Names[p], 20),
                              Ref_Values[p], Ref_Bounds[p][0], Ref_Bounds[p][1], Ref_Bounds[p][2],
                              Ref_Conditions[p], Ref_Owners[p]));
  }
}

void Write_Restraints_Costs(const Atom_List_Type& atoms, int unit) {
  auto field = [&](int index, const std::string* code) {
    std::string s = Label_Of(atoms, index);
    if (code) s += Fixed_Text(*code, 8);
    return Fixed_Text(s, 14);
  };
  auto section = [&](int n, int rule, const char* title, const char* header, const char* cost_text,
                     auto&& list) {
    if (n < 1) return;
    Line(unit, "");
    Line(unit, " " + std::string(static_cast<std::size_t>(rule), '='));
    Line(unit, title);
    Line(unit, " " + std::string(static_cast<std::size_t>(rule), '='));
    Line(unit, "");
    Line(unit, header);
    float cost = 0.0f;
    for (int i = 0; i < n && i < static_cast<int>(list.size()); ++i) {
      const auto& r = list[static_cast<std::size_t>(i)];
      std::string s = fortio::Format("(i6)", i + 1) + "    " + field(r.Atoms[0], nullptr);
      for (std::size_t j = 1; j < r.Atoms.size(); ++j) s += field(r.Atoms[j], &r.Sym_Codes[j - 1]);
      const float d = (r.Obs - r.Calc) / r.Sigma;
      s += fortio::Format("(4f12.5)", r.Obs, r.Calc, r.Sigma, d);
      Line(unit, s);
      cost += (r.Obs - r.Calc) * (r.Obs - r.Calc) / (r.Sigma * r.Sigma);
    }
    Line(unit, "");
    Line(unit, cost_text + fortio::Format("(f12.5)", cost));
  };
  section(N_Dist_Restraints, 60, "   Distance Restraints: Atoms, Dobs, Dcalc, Sigma, delt/Sigma",
          " Rest#    Atom1         Atom2              Dobs        Dcalc       Sigma   (Do-Dc)/Sigma",
          "   Distance Restraints Cost = Sum{[(dobs-dcalc)/Sigma]^2} = ", Dist_Restraints);
  section(N_Angle_Restraints, 61, "   Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma",
          " Rest#    Atom1         Atom2          Atom3            Ang_obs    Ang_calc      Sigma   (Ao-Ac)/Sigma",
          "   Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} = ", Angle_Restraints);
  section(N_Torsion_Restraints, 69,
          "   Torsion Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma",
          " Rest#    Atom1         Atom2          Atom3          Atom4            Ang_obs    Ang_calc      Sigma   (Ao-Ac)/Sigma",
          "   Torsion Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} = ",
          Torsion_Restraints);
}

}  // namespace gemlat
