#include "refine/run/phase_symmetry_report.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/point_groups.h"
#include "lib/symmetry/space_group_report.h"
#include "lib/symmetry/standard_rotations.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_commands.h"
#include "refine/pcr/phase_symmetry.h"

namespace rivano {

namespace {

template <class... A>
std::string F(std::string_view fmt, const A&... a) {
  return fortio::Format(fmt, a...);
}

std::string Padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

const char* kHeading = "  No.  IT   Symmetry symbol    Rotation part     Associated Translation";

// The listing of the operators, with their magnetic operators or basis vectors.
void Operator_Lines(int p, int unit, const Phase_Record& ph, const Phase_Symmetry& sy, bool hexagonal, bool basis,
                    bool imaginary) {
  const int ajbt = std::abs(ph.Jbt);
  const int nsets = std::abs(sy.Ireps);
  (void)p;
  for (std::size_t k = 0; k < sy.Ops.size(); ++k) {
    const Phase_Operator& op = sy.Ops[k];
    const int c = op.Rotation;
    int num = 0;
    std::string symbol, xyz;
    if (!hexagonal) {
      num = c >= 0 ? c : 24 - c;
      if (num >= 1 && num <= 48) {
        symbol = gemlat::Cubic_Symbol_Texts()[static_cast<std::size_t>(num - 1)];
        xyz = gemlat::Cubic_Xyz_Texts()[static_cast<std::size_t>(num - 1)];
      }
    } else {
      num = c >= 0 ? c - 24 : -c - 12;
      if (num <= 0) continue;
      if (num <= 24) {
        symbol = gemlat::Hexagonal_Symbol_Texts()[static_cast<std::size_t>(num - 1)];
        xyz = gemlat::Hexagonal_Xyz_Texts()[static_cast<std::size_t>(num - 1)];
      }
    }
    units::Write_Record(unit, F("(I5,A,I3,A,A,A,A,A,3F8.4,A)", static_cast<int>(k + 1), ": (", num, ") ",
                                Padded(symbol, 14), " --> ", Padded(xyz, 14), " + {", op.Tr[0], op.Tr[1], op.Tr[2],
                                "}"));
    if (basis) {
      for (int s = 0; s < nsets; ++s) {
        auto vectors = [&](const std::vector<std::vector<std::array<float, 3>>>& b, const char* head) {
          std::string l = head;
          if (static_cast<std::size_t>(s) < b.size())
            for (const auto& v : b[static_cast<std::size_t>(s)]) l += F("(A,3F8.4,A)", "(", v[0], v[1], v[2], ") ");
          units::Write_Record(unit, l);
        };
        vectors(op.Basis_Real, "  Basis Vectors (Real) : ");
        if (imaginary) vectors(op.Basis_Imaginary, "  Basis Vectors (Imag) : ");
      }
      continue;
    }
    auto moment_lines = [&](const std::vector<int>& rot, const std::vector<float>& phase, const char* tag) {
      for (std::size_t j = 0; j < rot.size(); ++j) {
        const int r = rot[j];
        const int idx = std::abs(r);
        std::string text;
        if (idx >= 1) {
          if (!hexagonal && idx <= 48) text = gemlat::Cubic_Moment_Texts()[static_cast<std::size_t>(idx - 1)];
          if (hexagonal && idx <= 24) text = gemlat::Hexagonal_Moment_Texts()[static_cast<std::size_t>(idx - 1)];
          if (r < 0) text = "-" + text;
        }
        units::Write_Record(unit, F("(A,I1,A,A,A,F8.4)", "  (", static_cast<int>(j + 1), "): ", Padded(text, 19), tag,
                                    j < phase.size() ? phase[j] : 0.0f));
      }
    };
    if (ajbt == 15) moment_lines(op.Displacement_Rotation, op.Displacement_Phase, " DPhas: ");
    moment_lines(op.Magnetic_Rotation, op.Magnetic_Phase, " MPhas: ");
  }
  if (basis) {
    units::Write_Record(unit, " => Real(0)-Imaginary(1) indicators of basis functions coefficients");
    std::string l;
    for (int i = 0; i < sy.N_Bas && i < kMaxBasisFunctions; ++i) {
      if (i > 0) l += hexagonal ? "  " : ",";
      l += F("(A,I0,A,I1)", "  C", i + 1, ":", sy.Ci_Indicators[static_cast<std::size_t>(i)]);
    }
    units::Write_Record(unit, l);
  }
}

constexpr gemlat::Mat3i kInversion{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};

// The sign a magnetic operator of rotation-table entry `entry` and phase `phase` (in turns)
// gives a moment that the inversion carries onto itself: +1 kept, -1 reversed (time
// reversal), 0 neither (an entry other than plus or minus the identity, or a phase that is
// not a whole or half turn).
int Moment_Sign(int entry, float phase) {
  if (std::abs(entry) != 1 && std::abs(entry) != 25) return 0;
  const double f = phase - std::floor(phase);
  const int turn = std::abs(f) < 1.0e-4 || std::abs(f - 1.0) < 1.0e-4 ? 1 : std::abs(f - 0.5) < 1.0e-4 ? -1 : 0;
  return (entry > 0 ? 1 : -1) * turn;
}

// Whether every basis vector of op equals (sign +1) or is the negative of (sign -1) the
// one of the identity op0.
bool Basis_Signed_As(const Phase_Operator& op, const Phase_Operator& op0, int sign) {
  auto same = [sign](const std::vector<std::vector<std::array<float, 3>>>& a,
                     const std::vector<std::vector<std::array<float, 3>>>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t s = 0; s < a.size(); ++s) {
      if (a[s].size() != b[s].size()) return false;
      for (std::size_t k = 0; k < a[s].size(); ++k)
        for (std::size_t c = 0; c < 3; ++c)
          if (std::abs(a[s][k][c] - sign * b[s][k][c]) > 1.0e-4f) return false;
    }
    return true;
  };
  return same(op.Basis_Real, op0.Basis_Real) && same(op.Basis_Imaginary, op0.Basis_Imaginary);
}

}  // namespace

