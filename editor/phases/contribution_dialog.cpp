// How a phase enters each pattern: whether it contributes, the kind of pattern, the peak
// shape, where its reflections come from, and the Brindley coefficient with the three
// weights of the phase's "More" option. Every page shows what the model holds, greyed on a
// page the phase does not contribute to, so that ticking it shows what OK stores. A choice
// left as shown keeps the model's value, also one the lists cannot show (an Irf of -4, a
// peak shape without an entry); a page ticked on which a list shows no choice is refused.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/phases/phases_dialog.h"
#include "editor/patterns/pattern_slots.h"
#include "editor/frame/dialog_loop.h"
#include "editor/frame/dialog_table.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "refine/pcr/pcr_model.h"

namespace cardel {

namespace {

using namespace kit;

enum : int { kContribution = 168, kTabs = 1170 };
enum : int {
  kContributes = 1300, kJtyp1 = 1301, kPeak = 1307, kShpOwn = 1286, kShpGlobal = 1288, kIrf = 1308, kMore = 1568,
  kBrind = 1309, kRmua = 1313, kRmub = 1314, kRmuc = 1315, kRmubLabel = 1317, kRmucLabel = 1318,
};
constexpr std::array<int, 7> kPages = {216, 217, 218, 219, 220, 221, 222};
constexpr int kJtyp[6] = {0, 1, -1, 2, 3, -3};
constexpr int kPeakNpr[14] = {1, 0, 2, 3, 8, 6, 5, 12, 11, 7, 4, 9, 10, 13};
constexpr int kIrfCode[6] = {0, -1, 1, 2, 3, 4};

int Index_Of(const int* table, int n, int v) {
  for (int i = 0; i < n; ++i)
    if (table[i] == v) return i + 1;
  return 0;
}

// What a page showed when filled.
struct Page_Shown {
  int contributes = 0, jtyp = 0, peak = 0, irf = 0, more = 0;
  std::string brind, rmua, rmub, rmuc;
};

// The lists of a ticked page that show no choice, named for the user with what to do (""
// when both have one). A list that was empty on a page that contributed keeps the model's value, which it
// has no entry for; on a page ticked in the dialog nothing would be stored.
std::string Empty_Choices(const Page_Shown& s, int peak, int irf) {
  const bool kept_peak = s.contributes && s.peak == 0, kept_irf = s.contributes && s.irf == 0;
  const bool no_peak = peak < 1 && !kept_peak, no_irf = irf < 1 && !kept_irf;
  if (no_peak && no_irf) return "neither a Peak Shape nor a Reflection list is chosen: choose them";
  if (no_peak) return "no Peak Shape is chosen: choose one";
  if (no_irf) return "no Reflection list is chosen: choose one";
  return "";
}

std::string Text(int field) {
  std::string s;
  WDialogGetString(field, s);
  return s;
}

}  // namespace

void Register_Contribution_Dialogs() {
  std::vector<Dialog_Resource> d;
  d.push_back({.id = kContribution,
               .caption = "Pattern Contribution Information",
               .rows = {{.id = kTabs, .kind = Ctl_Tab, .pages = {kPages.begin(), kPages.end()}},
                        {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                        {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}});
  const char* jtyp_captions[6] = {"X-Ray", "Neutron (Constant Wavelength)", "Neutron (T.O.F)", "Pattern Calculation (X-Ray)",
                                  "Pattern Calculation (Neutron - Constant Wavelength)", "Pattern Calculation (Neutron - T.O.F.)"};
  for (int q = 1; q <= 7; ++q) {
    Dialog_Resource p{.id = kPages[static_cast<std::size_t>(q - 1)], .caption = "Pattern " + std::to_string(q)};
    p.rows.push_back({.id = kContributes, .kind = Ctl_Check_Box, .caption = "Current Phase contributes to the pattern"});
    p.rows.push_back({.id = 1079, .kind = Ctl_Group_Box, .caption = "Type of Pattern"});
    for (int k = 0; k < 6; ++k)
      p.rows.push_back({.id = kJtyp1 + k, .kind = Ctl_Radio, .caption = jtyp_captions[k], .group = 1, .value = k == 0 ? 1 : 0});
    p.rows.push_back({.id = 1097, .kind = Ctl_Group_Box, .caption = "Peak Shape"});
    p.rows.push_back({.id = kPeak, .kind = Ctl_Menu,
                      .items = {"Cauchy (Lorentzian)", "Gaussian", "Modified 1 Lorentzian", "Modified 2 Lorentzian", "Numerical profile",
                                "Pearson VII", "Pseudo-Voigt", "Pseudo-Voigt * Axial divergence asymmetry", "Split pseudo-Voigt",
                                "Thompson-Cox-Hastings pseudo-Voigt * Axial divergence asymmetry", "Tripled pseudo-Voigt",
                                "T.O.F. p-Voigt * B-t-B exponentials", "T.O.F. p-Voigt * B-t-B exponentials (TOF against d-spacing)",
                                "T.O.F. Ikeda-Carpenter * p-Voigt"}});
    p.rows.push_back({.id = kShpOwn, .kind = Ctl_Radio, .caption = "Codefil.shp", .group = 2, .value = 1});
    p.rows.push_back({.id = kShpGlobal, .kind = Ctl_Radio, .caption = "Global.shp", .group = 2});
    p.rows.push_back({.id = 1015, .kind = Ctl_Group_Box, .caption = "Intensities"});
    p.rows.push_back({.id = 1012, .kind = Ctl_Label, .caption = "Reflection list:"});
    p.rows.push_back({.id = kIrf, .kind = Ctl_Menu,
                      .items = {"Automatically generated from the Space Group symbol",
                                "Satellite reflections are generated automatically from Space group symbol",
                                "H,K,L,Mult (read from CODFILn.HKL)", "H,K,L,Mult,Intensity (read from CODFILn.HKL)",
                                "H,K,L,Mult, Freal, Fimag (read from CODFILn.HKL)", "Integrated Intensities"}});
    p.rows.push_back({.id = kMore, .kind = Ctl_Check_Box,
                      .caption = "Use special control of parameters for peak overlap, rejected reflections for current phase"});
    p.rows.push_back({.id = 1013, .kind = Ctl_Label, .caption = "Brindley coefficient:"});
    p.rows.push_back({.id = kBrind, .kind = Ctl_Real_Edit, .format = "(f7.3)"});
    p.rows.push_back({.id = 1316, .kind = Ctl_Label, .caption = "Global weight of the integrated intensity data vs profile data:"});
    p.rows.push_back({.id = kRmua, .kind = Ctl_Real_Edit, .format = "(f7.3)"});
    p.rows.push_back({.id = kRmubLabel, .kind = Ctl_Label, .caption = "Factor for excluding reflections [  I < Factor * Sigma(I) ]:"});
    p.rows.push_back({.id = kRmub, .kind = Ctl_Real_Edit, .format = "(f7.3)"});
    p.rows.push_back({.id = kRmucLabel, .kind = Ctl_Label, .caption = "Weights are divided by reduced Chi**2 of precedent cycle:"});
    p.rows.push_back({.id = kRmuc, .kind = Ctl_Real_Edit, .format = "(f7.3)"});
    d.push_back(p);
  }
  Add_Dialogs(d);
  std::vector<Control_Use> u = {{kContribution, kTabs, Ctl_Tab}};
  for (int page : kPages) {
    for (auto [id, k] : {std::pair{kContributes, Ctl_Check_Box}, {kPeak, Ctl_Menu}, {kIrf, Ctl_Menu}, {kMore, Ctl_Check_Box},
                         {kBrind, Ctl_Real_Edit}, {kRmua, Ctl_Real_Edit}, {kRmub, Ctl_Real_Edit}, {kRmuc, Ctl_Real_Edit}})
      u.push_back({page, id, k});
    for (int k = 0; k < 6; ++k) u.push_back({page, kJtyp1 + k, Ctl_Radio});
  }
  Add_Uses(u);
}

void Show_Contribution_Dialog(int f) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(f - 1)];
  const int npatt = std::clamp(m.Head.NPATT, 0, 7);
  WDialogLoad(kContribution);
  char t[16];
  std::snprintf(t, sizeof t, "%3d", f % 1000);
  WDialogTitle("Pattern Contribution Information for Phase " + std::string(t));
  for (int q = npatt + 1; q <= 7; ++q) WDialogTabState(kTabs, kPages[static_cast<std::size_t>(q - 1)], 0);
  std::array<Page_Shown, 7> shown{};
  auto set = [](std::initializer_list<int> ids, bool on) {
    for (int id : ids) WDialogFieldState(id, on ? Field_Enabled : Field_Disabled);
  };
  // The fields of the special control take a value only while it is used: greyed on a page the
  // phase does not contribute to or with the box unticked, the global weight only for the
  // integrated intensities (a greyed field stores nothing on OK).
  auto special_fields = [&](bool contributes, bool more, int irf_option) {
    set({kBrind, kRmub, kRmuc}, contributes && more);
    set({kRmua}, contributes && more && irf_option == 6);
  };
  auto cluster_labels = [&](int irf_option) {
    if (irf_option == 6) {
      WDialogPutString(kRmubLabel, "Factor for excluding reflections [ < Factor * Sigma(I)]: ");
      WDialogPutString(kRmucLabel, "Weights are divide by reduced Chi**2 of precedent cycle: ");
    } else if (ph.Jvi == 11 && std::abs(ph.Jbt) == 2) {
      WDialogPutString(kRmubLabel, " Reflections on same cluster: Condition I");
      WDialogPutString(kRmucLabel, " Reflections on same cluster: Condition II");
    }
  };
  auto fill = [&](int q) {
    const std::size_t k = static_cast<std::size_t>(q - 1);
    WDialogSelect(kPages[k]);
    const rivano::Phase_Record::Per_Pattern& pp = ph.Pp[k];
    const bool contributes = ph.Phase_Contribution[k] != 0;
    if (contributes) WDialogPutCheckBox(kContributes, 1);
    if (int j = Index_Of(kJtyp, 6, pp.Jtyp); j > 0) WDialogPutRadioButton(kJtyp1 + j - 1);
    set({kShpOwn, kShpGlobal}, false);
    if (int p = Index_Of(kPeakNpr, 14, pp.Npr); p > 0) WDialogPutOption(kPeak, p);
    if (pp.Npr == 8) set({kShpOwn, kShpGlobal}, true);
    const int irf = ph.Irf[k] == -4 ? 4 : ph.Irf[k];
    const int io = Index_Of(kIrfCode, 6, irf);
    if (io > 0) WDialogPutOption(kIrf, io);
    if (ph.More == 0) {
      set({kBrind, kRmua, kRmub, kRmuc}, false);
    } else {
      WDialogPutCheckBox(kMore, 1);
      WDialogPutReal(kBrind, pp.Brind, "(f7.3)");
      if (irf == 4) WDialogPutReal(kRmua, pp.RMu[0], "(f7.3)");
      else WDialogFieldState(kRmua, Field_Disabled);
      WDialogPutReal(kRmub, pp.RMu[1], "(f7.3)");
      WDialogPutReal(kRmuc, pp.RMu[2], "(f7.3)");
      if (irf != 4) cluster_labels(io);
    }
    // A page the phase does not contribute to shows the same, greyed but for its box.
    if (!contributes)
      set({kJtyp1, kJtyp1 + 1, kJtyp1 + 2, kJtyp1 + 3, kJtyp1 + 4, kJtyp1 + 5, kPeak, kShpOwn, kShpGlobal, kIrf, kMore, kBrind, kRmua,
           kRmub, kRmuc},
          false);
    Page_Shown& s = shown[k];
    WDialogGetCheckBox(kContributes, s.contributes);
    WDialogGetRadioButton(kJtyp1, s.jtyp);
    WDialogGetMenu(kPeak, s.peak);
    WDialogGetMenu(kIrf, s.irf);
    WDialogGetCheckBox(kMore, s.more);
    s.brind = Text(kBrind);
    s.rmua = Text(kRmua);
    s.rmub = Text(kRmub);
    s.rmuc = Text(kRmuc);
    WDialogSelect(kContribution);
  };
  // Reads one page and stores what changed on it; false (nothing stored) when a number
  // does not read.
  auto store = [&](int q) -> bool {
    const std::size_t k = static_cast<std::size_t>(q - 1);
    WDialogSelect(kPages[k]);
    const Page_Shown& s = shown[k];
    rivano::Phase_Record::Per_Pattern& pp = ph.Pp[k];
    int contributes = 0, jtyp = 0, peak = 0, irf = 0, more = 0;
    WDialogGetCheckBox(kContributes, contributes);
    WDialogGetRadioButton(kJtyp1, jtyp);
    WDialogGetMenu(kPeak, peak);
    WDialogGetMenu(kIrf, irf);
    WDialogGetCheckBox(kMore, more);
    struct Real_Change {
      int field;
      const std::string& shown;
      float* target;
    };
    std::vector<Real_Change> reals = {{kBrind, s.brind, &pp.Brind}, {kRmub, s.rmub, &pp.RMu[1]}, {kRmuc, s.rmuc, &pp.RMu[2]}};
    if (irf == 6) reals.push_back({kRmua, s.rmua, &pp.RMu[0]});
    std::vector<double> values(reals.size());
    Kit_Clear_Error();
    for (std::size_t i = 0; i < reals.size(); ++i) {
      values[i] = *reals[i].target;
      if (more && Text(reals[i].field) != reals[i].shown) WDialogGetReal(reals[i].field, values[i]);
    }
    if (Kit_Error() != Err_None) {
      gemlat::Error_Message("Some fields are undefined (Pattern " + std::to_string(q) + ")");
      WDialogSelect(kContribution);
      return false;
    }
    if (contributes) {
      if (const std::string empty = Empty_Choices(s, peak, irf); !empty.empty()) {
        gemlat::Error_Message("Pattern " + std::to_string(q) + ": the phase contributes to the pattern, but " + empty +
                              ", or untick \"Current Phase contributes to the pattern\"");
        WDialogSelect(kContribution);
        WDialogSetTab(kTabs, kPages[k]);
        return false;
      }
    }
    // A pattern the phase no longer contributes to keeps the phase's values for it: the file
    // holds them as comments, and ticking the box again gives them back.
    if (!contributes && ph.Phase_Contribution[k] != 0) pp.Kept = true;
    // Values kept since before the file was numbered again no longer share their numbers
    // with the values they were tied to: the user is told, to tie them again.
    if (contributes && ph.Phase_Contribution[k] == 0 && pp.Kept)
      if (const std::vector<int> stale = Kept_Numbers_Of_No_Refined_Value(f, q); !stale.empty()) {
        std::string numbers;
        for (std::size_t i = 0; i < stale.size(); ++i)
          numbers += (i == 0 ? "" : i + 1 == stale.size() ? " and " : ", ") + std::to_string(stale[i]);
        gemlat::Warning_Message("Pattern " + std::to_string(q) + ": the values kept for phase " + std::to_string(f) +
                                (stale.size() == 1 ? " name the parameter number " : " name the parameter numbers ") + numbers +
                                ", which no refined value of the file has now: the file was numbered again since they were "
                                "kept (as a run of automatic numbering does), and the values they shared numbers with are no "
                                "longer tied to them. They are refined on their own; tie them again (Constraints) where they "
                                "should be.");
      }
    ph.Phase_Contribution[k] = contributes ? 1 : 0;
    if (contributes) {
      if (jtyp != s.jtyp && jtyp >= 1) pp.Jtyp = kJtyp[jtyp - 1];
      if (peak != s.peak && peak >= 1 && peak <= 14) pp.Npr = kPeakNpr[peak - 1];
      if (irf != s.irf && irf >= 1) ph.Irf[k] = kIrfCode[irf - 1];
      if (more != s.more) ph.More = more ? 1 : 0;
      if (more)
        for (std::size_t i = 0; i < reals.size(); ++i) *reals[i].target = static_cast<float>(values[i]);
    }
    WDialogSelect(kContribution);
    return true;
  };
  for (int q = 1; q <= npatt; ++q) fill(q);
  Dialog_Events ev;
  ev.field = [&](const Win_Message& msg) {
    int q = 0;
    for (int i = 0; i < 7; ++i)
      if (kPages[static_cast<std::size_t>(i)] == msg.win) q = i + 1;
    if (q == 0) return;
    WDialogSelect(msg.win);
    int on = 0, peak = 0, irf = 0;
    WDialogGetCheckBox(kContributes, on);
    WDialogGetMenu(kPeak, peak);
    WDialogGetMenu(kIrf, irf);
    int more = 0;
    WDialogGetCheckBox(kMore, more);
    if (msg.value1 == kContributes) {
      set({kJtyp1, kJtyp1 + 1, kJtyp1 + 2, kJtyp1 + 3, kJtyp1 + 4, kJtyp1 + 5, kPeak, kIrf, kMore}, on != 0);
      set({kShpOwn, kShpGlobal}, on && peak == 5);
      special_fields(on != 0, more != 0, irf);
      if (on) cluster_labels(irf);
    } else if (msg.value1 == kPeak) {
      set({kShpOwn, kShpGlobal}, peak == 5);
    } else if (msg.value1 == kIrf) {
      special_fields(true, more != 0, irf);
      cluster_labels(irf);
    } else if (msg.value1 == kMore) {
      if (!more) {
        gemlat::Info_Message("Disabling this option could be affect other options. See the manual");
        WDialogSelect(msg.win);
      }
      // The special control is the phase's, one for all its patterns: every page shows it.
      for (int p = 1; p <= npatt; ++p) {
        WDialogSelect(kPages[static_cast<std::size_t>(p - 1)]);
        int contributes = 0, list = 0;
        WDialogGetCheckBox(kContributes, contributes);
        WDialogGetMenu(kIrf, list);
        if (p != q) WDialogPutCheckBox(kMore, more);
        special_fields(contributes != 0, more != 0, list);
      }
    }
    WDialogSelect(kContribution);
  };
  ev.ok = [&]() {
    for (int q = 1; q <= npatt; ++q)
      if (!store(q)) return false;
    return true;
  };
  Run_Dialog(kContribution, "dialog_phapatcontrib.htm", ev);
}

}  // namespace cardel
