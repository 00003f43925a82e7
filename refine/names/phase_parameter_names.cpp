/*
 * Turns the index of a phase parameter in a pattern into its printable name. Indices 1 to 94 go
 * through Base_Name, which picks a base and an optional number from the context; the caller then
 * joins the phase and pattern endings to them. The other indices are handled in the caller itself.
 * The overload without a context fills one from the global control-file model and passes it on.
 * Names built by Write_Name carry the overflow marker when they do not fit, while those built by
 * Cut_Into are simply cut.
 */
#include "refine/names/phase_parameter_names.h"

#include <array>
#include <cstdlib>

#include "platform/text/fixed_text.h"
#include "refine/names/parameter_names.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/phase_pattern_lines.h"

namespace rivano {

namespace {

// The base name (and number, -1 for none) of an index 1 to 97; empty base: blank name.
struct Base {
  std::string name;
  int n = -1;
};

// The order of the tests matters. Cell slots 6 to 11 come first because they keep their names in
// every context. Irf 4 comes next because it reuses many profile and strain slots up to 40 for the
// Scale, Dom_x and Ext series; above 40 it changes nothing.
Base Base_Name(const Phase_Name_Context& c, int i) {
  const bool ii = c.Irf == 4;
  const bool dom = c.N_Domains > 0;
  const int uni = c.Uni, npr = c.Npr;
  if (i <= 19) {
    if (i >= 6 && i <= 11) {
      static constexpr std::array<const char*, 6> cell{"Cell_A", "Cell_B", "Cell_C",
                                                       "Cell_D", "Cell_E", "Cell_F"};
      return {cell[static_cast<std::size_t>(i - 6)]};
    }
    if (ii) {
      if (i == 1) return {dom ? "Scale" : "Scale1"};
      // The Scale numbers run on without a gap over scattered slots: 2 to 5 give Scale2 to Scale5,
      // 12 gives Scale6 and 20 goes on with Scale7. With domains each number is one lower, because
      // slot 1 is then the plain Scale and slot 2 is Dom_x1.
      if (i <= 5) return dom ? Base{"Dom_x", i - 1} : Base{"Scale", i};
      if (i == 12) return dom ? Base{"Dom_x", 5} : Base{"Scale", 6};
      return {"Ext", i - 12};
    }
    switch (i) {
      case 1: return {"Scale"};
      case 2: return {"Bover"};
      case 12: return {"Or1"};
      case 13: return {"Or2"};
      case 18: return {"Strain1"};
      case 19: return {"Strain2"};
      default: break;
    }
    if (uni == 1) {
      // Subscripted by the slot itself. The blanks at 6 to 13, 18 and 19 are not reached, since
      // the returns above have named those slots.
      static constexpr std::array<const char*, 20> tof{"", "", "", "Sig-2", "Sig-1", "Sig-0", "", "",
                                                       "", "", "", "", "", "", "Alpha0", "XTOF",
                                                       "YTOF", "ExtTOF", "", ""};
      return {tof[static_cast<std::size_t>(i)]};
    }
    if (i == 14) return {"Asym1"};
    if (uni == 2) {
      // Energy dispersive: HG^2 = U E^2 + V E + W, the Lorentzian X E + Y (Npr 7), the shape
      // of a pseudo-Voigt or Pearson VII.
      switch (i) {
        case 3: return {"U-ED"};
        case 4: return {"V-ED"};
        case 5: return {"W-ED"};
        case 15: return {"X-ED"};
        case 16: return {"Y-ED"};
        case 17: return {npr == 5 ? "EtaPV" : npr == 6 ? "MPears" : ""};
        default: return {};
      }
    }
    if (uni != 0) return {};
    const bool split = npr == 11;
    switch (i) {
      case 3: return {split ? "U-left" : "U-Cagl"};
      case 4: return {split ? "V-left" : "V-Cagl"};
      case 5: return {split ? "W-left" : "W-Cagl"};
      case 15: return {split ? "X-left" : "X-tan"};
      case 16: return {split ? "Y-left" : "Y-cos"};
      case 17: return {npr == 5 || npr == 12 ? "EtaPV" : npr == 6 ? "MPears" : ""};
      default: return {};
    }
  }
  if (i <= 40) {
    // Slot 35 is settled before the Irf 4 series, which steps over it: 34 is Scale21 and 36 is
    // Scale22. Time of flight takes precedence over Irf 4 here.
    if (i == 35) {
      if (uni == 1) return {"Beta0"};
      return {ii ? "x-Lamb1_2" : "Asym2"};
    }
    if (ii) {
      if (i <= 32) return dom ? Base{"Dom_x", i - 14} : Base{"Scale", i - 13};
      if (i == 33 || i == 34) return dom ? Base{"Dom_x", i - 14} : Base{"Scale", i - 13};
      if (i <= 38) return dom ? Base{"Dom_x", i - 15} : Base{"Scale", i - 14};
      if (i == 39) return {"Chir_frac"};
      return {};
    }
    // Strain1 and Strain2 sit in slots 18 and 19, so slot 20 is Strain3 and slot 32 is Strain15.
    if (i <= 32) return {"Strain", i - 17};
    switch (i) {
      case 33: return {"LorStr"};
      case 34: return {uni == 1 ? "Z1" : "G-Size"};
      case 36: return {uni == 1 ? "Alpha1" : "Asym3"};
      case 37: return {uni == 1 ? "Beta1" : "Asym4"};
      case 38: return {"Shift1"};
      case 39: return {"Shift2"};
      default: return {"Shift3"};
    }
  }
  if (i <= 63) {
    if (i >= 43 && i <= 45) return {i == 43 ? "U-Lam2" : i == 44 ? "V-Lam2" : "W-Lam2"};
    if (i >= 52 && i <= 59) return {"Size", i - 50};
    if (i >= 60) {
      static constexpr std::array<const char*, 4> t{"Alph0t", "Beta0t", "Alph1t", "Beta1t"};
      return {t[static_cast<std::size_t>(i - 60)]};
    }
    static constexpr std::array<const char*, 11> tof{"TOF_Abs1", "TOF_Abs2", "", "", "", "Gam-2",
                                                     "Gam-1", "Gam-0", "LStr", "LSiz", "Z0"};
    static constexpr std::array<const char*, 11> cw{"Shp1", "Shp2", "", "", "", "U-Rght",
                                                    "V-Rght", "W-Rght", "EtaRght0", "X-Rght", "L-Size"};
    // Both tables start at slot 41. Their blanks at offsets 2 to 4 are slots 43 to 45, already
    // returned above for every pattern kind.
    const auto k = static_cast<std::size_t>(i - 41);
    if (uni == 1) return {tof[k]};
    if ((i == 41 || i == 42) && (npr == 7 || npr == 12)) return {i == 41 ? "SL_asym" : "DL_asym"};
    return {cw[k]};
  }
  if (i <= 84) {
    // The sign of ModS does not matter. The Laue-class model splits the 21 slots into D2_Shf1 to
    // D2_Shf6 (64 to 69) and D4_Shf1 to D4_Shf15 (70 to 84).
    if (std::abs(c.ModS) >= 100) return i <= 69 ? Base{"D2_Shf", i - 63} : Base{"D4_Shf", i - 69};
    return {"Shf", i - 63};
  }
  // Slots 85 to 94 hold five pairs: 85 is PO_MDol_1, 86 is PO_Frac_1 and 94 (k = 10) is PO_Frac_5.
  const int k = i - 84;
  if (k % 2 == 1) return {"PO_MDol_", (k + 1) / 2};
  return {"PO_Frac_", k / 2};
}

void Cut_Into(std::string& entry, const std::string& text) {
  const std::size_t w = entry.size();
  std::string t = text.substr(0, w);
  t.resize(w, ' ');
  entry = t;
}

}  // namespace

void Name_Phase_Parameters(const Phase_Name_Context& c, int phase, int index, int pattern,
                           std::string& entry) {
  // Blanked first, so that each return below that writes nothing leaves a blank name of the
  // caller's width.
  entry.assign(entry.size(), ' ');
  const std::string ph = "_ph" + std::to_string(phase);
  const std::string pat = "_pat" + std::to_string(pattern);
  if (index <= 0) {
    Write_Name(entry, {"PAR_unknown", ph, pat});
    return;
  }
  if (index >= 95 && index <= 97) {
    static constexpr std::array<const char*, 3> sh{"phZero", "phSyCos", "phSySin"};
    Cut_Into(entry, sh[static_cast<std::size_t>(index - 95)] + ph + pat);
    return;
  }
  if (index >= 98) {
    if (c.Furth > 0 && index <= c.Last_Further_Index) {
      const auto k = static_cast<std::size_t>(index - 98);
      // A further parameter without an entry in the list still gets its phase and pattern endings,
      // with nothing before them.
      const std::string nm = k < c.Further_Parameter_Names.size()
                                 ? ftext::Trimmed(c.Further_Parameter_Names[k].substr(0, 14))
                                 : std::string();
      Cut_Into(entry, nm + ph + pat);
      return;
    }
    // Special reflections follow the last further parameter, five slots each. The remainder picks
    // the name, so the fifth slot of a reflection has remainder 0: r = 5 is DYG2_ref1 and r = 6 is
    // DHG2_ref2.
    const int r = index - c.Last_Further_Index;
    if (c.Nsp_Ref > 0 && r > 0) {
      static constexpr std::array<const char*, 5> sp{"DYG2_ref", "DHG2_ref", "DHLo_ref", "Shft_ref",
                                                     "DUS1_ref"};
      Write_Name(entry, {sp[static_cast<std::size_t>(r % 5)], std::to_string((r - 1) / 5 + 1), ph, pat});
    }
    return;
  }
  const Base b = Base_Name(c, index);
  if (b.name.empty()) return;
  if (b.n < 0) Write_Name(entry, {b.name, ph, pat});
  else Write_Name(entry, {b.name, std::to_string(b.n), ph, pat});
}

void Name_Phase_Parameters(int phase, int index, int pattern, std::string& entry) {
  // A phase or pattern number outside the limits skips the reads of the model and keeps the
  // context's defaults, so the arrays are not indexed with it and a name is still made.
  Phase_Name_Context c;
  if (phase >= 1 && phase <= lim::NPHT) {
    const Phase_Record& p = Pcr_Model_State().Phases[static_cast<std::size_t>(phase - 1)];
    if (pattern >= 1 && pattern <= lim::NPATT) {
      c.Irf = p.Irf[static_cast<std::size_t>(pattern - 1)];
      c.Nsp_Ref = p.Pp[static_cast<std::size_t>(pattern - 1)].Nsp_Ref;
    }
    c.Furth = p.Furth;
    c.Last_Further_Index = p.Last_Further_Slot;
    // The amplitudes of a mode phase are named in its mode block.
    if (p.Jbt == 6 || p.Jbt == -6) c.Further_Parameter_Names = Modes_Of(phase).Amplitude_Names;
    // The TLS values of a rigid-body phase carry the names given with them.
    if (p.Jbt == 4 || p.Jbt == -4) c.Further_Parameter_Names = Profile_Of(phase).Further_Names;
  }
  if (pattern >= 1 && pattern <= lim::NPATT) {
    c.Uni = pcr::Pat(pattern).Uni;
    c.Npr = pcr::Pat(pattern).Npr;
  }
  Name_Phase_Parameters(c, phase, index, pattern, entry);
}

}  // namespace rivano
