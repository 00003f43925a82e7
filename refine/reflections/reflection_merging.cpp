/*
 * Merges equivalent reflections into one averaged reflection per group and reports the work in a
 * .mrg listing. Both entry points gather a vector of Merge_Reflection, sort it by S, form groups,
 * compute agreement figures and write the unique list. One reads a Fourier file and tests
 * equivalence by symmetry, the other reads the reflection arrays and compares calculated
 * intensities. The order is binding: grouping needs the sorted list, and the agreement step uses a
 * sigma sum left by the grouping. Groups refer to members by 1-based position, so the vector must
 * not be reordered afterwards.
 */
#include "refine/reflections/reflection_merging.h"

#include <algorithm>
#include <cmath>

#include "lib/cell/cell_io.h"
#include "lib/math/general_maths.h"
#include "lib/reflections/reflections.h"
#include "lib/symmetry/space_group_report.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/unit_offsets.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/reflections/export_files.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/reflections/reflection_code.h"

namespace rivano {

namespace {

// Largest difference in S between a group's first reflection and a member. With a first S of
// 0.25000, 0.250005 can still join and 0.25002 cannot.
constexpr float Window = 0.00001f;

// Keeps the weight 1/(s*s) finite. A zero, negative or non-finite sigma becomes 1e-6, that is a
// weight of 1e12, which outweighs members with ordinary sigmas in the mean.
float Weight_Sigma(float s) { return s > 0.0f && std::isfinite(s) ? s : 1e-6f; }

// The 18 blank columns stand where Group_Line prints its three I6 counters, so the intensities of
// members and of their merged line fall in the same columns.
std::string Member_Line(int no, const Merge_Reflection& r, bool with_ivk) {
  if (with_ivk)
    return fortio::Format("(I5,3I4,I3,18X,2F12.3,12X,F10.4)", no, r.h, r.k, r.l, r.ivk, r.Fobs, r.Sigma, r.S);
  return fortio::Format("(I5,3I4,18X,2F12.3,12X,F10.4)", no, r.h, r.k, r.l, r.Fobs, r.Sigma, r.S);
}

std::string Group_Line(const Merge_Reflection& f, const Merge_Group& g, bool with_ivk) {
  if (with_ivk)
    return fortio::Format("(A,3I4,I3,3I6,2F12.3)", "   =>", f.h, f.k, f.l, f.ivk, g.NEqv, g.Ini, g.Fin, g.M, g.Sigma);
  return fortio::Format("(A,3I4,3I6,2F12.3)", "   =>", f.h, f.k, f.l, g.NEqv, g.Ini, g.Fin, g.M, g.Sigma);
}

void Write(int unit, const std::string& s) { units::Write_Record(unit, s); }

void Detailed_Head(int unit, const char* header) {
  Write(unit, "");
  Write(unit, "    DETAILED TREATMENT OF REFLECTIONS");
  Write(unit, "    =================================");
  Write(unit, "");
  Write(unit, header);
}

void Summary(int unit, int n, const Merge_Statistics& st) {
  Write(unit, "");
  Write(unit, fortio::Format("(A,I6)", " => Number of reflections read               : ", n));
  Write(unit, fortio::Format("(A,I6)", " => Number of valid independent   reflections: ", st.Groups));
  Write(unit, fortio::Format("(A,I6)", " => Number of equivalent          reflections: ", st.Equivalent));
  Write(unit, fortio::Format("(A,F6.2)", " => R-internal for equivalent reflections (%): ", st.R_Internal));
  Write(unit, fortio::Format("(A,F6.2)", " => R-weighted for equivalent reflections (%): ", st.R_Weighted));
  Write(unit, fortio::Format("(A,F6.2)", " => Average sigfob  equivalent reflections   : ", st.Average_Sigma));
}

// Sum of the merged sigmas, reset and filled by Form_Merge_Groups and read by Merge_Agreement. The
// two calls must therefore follow each other for the same list; another grouping in between would
// change the average sigma.
double Sigma_Total = 0;

}  // namespace

void Sort_Merge_List(std::vector<Merge_Reflection>& r) {
  const int n = static_cast<int>(r.size());
  if (n < 2) return;
  std::vector<float> keys(r.size());
  for (std::size_t i = 0; i < r.size(); ++i) keys[i] = r[i].S;
  std::vector<int> perm(r.size());
  gemlat::Sort_Real(keys, n, perm);
  std::vector<Merge_Reflection> sorted;
  sorted.reserve(r.size());
  for (int i = 0; i < n; ++i) {
    const int k = perm[static_cast<std::size_t>(i)];
    // perm holds 1-based positions; an index outside 1..n falls back to the element at i, which
    // avoids reading past the vector.
    sorted.push_back(r[static_cast<std::size_t>(k >= 1 && k <= n ? k - 1 : i)]);
  }
  r = std::move(sorted);
}

// Takes each unlabelled reflection in turn as the first of a new group and scans forward for
// partners accepted by `same`. Label stores the 1-based position of the group's first member, so a
// reflection joins one group only. Ini and Fin bound the group but can enclose members of other
// groups, which is why later loops over that range test Label.
std::vector<Merge_Group> Form_Merge_Groups(std::vector<Merge_Reflection>& r,
                                           const std::function<bool(const Merge_Reflection&, const Merge_Reflection&)>& same,
                                           const std::function<void(const std::string&)>& line, bool with_ivk) {
  std::vector<Merge_Group> groups;
  const std::size_t n = r.size();
  for (auto& x : r) x.Label = 0;
  Sigma_Total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (r[i].Label != 0) continue;
    const int ini = static_cast<int>(i) + 1;
    Merge_Group g;
    g.Ini = g.Fin = ini;
    r[i].Label = ini;
    const float si = Weight_Sigma(r[i].Sigma);
    double S = 1.0 / (static_cast<double>(si) * si);
    line(Member_Line(ini, r[i], with_ivk));
    for (std::size_t j = i + 1; j < n; ++j) {
      // Stopping here relies on the list being ordered by S: once one reflection is outside the
      // window, the later ones are too. The distance is taken from the first member, not the
      // previous one, so a group cannot drift along a chain of close values.
      if (std::fabs(r[i].S - r[j].S) > Window) break;
      if (!same(r[i], r[j])) continue;
      r[j].Label = ini;
      ++g.NEqv;
      const float sj = Weight_Sigma(r[j].Sigma);
      S += 1.0 / (static_cast<double>(sj) * sj);
      g.Fin = static_cast<int>(j) + 1;
      line(Member_Line(g.Fin, r[j], with_ivk));
    }
    // Merge: weights from the standard deviations, the weighted mean and spread; the
    // merged standard deviation is at least the mean standard deviation of the members.
    if (g.NEqv == 1) {
      g.M = r[i].Fobs;
      g.Sigma = r[i].Sigma;
    } else {
      // Example: Fobs 100 and 104 with sigmas 1 and 2 give S = 1.25 and normalized weights 0.8 and
      // 0.2, so M = 100.8. The spread is V = 0.8*0.64 + 0.2*10.24 = 2.56, its root 1.6 exceeds the
      // mean sigma 1.5, and the merged sigma is 1.6. V needs the finished M, hence the second
      // pass.
      double M = 0, V = 0, A = 0;
      int members = 0;
      for (int k = g.Ini; k <= g.Fin; ++k) {
        const Merge_Reflection& m = r[static_cast<std::size_t>(k - 1)];
        if (m.Label != g.Ini) continue;
        const float s = Weight_Sigma(m.Sigma);
        M += (1.0 / (static_cast<double>(s) * s) / S) * m.Fobs;
        A += m.Sigma;
        ++members;
      }
      for (int k = g.Ini; k <= g.Fin; ++k) {
        const Merge_Reflection& m = r[static_cast<std::size_t>(k - 1)];
        if (m.Label != g.Ini) continue;
        const float s = Weight_Sigma(m.Sigma);
        V += (1.0 / (static_cast<double>(s) * s) / S) * (M - m.Fobs) * (M - m.Fobs);
      }
      A /= std::max(members, 1);
      g.M = static_cast<float>(M);
      g.Sigma = static_cast<float>(std::max(A, std::sqrt(V)));
    }
    Sigma_Total += g.Sigma;
    line(Group_Line(r[i], g, with_ivk));
    line("");
    groups.push_back(g);
  }
  return groups;
}

