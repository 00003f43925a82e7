#include "tools/pairan/distance_sharpening.h"

#include <algorithm>
#include <cmath>

#include "platform/fortio/fortio.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "tools/pairan/pdf_stops.h"
#include "tools/pairan/refinement.h"
#include "tools/pairan/restraints.h"

namespace pairan {

namespace {

std::string Pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

float Distance(const gemlat::Cell_Type& cell, const gemlat::Vec3f& a, const gemlat::Vec3f& b) {
  float s = 0.0f;
  for (int r = 0; r < 3; ++r) {
    float c = 0.0f;
    for (int q = 0; q < 3; ++q) c += cell.Cr_Orth_cel[r][q] * (b[q] - a[q]);
    s += c * c;
  }
  return std::sqrt(s);
}

// The distance of a and the closest lattice translate of b: the pair a restraint is about,
// which may stand across a face of the cell.
float Closest_Distance(const gemlat::Cell_Type& cell, const gemlat::Vec3f& a, const gemlat::Vec3f& b) {
  gemlat::Vec3f d{};
  for (int q = 0; q < 3; ++q) d[q] = b[q] - a[q] - std::nearbyint(b[q] - a[q]);
  float best = Distance(cell, gemlat::Vec3f{0.0f, 0.0f, 0.0f}, d);
  // In an oblique cell the closest translate may lie one step beyond the rounded one.
  for (int u = -1; u <= 1; ++u)
    for (int v = -1; v <= 1; ++v)
      for (int w = -1; w <= 1; ++w) {
        if (u == 0 && v == 0 && w == 0) continue;
        const gemlat::Vec3f t{d[0] + static_cast<float>(u), d[1] + static_cast<float>(v), d[2] + static_cast<float>(w)};
        best = std::min(best, Distance(cell, gemlat::Vec3f{0.0f, 0.0f, 0.0f}, t));
      }
  return best;
}

// The label as the list compares it: its first 10 characters.
std::string Label10(const std::string& label) { return ftext::Trimmed_Both(ftext::Fixed(label, 10)); }

// The distance restraints of phase p (from 0) that the run applies: none when its restraints
// are off or a NOREST_DIST switches them off.
int Applied_Distance_Restraints(int p) {
  const std::size_t pi = static_cast<std::size_t>(p);
  return Restraints_On[pi] && !NoRest_Dist[pi] ? Dist_Stored[pi] : 0;
}

void Set_All(bool value) {
  for (auto& ph : Sharp_Pairs)
    for (auto& row : ph) row.assign(row.size(), value);
}

}  // namespace

void Set_Distance_Sharpening(const std::array<int, kMax_Phases + 1>& modes, const std::string& code,
                             bool list) {
  std::size_t max_cell = 0, max_asym = 0;
  for (int p = 0; p < NPhase; ++p) {
    max_cell = std::max(max_cell, static_cast<std::size_t>(Cell_Atoms[static_cast<std::size_t>(p)].N_Atoms));
    max_asym = std::max(max_asym, static_cast<std::size_t>(Asym_Atoms[static_cast<std::size_t>(p)].N_Atoms));
  }
  Sharp_Pairs.assign(static_cast<std::size_t>(NPhase),
                     std::vector<std::vector<bool>>(max_cell, std::vector<bool>(max_asym, false)));
  bool any_restraints = false;
  for (int p = 0; p < NPhase; ++p) any_restraints = any_restraints || Applied_Distance_Restraints(p) > 0;
  std::string text;
  if (list) {
    text += " DISTANCES TO WHICH A SHARPENING FACTOR IS APPLIED\n";
    text += " =================================================\n";
  }
  for (int p = 0; p < NPhase; ++p) {
    const std::size_t pi = static_cast<std::size_t>(p);
    const int mode = modes[pi];
    const std::string model = ftext::Trimmed_Both(Sharp_Model[pi]);
    const float factor_value = Phases[pi].Sharp_Factor;
    const bool exponent = model == "EXPONENT";
    const auto& asym = Asym_Atoms[pi].Atoms;
    const auto& cella = Cell_Atoms[pi].Atoms;
    const gemlat::Cell_Type& cell = Cells[pi];
    const int n = static_cast<int>(asym.size());
    // Asymmetric atoms in the frame of the (super)cell the cell atoms are given in.
    const auto& sc = Phases[pi].Supercell;
    auto frame = [&](const gemlat::Vec3f& x) {
      return gemlat::Vec3f{x[0] / static_cast<float>(sc[0]), x[1] / static_cast<float>(sc[1]),
                           x[2] / static_cast<float>(sc[2])};
    };
    // The cell atoms of the identity (the asymmetric unit and its lattice translates) at their
    // distance r from asymmetric atom i, with the factor at that distance.
    // With closest, the distance is that of the closest lattice translate of the cell atom.
    auto for_identity_atoms = [&](int i, auto&& take, bool closest = false) {
      for (std::size_t j = 0; j < cella.size() && j < Atom_Op_Index[pi].size(); ++j) {
        if (Atom_Op_Index[pi][j] != 1) continue;
        const int parent = Atom_Parent_Index[pi][j];
        if (parent < 0 || parent >= n) continue;
        const gemlat::Vec3f xi = frame(asym[static_cast<std::size_t>(i)].X);
        const float r = closest ? Closest_Distance(cell, xi, cella[j].X) : Distance(cell, xi, cella[j].X);
        take(j, parent, r, exponent ? 1.0f - std::exp(-factor_value * r) : factor_value);
      }
    };
    if (mode == 1) {
      // Restraint distances: a pair whose labels are those of one of the phase's distance
      // restraints, at a distance within 0.5 A of the restraint's (the distance of the
      // closest translate, as the restraint takes it).
      const int first = Dist_First[pi], count = Applied_Distance_Restraints(p);
      if (count == 0) {
        // Said, where a list of no pairs would leave the user to guess why.
        const std::string why = " => Phase " + std::to_string(p + 1) +
                                ": MODEL_SHARPF RESTR_DIST sharpens no distance: the phase applies no distance restraint"
                                " in this run";
        units::Write_Record(units::STDOUT_UNIT, why);
        if (units::Inquire_Unit(Lun_Out).opened) units::Write_Record(Lun_Out, why);
        if (list) text += "Mode  :Restr_Dist\nModel :" + model + "\n" + why + "\n";
      }
      if (any_restraints) {
        if (list && count > 0) {
          text += "Mode  :Restr_Dist\nModel :" + model + "\n";
          text += "   Ndist  N_rest   Num(i)  Num(j) Numr(i1) Numr(i2)  Atm(i)-Lab   Atm(j)-Lab     Dis_rest     rij\n";
        }
        int matched = 0;
        for (int i = 0; i < n; ++i)
          for_identity_atoms(i, [&](std::size_t j, int parent, float r, float f) {
            for (int k = first; k < first + count && k < static_cast<int>(Dist_Restraints.size()); ++k) {
              const Distance_Restraint& d = Dist_Restraints[static_cast<std::size_t>(k)];
              if (d.Atom1 < 1 || d.Atom1 > n || d.Atom2 < 1 || d.Atom2 > n) continue;
              if (Label10(asym[static_cast<std::size_t>(d.Atom1 - 1)].Label) != Label10(asym[static_cast<std::size_t>(i)].Label) ||
                  Label10(asym[static_cast<std::size_t>(d.Atom2 - 1)].Label) != Label10(asym[static_cast<std::size_t>(parent)].Label) ||
                  !(std::fabs(d.Obs - r) < 0.5f))
                continue;
              ++matched;
              Sharp_Pairs[pi][j][static_cast<std::size_t>(i)] = true;
              if (list)
                text += fortio::Format("(6I8)", matched, k + 1, i + 1, static_cast<int>(j) + 1, d.Atom1, d.Atom2) +
                        "        " + Pad(asym[static_cast<std::size_t>(i)].Label, 10) + "  " +
                        Pad(asym[static_cast<std::size_t>(parent)].Label, 10) +
                        fortio::Format("(2F10.4,A,F10.5)", d.Obs, r, std::string("  Sharpening Factor:"), f) + "\n";
            }
          }, true);
      }
    } else if (mode == 2) {
      if (list) {
        text += "Mode  :Intra_Dist\nModel :" + model + "\n";
        text += "   Ndist   Num(i)  Num(j)   Atm(i)-Lab   Atm(j)-Lab    Intra_Dist     rij\n";
      }
      struct Pair { int A, B; float D; };
      std::vector<Pair> table;
      for (int a = 0; a < n - 1; ++a)
        for (int b = a + 1; b < n; ++b)
          table.push_back({a, b, Distance(cell, frame(asym[static_cast<std::size_t>(a)].X), frame(asym[static_cast<std::size_t>(b)].X))});
      for (int i = 0; i < n; ++i)
        for_identity_atoms(i, [&](std::size_t j, int parent, float r, float f) {
          for (std::size_t v = 0; v < table.size(); ++v) {
            if (table[v].A != i || table[v].B != parent || std::fabs(table[v].D - r) >= 0.5f) continue;
            Sharp_Pairs[pi][j][static_cast<std::size_t>(i)] = true;
            if (list)
              text += fortio::Format("(3I8)", static_cast<int>(v) + 1, i + 1, static_cast<int>(j) + 1) +
                      "       " + Pad(asym[static_cast<std::size_t>(i)].Label, 10) + "  " +
                      Pad(asym[static_cast<std::size_t>(parent)].Label, 10) +
                      fortio::Format("(2F10.4,A,F10.4)", table[v].D, r, std::string("  Sharpening Factor:"), f) + "\n";
            break;
          }
        });
    } else if (mode == 3) {
      if (list)
        text += "Mode  :All_Dist  \nModel :" + model +
                "\nAll interatomic distances are affected by the sharpening factor\n";
      Set_All(true);
    } else {
      Set_All(false);
    }
  }
  if (list) {
    const std::string name = ftext::Trimmed_Both(code) + "_dist_sharp.out";
    if (!osys::Write_File_Atomically(name, text))
      Terminate_With_Message("Error opening the file: " + name + " (" + osys::Last_Error() + ")");
  }
}

}  // namespace pairan
