/*
 * Resolves a printed parameter name to the kind, index, atom, phase and pattern it belongs to. The
 * suffixes _ph and _pat decide the kind first; the text before them is then matched against name
 * tables, numbered families, or the names and atom labels held in a Lookup_Model. That model is a
 * copy of what the search needs, taken from the control-file state by
 * Lookup_Model_From_Control_File, so it must be built again after the state changes. The search
 * itself reads only the name, the tables and this copy, and hands out an owner only when the whole
 * name is resolved.
 */
#include "refine/names/parameter_lookup.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include "platform/text/fixed_text.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"

namespace rivano {

namespace {

bool Same(std::string_view a, std::string_view b) { return ftext::Upper(a) == ftext::Upper(b); }

// A plain decimal integer, leading blanks allowed.
std::optional<int> Number(std::string_view s) {
  // Leading blanks are skipped, but a sign, a trailing blank or an empty field gives no number.
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i == s.size()) return std::nullopt;
  long v = 0;
  for (; i < s.size(); ++i) {
    // The cast is needed because isdigit is undefined for negative char values.
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
    v = v * 10 + (s[i] - '0');
    // Checked after each digit, so v can't overflow however long the digit string is; 1000000
    // itself still passes.
    if (v > 1000000) return std::nullopt;
  }
  return static_cast<int>(v);
}

struct Row {
  const char* name;
  int index;
};

// Several names may share an index, because a slot has a different meaning under different
// profiles: Scale3, Sig-2 and U-cagl all give 3. The list is put together on the first call and
// kept, so later calls return the same table.
const std::vector<Row>& Phase_Parameter_Name_Table() {
  static const std::vector<Row> t = [] {
    std::vector<Row> r = {
        {"Scale1", 1},  {"Scale", 1},    {"Scale2", 2},   {"Bover", 2},    {"Scale3", 3},
        {"Sig-2", 3},   {"U-left", 3},   {"U-cagl", 3},   {"Scale4", 4},   {"Sig-1", 4},
        {"V-left", 4},  {"V-cagl", 4},   {"Scale5", 5},   {"Sig-0", 5},    {"W-left", 5},
        {"W-cagl", 5},  {"Cell_A", 6},   {"Cell_B", 7},   {"Cell_C", 8},   {"Cell_D", 9},
        {"Cell_E", 10}, {"Cell_F", 11},  {"Scale6", 12},  {"Or1", 12},     {"Ext1", 13},
        {"Or2", 13},    {"Ext2", 14},    {"Alpha0", 14},  {"Asym1", 14},   {"Ext3", 15},
        {"XTOF", 15},   {"X-left", 15},  {"X-tan", 15},   {"Ext4", 16},    {"YTOF", 16},
        {"Y-left", 16}, {"Y-cos", 16},   {"Ext5", 17},    {"ExtTOF", 17},  {"EtaPV", 17},
        {"MPears", 17}, {"Ext6", 18},    {"Strain1", 18}, {"Ext7", 19},    {"Strain2", 19},
        {"LorStr", 33}, {"Scale20", 33}, {"Z1", 34},      {"G-Size", 34},  {"Scale21", 34},
        {"Beta0", 35},  {"Asym2", 35},   {"Alpha1", 36},  {"Asym3", 36},   {"Scale22", 36},
        {"Beta1", 37},  {"Asym4", 37},   {"Scale23", 37}, {"Shift1", 38},  {"Scale24", 38},
        {"Shift2", 39}, {"Shift3", 40},  {"TOF_Abs1", 41}, {"SL_asym", 41}, {"Shp1", 41},
        {"TOF_Abs2", 42}, {"DL_asym", 42}, {"Shp2", 42},  {"U-Lam2", 43},  {"V-Lam2", 44},
        {"W-Lam2", 45}, {"Gam-2", 46},   {"U-Rght", 46},  {"Gam-1", 47},   {"V-Rght", 47},
        {"Gam-0", 48},  {"W-Rght", 48},  {"LStr", 49},    {"EtaRght0", 49}, {"LSiz", 50},
        {"X-Rght", 50}, {"Z0", 51},      {"L-Size", 51},  {"Size1", 51},   {"Alph0t", 60},
        {"Beta0t", 61}, {"Alph1t", 62},  {"Beta1t", 63},  {"phZero", 95},  {"phSyCos", 96},
        {"phSySin", 97}, {"U-ED", 3},    {"V-ED", 4},     {"W-ED", 5},     {"X-ED", 15},
        {"Y-ED", 16}};
    static const char* strain[] = {"Strain3",  "Strain4",  "Strain5",  "Strain6", "Strain7",
                                   "Strain8",  "Strain9",  "Strain10", "Strain11", "Strain12",
                                   "Strain13", "Strain14", "Strain15"};
    static const char* scale[] = {"Scale7",  "Scale8",  "Scale9",  "Scale10", "Scale11",
                                  "Scale12", "Scale13", "Scale14", "Scale15", "Scale16",
                                  "Scale17", "Scale18", "Scale19"};
    // Both series run in step over slots 20 to 32: k = 0 gives Strain3 and Scale7 slot 20, k = 12
    // gives Strain15 and Scale19 slot 32.
    for (int k = 0; k <= 12; ++k) {
      r.push_back({strain[k], 20 + k});
      r.push_back({scale[k], 20 + k});
    }
    static const char* size[] = {"Size2", "Size3", "Size4", "Size5", "Size6", "Size7", "Size8", "Size9"};
    // Size2 to Size9 take slots 52 to 59, following Size1 at 51.
    for (int k = 0; k < 8; ++k) r.push_back({size[k], 52 + k});
    return r;
  }();
  return t;
}

// Numbered families: a member n has its own index.
struct Family {
  const char* name;
  int first, step, count;
};
constexpr Family kFamilies[] = {
    {"D2_Shf", 64, 1, 6}, {"D4_Shf", 70, 1, 15}, {"Shf", 64, 1, 21},
    {"PO_MDol_", 85, 2, 5}, {"PO_Frac_", 86, 2, 5}};

// Names that differ by kind of pattern share an index, so the search needs no knowledge of the
// pattern's type. Background terms are not listed, as they are worked out from their number.
constexpr Row kPatternNames[] = {
    {"Zero", 1},     {"SyCos", 2},   {"Dtt1", 2},     {"SySin", 3},       {"Dtt2", 3},
    {"Ztherm", 4},   {"Dtt1t", 5},   {"Dtt2t", 6},    {"Xcross", 7},      {"Wcross", 8},
    {"Lambda", 9},   {"TOF_2Theta", 9}, {"P0_mabs", 10}, {"Cp_mabs", 11}, {"Tau_mabs", 12},
    {"Lambda_rat", 13}, {"StE1", 2},  {"StE2", 3},     {"ED_2Theta", 9}};

// Some prefixes begin with another one, such as X_RGB_ with X_, so a search must take the longest
// match and not the first. FF is followed by a number, and its 19 serves as a marker for that
// case.
constexpr Row kAtomPrefixes[] = {
    {"X_", 1},      {"Y_", 2},      {"Z_", 3},      {"Biso_", 4},   {"Occ_", 5},    {"C1_", 6},
    {"Rx_", 6},     {"Rmom_", 6},   {"Mr_", 6},     {"C2_", 7},     {"Ry_", 7},     {"RPhi_", 7},
    {"ThRGB_", 7},  {"Mi_", 7},     {"C3_", 8},     {"Rz_", 8},     {"RThet_", 8},  {"PhRGB_", 8},
    {"HChi_", 8},   {"C4_", 9},     {"Ix_", 9},     {"Imon_", 9},   {"Dm_In_", 9},  {"HPhi_", 9},
    {"C5_", 10},    {"Iy_", 10},    {"IPhi_", 10},  {"TheIn_", 10}, {"HThet_", 10}, {"C6_", 11},
    {"Iz_", 11},    {"IThet_", 11}, {"PhiIn_", 11}, {"Mphas_", 12}, {"X_RGB_", 12}, {"C7_", 13},
    {"bet11_", 13}, {"Y_RGB_", 13}, {"C8_", 14},    {"bet22_", 14}, {"Z_RGB_", 14}, {"C9_", 15},
    {"bet33_", 15}, {"ChRGB_", 15}, {"bet12_", 16}, {"bet13_", 17}, {"bet23_", 18}, {"FF", 19}};

// The order matters: the position in this list, counted from 1, is the offset within a special
// reflection's group of five slots.
constexpr const char* kSpecial[] = {"DHG2_ref", "DHLo_ref", "Shft_ref", "DUS1_ref", "DYG2_ref"};

// Tries the fixed names, the numbered families, the phase's further names and last the special
// reflections, and returns 0 when nothing fits. Status becomes 2 only for a recognised name with a
// bad number. The first two searches ignore case; the last two don't. The pattern must already lie
// within 1 to NPATT, since it subscripts Nsp_Ref.
int Phase_Index(std::string_view base, const Lookup_Phase& ph, int pattern, int& status) {
  for (const Row& r : Phase_Parameter_Name_Table())
    if (Same(base, r.name)) return r.index;
  const std::string ub = ftext::Upper(base);
  for (const Family& f : kFamilies) {
    const std::string un = ftext::Upper(f.name);
    if (ub.size() > un.size() && ub.compare(0, un.size(), un) == 0) {
      const auto n = Number(std::string_view(base).substr(un.size()));
      // Text after the family name that isn't a number is no error yet, because a further name may
      // begin the same way.
      if (!n) continue;
      if (*n < 1 || *n > f.count) {
        status = 2;
        return 0;
      }
      return f.first + f.step * (*n - 1);
    }
  }
  // Furth may be larger than the number of names supplied, so the smaller of the two bounds the
  // loop.
  const int nf = std::min<int>(ph.Furth, static_cast<int>(ph.Further_Names.size()));
  for (int k = 1; k <= nf; ++k) {
    const std::string& fn = ph.Further_Names[static_cast<std::size_t>(k - 1)];
    if (std::string_view(fn).substr(0, ftext::Len_Trim(fn)) == base) return 97 + k;
  }
  if (ph.Nsp_Ref[static_cast<std::size_t>(pattern - 1)] != 0)
    for (int m = 1; m <= 5; ++m) {
      const std::string_view sp = kSpecial[m - 1];
      if (base.size() > sp.size() && base.substr(0, sp.size()) == sp) {
        const auto r = Number(base.substr(sp.size()));
        if (!r || *r < 1) {
          status = 2;
          return 0;
        }
        // Each reflection owns five slots after the last further one. With Last_Further_Index 97,
        // DHLo_ref2 gives 97 + 5 + 2 = 104.
        return ph.Last_Further_Index + 5 * (*r - 1) + m;
      }
    }
  return 0;
}

}  // namespace

