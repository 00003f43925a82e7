/*
 * Runs the dialog-driven searches for peaks, satellites and background points on profile 1, and
 * turns their results into the starting table of the peak fitting. A search stores the answers of
 * its dialog in the shared Search_Params, calls Search_Peaks_And_Background and copies the result
 * into Calc_Lists once its checks have passed. Auto_Detect_Fit_Peaks reads those lists, runs the
 * peak search itself when there are no peaks, and fills Fit_Table. These are single shared
 * objects, so a result stays until a later command replaces it.
 */
#include "plot/ops/detection.h"

#include <algorithm>

#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "plot/ops/peak_search.h"

namespace grafel {

Calculation_Lists& Calc_Lists() {
  static Calculation_Lists l;
  return l;
}
Fit_Wavelengths& Fit_Lambdas() {
  static Fit_Wavelengths f;
  return f;
}

// Exchange sort: after pass j, row j holds the smallest key of rows j..n. Row 0 is never touched,
// so the vectors need n + 1 elements. Keys 3, 1, 2 become 1, 3, 2 after the first pass and 1, 2, 3
// after the second. Equal keys can still change order through a smaller one further down: 2a, 2b,
// 1 ends as 1, 2b, 2a.
void Sort_Positions_Ascending(std::vector<float>& keys, std::vector<float>& c1, int n, std::vector<float>* c2) {
  for (int j = 1; j < n; ++j)
    for (int k = j + 1; k <= n; ++k)
      if (keys[static_cast<std::size_t>(j)] > keys[static_cast<std::size_t>(k)]) {
        std::swap(keys[static_cast<std::size_t>(j)], keys[static_cast<std::size_t>(k)]);
        std::swap(c1[static_cast<std::size_t>(j)], c1[static_cast<std::size_t>(k)]);
        if (c2) std::swap((*c2)[static_cast<std::size_t>(j)], (*c2)[static_cast<std::size_t>(k)]);
      }
}

namespace {

constexpr int Type_Buttons[4] = {1020, 1021, 1022, 1023};

void Ensure_Dialogs() {
  if (!kit::Find_Dialog_Resource(148) || !kit::Find_Dialog_Resource(149)) Register_Detection_Dialogs();
}

// Dialog 148 or 149 with the current parameters; false when left other than by "OK".
bool Ask_Parameters(int id) {
  Ensure_Dialogs();
  Search_Parameters& sp = Search_Params();
  kit::WDialogLoad(id);
  if (id == 148) {
    kit::WDialogPutReal(1356, sp.peak_threshold);
    kit::WDialogPutReal(1357, sp.shoulder_threshold);
    // Type t has its button at index t - 1, so type 2 is 1021. The clamp keeps the index within
    // 0..3 whatever is stored.
    kit::WDialogPutRadioButton(Type_Buttons[std::clamp(sp.peak_type, 1, 4) - 1]);
  }
  kit::WDialogPutReal(1358, sp.bkg_threshold);
  kit::WDialogPutInteger(1359, sp.smooth_iterations);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
  if (kit::Exit_Button() != kit::Exit_Ok) {
    kit::WDialogUnload(id);
    return false;
  }
  if (id == 148) {
    kit::WDialogGetReal(1356, sp.peak_threshold);
    kit::WDialogGetReal(1357, sp.shoulder_threshold);
    int t = sp.peak_type;
    kit::WDialogGetRadioButton(1020, t);
    if (t >= 1 && t <= 4) sp.peak_type = t;
  }
  // Both dialogs write these two parameters, so values entered for peaks come up again in the
  // background dialog.
  kit::WDialogGetReal(1358, sp.bkg_threshold);
  kit::WDialogGetInteger(1359, sp.smooth_iterations);
  kit::WDialogUnload(id);
  return true;
}

void Detect_Peaks(bool satellites, float xlow, float xhigh, const std::string& xspace, bool& failed,
                  std::string& message) {
  // failed is cleared at the very end, so an early return leaves the former peak list as it was.
  // Satellites go into the same list as peaks; they differ in the mode passed to the search and in
  // leaving the fit wavelengths alone.
  failed = true;
  message.clear();
  if (!Ask_Parameters(148)) {
    message = "Cancelled";
    return;
  }
  if (Profiles().nperfiles < 1) {
    message = "No profile loaded";
    return;
  }
  if (!satellites) {
    Fit_Wavelengths& f = Fit_Lambdas();
    switch (Search_Params().peak_type) {
      case 2: f = {1.540599f, 1.54439f, 0.5f}; break;
      case 3: f = {0.70926f, 0.71354f, 0.5f}; break;
      case 4: f = {1.78892f, 1.79285f, 0.5f}; break;
      // Single peaks have one wavelength: both take that of the profile, with a ratio of 1. The
      // wavelengths are set before the search, so they change even when it then fails.
      default: f = {Lambda1(Profile(1)), Lambda1(Profile(1)), 1.0f}; break;
    }
  }
  Detection_Result r;
  Search_Peaks_And_Background(Profile(1), xlow, xhigh, satellites ? "satellites" : " ", r, xspace);
  if (peaks_error) {
    message = peaks_error_mess;
    return;
  }
  // The lists have Max_Peaks + 1 rows and row 0 is unused: 300 peaks just fit, and a 301st would
  // be written past the end.
  if (r.count > Max_Peaks) {
    message = "Maximum number of peaks reached!";
    return;
  }
  // Doublet partners are found on 2theta positions only: outside 2theta the user is told why
  // they are all still there.
  if (!peaks_note.empty()) kit::WMessageBox(kit::Box_Ok, kit::Icon_Information, 1, peaks_note.substr(1), "Peak detection");
  Calculation_Lists& l = Calc_Lists();
  // The result counts from 0 and the list from 1, so positions[0] goes to row 1. Rows beyond
  // npeaks can hold old values and must not be read.
  l.npeaks = r.count;
  for (int i = 1; i <= r.count; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    l.peak_list[static_cast<std::size_t>(i)] = {r.positions[k], r.intensities[k], r.backgrounds[k]};
  }
  failed = false;
}

}  // namespace

void Register_Detection_Dialogs() {
  const std::vector<kit::Dialog_Resource> d = {
      {148, "Peaks detection condition",
       {{.id = 1356, .kind = kit::Ctl_Real_Edit, .format = "(F10.4)"},
        {.id = 1008, .kind = kit::Ctl_Label, .caption = ": peak_threshold"},
        {.id = 1357, .kind = kit::Ctl_Real_Edit, .format = "(F10.4)"},
        {.id = 1031, .kind = kit::Ctl_Label, .caption = ": shoulder_threshold"},
        {.id = 1358, .kind = kit::Ctl_Real_Edit, .format = "(F10.4)"},
        {.id = 1010, .kind = kit::Ctl_Label, .caption = ": bkg_threshold"},
        {.id = 1359, .kind = kit::Ctl_Integer_Spinner, .lo = 0, .hi = 100},
        {.id = 1011, .kind = kit::Ctl_Label, .caption = ": Iterations"},
        {.id = 1001, .kind = kit::Ctl_Group_Box, .caption = "Peak type"},
        {.id = 1020, .kind = kit::Ctl_Radio, .caption = "Single peaks", .group = 1},
        {.id = 1021, .kind = kit::Ctl_Radio, .caption = "doublets: (Cu-Ka)", .group = 1},
        {.id = 1022, .kind = kit::Ctl_Radio, .caption = "doublets: (Mo-Ka)", .group = 1},
        {.id = 1023, .kind = kit::Ctl_Radio, .caption = "doublets: (Co-Ka)", .group = 1},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}},
      {149, "Background detect condition",
       {{.id = 1358, .kind = kit::Ctl_Real_Edit, .format = "(F10.4)"},
        {.id = 1010, .kind = kit::Ctl_Label, .caption = ": bkg_threshold"},
        {.id = 1359, .kind = kit::Ctl_Integer_Spinner, .lo = 0, .hi = 100},
        {.id = 1011, .kind = kit::Ctl_Label, .caption = ": Iterations"},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}}};
  kit::Register_Dialogs(d);
}

void Auto_Detect_Peaks(float xlow, float xhigh, const std::string& xspace, bool& failed, std::string& message) {
  Detect_Peaks(false, xlow, xhigh, xspace, failed, message);
}
void Auto_Detect_Satellites(float xlow, float xhigh, const std::string& xspace, bool& failed, std::string& message) {
  Detect_Peaks(true, xlow, xhigh, xspace, failed, message);
}

void Auto_Detect_Background(float xlow, float xhigh, bool& failed, std::string& message) {
  failed = true;
  message.clear();
  if (!Ask_Parameters(149)) {
    message = "Cancelled";
    return;
  }
  if (Profiles().nperfiles < 1) {
    message = "No profile loaded";
    return;
  }
  Detection_Result r;
  Search_Peaks_And_Background(Profile(1), xlow, xhigh, "background", r);
  if (peaks_error) {
    message = peaks_error_mess;
    return;
  }
  if (r.count > Max_Peaks) {
    message = "Max num. points for background";
    return;
  }
  Calculation_Lists& l = Calc_Lists();
  l.nbkg_points = r.count;
  for (int i = 1; i <= r.count; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    // The intensity at the point serves as the background value.
    l.bkg_points[static_cast<std::size_t>(i)] = {r.positions[k], r.intensities[k]};
  }
  failed = false;
}

}  // namespace grafel