// Groups of one reflection count in st.Groups but not in the R factors. st.Equivalent counts every
// member of the larger groups, the first included. W, the inverse of the group's summed weights,
// scales each group's terms so that its weights add up to 1.
Merge_Statistics Merge_Agreement(const std::vector<Merge_Reflection>& r, const std::vector<Merge_Group>& groups) {
  Merge_Statistics st;
  st.Groups = static_cast<int>(groups.size());
  double sum_abs = 0, sum_obs = 0, sum_wd = 0, sum_wf = 0;
  for (const Merge_Group& g : groups) {
    if (g.NEqv < 2) continue;
    double inv = 0;
    for (int k = g.Ini; k <= g.Fin; ++k) {
      const Merge_Reflection& m = r[static_cast<std::size_t>(k - 1)];
      if (m.Label != g.Ini) continue;
      const float s = Weight_Sigma(m.Sigma);
      inv += 1.0 / (static_cast<double>(s) * s);
    }
    const double W = inv > 0 ? 1.0 / inv : 0.0;
    for (int k = g.Ini; k <= g.Fin; ++k) {
      const Merge_Reflection& m = r[static_cast<std::size_t>(k - 1)];
      if (m.Label != g.Ini) continue;
      const double s = Weight_Sigma(m.Sigma);
      const double d = static_cast<double>(g.M) - m.Fobs;
      sum_abs += std::fabs(d);
      sum_obs += m.Fobs;
      sum_wd += W * d * d / (s * s);
      sum_wf += W * (m.Fobs / s) * (m.Fobs / s);
      ++st.Equivalent;
    }
  }
  // The floor of 1.0 makes both factors 0 when no group has two members. For Fobs 100 and 104 with
  // sigmas 1 and 2, merged to 100.8, R_Internal is 100*4/204 = 1.96 and R_Weighted is
  // 100*sqrt(2.56/10163.2) = 1.59.
  st.R_Internal = 100.0 * sum_abs / std::max(1.0, sum_obs);
  st.R_Weighted = 100.0 * std::sqrt(sum_wd / std::max(1.0, sum_wf));
  // No group: nothing to average.
  st.Average_Sigma = groups.empty() ? 0.0 : Sigma_Total / static_cast<double>(groups.size());
  return st;
}