Lookup_Model Lookup_Model_From_Control_File() {
  Lookup_Model m;
  const Pcr_Model& md = Pcr_Model_State();
  const int nph = std::clamp(md.Head.Nph, 0, lim::NPHT);
  int atom = 0;
  for (int p = 0; p < nph; ++p) {
    const Phase_Record& pr = md.Phases[static_cast<std::size_t>(p)];
    Lookup_Phase lp;
    // Atoms of all phases lie one after another in a single list, with atom as the offset of the
    // current phase. The clamp turns a negative count into 0 and keeps the sum within NATS.
    const int nat = std::clamp(pr.Nat, 0, lim::NATS - atom);
    for (int a = 0; a < nat; ++a) lp.Labels.push_back(md.Atoms[static_cast<std::size_t>(atom + a)].Label);
    atom += nat;
    lp.Furth = pr.Furth;
    lp.Last_Further_Index = pr.Last_Further_Slot;
    // The further parameters carry the names the naming gives them: the amplitudes of a
    // mode phase, the TLS values of a rigid-body phase.
    const std::vector<std::string>* further = nullptr;
    if (pr.Jbt == 6 || pr.Jbt == -6) further = &Mode_Blocks().Phases[static_cast<std::size_t>(p)].Amplitude_Names;
    if ((pr.Jbt == 4 || pr.Jbt == -4) && Phase_Profile().Phases[static_cast<std::size_t>(p)])
      further = &Phase_Profile().Phases[static_cast<std::size_t>(p)]->Further_Names;
    // Names are cut to 14 characters and trimmed before they are stored, so a search must use the
    // shortened form.
    if (further)
      for (const std::string& n : *further) lp.Further_Names.push_back(ftext::Trimmed(n.substr(0, 14)));
    for (std::size_t q = 0; q < lp.Nsp_Ref.size(); ++q) lp.Nsp_Ref[q] = pr.Pp[q].Nsp_Ref;
    m.Phases.push_back(std::move(lp));
  }
  return m;
}