int Magnetic_Centrosymmetry(int p) {
  const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)];
  const int ajbt = std::abs(ph.Jbt);
  if (ajbt != 1 && ajbt != 5 && ajbt != 10 && ajbt != 15) return 0;
  const Phase_Symmetry& sy = Symmetry_Of(p);
  if (ph.Isy == 2 && ajbt == 10) {
    // A magnetic space group: centric (the centre kept apart) or with -1 among its operators.
    const gemlat::Magnetic_Space_Group_Type& mg = sy.Magnetic_Group;
    if (mg.Centred != 1) return 1;
    for (std::size_t k = 0; k < mg.Sym_Ops.size() && k < mg.Msym_Ops.size(); ++k)
      if (mg.Sym_Ops[k].Rot == kInversion && std::lround(mg.Msym_Ops[k].Phase) == 1) return 1;
    return -1;
  }
  if (ph.Isy == 0 && sy.Time_Reversal_Count == 0) return 0;   // no magnetic operators given
  if (sy.Cen == 2) {
    // The centre is implied; its time reversal is the last symbol of the line.
    const int n = sy.Time_Reversal_Count;
    return (ajbt == 10 || ajbt == 15) && n >= 1 && sy.Time_Reversal[static_cast<std::size_t>(n - 1)] == -1 ? -1 : 1;
  }
  for (const Phase_Operator& op : sy.Ops) {
    if (op.Rot != kInversion) continue;
    if (ph.Isy == -2) {
      if (sy.Ops.empty()) return 0;
      if (Basis_Signed_As(op, sy.Ops.front(), 1)) return 1;
      if (Basis_Signed_As(op, sy.Ops.front(), -1)) return -1;
      return 0;
    }
    if (op.Magnetic_Rotation.empty()) return 0;
    return Moment_Sign(op.Magnetic_Rotation.front(), op.Magnetic_Phase.empty() ? 0.0f : op.Magnetic_Phase.front());
  }
  return -1;   // no inversion among the operators
}

