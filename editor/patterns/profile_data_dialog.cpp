// The data of one pattern: the data file and its format, the radiation and job with the
// wavelengths, the scattering variable with the range, and the peak-shape function. What
// the user leaves as shown is stored as it was: a code the dialog has no button for, the
// sign of the ratio, a value that the field's format rounds, a field that is disabled. A
// data-file name shown as the default (the model holds none) is stored as shown.
#include <array>
#include <cmath>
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
#include "refine/pcr/pcr_model.h"

namespace cardel {

namespace {

using namespace kit;

enum : int { kProfileData = 300, kFilePage = 304, kJobPage = 303, kShapePage = 109 };
enum : int {
  kTabs = 1441, kDataFile = 1099, kBrowse = 1105, kWaveList = 1207, kLambda1 = 1159, kLambda2 = 1160, kRatio = 1161,
  kPeak = 1107, kShpOwn = 1286, kShpGlobal = 1288, kUni2theta = 1162, kUniTof = 1163, kUniEnergy = 1164,
  kThmin = 1165, kThmax = 1166, kStep = 1167, kWdt = 1168, kPsd = 1169, kMinLabel = 1098, kMaxLabel = 1130,
};
struct Radio {
  int id, code;
  const char* caption;
};
const std::vector<Radio> kFormats = {
    {1100, 1, "R7A/R8B (Old Format)"}, {1101, 6, "R7A/R8B/5K7/H64"}, {1102, 2, "R7B (Old Format)"}, {1142, 3, "R7B/R52"},
    {1143, 7, "R6/R52L"}, {1144, 8, "DMC/HRPD (P.S.I.)"}, {1145, 0, "Free Format (2thetaI, step, 2ThetaF)"},
    {1146, 5, "Two Axis Instrument, H63"}, {1147, 12, "GSAS Format"}, {1148, 9, "Socabim Software"},
    {1149, 4, "Synchrotron (Brookhaven)"}, {1150, -4, "Synchrotron (DBWS Software)"}, {1151, 11, "Variable Time X-ray Data"},
    {1152, 10, "X,Y,SIGMA (XYDATA)"}, {1170, 13, "X'Celerator (PANalytical)"}, {1171, 14, "ISIS multi-bank normalized"}};
const std::vector<Radio> kJobs = {{1153, 0, "X-Ray"}, {1154, 1, "Neutron - CW (Nuclear and Magnetic)"},
                                  {1155, -1, "Neutron - T.O.F (Nuclear and Magnetic)"}, {1156, 2, "Pattern Calculation (X-Ray)"},
                                  {1157, 3, "Pattern Calculation (Neutron - CW)"}, {1158, -3, "Pattern Calculation (Neutron - T.O.F.)"}};
struct Tube {
  const char* anode;
  float k1, k2;
};
constexpr std::array<Tube, 7> kTubes = {{{"Cr", 2.28988f, 2.29428f}, {"Fe", 1.93631f, 1.94043f}, {"Cu", 1.54059f, 1.54431f},
                                         {"Mo", 0.70932f, 0.71360f}, {"Ag", 0.55942f, 0.56380f}, {"Co", 1.78919f, 1.79321f},
                                         {"Ni", 1.65805f, 1.66199f}}};
// The wavelengths and ratio of a new file's 2theta pattern.
constexpr float kNewLambda1 = 1.54056f, kNewLambda2 = 1.54439f, kNewRatio = 0.5f;
constexpr int kPeakNpr[14] = {1, 0, 2, 3, 8, 6, 5, 12, 11, 7, 4, 9, 10, 13};

int Position_Of(const std::vector<Radio>& radios, int code) {
  for (std::size_t i = 0; i < radios.size(); ++i)
    if (radios[i].code == code) return static_cast<int>(i) + 1;
  return 0;
}

// A real field: the value typed, or the model's when the field shows what was put there.
struct Shown {
  int page, field;
  std::string text;
};

}  // namespace

void Register_Profile_Data_Dialogs() {
  Dialog_Resource file{.id = kFilePage, .caption = "Data File / Format"};
  file.rows = {{.id = 1057, .kind = Ctl_Label, .caption = "Data File:"}, {.id = kDataFile, .kind = Ctl_Edit, .rows = 255},
               {.id = kBrowse, .kind = Ctl_Push_Button, .caption = "Browse..."}, {.id = 1128, .kind = Ctl_Group_Box, .caption = "Format"}};
  for (const Radio& r : kFormats)
    file.rows.push_back({.id = r.id, .kind = Ctl_Radio, .caption = r.caption, .group = 1, .value = r.code == 0 ? 1 : 0});
  Dialog_Resource job{.id = kJobPage, .caption = "Refinement / Simulation"};
  job.rows = {{.id = 1079, .kind = Ctl_Group_Box, .caption = "Simulation / Refinement Data"}};
  for (const Radio& r : kJobs)
    job.rows.push_back({.id = r.id, .kind = Ctl_Radio, .caption = r.caption, .group = 1, .value = r.code == 0 ? 1 : 0});
  std::vector<std::string> waves = {"User Defined"};
  for (const Tube& t : kTubes) waves.emplace_back(t.anode);
  job.rows.push_back({.id = 1015, .kind = Ctl_Group_Box, .caption = "Wavelength"});
  job.rows.push_back({.id = kWaveList, .kind = Ctl_List, .items = waves, .value = 1});
  // each field with the label that names it (the places of the pictures of the symbols)
  job.rows.push_back({.id = 1490, .kind = Ctl_Label, .caption = "Lambda1:"});
  job.rows.push_back({.id = kLambda1, .kind = Ctl_Real_Edit, .lo = 0, .hi = 50, .format = "(f9.6)"});
  job.rows.push_back({.id = 1491, .kind = Ctl_Label, .caption = "Lambda2:"});
  job.rows.push_back({.id = kLambda2, .kind = Ctl_Real_Edit, .lo = 0, .hi = 50, .format = "(f9.6)"});
  job.rows.push_back({.id = 1492, .kind = Ctl_Label, .caption = "Ratio:"});
  job.rows.push_back({.id = kRatio, .kind = Ctl_Real_Edit, .lo = 0, .hi = 10, .format = "(f8.4)"});
  Dialog_Resource shape{.id = kShapePage, .caption = "Pattern Calculation/Peak Shape"};
  shape.rows = {{.id = 1097, .kind = Ctl_Group_Box, .caption = "Peak Shape"},
                {.id = kPeak, .kind = Ctl_List,
                 .items = {"Cauchy (Lorentzian)", "Gaussian", "Modified 1 Lorentzian", "Modified 2 Lorentzian", "Numerical profile",
                           "Pearson VII", "Pseudo-Voigt", "Pseudo-Voigt * Axial divergence asymmetry", "Split pseudo-Voigt",
                           "Thompson-Cox-Hastings pseudo-Voigt * Axial divergence asymmetry", "Tripled pseudo-Voigt",
                           "T.O.F. p-Voigt * B-t-B exponential", "T.O.F. p-Voigt * B-t-B exponential (TOF against d-spacing)",
                           "T.O.F. Ikeda-Carpenter * pVoigt"},
                 .value = 1},
                {.id = kShpOwn, .kind = Ctl_Radio, .caption = "Codefil.SHP", .group = 2, .value = 1},
                {.id = kShpGlobal, .kind = Ctl_Radio, .caption = "Global.SHP", .group = 2},
                {.id = 1087, .kind = Ctl_Group_Box, .caption = "Scattering Variable"},
                {.id = kUni2theta, .kind = Ctl_Radio, .caption = "2Theta", .group = 1, .value = 1},
                {.id = kUniTof, .kind = Ctl_Radio, .caption = "T.O.F. (microseconds)", .group = 1},
                {.id = kUniEnergy, .kind = Ctl_Radio, .caption = "Energy (keV)", .group = 1},
                {.id = kMinLabel, .kind = Ctl_Label, .caption = "Theta_min:"},
                {.id = kThmin, .kind = Ctl_Real_Edit, .format = "(f11.4)"},
                {.id = kMaxLabel, .kind = Ctl_Label, .caption = "Theta_max:"},
                {.id = kThmax, .kind = Ctl_Real_Edit, .format = "(f11.4)"},
                {.id = 1024, .kind = Ctl_Label, .caption = "Step:"},
                {.id = kStep, .kind = Ctl_Real_Edit, .format = "(f11.4)"},
                {.id = 1033, .kind = Ctl_Label, .caption = "Range of calculation of a single reflection in units of FWHM:"},
                {.id = kWdt, .kind = Ctl_Real_Edit, .format = "(f8.4)"},
                {.id = 1044, .kind = Ctl_Label, .caption = "Incident beam angle at sample surface (º):"},
                {.id = kPsd, .kind = Ctl_Real_Edit, .format = "(f8.3)"}};
  Add_Dialogs({{.id = kProfileData,
                .caption = "Profile Data Information",
                .rows = {{.id = kTabs, .kind = Ctl_Tab, .pages = {kFilePage, kJobPage, kShapePage}},
                         {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                         {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}},
               file, job, shape});
  std::vector<Control_Use> u = {{kProfileData, kTabs, Ctl_Tab}, {kFilePage, kDataFile, Ctl_Edit}, {kFilePage, kBrowse, Ctl_Push_Button},
                                {kJobPage, kWaveList, Ctl_List}, {kJobPage, kLambda1, Ctl_Real_Edit}, {kJobPage, kLambda2, Ctl_Real_Edit},
                                {kJobPage, kRatio, Ctl_Real_Edit}, {kShapePage, kPeak, Ctl_List}};
  for (const Radio& r : kFormats) u.push_back({kFilePage, r.id, Ctl_Radio});
  for (const Radio& r : kJobs) u.push_back({kJobPage, r.id, Ctl_Radio});
  for (int id : {kThmin, kThmax, kStep, kWdt, kPsd}) u.push_back({kShapePage, id, Ctl_Real_Edit});
  Add_Uses(u);
}

void Show_Profile_Data_Dialog(int q) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Run_Header& h = m.Head;
  rivano::Pattern_Header& pat = h.Pat[static_cast<std::size_t>(q - 1)];
  rivano::Pattern_Instrument& in = h.Inst[static_cast<std::size_t>(q - 1)];
  rivano::Pattern_Files& files = h.Files[static_cast<std::size_t>(q - 1)];
  WDialogLoad(kProfileData);
  char t[32];
  std::snprintf(t, sizeof t, "Pattern %1d ", q % 10);
  WDialogTitle("Profile Data Information: " + std::string(t));
  // Page 304: the data file.
  WDialogSelect(kFilePage);
  const std::string code = Base_Name_Of(Shell().Code_Name);
  std::string ext;
  for (const char* e : {".dat", ".csv", ".xrdml"})
    if (!code.empty() && kit::IOsFileExists(Shell().Code_Name + e)) {
      ext = e;
      break;
    }
  // The one-pattern layout names its data file after the job: the name and the extension
  // of the file found beside the control file complete what the model holds.
  std::string file_shown = ftext::Trimmed_Both(files.Data_Name) + ftext::Trimmed_Both(files.Data_Ext);
  if (h.Single_Pattern_Layout)
    file_shown = (ftext::Trimmed_Both(files.Data_Name).empty() ? code : ftext::Trimmed_Both(files.Data_Name)) +
                 (ftext::Trimmed_Both(files.Data_Ext).empty() ? ext : ftext::Trimmed_Both(files.Data_Ext));
  WDialogPutString(kDataFile, file_shown);
  if (int p = Position_Of(kFormats, pat.Ins); p > 0) WDialogPutRadioButton(kFormats[static_cast<std::size_t>(p - 1)].id);
  // Page 303: job and wavelengths.
  WDialogSelect(kJobPage);
  if (int p = Position_Of(kJobs, pat.Job); p > 0) WDialogPutRadioButton(kJobs[static_cast<std::size_t>(p - 1)].id);
  const bool waves = h.Cry == 0 && pat.Uni == 0;
  if (waves) {
    WDialogPutReal(kLambda1, in.Lambda[0], "(f9.6)");
    WDialogPutReal(kLambda2, in.Lambda[1], "(f9.6)");
    WDialogPutReal(kRatio, std::fabs(in.Weight[1]), "(f8.4)");
    int anode = 1;
    for (std::size_t i = 0; i < kTubes.size(); ++i)
      if (std::fabs(kTubes[i].k1 - in.Lambda[0]) <= 0.0001f) anode = static_cast<int>(i) + 2;
    WDialogPutOption(kWaveList, anode);
  } else {
    for (int id : {kLambda1, kLambda2, kRatio, kWaveList}) WDialogFieldState(id, Field_Disabled);
  }
  // Page 109: the variable, the range, the peak shape.
  WDialogSelect(kShapePage);
  // The range of the pattern and of one reflection: angles in degrees for 2theta, times
  // of flight and energies without an upper bound of their own.
  auto range_fields = [](bool two_theta) {
    WDialogSelect(kShapePage);
    for (int id : {kThmin, kThmax, kStep, kWdt, kPsd}) WDialogRangeReal(id, 0.0, two_theta ? 360.0 : 1.0e16);
  };
  range_fields(pat.Uni == 0);
  if (pat.Uni == 0) {
    WDialogPutRadioButton(kUni2theta);
    WDialogPutReal(kPsd, in.PSD, "(f8.3)");
  } else {
    WDialogPutRadioButton(pat.Uni == 1 ? kUniTof : kUniEnergy);
    WDialogPutString(kMinLabel, pat.Uni == 1 ? "TOF_min:" : "E_min:");
    WDialogPutString(kMaxLabel, pat.Uni == 1 ? "TOF_max:" : "E_max:");
    WDialogFieldState(kPsd, Field_Disabled);
  }
  WDialogPutReal(kThmin, in.Thmin, "(f11.4)");
  WDialogPutReal(kThmax, in.Thmax, "(f11.4)");
  WDialogPutReal(kStep, in.Step, "(f11.4)");
  if (h.Cry == 0) WDialogPutReal(kWdt, in.Wdt, "(f8.4)");
  else WDialogFieldState(kWdt, Field_Disabled);
  WDialogFieldState(kShpOwn, Field_Disabled);
  WDialogFieldState(kShpGlobal, Field_Disabled);
  for (int i = 0; i < 14; ++i)
    if (kPeakNpr[i] == pat.Npr) WDialogPutOption(kPeak, i + 1);
  if (pat.Npr == 8) {
    WDialogFieldState(kShpOwn, Field_Enabled);
    WDialogFieldState(kShpGlobal, Field_Enabled);
    WDialogPutRadioButton(kit::IOsFileExists(Shell().Code_Name + ".shp") ? kShpOwn : kShpGlobal);
  }
  // What each choice and field shows now.
  auto text_of = [](int page, int field) {
    WDialogSelect(page);
    std::string s;
    WDialogGetString(field, s);
    return ftext::Trimmed_Both(s);
  };
  auto radio_of = [](int page, int first) {
    WDialogSelect(page);
    int r = 0;
    WDialogGetRadioButton(first, r);
    return r;
  };
  auto menu_of = [](int page, int field) {
    WDialogSelect(page);
    int r = 0;
    WDialogGetMenu(field, r);
    return r;
  };
  const int format_shown = radio_of(kFilePage, kFormats[0].id), job_shown = radio_of(kJobPage, kJobs[0].id),
            uni_shown = radio_of(kShapePage, kUni2theta), peak_shown = menu_of(kShapePage, kPeak);
  struct Real_Field {
    int page, field;
    float* target;
    std::string shown;
  };
  std::vector<Real_Field> reals = {{kShapePage, kThmin, &in.Thmin, ""}, {kShapePage, kThmax, &in.Thmax, ""},
                                   {kShapePage, kStep, &in.Step, ""}};
  if (h.Cry == 0) reals.push_back({kShapePage, kWdt, &in.Wdt, ""});
  if (pat.Uni == 0) reals.push_back({kShapePage, kPsd, &in.PSD, ""});
  // The wavelengths: stored when the pattern is measured in 2theta, before this OK or by the
  // variable chosen in the dialog, and the user typed them.
  const std::size_t first_wave = reals.size();
  reals.push_back({kJobPage, kLambda1, &in.Lambda[0], ""});
  reals.push_back({kJobPage, kLambda2, &in.Lambda[1], ""});
  reals.push_back({kJobPage, kRatio, &in.Weight[1], ""});
  for (Real_Field& r : reals) r.shown = text_of(r.page, r.field);
  bool waves_shown = waves;
  // The wavelength group of a pattern measured in time of flight or energy holds no
  // wavelengths of an angle-dispersive pattern: when the variable becomes 2theta in a powder
  // job the group shows those of a new 2theta pattern (once: what the user typed meanwhile
  // stays), and they are stored at OK as shown. It is greyed for the other variables.
  auto wave_fields = [&](bool two_theta) {
    WDialogSelect(kJobPage);
    const bool on = two_theta && h.Cry == 0;
    if (on && !waves_shown) {
      WDialogPutReal(kLambda1, kNewLambda1, "(f9.6)");
      WDialogPutReal(kLambda2, kNewLambda2, "(f9.6)");
      WDialogPutReal(kRatio, kNewRatio, "(f8.4)");
      int anode = 1;
      for (std::size_t i = 0; i < kTubes.size(); ++i)
        if (std::fabs(kTubes[i].k1 - kNewLambda1) <= 0.0001f) anode = static_cast<int>(i) + 2;
      WDialogPutOption(kWaveList, anode);
      waves_shown = true;
    }
    for (int id : {kLambda1, kLambda2, kRatio, kWaveList}) WDialogFieldState(id, on ? Field_Enabled : Field_Disabled);
    WDialogSelect(kShapePage);
  };
  // The range follows the variable: the pattern's own range for its own variable, the range
  // of a new 2theta pattern when a time-of-flight or energy pattern becomes 2theta (its times
  // or energies are no angles); times and energies take any positive range, so a change
  // between them keeps what is shown.
  int uni_now = pat.Uni + 1;
  auto range_values = [&](int u) {
    WDialogSelect(kShapePage);
    if (u - 1 == pat.Uni) {
      WDialogPutReal(kThmin, in.Thmin, "(f11.4)");
      WDialogPutReal(kThmax, in.Thmax, "(f11.4)");
      WDialogPutReal(kStep, in.Step, "(f11.4)");
    } else if (u == 1) {
      const rivano::Pattern_Instrument fresh;
      WDialogPutReal(kThmin, fresh.Thmin, "(f11.4)");
      WDialogPutReal(kThmax, fresh.Thmax, "(f11.4)");
      WDialogPutReal(kStep, fresh.Step, "(f11.4)");
    }
    uni_now = u;
  };
  // The field that does not read, named by its label with the values it takes.
  auto field_named = [&](int field) {
    const bool angles = uni_now == 1;
    const char* min_max = uni_now == 1 ? "Theta" : uni_now == 2 ? "TOF" : "E";
    std::string name, range = angles ? "0 to 360" : "0 to 1.0E+16";
    switch (field) {
      case kThmin: name = std::string(min_max) + "_min"; break;
      case kThmax: name = std::string(min_max) + "_max"; break;
      case kStep: name = "Step"; break;
      case kWdt: name = "Range of calculation of a single reflection in units of FWHM"; break;
      case kPsd: name = "Incident beam angle at sample surface (º)"; break;
      case kLambda1: name = "Lambda1"; range = "0 to 50"; break;
      case kLambda2: name = "Lambda2"; range = "0 to 50"; break;
      default: name = "Ratio"; range = "0 to 10"; break;
    }
    const std::string page = field == kLambda1 || field == kLambda2 || field == kRatio ? "Refinement / Simulation"
                                                                                        : "Pattern Calculation/Peak Shape";
    return name + " (" + page + ") takes a number from " + range;
  };
  WDialogSelect(kProfileData);

  Dialog_Events ev;
  ev.field = [&](const Win_Message& msg) {
    if (msg.win == kJobPage && msg.value1 == kWaveList) {
      int w = 0;
      WDialogGetMenu(kWaveList, w);
      if (w == 1) {
        WDialogPutReal(kLambda1, in.Lambda[0], "(f9.6)");
        WDialogPutReal(kLambda2, in.Lambda[1], "(f9.6)");
        WDialogPutReal(kRatio, std::fabs(in.Weight[1]), "(f8.4)");
      } else if (w >= 2 && w <= 8) {
        WDialogPutReal(kLambda1, kTubes[static_cast<std::size_t>(w - 2)].k1, "(f9.6)");
        WDialogPutReal(kLambda2, kTubes[static_cast<std::size_t>(w - 2)].k2, "(f9.6)");
        WDialogPutReal(kRatio, 0.5, "(f8.4)");
      }
    } else if (msg.win == kShapePage && (msg.value1 == kUni2theta || msg.value1 == kUniTof || msg.value1 == kUniEnergy)) {
      int u = 0;
      WDialogGetRadioButton(kUni2theta, u);
      WDialogPutString(kMinLabel, u == 1 ? "Theta_min:" : u == 2 ? "TOF_min:" : "E_min:");
      WDialogPutString(kMaxLabel, u == 1 ? "Theta_max:" : u == 2 ? "TOF_max:" : "E_max:");
      WDialogFieldState(kPsd, u == 1 ? Field_Enabled : Field_Disabled);
      range_fields(u == 1);
      if (u >= 1 && u != uni_now) range_values(u);
      wave_fields(u == 1);
    } else if (msg.win == kShapePage && msg.value1 == kPeak) {
      int p = 0;
      WDialogGetMenu(kPeak, p);
      WDialogFieldState(kShpOwn, p == 5 ? Field_Enabled : Field_Disabled);
      WDialogFieldState(kShpGlobal, p == 5 ? Field_Enabled : Field_Disabled);
    }
  };
  ev.button = [&](int page, int b) {
    if (page != kFilePage || b != kBrowse) return;
    std::string name = text_of(kFilePage, kDataFile);
    kit::WSelectFile("Name of Profile Data|*.dat;*.csv;*.xrdml|", kit::Sel_Must_Exist, name, "Rivano Input Files");
    if (kit::Exit_Button() == kit::Exit_Ok && Base_Name_Of(name).find('.') == std::string::npos)
      name = ftext::Trimmed_Both(name) + ext;
    // A file of the control file's folder is named by its name alone.
    if (Folder_Of(name) == kit::IOsDirName()) name = Base_Name_Of(name);
    WDialogSelect(kFilePage);
    WDialogPutString(kDataFile, name);
  };
  ev.ok = [&]() {
    std::vector<double> values(reals.size());
    Kit_Clear_Error();
    const bool take_waves = h.Cry == 0 && (pat.Uni == 0 || radio_of(kShapePage, kUni2theta) == 1);
    std::string undefined;
    for (std::size_t i = 0; i < reals.size(); ++i) {
      values[i] = *reals[i].target;
      if (i >= first_wave && !take_waves) continue;
      if (text_of(reals[i].page, reals[i].field) != reals[i].shown) {
        WDialogSelect(reals[i].page);
        Kit_Clear_Error();
        WDialogGetReal(reals[i].field, values[i]);
        if (Kit_Error() != Err_None && undefined.empty()) undefined = field_named(reals[i].field);
      }
    }
    if (!undefined.empty()) {
      gemlat::Error_Message("Some fields are undefined: " + undefined);
      WDialogSelect(kProfileData);
      return false;
    }
    // A name typed is stored, and so is the default shown where the model holds no name
    // (the job's data file of the one-pattern layout, for a pattern added to it as for its
    // first): what the page shows is what the pattern reads.
    const std::string file = text_of(kFilePage, kDataFile);
    if (file != ftext::Trimmed_Both(file_shown) || ftext::Trimmed_Both(files.Data_Name).empty()) {
      const std::size_t dot = file.find_last_of('.');
      const std::size_t slash = file.find_last_of('/');
      if (file.empty()) {
        files.Data_Name.clear();
      } else if (dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash)) {
        files.Data_Name = file.substr(0, dot);
        files.Data_Ext = file.substr(dot).substr(0, 6);
      } else {
        files.Data_Name = file;
      }
    }
    const int format = radio_of(kFilePage, kFormats[0].id), job = radio_of(kJobPage, kJobs[0].id),
              uni = radio_of(kShapePage, kUni2theta), peak = menu_of(kShapePage, kPeak);
    if (format != format_shown && format >= 1) pat.Ins = kFormats[static_cast<std::size_t>(format - 1)].code;
    if (job != job_shown && job >= 1) pat.Job = kJobs[static_cast<std::size_t>(job - 1)].code;
    for (std::size_t i = 0; i < reals.size(); ++i) {
      // The ratio is shown without its sign; the sign stays the model's.
      if (reals[i].target == &in.Weight[1]) *reals[i].target = static_cast<float>(std::fabs(values[i])) * (in.Weight[1] < 0 ? -1.0f : 1.0f);
      else *reals[i].target = static_cast<float>(values[i]);
    }
    if (uni != uni_shown && uni >= 1) pat.Uni = uni - 1;
    if (peak != peak_shown && peak >= 1) pat.Npr = kPeakNpr[peak - 1];
    return true;
  };
  Run_Dialog(kProfileData, "dialog_patdatafile.htm", ev);
}

}  // namespace cardel