// Replaces the contents of `unit` by the merged list, in a different column layout from the one it
// reads, so the result cannot be passed through here again. The whole input is read and checked,
// and the .mrg file created, before the first line is overwritten; a return of false leaves the
// records as they were.
bool Merge_Equivalent_Reflections(int unit, const std::string& code, const gemlat::Space_Group_Type& group,
                                  const gemlat::Cell_Type& cell, bool friedel) {
  // Count and read the lines.
  units::Rewind(unit);
  std::vector<Merge_Reflection> r;
  std::string line;
  int line_no = 0;
  for (int rc; (rc = units::Read_Record(unit, line)) >= 0;) {
    if (rc > 0) {
      // Not the end of the list: the reflections after it would be lost.
      Write_Screen_Line(" => " + units::Unreadable_Line(unit) + ": no data-reduction file");
      return false;
    }
    ++line_no;
    Merge_Reflection x;
    // Non-finite values are refused along with malformed fields, because a NaN in S would defeat
    // both the sort and the window test.
    if (!fortio::Read(line, "(3I4,5F14.6)", x.h, x.k, x.l, x.Fcalc, x.Phase, x.Fobs, x.Sigma, x.S).ok() ||
        !std::isfinite(x.Fcalc) || !std::isfinite(x.Phase) || !std::isfinite(x.Fobs) || !std::isfinite(x.Sigma) ||
        !std::isfinite(x.S)) {
      Write_Screen_Line(fortio::Format("(A,I8,A)", " => Line", line_no,
                                       " of the Fourier file is not reflection data: no data-reduction file"));
      return false;
    }
    r.push_back(x);
  }
  units::Rewind(unit);
  const int n = static_cast<int>(r.size());
  Sort_Merge_List(r);

  const int mrg = Create_Export_File(std::string(ftext::Trim(code)) + ".mrg");
  if (mrg < 0) return false;
  Write(mrg, " DATA REDUCTION FILE ");
  Write(mrg, "");
  gemlat::Write_SpaceGroup_Info(group, mrg, true);
  gemlat::Write_Cell_Metrics(cell, mrg);
  Detailed_Head(mrg, "  No    h   k   l  NEqv   Ini   Fin     <Fobs2>       Sigma       Sin(theta)/lambda");
  const auto same = [&](const Merge_Reflection& a, const Merge_Reflection& b) {
    return gemlat::Is_Hkl_Equivalent({a.h, a.k, a.l}, {b.h, b.k, b.l}, group, &friedel);
  };
  const std::vector<Merge_Group> groups = Form_Merge_Groups(r, same, [&](const std::string& s) { Write(mrg, s); }, false);
  const Merge_Statistics st = Merge_Agreement(r, groups);

  Write(mrg, "");
  Write(mrg, "  FINAL LIST OF UNIQUE REFLECTIONS");
  Write(mrg, "  ================================");
  Write(mrg, "");
  Write(mrg, "   h   k   l       Fobs        SigmaFobs       Fcalc       Phase   Sin(Theta)/Lambda");
  units::Rewind(unit);
  for (const Merge_Group& g : groups) {
    // Only the intensity and its sigma are averaged; indices, Fcalc and Phase come from the
    // group's first member.
    const Merge_Reflection& f = r[static_cast<std::size_t>(g.Ini - 1)];
    Write(unit, fortio::Format("(3I4,2F14.8,F12.4)", f.h, f.k, f.l, g.M, f.Fcalc, f.Phase));
    Write(mrg, fortio::Format("(3I4,5F14.8)", f.h, f.k, f.l, g.M, g.Sigma, f.Fcalc, f.Phase, f.S));
  }
  // The merged list can be shorter than the input, so the file is ended here to keep old records
  // from following the new ones.
  units::End_File(unit);
  Summary(mrg, n, st);
  units::Close(mrg);
  return true;
}