void Write_Magnetic_Centrosymmetry(int p, int unit) {
  switch (Magnetic_Centrosymmetry(p)) {
    case -1: units::Write_Record(unit, " => The magnetic structure is non-centrosymmetric"); break;
    case 1: units::Write_Record(unit, " => The magnetic structure is centrosymmetric"); break;
    default: break;
  }
}

Phase_Symmetry_Values& Phase_Symmetry_Report(int p) {
  static std::array<Phase_Symmetry_Values, lim::NPHT> v{};
  return v[static_cast<std::size_t>(p - 1)];
}

void Write_Phase_Symmetry_Info(int p, int unit) {
  Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
  const Phase_Symmetry& sy = Symmetry_Of(p);
  Phase_Symmetry_Values& out = Phase_Symmetry_Report(p);
  const std::string symbol = Padded(ph.Space_Group_Symbol, 20);
  const int ajbt = std::abs(ph.Jbt);
  const bool basis = ph.Isy == -2 && (ajbt == 1 || ajbt == 5 || ajbt == 10 || ajbt == 15);
  const bool imaginary = basis && sy.Ireps < 0;
  const gemlat::Space_Group_Type& g = ph.Space_Group;
  for (const std::string& n : Commands_Of(p).Operator_Notes) units::Write_Record(unit, " -> " + n);

  if (ph.Isy == 0) {
    out.NUMSPG = gemlat::Get_Laue_Number(g.Laue_Class);
    out.Centring = std::max(1, g.Centred);
    out.Description = Padded(g.Centre_Text, 25);
    units::Write_Record(unit, " => Symmetry information on space group: " + symbol);
    if (g.SG_Number == 0) {
      Show_Stop_Warning_Box(" Space Group Symbol " + std::string(ftext::Trim(symbol)) +
                                " is illegal: reflections cannot be generated!",
                            true);
      return;
    }
    Set_Phase_Lattice(ph);
    units::Write_Record(unit, F("(A,I4)", " -> The multiplicity of the general position is:", g.Multiplicity));
    units::Write_Record(unit, " -> The space group is " + out.Description);
    units::Write_Record(unit, " -> Lattice type" + Padded(g.Bravais_Text, 51));
    for (const std::string& n : sy.Operator_Notes) units::Write_Record(unit, " -> " + n);
    units::Write_Record(unit, " -> Reduced set of symmetry operators:");
    units::Write_Record(unit, kHeading);
    out.Hexagonal = g.Hexagonal_Axes;
    // The reduced set of the group, by their signed entries of the rotation table.
    Phase_Symmetry listed;
    for (int k = 0; k < g.Num_Reduced_Ops && k < static_cast<int>(g.Operators.size()); ++k) {
      const auto& op = g.Operators[static_cast<std::size_t>(k)];
      Phase_Operator o;
      o.Rotation = out.Hexagonal ? gemlat::Find_Standard_Rotation(op.Rot, 25, 36)
                                 : gemlat::Find_Standard_Rotation(op.Rot, 1, 24);
      o.Tr = {op.Tr[0], op.Tr[1], op.Tr[2]};
      listed.Ops.push_back(o);
    }
    Operator_Lines(p, unit, ph, listed, out.Hexagonal, false, false);
    Write_Magnetic_Centrosymmetry(p, unit);
    return;
  }
  if (ph.Isy == 2) {
    units::Write_Record(unit, " => Symmetry operators read from file as a Shubnikov group");
    for (const std::string& l : sy.Symmetry_Text) units::Write_Record(unit, "      " + l);
    for (const std::string& n : sy.Operator_Notes) units::Write_Record(unit, " -> " + n);
    units::Write_Record(unit, "      ");
    if (ajbt == 10) {
      gemlat::Write_Magnetic_SpaceGroup_Info(sy.Magnetic_Group, unit);
      Write_Magnetic_Centrosymmetry(p, unit);
      return;
    }
  } else {
    units::Write_Record(unit, " => Symmetry operators read from file");
    units::Write_Record(unit, F("(A,I4,A,I4)", "  => NUMSPG:", sy.Laue, " NMAGR:", basis ? sy.Ireps : sy.MagMat));
    out.NUMSPG = sy.Laue;
    out.Centring = sy.Cen;
    out.Description = Padded(sy.Cen == 1 ? " non-centrosymmetric" : " centrosymmetric", 25);
    units::Write_Record(unit, F("(A,I4)", " -> The multiplicity of the general position is:", static_cast<int>(sy.Ops.size())));
    const std::string group = ftext::Trimmed(ph.Space_Group_Symbol);
    const std::string own_reflections =
        sy.Own_Group ? ": no symbol builds it, and reflections are generated with the Laue class and the conditions of the operators"
                     : "";
    switch (sy.Group_Reading) {
      case Operator_Group_Reading::Centring_Added:
        units::Write_Record(unit, " -> The operators hold centring translations the lattice of the symbol '" + sy.Symbol_Given +
                                      "' lacks: the phase is read in the group of the operators, '" + group + "'");
        break;
      case Operator_Group_Reading::Other_Symbol:
        units::Write_Record(unit, " -> The operators make the group of the symbol '" + group + "', not that of '" +
                                      sy.Symbol_Given + "': the phase is read in the group of the operators, '" + group + "'");
        break;
      case Operator_Group_Reading::Lattice_Dropped:
        units::Write_Record(unit, " -> The operators make no group with the centring of the symbol '" + sy.Symbol_Given +
                                      "': the phase is read in the group of the operators, '" + group + "'" +
                                      own_reflections);
        break;
      case Operator_Group_Reading::Own_Group:
        units::Write_Record(unit, " -> The symbol '" + group +
                                      "' does not build the group of the operators, nor does any other: reflections are "
                                      "generated with the Laue class and the conditions of the operators");
        break;
      case Operator_Group_Reading::Own_Lattice:
        units::Write_Record(unit, " -> The operators hold centring translations the lattice of the symbol '" + sy.Symbol_Given +
                                      "' lacks, and no symbol builds their group: the phase is read under their lattice letter, '" +
                                      group + "', and reflections are generated with the Laue class and the conditions of "
                                      "the operators");
        break;
      case Operator_Group_Reading::Lattice_Disagrees:
        units::Write_Record(unit, F("(A,I6,A,I6,A)", " -> The lattice of the symbol '" + sy.Symbol_Given + "' (line",
                                    sy.Symbol_Line, ") holds " + gemlat::Translation_Decimal_Text(sy.Symbol_Centring) +
                                                        ", which the operators lack, and lacks their centring translation " +
                                                        gemlat::Translation_Decimal_Text(sy.Operators_Centring) + " (line",
                                    sy.Operators_Centring_Line, ")"));
        units::Write_Record(unit, " -> The phase is read in the group of the operators alone, '" + group +
                                      "', not in the one the two centrings would make together" + own_reflections);
        break;
      case Operator_Group_Reading::As_Symbol:
        break;
    }
    if (!sy.Origin_Setting.empty()) {
      std::string origin(40, ' ');
      gemlat::Get_Fraction_Vector_Text(sy.Origin, origin);
      units::Write_Record(unit, " -> Their group is that of '" + sy.Origin_Setting + "' with its origin at " +
                                    ftext::Trimmed(origin));
    }
    for (const std::string& n : sy.Operator_Notes) units::Write_Record(unit, " -> " + n);
    for (const std::string& added : sy.Operators_Added)
      units::Write_Record(unit, " -> The operators are no group without " + added + ": it is added");
    for (const auto& twice : sy.Lines_Repeated)
      units::Write_Record(unit, F("(A,I6,A,I6,A)", " -> The operator of line", twice[0], " repeats that of line", twice[1],
                                  ": it is left out"));
    if (sy.Repeats_Left_Out > 0)
      units::Write_Record(unit, F("(A,I4,A)", " -> Operators left out:", sy.Repeats_Left_Out,
                                  " (each repeats a kept one, alone or times a centring translation or the centre)"));
    units::Write_Record(unit, " -> The structure is treated as" + out.Description);
    units::Write_Record(unit, kHeading);
    out.Hexagonal = sy.Laue >= 8 && sy.Laue <= 12;
  }
  Operator_Lines(p, unit, ph, sy, out.Hexagonal, basis, imaginary);
  Write_Magnetic_Centrosymmetry(p, unit);
}

}  // namespace rivano
