#include "refine/sxtal/raw_intensities.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "lib/reflections/reflections.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/read_notes.h"
#include "refine/base/run_units.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/pattern_state.h"
#include "refine/patterns/reader_support.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/pcr/symmetry_constraints.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/reflections/observation_notes.h"
#include "refine/reflections/reflection_code.h"
#include "refine/pcr/reflection_sort.h"

namespace rivano {

namespace {

constexpr int Raw_Unit = 15;
constexpr std::size_t Line_Length = 200;
// A value the list read did not give (a short line, a null value, or a "/" before the end).
constexpr int Int_Unset = INT_MIN;

std::size_t Z(int i) { return static_cast<std::size_t>(i - 1); }

template <class... A>
void Out(std::string_view fmt, const A&... a) {
  if (units::Inquire_Unit(Listing_Unit).opened) units::Write(Listing_Unit, fmt, a...);
}

[[noreturn]] void Stop(std::string_view box) {
  units::Close(Raw_Unit);
  reader::Stop(box);
}

// A data line that the arrays cannot take: the line named on the screen, then the stop.
[[noreturn]] void Line_Stop(const std::string& file, int line_no, std::string_view what, std::string_view box) {
  Write_Stop_Detail(fortio::Format("(A,A,A,I8,A,A)", " Raw intensity file ", std::string(ftext::Trim(file)),
                                   ", line", line_no, ": ", std::string(what)));
  Stop(box);
}

// A real the list read did not give: a NaN of its own payload, which no value read has.
float Unset_Real() { return std::nanf("7311"); }
bool Unset(float v) {
  const float u = Unset_Real();
  return std::memcmp(&v, &u, sizeof v) == 0;
}

// The values of a line as the list read takes them (blanks, commas, repeat counts).
int Word_Count(std::string_view line) { return static_cast<int>(fortio::Count_List_Values(line)); }

// Whether a line that does not read whole gives h = k = l = 0 (and ivk 0): the end of its
// data set, however many values follow.
bool Zero_Reflection(const std::string& line, bool with_ivk) {
  int hkl[4] = {1, 1, 1, 1};
  fortio::Targets t;
  for (int i = 0; i < (with_ivk ? 4 : 3); ++i) t.Add(hkl[i]);
  fortio::String_Source src(line);
  if (!fortio::Read_List_Records(src, t.view()).ok()) return false;
  return hkl[0] == 0 && hkl[1] == 0 && hkl[2] == 0 && (!with_ivk || hkl[3] == 0);
}

// Whether a line begins as a number does (a digit, a sign or a point first, after blanks).
bool Begins_As_Number(std::string_view line) {
  const std::size_t a = line.find_first_not_of(" \t");
  if (a == std::string_view::npos) return false;
  const char c = line[a];
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Whether a line that gives no reflection is a damaged line of data, or one that lines of
// data follow (the rest of the file is read to see); after, when given, receives the
// number of lines of data after it.
bool Data_Follows(const std::string& line, int unit, int* after = nullptr) {
  bool follows = Begins_As_Number(line);
  std::string next;
  int count = 0;
  while ((after || !follows) && units::Read_Record(unit, next) == 0)
    if (Begins_As_Number(next)) {
      follows = true;
      ++count;
    }
  if (after) *after = count;
  return follows;
}

// One data line read in free form.
struct Raw_Line {
  int h = 0, k = 0, l = 0, ivk = 0;
  float F2 = 0, sF2 = 0, c3 = 0, d = 0, c5 = 0, nu = 0, lambda = 0, c8 = 0, c9 = 0, code = 0;
};

// False when the line does not hold all its values (or one is not a finite number); why
// then says what the line lacks or the value it refuses.
bool Parse_Line(const std::string& line, bool with_ivk, bool with_code, Raw_Line& r, std::string& why) {
  const float unset = Unset_Real();
  int ints[4] = {Int_Unset, Int_Unset, Int_Unset, Int_Unset};
  float reals[10];
  std::fill(std::begin(reals), std::end(reals), unset);
  fortio::Targets t;
  const int n_ints = with_ivk ? 4 : 3, n_reals = with_code ? 10 : 9;
  for (int i = 0; i < n_ints; ++i) t.Add(ints[i]);
  for (int i = 0; i < n_reals; ++i) t.Add(reals[i]);
  fortio::String_Source src(line);
  const std::string needs = "the line needs " + std::to_string(n_ints + n_reals) + " values";
  // The values hold none to keep: a null, or a slash before the last, leaves the line short.
  if (const fortio::Status st = fortio::Read_List_Each_Records(src, t.view()); !st.ok()) {
    const std::string_view detail = fortio::Refusal_Detail(st);
    if (st.iostat == fortio::Status::IOSTAT_NO_VALUE) why = needs + ": " + std::string(detail);
    else if (!detail.empty()) why = detail;
    else if (st.iostat < 0)
      why = needs + ", it holds " + std::to_string(Word_Count(line)) + ": value " + std::to_string(st.item) + " is missing";
    else why = needs + " (" + std::string(ftext::Trim(st.message)) + ")";
    return false;
  }
  for (int i = 0; i < n_ints; ++i)
    if (ints[i] == Int_Unset) {
      why = needs + ", it holds " + std::to_string(i);
      return false;
    }
  for (int i = 0; i < n_reals; ++i)
    if (!std::isfinite(reals[i])) {
      why = Unset(reals[i]) ? needs + ", it holds " + std::to_string(n_ints + i)
                            : "value " + std::to_string(n_ints + i + 1) + " is no finite number";
      return false;
    }
  // The intensity and its deviation enter the sums squared.
  for (int i = 0; i < 2; ++i)
    if (!fortio::Square_Fits(reals[i])) {
      why = std::string(i == 0 ? "the intensity F2 " : "its deviation sF2 ") + ftext::Trimmed_Both(fortio::Format("(ES12.4)", reals[i])) +
            " " + std::string(fortio::Square_Too_Large_Text);
      return false;
    }
  r.h = ints[0];
  r.k = ints[1];
  r.l = ints[2];
  r.ivk = with_ivk ? ints[3] : 0;
  r.F2 = reals[0];
  r.sF2 = reals[1];
  r.c3 = reals[2];
  r.d = reals[3];
  r.c5 = reals[4];
  r.nu = reals[5];
  r.lambda = reals[6];
  r.c8 = reals[7];
  r.c9 = reals[8];
  r.code = with_code ? reals[9] : 1.0f;
  return true;
}

// The phase code of a line in one byte: its integer part, truncated toward zero; a value
// that no byte holds names no phase.
std::int8_t Phase_Code(float v) {
  const float t = std::trunc(v);
  return t >= -128.0f && t <= 127.0f ? static_cast<std::int8_t>(t) : std::int8_t{0};
}

[[noreturn]] void Too_Many(int max_reflt) {
  Out("(A,I8)", " -> Too many reflections!!! More than :", max_reflt);
  Write_Screen_Values(" Too many reflections, more than :", max_reflt, 0.0f, 1);
  Stop(" Too many reflections ");
}

}  // namespace

std::array<bool, NPATT>& Raw_Data_Read() {
  static std::array<bool, NPATT> flags{};
  return flags;
}

void Reset_Raw_Intensities() { Raw_Data_Read().fill(false); }

Raw_Setup Raw_Setup_From_Model(int ipat, int iph) {
  Raw_Setup s;
  if (ipat < 1 || ipat > NPATT || iph < 1 || iph > NPHT) return s;
  const Pattern_Instrument& in = pcr::Inst(ipat);
  const Phase_Record& ph = Pcr_Model_State().Phases[Z(iph)];
  const Phase_Symmetry& sym = Symmetry_Of(iph);
  s.Files = in.Intensity_Files;
  if (in.Laue_Sets >= 0 && static_cast<std::size_t>(in.Laue_Sets) < s.Files.size())
    s.Files.resize(static_cast<std::size_t>(in.Laue_Sets));
  s.Lambda_Min = in.Lambda_min;
  s.Lambda_Max = in.Lambda_max;
  s.Iwg = pcr::Pat(ipat).Iwg;
  s.Multiphase = in.Multiphase;
  s.Npts = Pattern_Readers()(ipat).NPTS;
  s.Dmin = Dlim()[Z(iph)][Z(ipat)];
  s.Rmub = ph.Pp[Z(ipat)].RMu[1];
  s.Jbt = ph.Jbt;
  s.Nvk = ph.Nvk;
  s.Ireps = sym.Ireps;
  s.Mag_Symmetry = ph.Magnetic_Group_Given;
  for (int k = 0; k < std::min(sym.Time_Reversal_Count, kMaxTimeReversal); ++k)
    s.Mag_Symmetry = s.Mag_Symmetry || sym.Time_Reversal[static_cast<std::size_t>(k)] == -1;
  s.Group = ph.Space_Group;
  return s;
}

void Read_Raw_Intensities(int ipat, int iph) {
  if (ipat < 1 || ipat > NPATT || iph < 1 || iph > NPHT) return;
  Read_Raw_Intensities(ipat, iph, Raw_Setup_From_Model(ipat, iph));
}

void Read_Raw_Intensities(int ipat, int iph, const Raw_Setup& s) {
  if (ipat < 1 || ipat > NPATT || iph < 1 || iph > NPHT) return;
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  if (!a.IREFS.Allocated() || ipat > a.IREFS.Extent(1)) return;
  Integer_Array& iww = Dims().Arrays.Pattern_Arrays.IWW;
  const int max_reflt =
      static_cast<int>(std::min<std::int64_t>(Dims().Dimension_Limits.MaxREFLX, a.IREFS.Extent(0)));
  const int max_point = Dims().Dimension_Limits.MaxPOINT;
  const bool code_ph = a.Code_ph.Allocated() && ipat <= a.Code_ph.Extent(1);
  const bool iww_ok = iww.Allocated() && ipat <= iww.Extent(1);
  Int_State& st = Integrated_Intensities();
  Int_Phase_Data& out = st(iph, ipat);

  // 1. The observations and generated reflections of the earlier phases.
  int o = 0, g = 0;
  for (int p = 1; p < iph; ++p) {
    o += st(p, ipat).Phase_Reflection_Count;
    g += Reflection_Count()(p, ipat);
  }

  // 2. The counts and sums of this phase start afresh.
  out.Nobs = 0;
  out.All = out.Fundamental = out.Satellite = Int_Sums{};
  out.Sum_Sigma2 = 0;
  out.Mean_Variance = 0;
  out.Itypdata = 0;

  // 3.
  Out("(/,A)", " => Reading Laue (or monochromatic) raw intensity data:");
  if (s.Dmin > 0.001f) Out("(A,F7.4,A)", " => Only reflections with d > dmin: ", s.Dmin, " Angstroms are considered");

  // 4. The data sets, when no earlier phase has read them.
  const bool with_ivk = s.Nvk != 0;
  const bool absences_apply = s.Jbt == 0 || s.Jbt == 4 || s.Jbt == 10;
  int n = o;
  float sum_f2 = 0, sum_f2w = 0, sum_var = 0;
  float f2_fund = 0, f2w_fund = 0, f2_sat = 0, f2w_sat = 0;
  int nobs = 0, nobs_fund = 0, nobs_sat = 0;
  if (!Raw_Data_Read()[Z(ipat)]) {
    for (std::size_t set = 0; set < s.Files.size(); ++set) {
      const int f = static_cast<int>(set) + 1;
      const std::string name(ftext::Trim(s.Files[set]));
      units::Open_Options opt;
      opt.status = "old";
      opt.action = "read";
      opt.position = "rewind";
      if (units::Open(Raw_Unit, name, opt) != 0) {
        Write_Stop_Detail(" => Error opening the raw intensity file: " + name);
        Stop(" Error opening a raw intensity file ");
      }
      std::string line;
      // A file without even its title line is an empty data set.
      // A line the units refuse (longer than they read, a fault of the device) ends no file.
      const auto next = [&] {
        const int rc = units::Read_Record(Raw_Unit, line);
        if (rc > 0) reader::Unreadable_Line_Stop(Raw_Unit, " Error reading a raw intensity file ");
        return rc == 0;
      };
      if (!next()) {
        units::Close(Raw_Unit);
        continue;
      }
      Write_Screen_Line(" => Reading Laue intensities from file " + name);
      Observation_Notes notes(name, "raw intensity file");
      Extra_Values_Notes extra(name);
      int line_no = 1;
      while (next()) {
        ++line_no;
        if (line.size() > Line_Length) line.resize(Line_Length);
        if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
        Raw_Line r;
        std::string why;
        if (!Parse_Line(line, with_ivk, s.Multiphase, r, why)) {
          // Nothing after it is read. A line of data whose value the rule for numbers
          // refuses, or a line that data follow, stops the run naming it; a line of data
          // short of its values ends the set, as such a line does, and the run says so; a
          // text or blank lines after the last reflection end the set.
          if (Zero_Reflection(line, with_ivk)) break;
          std::string shown = ftext::Visible(ftext::Trimmed_Both(line));
          if (shown.size() > 80) shown = shown.substr(0, 80) + "...";
          int after = 0;
          const bool short_of_values = why.rfind("the line needs ", 0) == 0;
          if (short_of_values && Begins_As_Number(line)) {
            Data_Follows(line, Raw_Unit, &after);
            Note_Value_Taken(name, line_no,
                             "the line cannot be read as a reflection (" + why + "): '" + shown + "': the data set ends there" +
                                 (after == 1   ? ", the line of data after it is not read"
                                  : after > 1 ? ", the " + std::to_string(after) + " lines of data after it are not read"
                                               : std::string()));
          } else if (Data_Follows(line, Raw_Unit)) {
            Line_Stop(name, line_no, "cannot be read as a reflection (" + why + "): '" + shown + "'",
                      " Error reading a raw intensity file ");
          }
          break;
        }
        // The values after the last one used are passed over: a decimal comma shows there.
        extra.Line(line_no, line, static_cast<std::size_t>((with_ivk ? 4 : 3) + (s.Multiphase ? 10 : 9)));
        if (r.h == 0 && r.k == 0 && r.l == 0 && r.ivk == 0) break;
        if (r.d < s.Dmin) continue;
        if (!Reflection_Indices_Fit(r.h, r.k, r.l))
          Line_Stop(name, line_no, "indices out of range",
                    " Reflection indices out of range in the raw intensity file ");
        if (r.ivk < 0 || r.ivk > s.Nvk)
          Line_Stop(name, line_no, "no propagation vector number " + std::to_string(r.ivk),
                    " Wrong propagation vector number in the raw intensity file ");
        if (!(r.d > 0.0f) || !(r.lambda > 0.0f))
          Line_Stop(name, line_no, "the d-spacing and the wavelength must be positive",
                    " Wrong d-spacing or wavelength in the raw intensity file ");

        // Slot; beyond the arrays every observation lands in slot 1 and the read ends in
        // the capacity stop.
        ++n;
        const int j = std::max(0, max_reflt - n) + 1;

        Reflection_Code code = 0;
        Encode_Reflection_Code({r.h, r.k, r.l, 0, iph}, code);
        a.IREFS(j, ipat) = code;
        a.FOBS(j, ipat) = r.F2;
        const float sF2 = r.sF2 < 1e-8f ? 2.0f : r.sF2;
        if (sF2 != r.sF2) notes.Sigma_Replaced(line_no, {r.h, r.k, r.l}, r.ivk, r.sF2, sF2);
        a.SIGM(j, ipat) = sF2;
        a.IHKL(j, ipat) = r.ivk;
        if (code_ph) a.Code_ph(j, ipat) = s.Multiphase ? Phase_Code(r.code) : std::int8_t{1};

        // Use code: absences of the nuclear group, then the wavelength window.
        int icod = 1;
        if (absences_apply && gemlat::Is_Hkl_Absent({r.h, r.k, r.l}, s.Group)) {
          if (s.Mag_Symmetry || s.Ireps != 0) {
            icod = -1;
          } else {
            icod = 0;
            Out("(A,3I4,A,2(F12.2,A),I2,A)", " -> Reflection: (", r.h, r.k, r.l, ") with intensity:", r.F2, "(",
                sF2, ")  of set ", f, " is forbidden (excluded)");
          }
        }
        if (r.lambda < s.Lambda_Min || r.lambda > s.Lambda_Max) {
          icod = 0;
          Out("(A,3I4,A,2(F12.2,A),I2,A,/,A,F8.5)", " -> Reflection: (", r.h, r.k, r.l, ") with intensity:", r.F2,
              "(", sF2, ")  of set ", f, " is excluded",
              "    because it is outside then considered wavelength range. Observed Lambda =", r.lambda);
        }
        a.ICOD(j, ipat) = icod;

        if (iww_ok && j <= iww.Extent(0)) iww(j, ipat) = f;
        a.REFS(j, 4, ipat) = 0.5f / r.d;
        a.REFS(j, 5, ipat) = r.lambda;
        const float dl = r.d / r.lambda;
        a.REFS(j, 3, ipat) = 4.0f * dl * dl;
        a.HALFG(j, ipat) = r.c3;
        a.HALFL(j, ipat) = r.d;
        a.ALFI(j, ipat) = r.c5;
        a.BETI(j, ipat) = r.nu;
        a.SL_I(j, ipat) = r.c8;
        a.DL_I(j, ipat) = r.c9;

        if (r.F2 >= s.Rmub * sF2 && icod != 0) {
          const float w = (r.F2 / sF2) * (r.F2 / sF2);
          sum_f2 += r.F2;
          sum_f2w += w;
          if (r.ivk == 0) {
            ++nobs_fund;
            f2_fund += r.F2;
            f2w_fund += w;
          } else {
            ++nobs_sat;
            f2_sat += r.F2;
            f2w_sat += w;
          }
          ++nobs;
          sum_var += sF2 * sF2;
        }
      }
      units::Close(Raw_Unit);
      notes.Finish();
      extra.Finish();
    }
  }

  // 5. Capacity and emptiness. The data-set numbers go to the per-point array IWW, which
  // must reach the highest slot.
  const bool iww_short = n > o && (!iww_ok || max_reflt > iww.Extent(0));
  if (n + g > max_reflt || n + g + max_point - max_reflt < s.Npts || iww_short) {
    if (iww_short && n + g <= max_reflt)
      Out("(A,I8,A)", " -> The data-set numbers need MaxPOINT of at least MaxREFLX (", max_reflt, ")");
    Too_Many(max_reflt);
  }
  if (n < 1) {
    Write_Stop_Detail(" No reflection read: Probably the format given in the INT file is wrong");
    Stop(" Zero reflections!! ");
  }
  Raw_Data_Read()[Z(ipat)] = true;
  const int count = n - o;
  out.Phase_Reflection_Count = count;

  // 6. Amplitude sums over this phase's block, from its highest slot down.
  float sum_f = 0, f_fund = 0, f_sat = 0;
  for (int j = max_reflt - o; j > max_reflt - n; --j) {
    const float F2 = a.FOBS(j, ipat);
    if (!(F2 >= a.SIGM(j, ipat) * s.Rmub) || a.ICOD(j, ipat) == 0) continue;
    const float f = std::sqrt(std::max(F2, 0.0f));
    sum_f += f;
    if (a.IHKL(j, ipat) != 0) f_sat += f;
    else f_fund += f;
  }

  // 7. Mean variance; with nothing observed it stays 1, so that unit weights are defined.
  out.Nobs = nobs;
  out.All.N = nobs;
  out.Fundamental.N = nobs_fund;
  out.Satellite.N = nobs_sat;
  out.Sum_Sigma2 = sum_var;
  const float mean_var = nobs > 0 ? sum_var / static_cast<float>(nobs) : 1.0f;
  out.Mean_Variance = mean_var;
  if (s.Iwg == 1 && mean_var > 0.0f) {
    sum_f2w /= mean_var;
    if (s.Nvk != 0) {
      f2w_fund /= mean_var;
      f2w_sat /= mean_var;
    }
  }
  out.All.SumF = sum_f;
  out.All.SumF2 = sum_f2;
  out.All.SumF2w = sum_f2w;
  out.Fundamental.SumF = f_fund;
  out.Fundamental.SumF2 = f2_fund;
  out.Fundamental.SumF2w = f2w_fund;
  out.Satellite.SumF = f_sat;
  out.Satellite.SumF2 = f2_sat;
  out.Satellite.SumF2w = f2w_sat;

  // 8. Report.
  Out("(A,F4.1,A)", " -> Reflections included only when F2>", s.Rmub, "* sF2");
  Out("(A,I6,A,I10)", " -> Nobserv (I>n*sigma): ", nobs, " -> Total Number of reflections: ", count);
  Out("(3(A,F12.1))", " -> SumF:", sum_f, " SumF2:", sum_f2, " SumF2w:", sum_f2w);
  Out("(/,A)", " => Weighting Scheme:");
  if (s.Iwg == 1) {
    Out("(A)", " => Normalized Unit(equal) weight for all reflections: w=1.0/MeanVariance");
    Out("(A,F12.1)", "    Mean Variance for unit Weighting:", mean_var);
  } else if (s.Iwg == 2) {
    Out("(A,/)", " => Modified weight: w(H)=1.0/(Variance(GobsH)+0.01*GcalH)");
  } else {
    Out("(A,/)", " => Conventional weight: w(H)=1.0/Variance(GobsH)");
  }
}

}  // namespace rivano