// Returns the RF factor in percent. 0 also comes back for indices out of range, unallocated
// arrays, an output file that cannot be created, or a phase without reflections, so it does not by
// itself mean perfect agreement.
float Write_Merged_Int_File(int pattern, int phase, const Merged_Int_Setup& setup) {
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  if (pattern < 1 || pattern > NPATT || phase < 1 || phase > NPHT || !a.IREFS.Allocated() ||
      pattern > a.IREFS.Extent(1))
    return 0.0f;
  Int_State& ist = Integrated_Intensities();
  const Int_Phase_Data& d = ist(phase, pattern);
  const int max_reflt = static_cast<int>(std::min<std::int64_t>(Dims().Dimension_Limits.MaxREFLX, a.IREFS.Extent(0)));
  int S = 0;
  for (int q = 1; q <= phase; ++q) S += ist(q, pattern).Phase_Reflection_Count;
  const int N = d.Phase_Reflection_Count;
  // Phases are read as blocks stacked downward from the top of the arrays. With max_reflt 1000 and
  // counts 200 and 50, phase 1 lies in 801..1000; for phase 2, S = 250 and base_pos = 750, so the
  // loop runs from 800 down to 751.
  const int base_pos = std::max(0, max_reflt - S);
  const bool kv = !setup.K.empty();
  const int nvk = static_cast<int>(setup.K.size());

  // Copies of the phase's reflections, in the order of r.
  std::vector<Merge_Reflection> r;
  for (int i = 1; i <= N; ++i) {
    const int n = base_pos + N - i + 1;
    if (n < 1 || n > max_reflt) continue;
    Merge_Reflection x;
    const Reflection_Code_Fields f = Decode_Reflection_Code(a.IREFS(n, pattern));
    x.h = f.h;
    x.k = f.k;
    x.l = f.l;
    x.ivk = a.IHKL(n, pattern);
    x.cod = a.ICOD(n, pattern);
    x.Fobs = a.FOBS(n, pattern);
    x.Sigma = a.SIGM(n, pattern);
    x.S = a.REFS(n, 4, pattern);
    // A code below 1 or a missing Domain_Value gives P = 0 and so Icalc = 0, which keeps the
    // reflection out of the .int rows but not out of the .mrg list.
    const float P = x.cod >= 1 && setup.Domain_Value ? setup.Domain_Value(x.cod) : 0.0f;
    x.Icalc = a.FF(n, pattern) * P * a.CORR(n, pattern);
    r.push_back(x);
  }
  const std::string base = std::string(ftext::Trim(setup.Code)) + "_" + std::to_string(phase) + "_" +
                           std::to_string(pattern);
  constexpr int Int_Unit = 15;
  if (units::Inquire_Unit(Int_Unit).opened) {
    units::Flush(Int_Unit);
    units::Close(Int_Unit);
  }
  if (!Create_Export_File(Int_Unit, base + "_merged.int")) return 0.0f;
  Write(Int_Unit, std::string(ftext::Trim(setup.Title)));
  // This record is the format text for the reflection rows; the leading column widths of the rows
  // written at the end have to stay in step with it.
  Write(Int_Unit, kv ? "(4i4,2f13.4,i3,4f8.4)" : "(3i4,2f13.4,i3,4f8.4)");
  if (setup.Has_UB) {
    Write(Int_Unit, "!  Lambda  Itypdata  iPow  polarp  polarm  UB_mat ");
    Write(Int_Unit, fortio::Format("(F8.4,2I8,2F10.5,I5)", d.Lambda, d.Itypdata, d.iPow, ist.Polarp, ist.Polarm, 1));
    for (const auto& row : d.UB) Write(Int_Unit, fortio::Format("(3F9.4)", row[0], row[1], row[2]));
  } else {
    Write(Int_Unit, "!  Lambda  Itypdata  iPow ");
    Write(Int_Unit, fortio::Format("(F8.4,2I8)", d.Lambda, d.Itypdata, d.iPow));
  }
  if (kv) {
    Write(Int_Unit, fortio::Format("(I5)", nvk));
    for (int i = 1; i <= nvk; ++i) {
      const auto& k = setup.K[static_cast<std::size_t>(i - 1)];
      Write(Int_Unit, fortio::Format("(I5,3F10.5)", i, k[0], k[1], k[2]));
    }
  }

  Sort_Merge_List(r);
  const int mrg = Create_Export_File(base + ".mrg");
  if (mrg < 0) {
    units::Close(Int_Unit);
    return 0.0f;
  }
  Write(mrg, " DATA REDUCTION FILE ");
  Write(mrg, "");
  Detailed_Head(mrg, kv ? "  No    h   k   l  ivk NEqv   Ini   Fin     <Fobs2>       Sigma       Sin(theta)/lambda"
                        : "  No    h   k   l   NEqv   Ini   Fin     <Fobs2>       Sigma       Sin(theta)/lambda");
  // No symmetry operators are used here: within the S window, reflections count as equivalent when
  // their calculated intensities differ by less than 0.0001. The satellite number is not compared.
  const auto same = [](const Merge_Reflection& x, const Merge_Reflection& y) {
    return std::fabs(x.Icalc - y.Icalc) < 0.0001f;
  };
  const std::vector<Merge_Group> groups = Form_Merge_Groups(r, same, [&](const std::string& s) { Write(mrg, s); }, kv);
  const Merge_Statistics st = Merge_Agreement(r, groups);

  Write(mrg, "");
  Write(mrg, "  FINAL LIST OF UNIQUE REFLECTIONS");
  Write(mrg, "  ================================");
  Write(mrg, "");
  Write(mrg, kv ? "   h   k   l ivk        Fobs     SigmaFobs cod    Fcalc    SinT/L     h1      h2      h3"
                : "   h   k   l     Fobs        SigmaFobs cod      Fcalc     Sin(Theta)/Lambda");
  double sum_m = 0, sum_d = 0;
  for (const Merge_Group& g : groups) {
    const Merge_Reflection& f = r[static_cast<std::size_t>(g.Ini - 1)];
    sum_m += g.M;
    sum_d += std::fabs(static_cast<double>(g.M) - f.Icalc);
    std::array<float, 3> hv{static_cast<float>(f.h), static_cast<float>(f.k), static_cast<float>(f.l)};
    // For a satellite the printed vector is hkl plus its propagation vector: 1 0 0 with k = (0.5,
    // 0, 0) gives 1.50 0.00 0.00. Any other ivk leaves plain hkl.
    if (f.ivk >= 1 && f.ivk <= nvk)
      for (std::size_t c = 0; c < 3; ++c) hv[c] += setup.K[static_cast<std::size_t>(f.ivk - 1)][c];
    if (kv) {
      Write(mrg, fortio::Format("(4I4,2F13.4,I3,2F10.4,3F8.2)", f.h, f.k, f.l, f.ivk, g.M, g.Sigma, f.cod, f.Icalc, f.S,
                                hv[0], hv[1], hv[2]));
    } else {
      Write(mrg, fortio::Format("(3I4,2F13.4,I3,2F8.4)", f.h, f.k, f.l, g.M, g.Sigma, f.cod, f.Icalc, f.S));
    }
    if (f.Icalc > 0.01f) {
      if (kv)
        Write(Int_Unit, fortio::Format("(4I4,2F13.4,I3,F8.2,F8.4,3F8.2)", f.h, f.k, f.l, f.ivk, g.M, g.Sigma, f.cod,
                                       f.Icalc, f.S, hv[0], hv[1], hv[2]));
      else
        Write(Int_Unit, fortio::Format("(3I4,2F13.4,I3,2F8.4)", f.h, f.k, f.l, g.M, g.Sigma, f.cod, f.Icalc, f.S));
    }
  }
  // Groups left out of the .int file for a small Icalc still count here. Merged values 100 and 50
  // against 98 and 53 give 100*5/150 = 3.33.
  const float rf = static_cast<float>(100.0 * sum_d / std::max(sum_m, 0.0001));
  Summary(mrg, static_cast<int>(r.size()), st);
  Write(mrg, fortio::Format("(A,F6.2)", " => RF-factor (obs-calc) after averaging     : ", rf));
  units::Close(mrg);
  units::Close(Int_Unit);
  return rf;
}

}  // namespace rivano
