// The diffraction geometry of a pattern, its instrumental resolution function with the
// resolution file, and the intensity corrections. Nothing reaches the model before OK,
// and a field that is disabled or left as shown keeps the model's value.
#include <cstdio>
#include <string>
#include <vector>

#include "editor/patterns/pattern_slots.h"
#include "editor/frame/dialog_loop.h"
#include "editor/frame/shell_state.h"
#include "editor/frame/dialog_table.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "refine/base/run_error.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/resolution_file.h"

namespace cardel {

namespace {

using namespace kit;

enum : int { kGeometry = 302, kIrfPage = 121, kCorrPage = 301 };
enum : int {
  kIlo = 1114, kTabs = 1487, kIrfName = 1185, kBrowse = 1105, kSent0 = 1183, kRpolarz = 1095, kRpolarzLabel = 1184,
  kCthm = 1096, kMuR = 1036, kAsyLim = 1037, kIabscor = 1109,
};
// Model code for each entry of the geometry list, in the list's order: the third entry stands for
// -1 and the fourth for 2. A new entry needs its code at the same place here.
constexpr int kIloCode[5] = {0, 1, -1, 2, 3};
// Ties a radio button to the code the model stores for it. The kit reports a button by its
// position in its group, so the order of the lists below is what translates a position into a
// code.
struct Radio {
  int id, code;
  const char* caption;
};
// "None" must stay first: the field handler takes position 1 to mean that no file is needed. The
// codes do not follow the positions, as -1 stands sixth and 5 seventh.
const std::vector<Radio> kRes = {{1108, 0, "None"}, {1295, 1, ""}, {20001, 2, ""}, {1296, 3, ""}, {20002, 4, ""}, {1297, -1, ""},
                                 {1298, 5, "T.O.F. p-Voigt * B-to-b exponentials (or * Ikeda-Carpenter)"},
                                 {1299, 6, "T.O.F. p-Voigt * B-to-b exponentials (TOF versus d-spacing)"}};
const std::vector<Radio> kCor = {{1291, 0, "None"}, {1292, 1, "Linear Interpolation"}, {1293, 2, "Empirical Function"}};
const std::vector<Radio> kNor = {{1110, 0, "Rietveld-Toraya (Exponential Function)"}, {1187, 1, "Modified March's Function"},
                                 {1188, 2, "March-Dollase Multiaxial Function"}, {1189, 3, "March-Dollase Numeric Multiaxial Function"}};
const char* const kMosaic = "Fraction of mosaic-crystal(transmission):";
const char* const kSynchrotron = "Polarisation factor (Synchrotron):";

// Finds a code's position, from 1, or 0 when the list lacks it; callers test for 0 before they
// subtract 1 to index the list.
int Position_Of(const std::vector<Radio>& radios, int code) {
  for (std::size_t i = 0; i < radios.size(); ++i)
    if (radios[i].code == code) return static_cast<int>(i) + 1;
  return 0;
}

}  // namespace

// The two tab pages are dialogs with ids of their own, registered beside the main one, whose tab
// control names them. That is why the code below selects a page before it touches the page's
// fields.
void Register_Geometry_Dialogs() {
  Dialog_Resource irf{.id = kIrfPage, .caption = "IRF"};
  irf.rows.push_back({.id = 1017, .kind = Ctl_Group_Box, .caption = "Instrumental Resolution Function"});
  for (const Radio& r : kRes) irf.rows.push_back({.id = r.id, .kind = Ctl_Radio, .caption = r.caption, .group = 1, .value = r.code == 0 ? 1 : 0});
  irf.rows.push_back({.id = 1014, .kind = Ctl_Label, .caption = "Name of IRF file:"});
  irf.rows.push_back({.id = kIrfName, .kind = Ctl_Edit, .rows = 512});
  irf.rows.push_back({.id = kBrowse, .kind = Ctl_Push_Button, .caption = "Browse..."});
  Dialog_Resource corr{.id = kCorrPage, .caption = "Corrections"};
  corr.rows.push_back({.id = 1079, .kind = Ctl_Group_Box, .caption = "External Correction of Integrated/Profile Intensities"});
  for (const Radio& r : kCor) corr.rows.push_back({.id = r.id, .kind = Ctl_Radio, .caption = r.caption, .group = 1, .value = r.code == 0 ? 1 : 0});
  corr.rows.push_back({.id = 1017, .kind = Ctl_Group_Box, .caption = "Preferred Orientation"});
  // Group 2 keeps these buttons apart from the intensity corrections of group 1 on the same page;
  // in one group, choosing here would undo the choice there.
  for (const Radio& r : kNor) corr.rows.push_back({.id = r.id, .kind = Ctl_Radio, .caption = r.caption, .group = 2, .value = r.code == 0 ? 1 : 0});
  corr.rows.push_back({.id = 1013, .kind = Ctl_Label, .caption = "Correction for illuminated area exceeding the Sample surface:"});
  corr.rows.push_back({.id = kSent0, .kind = Ctl_Real_Edit, .lo = 0, .hi = 360, .format = "(f8.3)"});
  corr.rows.push_back({.id = kRpolarzLabel, .kind = Ctl_Label, .caption = "Fraction of mosaic-crystal (transmission):"});
  corr.rows.push_back({.id = kRpolarz, .kind = Ctl_Real_Edit, .format = "(f9.4)"});
  corr.rows.push_back({.id = 1011, .kind = Ctl_Label, .caption = "Monochromator Polarization Correction (cos^2ThetaMon):"});
  corr.rows.push_back({.id = kCthm, .kind = Ctl_Real_Edit, .format = "(f8.4)"});
  corr.rows.push_back({.id = 1012, .kind = Ctl_Label, .caption = "Absorption Correction Coefficient (muR):"});
  corr.rows.push_back({.id = kMuR, .kind = Ctl_Real_Edit, .format = "(f8.4)"});
  corr.rows.push_back({.id = 1056, .kind = Ctl_Label, .caption = "Peaks below this 2Theta limit are corrected for asymmetry:"});
  corr.rows.push_back({.id = kAsyLim, .kind = Ctl_Real_Edit, .lo = 0, .hi = 360, .format = "(f8.2)"});
  corr.rows.push_back({.id = 1050, .kind = Ctl_Group_Box, .caption = "Absorption correction (T.O.F.)"});
  corr.rows.push_back({.id = kIabscor, .kind = Ctl_List,
                       .items = {"None", "Flat plate perpendicular to the incident beam", "Cylindrical sample (Hewat)",
                                 "Exponential correction", "Cylindrical  sample (Lobanov)"}});
  Add_Dialogs({{.id = kGeometry,
                .caption = "Pattern Diffraction Geometry",
                .rows = {{.id = 1015, .kind = Ctl_Group_Box, .caption = "Diffraction Geometry"},
                         {.id = kIlo, .kind = Ctl_List,
                          .items = {"Bragg-Brentano or Debye-Scherrer  Geometry", "Flat Plate PSD Geometry",
                                    "Lorentz Polarization NOT performed", "Transmission Geometry (Stoe Geometry)",
                                    "Special Polarization Correction (Synchrotron)"}},
                         {.id = kTabs, .kind = Ctl_Tab, .pages = {kIrfPage, kCorrPage}},
                         {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                         {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}},
               irf, corr});
  std::vector<Control_Use> u = {{kGeometry, kIlo, Ctl_List}, {kIrfPage, kIrfName, Ctl_Edit}, {kIrfPage, kBrowse, Ctl_Push_Button},
                                {kCorrPage, kIabscor, Ctl_List}};
  for (const Radio& r : kRes) u.push_back({kIrfPage, r.id, Ctl_Radio});
  for (const Radio& r : kCor) u.push_back({kCorrPage, r.id, Ctl_Radio});
  for (const Radio& r : kNor) u.push_back({kCorrPage, r.id, Ctl_Radio});
  for (int id : {kSent0, kRpolarz, kCthm, kMuR, kAsyLim}) u.push_back({kCorrPage, id, Ctl_Real_Edit});
  Add_Uses(u);
}

// Fills the main dialog and both pages from pattern q, remembers what they show, and lets the OK
// handler store just the differences. q counts from 1 and is not checked.
void Show_Geometry_Dialog(int q) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Run_Header& h = m.Head;
  rivano::Pattern_Header& pat = h.Pat[static_cast<std::size_t>(q - 1)];
  rivano::Pattern_Instrument& in = h.Inst[static_cast<std::size_t>(q - 1)];
  rivano::Pattern_Files& files = h.Files[static_cast<std::size_t>(q - 1)];
  WDialogLoad(kGeometry);
  char t[16];
  std::snprintf(t, sizeof t, "Pattern %1d ", q % 10);
  WDialogTitle("Pattern Diffraction Geometry Information: " + std::string(t));
  for (int i = 0; i < 5; ++i)
    if (kIloCode[i] == pat.Ilo) WDialogPutOption(kIlo, i + 1);
  WDialogSelect(kIrfPage);
  if (int p = Position_Of(kRes, pat.Res); p > 0) WDialogPutRadioButton(kRes[static_cast<std::size_t>(p - 1)].id);
  // Without a resolution function the name field is left unfilled, even if the model holds a name.
  if (pat.Res == 0) {
    WDialogFieldState(kIrfName, Field_Disabled);
    WDialogFieldState(kBrowse, Field_Disabled);
  } else {
    WDialogPutString(kIrfName, ftext::Trimmed_Both(files.Resolution_Name));
  }
  // The two T.O.F. entries depend on the pattern: with Uni 0 both are disabled, with Npr 9 only
  // code 5 stays open and with Npr 10 only code 6. For another Npr both remain.
  if (pat.Uni == 0) {
    WDialogFieldState(1298, Field_Disabled);
    WDialogFieldState(1299, Field_Disabled);
  } else if (pat.Npr == 9) {
    WDialogFieldState(1299, Field_Disabled);
  } else if (pat.Npr == 10) {
    WDialogFieldState(1298, Field_Disabled);
  }
  WDialogSelect(kCorrPage);
  if (int p = Position_Of(kCor, pat.Cor); p > 0) WDialogPutRadioButton(kCor[static_cast<std::size_t>(p - 1)].id);
  if (int p = Position_Of(kNor, pat.Nor); p > 0) WDialogPutRadioButton(kNor[static_cast<std::size_t>(p - 1)].id);
  if (pat.Uni == 0) WDialogPutReal(kSent0, in.Sent0, "(f8.3)");
  else WDialogFieldState(kSent0, Field_Disabled);
  // With Cry other than 0 these four values cannot be edited. They are not filled in either, and
  // the OK handler then passes over them because they are disabled.
  if (h.Cry == 0) {
    // Codes 2 and 3 share one field under two labels. The label registered with the page already
    // fits code 2, so only code 3 changes it.
    if (pat.Ilo == 2) {
      WDialogPutReal(kRpolarz, in.Rpolarz, "(f9.4)");
    } else if (pat.Ilo == 3) {
      WDialogPutString(kRpolarzLabel, kSynchrotron);
      WDialogPutReal(kRpolarz, in.Rpolarz);
    } else {
      WDialogFieldState(kRpolarz, Field_Disabled);
    }
    WDialogPutReal(kCthm, in.Cthm, "(f8.4)");
    WDialogPutReal(kMuR, in.muR, "(f8.4)");
    WDialogPutReal(kAsyLim, in.AsyLim, "(f8.2)");
  } else {
    for (int id : {kRpolarz, kCthm, kMuR, kAsyLim}) WDialogFieldState(id, Field_Disabled);
  }
  if (pat.Uni != 0 && in.Iabscor >= 0 && in.Iabscor <= 3) WDialogPutOption(kIabscor, in.Iabscor + 1);
  if (pat.Uni == 0) WDialogFieldState(kIabscor, Field_Disabled);
  // What everything shows now, so that what is left alone is kept.
  auto menu = [](int page, int field) {
    WDialogSelect(page);
    int v = 0;
    WDialogGetMenu(field, v);
    return v;
  };
  auto radio = [](int page, int field) {
    WDialogSelect(page);
    int v = 0;
    WDialogGetRadioButton(field, v);
    return v;
  };
  auto text = [](int page, int field) {
    WDialogSelect(page);
    std::string s;
    WDialogGetString(field, s);
    return ftext::Trimmed_Both(s);
  };
  const int ilo_shown = menu(kGeometry, kIlo), res_shown = radio(kIrfPage, kRes[0].id), cor_shown = radio(kCorrPage, kCor[0].id),
            nor_shown = radio(kCorrPage, kNor[0].id), abs_shown = menu(kCorrPage, kIabscor);
  const std::string name_shown = text(kIrfPage, kIrfName);
  // target points straight into the pattern's instrument record, which must therefore not be moved
  // while the dialog runs.
  struct Real_Field {
    int field;
    float* target;
    std::string shown;
  };
  std::vector<Real_Field> reals = {{kSent0, &in.Sent0, ""}, {kRpolarz, &in.Rpolarz, ""}, {kCthm, &in.Cthm, ""},
                                   {kMuR, &in.muR, ""}, {kAsyLim, &in.AsyLim, ""}};
  // Disabled fields are recorded too, with whatever they contain, so the comparison in OK has a
  // text for every entry.
  for (Real_Field& r : reals) r.shown = text(kCorrPage, r.field);
  WDialogSelect(kGeometry);
  Dialog_Events ev;
  ev.field = [&](const Win_Message& msg) {
    // Any message from the resolution page sets the name field and its button anew; position 1 is
    // "None".
    if (msg.win == kIrfPage && Position_Of(kRes, 0) > 0) {
      int r = 0;
      WDialogGetRadioButton(kRes[0].id, r);
      WDialogFieldState(kIrfName, r == 1 ? Field_Disabled : Field_Enabled);
      WDialogFieldState(kBrowse, r == 1 ? Field_Disabled : Field_Enabled);
    } else if (msg.win == kGeometry && msg.value1 == kIlo && h.Cry == 0) {
      int i = 0;
      WDialogGetMenu(kIlo, i);
      WDialogSelect(kCorrPage);
      WDialogPutString(kRpolarzLabel, i == 5 ? kSynchrotron : kMosaic);
      // The field follows the geometry: shown for the two that use it.
      WDialogFieldState(kRpolarz, i == 4 || i == 5 ? Field_Enabled : Field_Disabled);
    }
    // Both branches may leave a page selected; this makes the main dialog the current one again.
    WDialogSelect(kGeometry);
  };
  ev.button = [&](int page, int b) {
    if (page != kIrfPage || b != kBrowse) return;
    std::string name;
    kit::WSelectFile("Instrumental Resolution File|*.irf|", kit::Sel_Must_Exist, name, "Rivano Input Files");
    if (kit::Exit_Button() != kit::Exit_Ok) name.clear();
    else if (Base_Name_Of(name).find('.') == std::string::npos) name += ".irf";
    // A file in the current folder is named without its path: with "/work/a" current,
    // "/work/a/inst.irf" becomes "inst.irf". An empty name has an empty folder and stays empty.
    if (Folder_Of(name) == kit::IOsDirName()) name = Base_Name_Of(name);
    WDialogSelect(kIrfPage);
    WDialogPutString(kIrfName, name);
  };
  // Works in two halves: first everything is read and checked, with a return of false on trouble,
  // then the model is changed. A new check belongs in the first half, or a refused OK would leave
  // the model half changed.
  ev.ok = [&]() {
    const int ilo = menu(kGeometry, kIlo), res = radio(kIrfPage, kRes[0].id), cor = radio(kCorrPage, kCor[0].id),
              nor = radio(kCorrPage, kNor[0].id), abs = menu(kCorrPage, kIabscor);
    const std::string name = text(kIrfPage, kIrfName);
    const int res_code = res >= 1 ? kRes[static_cast<std::size_t>(res - 1)].code : pat.Res;
    // Tests the function chosen now, not the one in the model, so changing to "None" passes with
    // an empty name.
    if (res_code != 0 && name.empty()) {
      gemlat::Error_Message("Filename for IRF is necessary");
      WDialogSelect(kGeometry);
      return false;
    }
    std::vector<double> values(reals.size());
    Kit_Clear_Error();
    for (std::size_t i = 0; i < reals.size(); ++i) {
      // Starts from the model's value, which stands unless the field is read below.
      values[i] = *reals[i].target;
      WDialogSelect(kCorrPage);
      // Reads a field only if it is enabled and its text has changed. When a new geometry has just
      // enabled the polarisation field and nobody typed in it, its text still equals the one
      // recorded, and the model's value is kept.
      if (Field_State(reals[i].field) == Field_Enabled && text(kCorrPage, reals[i].field) != reals[i].shown)
        WDialogGetReal(reals[i].field, values[i]);
    }
    if (Kit_Error() != Err_None) {
      gemlat::Error_Message("Some fields are undefined");
      WDialogSelect(kGeometry);
      return false;
    }
    // A list left alone keeps the model's code, even one that kIloCode does not contain.
    if (ilo != ilo_shown && ilo >= 1) pat.Ilo = kIloCode[ilo - 1];
    // Notes a new function as well as a new file name, since either one calls for reading the file
    // again.
    const bool res_changed = res != res_shown || name != name_shown;
    if (res != res_shown && res >= 1) pat.Res = res_code;
    // Has to follow the line above, as it tests the new code: a name edited together with a change
    // to "None" is not stored.
    if (pat.Res != 0 && name != name_shown) files.Resolution_Name = name;
    if (cor != cor_shown && cor >= 1) pat.Cor = kCor[static_cast<std::size_t>(cor - 1)].code;
    if (nor != nor_shown && nor >= 1) pat.Nor = kNor[static_cast<std::size_t>(nor - 1)].code;
    // Entries that were not read get their own value back; a float survives the way through double
    // unchanged.
    for (std::size_t i = 0; i < reals.size(); ++i) *reals[i].target = static_cast<float>(values[i]);
    if (abs != abs_shown && abs >= 1 && abs <= 4) in.Iabscor = abs - 1;
    // For a file that is not new nothing is read here, and the widths of its phases stay as they
    // are.
    if (pat.Res != 0 && res_changed && Shell().Is_New_File) {
      // A new file takes the widths from its resolution file: the phase's own widths of
      // the pattern start at 0.
      rivano::Clear_Run_Error();
      // Is given only the pattern number, so the function and the file name must already be in the
      // model. The error is cleared before, so that the flag tells of this reading, and again once
      // it has been shown.
      rivano::Read_Resolution_File(q);
      if (rivano::Run_Errors().Run_Error_Flag) {
        gemlat::Error_Message(ftext::Trimmed_Both(rivano::Run_Errors().Run_Error_Text));
        rivano::Clear_Run_Error();
      }
      // Runs to the limit NPHT and not to a count of phases in use. The test on patterns keeps q
      // inside the table when it holds fewer patterns than the header.
      for (int p = 1; p <= rivano::lim::NPHT; ++p)
        for (int s : {3, 4, 5, 14, 15, 16, 33, 34, 35, 36, 37, 43, 44, 45, 46, 47, 48, 49, 60, 61, 62, 63})
          if (q <= m.Phase_Pattern_Parameters.patterns) m.Phase_Pattern_Parameters.V(p, s, q) = 0.0f;
    }
    return true;
  };
  Run_Dialog(kGeometry, "dialog_patgeometry.htm", ev);
}

}  // namespace cardel
