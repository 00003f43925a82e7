/*
 * Saves the first ticked profile as text, in one of two layouts. The .dat path resamples the
 * intensities on a constant step, picks one number format from the largest result and writes ten
 * values a line. The .xys path keeps the measured points, asks for an x window and a straight
 * background, and adds the standard deviation taken from the variances. Both check the profile
 * before they ask for a file name, build the whole text in memory and write it in one go. Errors
 * go to a hook, while a cancelled dialog ends the command silently.
 */
#include "plot/io/pattern_export.h"

#include <algorithm>
#include <cmath>

#include "lib/math/general_maths.h"
#include "platform/fortio/fortio.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "plot/ops/profile_list.h"

namespace grafel {

// Until something is assigned here, Report drops its messages.
std::function<void(const std::string&)> Export_Error_Hook;

namespace {

void Report(const std::string& m) {
  if (Export_Error_Hook) Export_Error_Hook(m);
}

// The first ticked profile, 0 when none is.
int Selected_Profile() {
  const Profile_List& l = Profiles();
  // Profiles are numbered from 1, which leaves 0 free to mean that none is ticked.
  for (int i = 1; i <= l.nperfiles; ++i)
    if (l.profile_selected[static_cast<std::size_t>(i)]) return i;
  return 0;
}

// The shared file-name steps: the selector, the extension, the overwrite question. Empty
// when the user gave up.
std::string Ask_File_Name(const char* filter, const char* ext, const char* overwrite_title) {
  std::string name;
  kit::WSelectFile(filter, kit::Sel_Save, name, "Export Pattern File");
  if (kit::Exit_Button() != kit::Exit_Ok) return {};
  // The name is cut to 255 characters first and trimmed afterwards, so blanks left at the cut go
  // too.
  name = ftext::Trimmed(name.substr(0, std::min<std::size_t>(name.size(), 255)));
  if (name.empty()) return {};
  // The extension is added before the existence test, so the question concerns the file that will
  // really be written: "run1" is tested as "run1.dat". A name that already contains a dot is left
  // as typed.
  if (name.find('.') == std::string::npos) name += ext;
  if (kit::IOsFileExists(name)) {
    kit::WMessageBox(kit::Box_Yes_No, kit::Icon_Question, 2, "The file exist,\rDo you want overwrite it?", overwrite_title);
    if (kit::Exit_Button() != kit::Exit_Ok) return {};
  }
  return name;
}

}  // namespace

int Dat_Decimals(float largest) {
  const double top = std::round(static_cast<double>(largest));   // halves away from zero
  if (top >= 0 && top <= 99) return 4;
  if (top >= 100 && top <= 999) return 3;
  if (top >= 1000 && top <= 9999) return 2;
  return 1;
}

// Needs npts of at least 2, since the step divides by npts - 1, and at least npts values in both x
// and y. The spline coefficients are computed once and then used for all output points.
std::vector<float> Resample_Constant_Step(const std::vector<float>& x, const std::vector<float>& y, int npts,
                                          float xmin, float xmax) {
  std::vector<float> y2(static_cast<std::size_t>(npts), 0.0f), out(static_cast<std::size_t>(npts), 0.0f);
  gemlat::Calc_Spline_Coeffs_Secant(x, y, npts, y2);
  const float step = (xmax - xmin) / static_cast<float>(npts - 1);
  for (int k = 0; k < npts; ++k) {
    // Each position is computed from xmin, not by adding the step repeatedly, so rounding errors
    // do not pile up along the pattern.
    const float xk = xmin + static_cast<float>(k) * step;
    gemlat::Spline_Interpolate(x, y, y2, npts, xk, out[static_cast<std::size_t>(k)]);
  }
  return out;
}

void Register_Export_Dialogs() {
  const std::vector<kit::Dialog_Resource> d = {
      {Dialog_Xys_Export, "Export Data as *.xys",
       {{.id = 1003, .kind = kit::Ctl_Label, .caption = "Xmin ="},
        {.id = 1291, .kind = kit::Ctl_Real_Edit, .format = "(F12.4)"},
        {.id = 1004, .kind = kit::Ctl_Label, .caption = "Xmax ="},
        {.id = 1292, .kind = kit::Ctl_Real_Edit, .format = "(F12.4)"},
        {.id = 1005, .kind = kit::Ctl_Label, .caption = "Subtract a linear background"},
        {.id = 1006, .kind = kit::Ctl_Label, .caption = "Backg=  A  *  X  +  B"},
        {.id = 1007, .kind = kit::Ctl_Label, .caption = "A ="},
        {.id = 1293, .kind = kit::Ctl_Real_Edit, .caption = "0.0", .format = "(F12.6)"},
        {.id = 1008, .kind = kit::Ctl_Label, .caption = "B ="},
        {.id = 1294, .kind = kit::Ctl_Real_Edit, .caption = "0.0", .format = "(F12.4)"},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}}};
  kit::Register_Dialogs(d);
}

void Write_Dat_File() {
  const int k = Selected_Profile();
  if (k == 0) return Report("No profile is selected to save");
  const std::string name =
      Ask_File_Name("Free Pattern File Format (Instrm=0) (*.dat)|*.dat|", ".dat", "Overwrite DAT file?");
  if (name.empty()) return;
  const Diffraction_Pattern_Type& p = Profile(k);
  // The smallest of the three counts is used, so a vector shorter than the declared number of
  // points is not read past its end.
  const int npts = std::min<int>({p.npts, static_cast<int>(p.x.size()), static_cast<int>(p.y.size())});
  if (npts < 2) return Report("Number of Points to Save was Wrong!");
  // Must stay the same formula as in Resample_Constant_Step: a reader of the file rebuilds the x
  // values from the header line alone.
  const float step = (p.xmax - p.xmin) / static_cast<float>(npts - 1);
  gemlat::Reset_Math_Error();
  const std::vector<float> r = Resample_Constant_Step(p.x, p.y, npts, p.xmin, p.xmax);
  // The maximum is that of the resampled values, which are the ones printed and can lie above the
  // highest measured point.
  const int d = Dat_Decimals(*std::max_element(r.begin(), r.end()));
  std::string text = fortio::Format("(3(1X,F14.6),2X,A)", p.xmin, step, p.xmax, ftext::Trimmed(p.title)) + "\n";
  // 10F8.d, ten values a line, the last line the remainder.
  const std::string f = "(F8." + std::to_string(d) + ")";
  for (int i = 0; i < npts; i += 10) {
    for (int j = i; j < std::min(npts, i + 10); ++j) text += fortio::Format(f, r[static_cast<std::size_t>(j)]);
    text += "\n";
  }
  if (!osys::Write_File_Atomically(name, text)) Report("Unable to write Free Format Pattern File!");
}

// The variances are checked before the dialog opens, so the user is not asked for a range that
// could not be saved.
void Write_Xys_File() {
  const int k = Selected_Profile();
  if (k == 0) return Report("No profile is selected to save");
  const Diffraction_Pattern_Type& p = Profile(k);
  const int npts = std::min<int>({p.npts, static_cast<int>(p.x.size()), static_cast<int>(p.y.size())});
  // The third column is the standard deviation: it needs a variance, not below 0, at every
  // point.
  if (p.sigma.size() < static_cast<std::size_t>(std::max(npts, 0)))
    return Report("The profile has no variances: the XY file cannot be written");
  // The negated test also catches a variance that is not a number, which a plain "below 0" would
  // let through. The message counts points from 1.
  for (int i = 0; i < npts; ++i)
    if (!(p.sigma[static_cast<std::size_t>(i)] >= 0))
      return Report("The profile has a negative variance at point " + std::to_string(i + 1) +
                    ": the XY file cannot be written");
  if (!kit::Find_Dialog_Resource(Dialog_Xys_Export)) Register_Export_Dialogs();
  kit::WDialogLoad(Dialog_Xys_Export);
  kit::WDialogPutReal(1291, p.xmin);
  kit::WDialogPutReal(1292, p.xmax);
  kit::WDialogPutReal(1293, 0.0);
  kit::WDialogPutReal(1294, 0.0);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
  if (kit::Exit_Button() != kit::Exit_Ok) {
    kit::WDialogUnload(Dialog_Xys_Export);
    return;
  }
  float lo = p.xmin, hi = p.xmax, a = 0, b = 0;
  kit::WDialogGetReal(1291, lo);
  kit::WDialogGetReal(1292, hi);
  kit::WDialogGetReal(1293, a);
  kit::WDialogGetReal(1294, b);
  // All four values are read by now, and the dialog is gone before the file selector opens.
  kit::WDialogUnload(Dialog_Xys_Export);
  const std::string name = Ask_File_Name("XY Pattern File Format (*.xys)|*.xys|", ".xys", "Overwrite XY file?");
  if (name.empty()) return;
  const std::string var = ftext::Trimmed(p.scattering_variable);
  std::string text = "XYDATA\nTITLE: " + ftext::Trimmed(p.title) +
                     "\n! File saved from Grafel-2006\n! File name: " + name + "\n! Scattering variable: " + var +
                     "\n! " + var + "     Intensity\n";
  for (int i = 0; i < npts; ++i) {
    const float xi = p.x[static_cast<std::size_t>(i)];
    // Both ends of the window belong to it.
    if (xi < lo || xi > hi) continue;
    // With A = 0.5 and B = 10, a point at x = 20 loses 20, so an intensity of 120 is written as
    // 100.0000; a variance of 25 is written as 5.0000. The square root is defined because of the
    // check made above.
    text += fortio::Format("(F14.4,2X,2F16.4)", xi, p.y[static_cast<std::size_t>(i)] - (a * xi + b),
                           std::sqrt(p.sigma[static_cast<std::size_t>(i)])) +
            "\n";
  }
  if (!osys::Write_File_Atomically(name, text)) Report("Unable to write XY Pattern File!");
}

}  // namespace grafel