int Find_Parameter_By_Name(std::string_view name, const Lookup_Model& model, Parameter_Owner& owner) {
  owner = Parameter_Owner{};
  std::size_t lead = 0;
  while (lead < name.size() && name[lead] == ' ') ++lead;
  std::string_view w = name.substr(lead);
  w = w.substr(0, ftext::Len_Trim(w));
  // Both suffixes are searched with exact case, and the first occurrence counts.
  const std::size_t pat = w.find("_pat");
  const std::size_t ph = w.find("_ph");
  Parameter_Owner o;
  int status = 0;
  // Turns a parsed phase number into its phase, recording it in o. A missing or out-of-range
  // number sets status 2 and gives null, which ends the branch that asked.
  auto phase_of = [&](std::optional<int> n) -> const Lookup_Phase* {
    if (!n || *n < 1 || *n > static_cast<int>(model.Phases.size())) {
      status = 2;
      return nullptr;
    }
    o.phase = *n;
    return &model.Phases[static_cast<std::size_t>(*n - 1)];
  };
  auto pattern_of = [&](std::optional<int> n) {
    if (!n || *n < 1 || *n > NPATT) {
      status = 2;
      return false;
    }
    o.pattern = *n;
    return true;
  };
  bool found = false;
  if (pat != std::string_view::npos && ph != std::string_view::npos) {
    // The phase suffix has to come first; the length computed below would otherwise go negative.
    if (ph > pat) return 1;
    o.kind = 3;
    // For Scale1_ph2_pat1, ph is 6 and pat is 10, so the phase number is the single character at 9
    // and the pattern number starts at 14.
    const Lookup_Phase* lp = phase_of(Number(w.substr(ph + 3, pat - ph - 3)));
    if (lp && pattern_of(Number(w.substr(pat + 4)))) {
      o.index = Phase_Index(w.substr(0, ph), *lp, o.pattern, status);
      found = o.index > 0;
    }
  } else if (pat != std::string_view::npos) {
    o.kind = 1;
    if (pattern_of(Number(w.substr(pat + 4)))) {
      const std::string_view base = w.substr(0, pat);
      for (const Row& r : kPatternNames)
        if (Same(base, r.name)) {
          o.index = r.index;
          break;
        }
      // Background terms count from 0: Bck_0 is index 14 and Bck_286 is index 300.
      if (o.index == 0 && base.size() > 4 && Same(base.substr(0, 4), "Bck_")) {
        const auto k = Number(base.substr(4));
        if (!k || *k > 286) status = 2;
        else o.index = 14 + *k;
      }
      found = o.index > 0;
    }
  } else if (pat == std::string_view::npos && w.size() >= 2 && w[0] == 'K' &&
             (w[1] == 'x' || w[1] == 'y' || w[1] == 'z')) {
    o.kind = 4;
    // Relies on x, y and z being consecutive characters, giving components 1, 2 and 3.
    o.index = w[1] - 'x' + 1;
    const std::size_t us = w.find('_');
    if (ph != std::string_view::npos && us != std::string_view::npos && us < ph) {
      const auto v = Number(w.substr(us + 1, ph - us - 1));
      if (phase_of(Number(w.substr(ph + 3)))) {
        // Only the lower bound is checked, as the lookup model holds no number of vectors per
        // phase.
        if (!v || *v < 1) status = 2;
        else {
          o.vector = *v;
          found = true;
        }
      }
    }
  } else if (pat == std::string_view::npos && ph != std::string_view::npos) {
    o.kind = 2;
    const Lookup_Phase* lp = phase_of(Number(w.substr(ph + 3)));
    if (lp) {
      const std::string uw = ftext::Upper(w);
      const Row* best = nullptr;
      for (const Row& r : kAtomPrefixes) {
        const std::string ur = ftext::Upper(r.name);
        if (uw.compare(0, ur.size(), ur) == 0 && (!best || ur.size() > std::string_view(best->name).size()))
          best = &r;
      }
      std::size_t label_at = 0;
      if (best && best->index == 19) {
        const std::size_t us = w.find('_');
        // For FF3_O1_ph1 the number is 3, the index 18 + 3 = 21 and the label starts at 4. A
        // missing number makes the name unknown, while one outside 1 to 46 is a range error.
        const auto n = us == std::string_view::npos ? std::nullopt : Number(w.substr(2, us - 2));
        if (!n || *n < 1 || *n > 46) {
          status = status ? status : (n ? 2 : 1);
          best = nullptr;
        } else {
          o.index = 18 + *n;
          label_at = us + 1;
        }
      } else if (best) {
        o.index = best->index;
        label_at = std::string_view(best->name).size();
      }
      // In X_ph1 the prefix X_ ends beyond the start of _ph, and without this test the label
      // length would wrap around.
      if (best && label_at <= ph) {
        const std::string_view label = w.substr(label_at, ph - label_at);
        // Atom numbers are global: if phase 1 has four atoms, the second atom of phase 2 is 4 + 1
        // + 1 = 6. Labels are compared with exact case, and the first of two equal labels wins.
        int first = 0;
        for (int p = 0; p < o.phase - 1; ++p)
          first += static_cast<int>(model.Phases[static_cast<std::size_t>(p)].Labels.size());
        for (std::size_t a = 0; a < lp->Labels.size(); ++a) {
          const std::string& l = lp->Labels[a];
          if (std::string_view(l).substr(0, ftext::Len_Trim(l)) == label) {
            o.atom = first + static_cast<int>(a) + 1;
            found = true;
            break;
          }
        }
      }
    }
  }
  // The partly filled o is dropped here, which leaves the caller's owner at the zeros set on
  // entry.
  if (!found) return status ? status : 1;
  owner = o;
  return 0;
}

}  // namespace rivano
