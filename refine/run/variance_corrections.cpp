#include "refine/run/variance_corrections.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/unit_offsets.h"
#include "platform/units/units.h"
#include "refine/base/read_notes.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"

namespace rivano {

namespace {

constexpr int kOut = 7;
constexpr int kFile = 43;
constexpr int kCheck = 93;
constexpr int kCheck2 = 94;

void Out(const std::string& line) { units::Write_Record(kOut, line); }

void Not_Used() {
  Out(" => WARNING: corrected variances are not used!");
}

}  // namespace

void Read_Variance_Corrections(int n, int npts) {
  std::string name = ftext::Trimmed_Both(pcr::Files(n).Data_Name) + ".wgt";
  if (ftext::Trimmed_Both(pcr::Files(n).Data_Name).empty() || !units::File_Exists(name)) name = "corr_var.wgt";
  if (!units::File_Exists(name)) {
    Out("");
    Out(" => WARNING: File corr_var.wgt, for correcting variances, not found!");
    Not_Used();
    Out("");
    return;
  }
  units::Open_Options o;
  o.status = "old";
  o.action = "read";
  o.position = "rewind";
  if (units::Open(kFile, name, o) != 0) {
    Out(" => WARNING: error reading file => " + name);
    Not_Used();
    return;
  }
  std::string header, line;
  int code = 0;
  float fact = 0.0f;
  // A line the units refuse (longer than they read, a fault of the device) is named.
  std::string unreadable;
  const auto next = [&](std::string& into) {
    const int rc = units::Read_Record(kFile, into);
    if (rc > 0) unreadable = " => WARNING: " + units::Unreadable_Line(kFile);
    return rc == 0;
  };
  const bool got = next(header) && next(line);
  fortio::Status head;
  if (got) head = fortio::Read_List(line, code, fact);
  const long long head_line = units::Line_Reached(kFile);
  const bool head_ok = got && head.ok() && std::isfinite(fact);
  if (!head_ok) {
    units::Close(kFile);
    if (!unreadable.empty()) Out(unreadable);
    else if (!got)
      Report_Read_Note(File_Ends(name, head_line) +
                       ": the code of the scattering variable and the multiplier are not given: the variances are not corrected");
    else
      Note_Value_Taken(name, head_line,
                       "the code of the scattering variable and the multiplier cannot be read (" +
                           (head.ok() ? std::string("the multiplier is no finite number") : Read_Failure_Why(head, 2)) +
                           "): the variances are not corrected");
    Out(" => WARNING: error reading file => " + name);
    Not_Used();
    return;
  }
  Note_Extra_Values(name, head_line, line, 2);
  if (header.size() > 120) header.resize(120);
  Out("");
  Out(" => File for modifying variances => " + name);
  Out(" => Variances are modified according to Var= Var(statistics) - fact * corr ");
  Out("    Where corr is interpolated between the SQUARES of the given values ");
  Out(" => Header: " + header);
  Out(fortio::Format("(A,F10.4)", "    Multiplier factor: ", fact));
  switch (code) {
    case 0: Out("    Scattering variable: 2Theta "); break;
    case 1: Out("    Scattering variable: T.O.F. "); break;
    case 2: Out("    Scattering variable: s=1/d "); break;
    case 3: Out("    Scattering variable: Q= 2pi/d "); break;
    default: break;
  }

  // The table: at most npts lines of (x, c); a line that is not two numbers ends it and
  // is counted.
  std::vector<float> tx, tc;
  int count = 0;
  Extra_Values_Notes extra(name);
  while (count < npts) {
    if (!next(line)) break;
    if (line.size() > 120) line.resize(120);
    ++count;
    float x = 0, c = 0;
    const fortio::Status st = fortio::Read_List(line, x, c);
    if (!st.ok() || !std::isfinite(x) || !std::isfinite(c)) {
      // A line that holds something and is no pair ends the table: the run says where and why.
      if (!st.ok() && !ftext::Trimmed_Both(line).empty())
        Note_Value_Taken(name, units::Line_Reached(kFile),
                         "the table of the variance corrections ends at this line (" + Read_Failure_Why(st, 2) + ")");
      break;
    }
    extra.Line(units::Line_Reached(kFile), line, 2);
    tx.push_back(x);
    tc.push_back(c * c);
  }
  extra.Finish();
  units::Close(kFile);
  if (!unreadable.empty()) {
    // The table does not end there: what follows the line would be lost.
    Out(unreadable);
    Not_Used();
    return;
  }
  if (count < 6 || tx.size() < 2) {
    Out(" => WARNING: too small number of points in file => " + name);
    Not_Used();
    return;
  }

  units::Open_Options w;
  w.status = "replace";
  w.action = "write";
  if (units::Open(kCheck, "test_var.xy", w) != 0 || units::Open(kCheck2, "test_var2.xy", w) != 0) {
    units::Close(kCheck);
    Out(" => WARNING: error opening test_var.xy or test_var2.xy");
    Not_Used();
    return;
  }

  const Pattern_Header& p = pcr::Pat(n);
  const float zero = pcr::PG().V(global_slot::Zero, n);
  const float lambda1 = pcr::Inst(n).Lambda[0];
  const float dtt1 = pcr::Inst(n).Dtt1_Total;
  float a = 1.0f, b = 0.0f;
  if (code == 2) a = 0.0f, b = 1.0f;
  if (code == 3) a = 0.0f, b = 6.2831855f;
  auto& pa = Dims().Arrays.Pattern_Arrays;
  std::vector<float> corr(static_cast<std::size_t>(std::max(npts, 0)), 0.0f);
  // Intervals [x(j), x(j+1)] for j = 0 .. m-2 of the stored table (the last stored point
  // bounds no interval). The search starts from the interval of the previous point and
  // goes back to the first one when the abscissae turn round.
  const int m = static_cast<int>(tx.size()) - 1;   // points that may open an interval
  int j = 0;
  for (int i = 1; i <= npts; ++i) {
    const float X = pa.TXV(i, n);
    float v = 0.0f;
    bool have = false;
    if (p.Uni == 0) {
      if (b == 0.0f) {
        v = a * X, have = true;
      } else if (lambda1 > 0.0f) {
        v = a * X + b * (2.0f / lambda1) * std::sin((X - zero) / 114.59156f), have = true;
      }
    } else if (p.Uni == 1) {
      if (b == 0.0f) {
        v = a * X, have = true;
      } else if (X != 0.0f) {
        v = a * X + b * dtt1 / X, have = true;
      }
    }
    if (!have || !(v >= tx[0] && v <= tx[static_cast<std::size_t>(m - 1)])) continue;
    if (v < tx[static_cast<std::size_t>(j)]) j = 0;
    for (; j < m - 1; ++j) {
      const float x0 = tx[static_cast<std::size_t>(j)], x1 = tx[static_cast<std::size_t>(j + 1)];
      if (v < x0 || v > x1) continue;
      const float c0 = tc[static_cast<std::size_t>(j)], c1 = tc[static_cast<std::size_t>(j + 1)];
      corr[static_cast<std::size_t>(i - 1)] = x1 > x0 ? c0 + (v - x0) * (c1 - c0) / (x1 - x0) : c0;
      break;
    }
    if (j >= m - 1) j = 0;
  }

  for (int i = 1; i <= npts; ++i) {
    const float c = corr[static_cast<std::size_t>(i - 1)];
    const float fc = fact * c;
    const float var = pa.VAR(i, n);
    if (c > 0.0f)
      units::Write(kCheck2, "(3F20.5)", var - fc, pa.TXV(i, n), fc != 0.0f ? var / fc : 0.0f);
  }
  units::Close(kCheck2);

  // The corrected variance is the one the listing announces, Var - fact*corr; a point where
  // that would not be positive keeps its statistical variance.
  int kept = 0;
  for (int i = 1; i <= npts; ++i) {
    const float c = corr[static_cast<std::size_t>(i - 1)];
    const float var = pa.VAR(i, n);
    float corrected = var - fact * c;
    if (!(corrected > 0.0f) || !std::isfinite(corrected)) {
      if (c > 0.0f && fact != 0.0f) ++kept;
      corrected = var;
    }
    units::Write(kCheck, "(4F20.5)", pa.TXV(i, n), var, c, corrected);
    pa.VAR(i, n) = corrected;
  }
  units::Close(kCheck);
  if (kept > 0)
    Out(fortio::Format("(A,I8,A)", " => WARNING:", kept, " points where Var - fact * corr <= 0 keep their variance"));
}

}  // namespace rivano
