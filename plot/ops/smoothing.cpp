/*
 * Smooths profile intensities with a fixed five-point filter or a Fourier low-pass window, both
 * behind one dialog, and holds helpers that other profile operations use: the hooks, the copy
 * appended to the list, the kind field and the y limits. A command reads the dialog, tests the
 * profile kind and then smooths the first profile, a new copy of it, or each suitable profile in
 * the list. The Fourier path pads the intensities with zeros, transforms, damps the high
 * frequencies, transforms back and rescales.
 */
#include "plot/ops/smoothing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"

namespace grafel {

Ops_Hooks& Operation_Hooks() {
  static Ops_Hooks h;
  return h;
}

namespace {

void Show_Error(const std::string& m) {
  if (Operation_Hooks().error) Operation_Hooks().error(m);
}
void Show_Info(const std::string& m) {
  if (Operation_Hooks().info) Operation_Hooks().info(m);
}

}  // namespace

// Returns the number of the new last profile, or 0 when the list is full. The count goes up only
// after both copies are made.
int Append_Copy_Of_Profile(int from) {
  Profile_List& l = Profiles();
  if (l.nperfiles >= Max_Profiles) return 0;
  const int n = l.nperfiles + 1;
  Copy_Data_Profile(Profile(from), Profile(n));
  Copy_Prf_Record(Record(from), Record(n));
  l.nperfiles = n;
  return n;
}

// Only the first 10 characters are replaced, blank padded: "SUMM" is followed by six blanks, which
// clear the rest of a longer former kind. Characters after the tenth stay.
void Set_Profile_Kind(Prf_Record& r, const std::string& kind) {
  if (r.file_kind.size() < 10) r.file_kind.resize(10, ' ');
  std::string k = kind.substr(0, 10);
  k.resize(10, ' ');
  r.file_kind.replace(0, 10, k);
}

void Set_Y_Limits(Diffraction_Pattern_Type& p) {
  if (p.y.empty()) {
    p.ymin = p.ymax = 0;
    return;
  }
  const auto [lo, hi] = std::minmax_element(p.y.begin(), p.y.end());
  p.ymin = *lo;
  p.ymax = *hi;
}

// Weights -3, 12, 17, 12, -3 over 35 sum to 1, so a flat stretch keeps its level, while 0, 0, 35,
// 0, 0 gets 17 in the middle. Reading v and writing w lets each point see unsmoothed neighbours.
// The two points at either end keep their values, as does a profile of fewer than 5.
void Smooth_Savitzky_Golay5(std::span<float> v) {
  const std::size_t n = v.size();
  if (n < 5) return;
  std::vector<float> w(v.begin(), v.end());
  for (std::size_t i = 2; i + 2 < n; ++i)
    w[i] = (12.0f * (v[i - 1] + v[i + 1]) - 3.0f * v[i - 2] + 17.0f * v[i] - 3.0f * v[i + 2]) / 35.0f;
  std::copy(w.begin(), w.end(), v.begin());
}

// In-place transform of nn complex numbers stored as real, imaginary pairs. nn has to be a power
// of two, which Smooth_Fourier_Window provides by doubling. No scaling is done, so a transform
// with isign 1 followed by one with -1 returns nn times the input.
void Complex_FFT_Radix2(std::span<float> data, int nn, int isign) {
  if (nn < 1 || data.size() < static_cast<std::size_t>(2 * nn)) return;
  float* d = data.data() - 1;   // 1-based
  const int n = 2 * nn;
  int j = 1;
  // Puts the pairs in bit-reversed order, j running as the reversed partner of i. Swapping only
  // when j > i exchanges each couple once: with nn = 4 the sole swap is the pair at 3 with the one
  // at 5.
  for (int i = 1; i < n; i += 2) {
    if (j > i) {
      std::swap(d[j], d[i]);
      std::swap(d[j + 1], d[i + 1]);
    }
    int m = nn;
    while (m >= 2 && j > m) {
      j -= m;
      m >>= 1;
    }
    j += m;
  }
  // The butterflies of a stage use the twiddles of the recurrence in the order of m; they are
  // computed first and the stage then runs block by block, so that each butterfly does the
  // same arithmetic as in the m-outer order while the array is read once per stage.
  std::vector<float> wr_s, wi_s;
  int mmax = 2;
  while (n > mmax) {
    const int istep = 2 * mmax;
    const double theta = 6.28318530717959 / (isign * mmax);
    const double wtemp0 = std::sin(0.5 * theta);
    const double wpr = -2.0 * wtemp0 * wtemp0, wpi = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    wr_s.resize(static_cast<std::size_t>(mmax / 2));
    wi_s.resize(static_cast<std::size_t>(mmax / 2));
    for (int q = 0; q < mmax / 2; ++q) {
      wr_s[static_cast<std::size_t>(q)] = static_cast<float>(wr);
      wi_s[static_cast<std::size_t>(q)] = static_cast<float>(wi);
      const double wtemp = wr;
      wr = wr * wpr - wi * wpi + wr;
      wi = wi * wpr + wtemp * wpi + wi;
    }
    for (int base = 0; base < n; base += istep) {
      for (int q = 0; q < mmax / 2; ++q) {
        const int i = base + 2 * q + 1;
        const int k = i + mmax;
        const float wrs = wr_s[static_cast<std::size_t>(q)], wis = wi_s[static_cast<std::size_t>(q)];
        const float tempr = wrs * d[k] - wis * d[k + 1];
        const float tempi = wrs * d[k + 1] + wis * d[k];
        d[k] = d[i] - tempr;
        d[k + 1] = d[i + 1] - tempi;
        d[i] += tempr;
        d[i + 1] += tempi;
      }
    }
    mmax = istep;
  }
}

// Transforms n real values by treating them as n / 2 complex ones and then separating the two
// halves of the spectrum. The result is packed: d[1] is the zero frequency, d[2] the highest, and
// d[2j+1], d[2j+2] the real and imaginary part of frequency j. The inverse undoes the separation
// first and returns n / 2 times the original values.
void Real_FFT_Packed(std::span<float> data, int n, int isign) {
  if (n < 2 || data.size() < static_cast<std::size_t>(n)) return;
  float* d = data.data() - 1;   // 1-based
  double theta = 3.141592653589793 / static_cast<double>(n / 2);
  const float c1 = 0.5f;
  float c2;
  if (isign == 1) {
    c2 = -0.5f;
    Complex_FFT_Radix2(data, n / 2, 1);
  } else {
    c2 = 0.5f;
    theta = -theta;
  }
  const double s = std::sin(0.5 * theta);
  const double wpr = -2.0 * s * s, wpi = std::sin(theta);
  double wr = 1.0 + wpr, wi = wpi;
  const int n2p3 = n + 3;
  // Works on mirrored pairs from both ends: for n = 8 the one pass joins d[3], d[4] with d[7],
  // d[8]. All four sums are formed before any element is overwritten.
  for (int i = 2; i <= n / 4; ++i) {
    const int i1 = 2 * i - 1, i2 = i1 + 1, i3 = n2p3 - i2, i4 = i3 + 1;
    const float wrs = static_cast<float>(wr), wis = static_cast<float>(wi);
    const float h1r = c1 * (d[i1] + d[i3]);
    const float h1i = c1 * (d[i2] - d[i4]);
    const float h2r = -c2 * (d[i2] + d[i4]);
    const float h2i = c2 * (d[i1] - d[i3]);
    d[i1] = h1r + wrs * h2r - wis * h2i;
    d[i2] = h1i + wrs * h2i + wis * h2r;
    d[i3] = h1r - wrs * h2r + wis * h2i;
    d[i4] = -h1i + wrs * h2i + wis * h2r;
    const double wtemp = wr;
    wr = wr * wpr - wi * wpi + wr;
    wi = wi * wpr + wtemp * wpi + wi;
  }
  const float h1r = d[1];
  if (isign == 1) {
    d[1] = h1r + d[2];
    d[2] = h1r - d[2];
  } else {
    d[1] = c1 * (h1r + d[2]);
    d[2] = c1 * (h1r - d[2]);
    Complex_FFT_Radix2(data, n / 2, -1);
  }
}

void Smooth_Fourier_Window(std::span<float> y, int n, float pts) {
  n = std::min<int>(n, static_cast<int>(y.size()));
  if (n < 2 || !(pts > 0) || !std::isfinite(pts)) return;   // a single point stays as it is
  // The length leaves room for zeros behind the data, which keep one end from being smoothed into
  // the other. With n = 100 and pts = 5 the target is 210, M is 256 and K, the length transformed,
  // is 128.
  const double target = std::trunc(2.0 * n + 2.0 * static_cast<double>(pts));
  long long M = 2;
  while (static_cast<double>(M) < target) M *= 2;
  const int K = static_cast<int>(M / 2);
  std::vector<float> w(static_cast<std::size_t>(M), 0.0f);
  std::copy(y.begin(), y.begin() + n, w.begin());
  Real_FFT_Packed(w, K, 1);
  float* d = w.data() - 1;
  const float Kf = static_cast<float>(K);
  d[1] = d[1] / Kf;
  // The factor falls as a parabola in j and reaches zero at j = M / pts: in the same example from
  // j = 52 on, since 256 / 5 = 51.2. A larger pts therefore cuts lower frequencies and smooths
  // more.
  const float c = (pts / static_cast<float>(M)) * (pts / static_cast<float>(M));
  float fac = 1.0f;
  for (int j = 1; j <= K - 1; ++j) {
    if (std::fabs(fac) <= 1.0e-8f) {
      d[2 * j + 1] = 0.0f;
      d[2 * j + 2] = 0.0f;
    } else {
      const float fj = static_cast<float>(j);
      fac = std::max(0.0f, (1.0f - c * fj * fj) / Kf);
      d[2 * j + 1] *= fac;
      d[2 * j + 2] *= fac;
    }
  }
  d[2] = d[2] * std::max(0.0f, (1.0f - 0.25f * pts * pts) / Kf);
  Real_FFT_Packed(w, K, -1);
  // The division by K above and the factor 2 here together cancel the K / 2 gained by the two
  // transforms. The first and last point are not taken from the result but repeat their
  // neighbours.
  for (int i = 2; i <= n - 1; ++i) y[static_cast<std::size_t>(i - 1)] = 2.0f * d[i];
  y[0] = y[1];
  y[static_cast<std::size_t>(n - 1)] = y[static_cast<std::size_t>(n - 2)];
}

void Register_Smoothing_Dialog() {
  const std::vector<kit::Dialog_Resource> d = {
      {140, "Smoothing / filtering",
       {{.id = 1329, .kind = kit::Ctl_Label},
        {.id = 1282, .kind = kit::Ctl_Integer_Spinner, .caption = "5", .lo = -1000000, .hi = 1000000, .value = 5},
        {.id = 1001, .kind = kit::Ctl_Group_Box, .caption = "Apply over"},
        {.id = 1020, .kind = kit::Ctl_Radio, .caption = "First profile", .group = 1, .value = 1},
        {.id = 1021, .kind = kit::Ctl_Radio, .caption = "All profiles", .group = 1},
        {.id = 1330, .kind = kit::Ctl_Check_Box, .caption = "Create a new smoothed profile"},
        {.id = 1647, .kind = kit::Ctl_Check_Box, .caption = "Efficiency file: Raw/Smoothed"},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}}};
  kit::Register_Dialogs(d);
}

namespace {

// The efficiency file of the Fourier filter: point i, no x term, raw / smoothed.
void Write_Raw_Over_Smoothed(const Diffraction_Pattern_Type& raw, const Diffraction_Pattern_Type& smooth) {
  const int n = std::min<int>({raw.npts, static_cast<int>(raw.y.size()), static_cast<int>(smooth.y.size())});
  std::string text;
  for (int i = 1; i <= n; ++i) {
    // The quotient is a divisor: raw 50 over smoothed 40 gives 1.25, and 50 / 1.25 is 40 again. A
    // smoothed value of 0 or less gives 1, no correction.
    const float ys = smooth.y[static_cast<std::size_t>(i - 1)];
    const float e = ys > 0 ? raw.y[static_cast<std::size_t>(i - 1)] / ys : 1.0f;
    text += fortio::Format("(I5,2F14.5)", i, 0.0f, e) + "\n";
  }
  (void)osys::Write_File_Atomically("grafel-2006.eff", text);
}

void Smooth_Command(bool fourier) {
  if (!kit::Find_Dialog_Resource(140)) Register_Smoothing_Dialog();
  Profile_List& l = Profiles();
  kit::WDialogLoad(140);
  kit::WDialogPutString(1329, fourier ? "No. points for Fourier window" : "Select order polynomial");
  const bool single = Operation_Hooks().single_mode && Operation_Hooks().single_mode();
  kit::WDialogFieldState(1020, single ? kit::Field_Disabled : kit::Field_Enabled);
  kit::WDialogFieldState(1021, single ? kit::Field_Disabled : kit::Field_Enabled);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Semi_Modeless);
  // Field messages are switched on for this dialog; finish turns them off again, so each way out
  // has to pass through it.
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  if (!fourier) kit::WDialogFieldState(1282, kit::Field_Disabled);
  bool ok = false;
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if (kind == 0) break;
    if (kind == kit::Msg_Expose) {
      if (Operation_Hooks().expose) Operation_Hooks().expose();
      continue;
    }
    if (msg.win != 140) continue;
    kit::WDialogSelect(140);
    if (kind == kit::Msg_Close_Request) break;
    if (kind == kit::Msg_Field_Changed) {
      if (msg.value1 == 1020) kit::WDialogFieldState(1330, kit::Field_Enabled);
      else if (msg.value1 == 1021) kit::WDialogFieldState(1330, kit::Field_Disabled);
      continue;
    }
    if (kind != kit::Msg_Push_Button) continue;
    if (msg.value1 == 1) {
      ok = true;
      break;
    }
    if (msg.value1 == 2) break;
  }
  kit::WDialogSelect(140);
  auto finish = [] {
    kit::Message_Enable(kit::Msg_Field_Changed, false);
    kit::WDialogUnload(140);
  };
  if (!ok) return finish();
  int value = 5;
  kit::WDialogGetInteger(1282, value);
  if (value < 1 || value > (fourier ? 250 : 20)) {
    finish();
    return Show_Error("Incorrect value of parameter ");
  }
  const float pts = static_cast<float>(value);
  int choice = 1, create = 0, eff = 0;
  kit::WDialogGetRadioButton(1020, choice);
  kit::WDialogGetCheckBox(1330, create);
  if (fourier) kit::WDialogGetCheckBox(1647, eff);
  finish();
  // A kind such as SUMM or DIFF passes for the polynomial but is refused for Fourier, which
  // accepts DATA and SMOO alone.
  auto suitable = [fourier](int k) {
    const std::string kind = Profile_Kind(Record(k));
    return fourier ? kind == "DATA" || kind == "SMOO" : kind != "PRF" && kind != "MONO";
  };
  auto smooth = [fourier, pts](Diffraction_Pattern_Type& p) {
    if (fourier) Smooth_Fourier_Window(p.y, p.npts, pts);
    else Smooth_Savitzky_Golay5(p.y);
  };
  if (l.nperfiles < 1) return;
  if (choice != 2) {
    if (!suitable(1)) return Show_Error("Operation not permitted over this profile type");
    if (create != 1) return smooth(Profile(1));
    const int n = Append_Copy_Of_Profile(1);
    if (n == 0) return Show_Error(Full_List_Message);
    Diffraction_Pattern_Type& p = Profile(n);
    smooth(p);
    Set_Profile_Kind(Record(n), "SMOO");
    std::string title = "Smoothing Fourier of " + Record(n).prf_file;
    title.resize(180, ' ');
    p.title = title;
    Record(n).prf_file = "<smoothing>";
    if (fourier && eff == 1) Write_Raw_Over_Smoothed(Profile(1), p);
    return;
  }
  // Over all profiles the work is done in place; the create and efficiency boxes have no effect
  // here. An unsuitable profile is reported and skipped, and the loop goes on.
  for (int k = 1; k <= l.nperfiles; ++k) {
    if (suitable(k)) {
      smooth(Profile(k));
    } else {
      Show_Info("Profile " + ftext::Trimmed(Record(k).prf_file) + "\r" +
                (fourier ? "is not of DATA type. It will be ignored" : "is of PRF type. It will be ignored"));
    }
  }
}

}  // namespace

void Smooth_Profile_Polynomial() { Smooth_Command(false); }
void Smooth_Profile_Fourier() { Smooth_Command(true); }

}  // namespace grafel
