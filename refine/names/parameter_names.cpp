/*
 * Builds printable names for atom, propagation-vector, magnetic-domain and pattern parameters. A
 * namer picks a prefix from the parameter's index and the phase or pattern type, then Write_Name
 * joins it with the numbers and suffixes into the caller's string. The size of that string on
 * entry is the field width, and it is kept, so callers must size it beforehand. Overloads without
 * a context or pattern type read what they need from the control-file model and pass it on.
 */
#include "refine/names/parameter_names.h"

#include <array>

#include "platform/text/fixed_text.h"

#include <algorithm>
#include <cstdlib>
#include "refine/pcr/pcr_access.h"

namespace rivano {

// Items are added whole, stopping at the first that doesn't fit. With width 10, the items X_, Fe1,
// _ph and 123 would need 11, so the text stops at X_Fe1_ph; the marker is added and the result cut
// back to ten characters. Shorter names are padded with blanks.
void Write_Name(std::string& entry, std::initializer_list<std::string_view> items) {
  const std::size_t width = entry.size();
  std::string out;
  bool fits = true;
  for (std::string_view it : items) {
    if (out.size() + it.size() > width) {
      fits = false;
      break;
    }
    out.append(it);
  }
  if (!fits) {
    out = ftext::Trimmed(out) + " ..?";
    if (out.size() > width) out.resize(width);
  }
  out.resize(width, ' ');
  entry = out;
}

void Name_Atom_Parameters(const Atom_Name_Context& a, int m, int phase, std::string& entry) {
  // Cleared first, so an index of 0 or less leaves a blank field and not an old name.
  entry.assign(entry.size(), ' ');
  if (m <= 0) return;
  const std::string_view label = ftext::Trim(a.Label.size() > 6 ? std::string_view(a.Label).substr(0, 6)
                                                               : std::string_view(a.Label));
  const std::string ph = std::to_string(phase);
  // Index 19 is FF1, 20 is FF2 and so on; returning here also keeps m within the table of 19
  // prefixes below.
  if (m >= 19) {
    const std::string n = std::to_string(m - 18);
    Write_Name(entry, {"FF", n, "_", label, "_ph", ph});
    return;
  }
  static constexpr std::array<const char*, 19> common{
      "",       "X_",     "Y_",     "Z_",     "Biso_",  "Occ_",   "",
      "",       "",       "",       "",       "",       "",       "bet11_",
      "bet22_", "bet33_", "bet12_", "bet13_", "bet23_"};
  const char* prefix = common[static_cast<std::size_t>(m)];
  // The meaning of indices 6 to 15 depends on the phase. Isy -2 is tried first, then Hel 2, then
  // Jbt; a null entry means that table has no name for the index and the next choice applies. The
  // tables picked by Jbt have no null entries, so prefix is always set in the end.
  if (m >= 6 && m <= 15) {
    static constexpr std::array<const char*, 10> isy{"C1_", "C2_", "C3_", "C4_", "C5_",
                                                     "C6_", nullptr, "C7_", "C8_", "C9_"};
    static constexpr std::array<const char*, 10> hel{"Mr_", "Mi_", "HChi_", "HPhi_", "HThet_",
                                                     nullptr, nullptr, nullptr, nullptr, nullptr};
    static constexpr std::array<const char*, 10> cart{"Rx_", "Ry_", "Rz_", "Ix_", "Iy_",
                                                      "Iz_", "Mphas_", "bet11_", "bet22_", "bet33_"};
    static constexpr std::array<const char*, 10> sph{"Rmom_", "RPhi_", "RThet_", "Imon_", "IPhi_",
                                                     "IThet_", "Mphas_", "bet11_", "bet22_", "bet33_"};
    static constexpr std::array<const char*, 10> cone{"Rmom_", "RPhi_", "Mphas_", "PhCon_", "ThCon_",
                                                      "PhiIn_", "X_RGB_", "bet11_", "bet22_", "bet33_"};
    static constexpr std::array<const char*, 10> sph6{"Rmom_", "RPhi_", "RThet_", "Dm_In_", "TheIn_",
                                                      "PhiIn_", "X_RGB_", "bet11_", "bet22_", "bet33_"};
    static constexpr std::array<const char*, 10> cart6{"Rx_", "Ry_", "Rz_", "Dm_In_", "TheIn_",
                                                       "PhiIn_", "X_RGB_", "bet11_", "bet22_", "bet33_"};
    static constexpr std::array<const char*, 10> rigid{"Rmom_", "ThRGB_", "PhRGB_", "Dm_In_", "TheIn_",
                                                       "PhiIn_", "X_RGB_", "Y_RGB_", "Z_RGB_", "ChRGB_"};
    static constexpr std::array<const char*, 10> other{"Rmom_", "ThRGB_", "PhRGB_", "Dm_In_", "TheIn_",
                                                       "PhiIn_", "X_RGB_", "bet11_", "bet22_", "bet33_"};
    const auto k = static_cast<std::size_t>(m - 6);
    prefix = nullptr;
    if (a.Isy == -2) prefix = isy[k];
    if (!prefix && a.Hel == 2) prefix = hel[k];
    if (!prefix) {
      const int j = a.Jbt;
      // At index 12 every phase of |Jbt| 1 or 10 names the magnetic phase.
      if (m == 12 && (std::abs(j) == 1 || std::abs(j) == 10)) prefix = "Mphas_";
      else if (j == 1 || j == 10) prefix = cart[k];
      else if (j == -1 || j == -10) prefix = sph[k];
      else if (j == 5) prefix = cone[k];
      else if (j == -6) prefix = a.Moment_Form > 1.0f ? sph6[k] : cart6[k];
      else if (j == 4 || j == -4) prefix = rigid[k];
      else prefix = other[k];
    }
  }
  Write_Name(entry, {prefix, label, "_ph", ph});
}

void Name_Atom_Parameters(int atom, int m, int phase, std::string& entry) {
  Pcr_Model& md = Pcr_Model_State();
  Atom_Name_Context a;
  // An atom or phase number out of range leaves the context's defaults in place. Isy and
  // Moment_Form are not filled from the model here, so they keep their defaults as well.
  if (atom >= 1 && atom <= lim::NATS) a.Label = md.Atoms[static_cast<std::size_t>(atom - 1)].Label;
  if (phase >= 1 && phase <= lim::NPHT) {
    const Phase_Record& p = md.Phases[static_cast<std::size_t>(phase - 1)];
    a.Jbt = p.Jbt;
    a.Hel = p.Hel;
  }
  Name_Atom_Parameters(a, m, phase, entry);
}

void Name_Kvector_Parameters(int phase, int vector, int component, std::string& entry) {
  static constexpr std::array<const char*, 3> k{"Kx_", "Ky_", "Kz_"};
  // An unknown component still gets a visible name, and the subscript is reached only for 1 to 3.
  const char* prefix = component >= 1 && component <= 3 ? k[static_cast<std::size_t>(component - 1)]
                                                         : "PVK_unknown";
  Write_Name(entry, {prefix, std::to_string(vector), "_ph", std::to_string(phase)});
}

void Name_Magdom_Parameters(int phase, int kind, int domain, std::string& entry) {
  const char* prefix = kind == 1 ? "Pop_MagD_" : kind == 2 ? "Pop_Chir_MagD_" : "PMagD_unknown";
  Write_Name(entry, {prefix, std::to_string(domain), "_ph", std::to_string(phase)});
}

void Name_Pattern_Parameters(int index, int pattern, int uni, std::string& entry) {
  entry.assign(entry.size(), ' ');
  const std::string pat = std::to_string(pattern);
  if (uni == 10) {
    if (index <= 0) return;
    const char* base = index <= 11 ? "Laue_DEff_" : index <= 39 ? "Laue_Abs_" : "Laue_flux_";
    // The first group is numbered from 1, the others from 0: index 11 is Laue_DEff_11, 12 is
    // Laue_Abs_0 and 40 is Laue_flux_0.
    const int n = index <= 11 ? index : index <= 39 ? index - 12 : index - 40;
    Write_Name(entry, {base, std::to_string(n), "_pat", pat});
    return;
  }
  if (index <= 0) {
    Write_Name(entry, {"GLB_unknown_pat", pat});
    return;
  }
  // Background terms count from 0, so index 14 is Bck_0. This return and the one above leave 1 to
  // 13 for the tables below, which have exactly 13 entries.
  if (index >= 14) {
    Write_Name(entry, {"Bck_", std::to_string(index - 14), "_pat", pat});
    return;
  }
  static constexpr std::array<const char*, 13> angle{
      "Zero", "SyCos", "SySin", "Ztherm", "Dtt1t", "Dtt2t", "Xcross", "Wcross", "Lambda",
      "P0_mabs", "Cp_mabs", "Tau_mabs", "Lambda_rat"};
  static constexpr std::array<const char*, 13> calib{
      "Zero", "Dtt1", "Dtt2", "Ztherm", "Dtt1t", "Dtt2t", "Xcross", "Wcross", "TOF_2Theta",
      "P0_mabs", "Cp_mabs", "Tau_mabs", "Lambda_rat"};
  // Energy dispersive: E = Zero + StE1 s + StE2 s^2, at the bank's angle.
  static constexpr std::array<const char*, 13> energy{
      "Zero", "StE1", "StE2", "Ztherm", "Dtt1t", "Dtt2t", "Xcross", "Wcross", "ED_2Theta",
      "P0_mabs", "Cp_mabs", "Tau_mabs", "Lambda_rat"};
  const auto k = static_cast<std::size_t>(index - 1);
  // Any type other than 0, 2 and the 10 handled above uses the calib names.
  Write_Name(entry, {uni == 0 ? angle[k] : uni == 2 ? energy[k] : calib[k], "_pat", pat});
}

void Name_Pattern_Parameters(int index, int pattern, std::string& entry) {
  // A pattern number out of range is treated as type 0 and so gets the angle names.
  const int uni = pattern >= 1 && pattern <= lim::NPATT ? pcr::Pat(pattern).Uni : 0;
  Name_Pattern_Parameters(index, pattern, uni, entry);
}

// Makes a Fortran format for text, number, text, number, with digit counts that suit the values:
// 12 and 3 give (a,i2,a,i1). A negative first value leaves the format as it was.
void Get_Index_Format(int first, int second, std::string& format) {
  if (first < 0) return;
  const char n = first <= 9 ? '1' : first <= 99 ? '2' : '3';
  const char m = second <= 9 ? '1' : '2';
  std::string f = "(a,i";
  f += n;
  f += ",a,i";
  f += m;
  f += ')';
  // The pattern is 11 characters long. A shorter string grows to hold it, and a longer one keeps
  // its length with blanks at the end.
  f.resize(std::max<std::size_t>(format.size(), f.size()), ' ');
  format = f.substr(0, std::max<std::size_t>(format.size(), 11));
}

}  // namespace rivano
