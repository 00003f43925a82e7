/*
 * Walks the control-file model in a fixed order and names the refined parameters from the slots
 * that own them. Walk_Parameter_Owners works out a parameter number for a slot and passes it to a
 * visitor with a function that can write the name; Build_Parameter_Names is such a visitor and
 * fills NAMPAR. Several slots may share a number and the first one visited supplies the name, so a
 * change in walk order changes the table.
 */
#include "refine/names/parameter_name_table.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "refine/dims/dims_state.h"
#include "refine/names/parameter_names.h"
#include "refine/names/phase_parameter_names.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/refinement_codes.h"

namespace rivano {

namespace {

// The parameter number of an owner: the stored number once the codes are decoded, else the
// integer part of |code| / 10.
int Owner_Number(int number, float code) {
  // Before decoding, a code of 21.0 belongs to parameter 2, and a code below 10 in size gives 0,
  // which means not refined.
  if (Codes_Decoded) return number;
  const double k = std::floor(std::fabs(static_cast<double>(code)) / 10.0);
  // Written as a negated comparison so that NaN is caught too; converting such a value to int
  // would be undefined.
  if (!(k < 2147483647.0)) return 0;
  return static_cast<int>(k);
}

// Domain numbers are stored as float, so they need the same range test before the conversion.
// While codes are undecoded the stored number isn't used, hence the 0 passed on.
int Real_Number(float number, float code) {
  if (Codes_Decoded) {
    if (!(std::fabs(number) < 2147483647.0f)) return 0;
    return static_cast<int>(number);
  }
  return Owner_Number(0, code);
}

}  // namespace

void Walk_Parameter_Owners(const std::function<void(int, const std::function<void(std::string&)>&)>& visit) {
  Pcr_Model& md = Pcr_Model_State();
  // Most slots refine nothing: their namers are not even made.
  auto owner = [&visit](int k, const auto& name) {
    if (k >= 1) visit(k, name);
  };
  const int nph = std::clamp(md.Head.Nph, 0, lim::NPHT);
  int atom = 0;
  for (int p = 1; p <= nph; ++p) {
    const Phase_Record& ph = md.Phases[static_cast<std::size_t>(p - 1)];
    const int nat = std::clamp(ph.Nat, 0, lim::NATS - atom);
    for (int a = 1; a <= nat; ++a) {
      const int g = atom + a;
      for (int m = 1; m <= lim::NAT_P; ++m)
        owner(Owner_Number(md.Atom_Parameters.N(g, m), md.Atom_Parameters.C(g, m)),
              [g, m, p](std::string& e) { Name_Atom_Parameters(g, m, p, e); });
    }
    atom += nat;
    // The smallest of the stated count and the two array sizes, so neither array is read past its
    // end.
    const std::size_t nvk = std::min({static_cast<std::size_t>(std::max(ph.Nvk, 0)),
                                      ph.Propagation_Vector_Numbers.size(),
                                      ph.Propagation_Vector_Codes.size()});
    for (std::size_t v = 0; v < nvk; ++v)
      for (int c = 1; c <= 3; ++c)
        owner(Owner_Number(ph.Propagation_Vector_Numbers[v][static_cast<std::size_t>(c - 1)],
                           ph.Propagation_Vector_Codes[v][static_cast<std::size_t>(c - 1)]),
              [p, v, c](std::string& e) { Name_Kvector_Parameters(p, static_cast<int>(v) + 1, c, e); });
    const int set = ph.Domain_Set_Of_Phase;
    // Set numbers count from 1, and a phase with a number outside the range has no domains to
    // visit.
    if (set >= 1 && set <= lim::N_DOMAIN_SETS) {
      const auto& doms = md.Domain_Sets[static_cast<std::size_t>(set - 1)].domains;
      for (std::size_t d = 0; d < doms.size(); ++d)
        for (int kind = 1; kind <= 2; ++kind)
          owner(Real_Number(doms[d].number[static_cast<std::size_t>(kind - 1)],
                            doms[d].code[static_cast<std::size_t>(kind - 1)]),
                [p, kind, d](std::string& e) { Name_Magdom_Parameters(p, kind, static_cast<int>(d) + 1, e); });
    }
  }
  // The pattern count is held to what both parameter arrays have room for, as the loop reads them
  // together.
  const int npatt = std::clamp(md.Head.NPATT, 0,
                               std::min(md.Phase_Pattern_Parameters.patterns, md.Pattern_Global_Parameters.patterns));
  for (int w = 1; w <= npatt; ++w) {
    for (int p = 1; p <= nph; ++p)
      for (int i = 1; i <= lim::MPAR; ++i)
        owner(Owner_Number(md.Phase_Pattern_Parameters.N(p, i, w), md.Phase_Pattern_Parameters.C(p, i, w)),
              [p, i, w](std::string& e) { Name_Phase_Parameters(p, i, w, e); });
    for (int i = 1; i <= lim::NGL; ++i)
      owner(Owner_Number(md.Pattern_Global_Parameters.N(i, w), md.Pattern_Global_Parameters.C(i, w)),
            [i, w](std::string& e) { Name_Pattern_Parameters(i, w, e); });
  }
}

void Build_Parameter_Names(int n) {
  auto& names = Dims().Arrays.Refinable_Parameters.NAMPAR;
  if (!names.Allocated() || n < 1) return;
  n = static_cast<int>(std::min<std::int64_t>(n, names.Extent(0)));
  // One element more than n, so that parameter numbers starting at 1 can be used directly as
  // subscripts.
  std::vector<char> named(static_cast<std::size_t>(n) + 1, 0);
  std::string entry(20, ' ');
  Walk_Parameter_Owners([&](int k, const std::function<void(std::string&)>& name) {
    if (k < 1 || k > n || named[static_cast<std::size_t>(k)]) return;
    // Namers take the field width from the string's size, so the entry must be 20 blanks again
    // before each call.
    entry.assign(20, ' ');
    name(entry);
    names(k).Set(entry);
    named[static_cast<std::size_t>(k)] = 1;
  });
}

}  // namespace rivano