#include <cctype>

#include "lib/math/general_maths.h"
#include "lib/patterns/pattern_tools.h"

namespace grafel {

Fit_Tables& Fit_Table() {
  static Fit_Tables t;
  return t;
}

void Auto_Detect_Fit_Peaks(float xlow, float xhigh, const std::string& xspace,
                           const std::function<void(const std::string&)>& error,
                           const std::function<void(const std::string&)>& info) {
  if (Profiles().nperfiles < 1) return;
  const Diffraction_Pattern_Type& p = Profile(1);
  // Counts the points that have both x and y: with npts 1000 but 998 intensities it is 998, so the
  // indices below stay inside the vectors.
  const int npts = std::min<int>(p.npts, static_cast<int>(std::min(p.x.size(), p.y.size())));
  if (npts < 1) return;
  Calculation_Lists& l = Calc_Lists();
  Fit_Tables& t = Fit_Table();
  // 1. Range ends: the outer background points, else the plotted range on the pattern.
  if (l.nbkg_points != 0) {
    // The first and last rows are taken as the outer points, which holds while the list is in
    // ascending position.
    t.fit_range_low = {l.bkg_points[1][0], l.bkg_points[1][1], -1.0f};
    t.fit_range_high = {l.bkg_points[static_cast<std::size_t>(l.nbkg_points)][0],
                        l.bkg_points[static_cast<std::size_t>(l.nbkg_points)][1], -1.0f};
  } else {
    auto y_at = [&](float x) {
      // The index found is 1-based, and the clamp moves an x outside the pattern to an end point.
      // The y is not interpolated.
      const int i = std::clamp(gemlat::Locate_Real_N(p.x, npts, x), 1, npts);
      return p.y[static_cast<std::size_t>(i - 1)];
    };
    t.fit_range_low = {xlow, y_at(xlow), -1.0f};
    t.fit_range_high = {xhigh, y_at(xhigh), -1.0f};
    // The ends become the background list, so the next call takes the branch above and keeps them
    // even if the plotted range has changed.
    l.bkg_points[1] = {t.fit_range_low[0], t.fit_range_low[1]};
    l.bkg_points[2] = {t.fit_range_high[0], t.fit_range_high[1]};
    l.nbkg_points = 2;
  }
  // 2. Peaks, detected first when there are none.
  if (l.npeaks < 1) {
    bool failed = true;
    std::string m;
    Auto_Detect_Peaks(xlow, xhigh, xspace, failed, m);
    if (failed) {
      if (m != "Cancelled") error(m.substr(0, 80));
      return;
    }
  }
  if (l.npeaks > Max_Peaks) {
    info("The maximum number of peaks to fit was reached!");
    l.npeaks = Max_Peaks;
  }
  if (l.npeaks >= 1) {
    // Ten steps of the pattern: a step of 0.02 gives 0.2. Without a step the spacing of the first
    // two points is used.
    const float w = p.step > 0 ? 10.0f * p.step : npts >= 2 ? 10.0f * (p.x[1] - p.x[0]) : 0.0f;
    std::string var = ftext::Lower(p.scattering_variable);
    const std::size_t e = var.find_last_not_of(' ');
    var = e == std::string::npos ? std::string() : var.substr(0, e + 1);
    for (int i = 1; i <= l.npeaks; ++i) {
      auto& row = t.fit_peaks[static_cast<std::size_t>(i)];
      const auto& pk = l.peak_list[static_cast<std::size_t>(i)];
      row[0] = pk[0];
      row[1] = pk[1];
      row[2] = -1.0f;
      if (var == "2theta" || var == "tof") {
        row[5] = gemlat::Calc_FWHM_Peak(p, pk[0], pk[1], pk[2], w);
        row[7] = -1.0f;
        // The left half-height point: a peak at 30 with FWHM 0.2, intensity 1100 and background
        // 100 gives x 29.9 and (1100 - 100) / 2 + 100 = 600.
        row[3] = var == "2theta" ? pk[0] - row[5] / 2 : 0.0f;
        row[4] = var == "2theta" ? (pk[1] - pk[2]) / 2 + pk[2] : 0.0f;
      }
    }
    t.nfit_peaks = l.npeaks;
  }
  // 7. Widths that could not be measured take the mean of the measured ones.
  float sum = 0;
  int c = 0;
  for (int i = 1; i <= t.nfit_peaks; ++i)
    if (t.fit_peaks[static_cast<std::size_t>(i)][5] > 0) {
      sum += t.fit_peaks[static_cast<std::size_t>(i)][5];
      ++c;
    }
  // The negated test also catches a width that is not a number. Widths 0.1, 0 and 0.3 give the
  // second one 0.2; when none was measured, max(c, 1) avoids a division by zero and the widths
  // become 0.
  for (int i = 1; i <= t.nfit_peaks; ++i)
    if (!(t.fit_peaks[static_cast<std::size_t>(i)][5] > 0)) t.fit_peaks[static_cast<std::size_t>(i)][5] = sum / static_cast<float>(std::max(c, 1));
}

}  // namespace grafel
