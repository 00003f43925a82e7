/*
 * Composes the profile file of a pattern in two steps: Gather_Profile_Pattern copies the run's
 * arrays and model into a Profile_Pattern, and the layout functions turn that into text without
 * looking at the run again. The compact layout writes blocks of observed values, calculated
 * values, codes and positions; the column layouts write one line per point, with the reflections
 * after the points or beside them. Both share the title line, the global values and the
 * phase-count lines. Reflections travel as packed codes, which the column layouts unpack to print
 * the indices and place the ticks. The two writers at the end expect Profile_Unit to be open.
 */
#include "refine/output/profile_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/lsq/refined_cell.h"
#include "refine/output/end_of_run_analysis.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/profile/cw_model_map.h"
#include "refine/reflections/reflection_code.h"
#include "refine/pcr/reflection_sort.h"

namespace rivano {

namespace {

// One write statement: the records of the format with these items.
void Put(std::vector<std::string>& out, std::string_view fmt, const fortio::Items& it) {
  auto recs = fortio::Write_Records(fmt, it.view());
  // A write that yields no records still gives one blank line, so the line count stays as the
  // layout expects.
  if (recs.empty()) recs.emplace_back();
  for (auto& r : recs) out.push_back(std::move(r));
}

// Decimals that let a value of this size fill seven characters: 99.5 gives 99.5000, 12345.6 keeps
// one decimal. The compact layout uses it with F7, the column layouts with F8, which leaves a
// place for a minus sign.
int Decimals(float a) {
  if (a < 100.0f) return 4;
  if (a < 1000.0f) return 3;
  if (a < 10000.0f) return 2;
  if (a < 100000.0f) return 1;
  return 0;
}

// Line 4 of the compact layout and its column twin: the three global values.
std::array<float, 3> Global_Values(const Profile_Pattern& p) {
  // Only Uni 0 has the cosine and sine shifts here; the other abscissae put the two calibration
  // terms in the same fields.
  if (p.Uni == 0) return {p.Zero, p.SyCos, p.SySin};
  return {p.Zero + p.Zero_Shift, p.Dtt1, p.Dtt2};
}

// Phase-count lines: counts then Nvk (then Nex when given) of up to 8 phases per line.
void Phase_Count_Lines(std::vector<std::string>& out, const Profile_Pattern& p, int width,
                       const int* nex) {
  const int np = static_cast<int>(p.Phases.size());
  // The column layouts are read back in free format: a count too wide for the field gets a
  // field wide enough to keep a blank before it (100,000 reflections and more). The compact
  // layout is read by columns and keeps its fields (its writer refuses larger counts).
  if (nex) {
    long long widest = *nex;
    for (const auto& ph : p.Phases)
      widest = std::max({widest, static_cast<long long>(ph.Reflections), static_cast<long long>(ph.Kvec.size())});
    const int digits = static_cast<int>(std::to_string(widest).size());
    // One place more than the longest number guarantees the blank: 100000 has six digits, so the
    // width becomes 7. Smaller counts leave the given width alone.
    width = std::max(width, digits + 1);
  }
  auto line = [&](int from, int to, bool last) {
    fortio::Items it;
    for (int k = from; k < to; ++k) it.Add(p.Phases[static_cast<std::size_t>(k)].Reflections);
    for (int k = from; k < to; ++k)
      it.Add(static_cast<int>(p.Phases[static_cast<std::size_t>(k)].Kvec.size()));
    if (last && nex) it.Add(*nex);
    // The repeat counts cover a full line: 8 reflection counts and 8 vector counts make 16, and
    // the excluded-region count makes 17.
    Put(out, "(" + std::to_string(nex ? 17 : 16) + "I" + std::to_string(width) + ")", it);
  };
  // Nex closes the last line only. With 10 phases the first line has 16 numbers, and the second
  // has 2 counts, 2 vector counts and then Nex if given.
  if (np <= 8) {
    line(0, np, true);
  } else {
    line(0, 8, false);
    line(8, np, true);
  }
}

void Kvec_Lines(std::vector<std::string>& out, const Profile_Pattern& p) {
  for (const auto& ph : p.Phases)
    for (const auto& v : ph.Kvec) Put(out, "(3F10.5)", fortio::Items(v[0], v[1], v[2]));
}

// Uni selects the correction. Uni 1 adds the zeros and a term in D squared, or nothing at all for
// Npr 10; Uni 2 adds the zero and a term in 1/D squared, dropped when D is 0. The rest is the
// 2theta case, which needs the phase from the code for its own shifts.
float Tick_Position(const Profile_Pattern& p, const Profile_Reflection& r) {
  const float pos = r.Position;
  if (p.Uni == 1) {
    if (p.Npr == 10) return pos;
    return pos + p.Zero + p.Zero_Shift + p.Dtt2 * r.D * r.D;
  }
  if (p.Uni == 2) return pos + p.Zero + (r.D != 0.0f ? p.Dtt2 / (r.D * r.D) : 0.0f);
  int h, k, l, type, phase;
  Unpack_Profile_Code(r.Code, h, k, l, type, phase);
  Profile_Phase none;
  // The phase in the code counts from 1. A phase outside the list, such as the 0 that comes from
  // code 0, falls back to an empty phase, so only the pattern's terms apply.
  const Profile_Phase& ph =
      phase >= 1 && phase <= static_cast<int>(p.Phases.size()) ? p.Phases[static_cast<std::size_t>(phase - 1)] : none;
  constexpr float to_rad = 0.017453292f;
  const float tt = pos * to_rad;
  // Position is the full angle 2theta in degrees. The displacement form takes the cosine of half
  // that angle only when the flag is off; the sine term takes the full angle in both cases.
  const float c = p.Displacement ? std::cos(tt) : std::cos(0.5f * tt);
  return pos + p.Zero + ph.Zero_ph + (p.SyCos + ph.SyCos_ph) * c + (p.SySin + ph.SySin_ph) * std::sin(tt);
}

// Both ends of a region count as excluded.
bool In_Excluded(const Profile_Pattern& p, float x) {
  for (const auto& e : p.Excluded)
    if (x >= e[0] && x <= e[1]) return true;
  return false;
}

}  // namespace

float Profile_Tick_Position(const Profile_Pattern& p, const Profile_Reflection& r) { return Tick_Position(p, r); }

bool Profile_Reflection_Code(int h, int k, int l, int type, int phase, std::int32_t& code) {
  code = 0;
  auto fits = [](int i) { return i >= -128 && i <= 127; };
  if (!fits(h) || !fits(k) || !fits(l) || phase < 1 || phase > 16) return false;
  // Each index is shifted by 128 to fill one unsigned byte, and the type is masked to three bits.
  // For h k l = 1 0 -2, type 1, phase 1: 16777216 + 8454144 + 32768 + 126 = 25264254, and adding
  // 134217728 (2 to the 27th) gives 159481982.
  const std::int32_t low = ((type & 7) << 24) | ((h + 128) << 16) | ((k + 128) << 8) | (l + 128);
  // The low part stays below 2 to the 27th, so phase 8 still fits in 31 bits, while phase 16 would
  // not. Folding phases 9 to 16 onto 1 to 8 with a minus sign keeps them within 32 bits.
  if (phase <= 8)
    code = phase * 134217728 + low;
  else
    code = -((phase - 8) * 134217728 + low);
  return true;
}

void Unpack_Profile_Code(std::int32_t code, int& h, int& k, int& l, int& type, int& phase) {
  // Widened to 64 bits before the absolute value, since the lowest 32-bit integer has no positive
  // counterpart.
  const std::int64_t a = std::llabs(static_cast<std::int64_t>(code));
  const std::int64_t t1 = a / 256, t2 = t1 / 256, t3 = t2 / 256;
  h = static_cast<int>(t2 % 256) - 128;
  k = static_cast<int>(t1 % 256) - 128;
  l = static_cast<int>(a % 256) - 128;
  type = static_cast<int>(t3 % 8);
  // Division truncates toward zero, so the low part drops out for either sign. Phase 9 was packed
  // as -(1 * 134217728 + low), which gives q = -1 and 8 - q = 9.
  const int q = code / 134217728;
  phase = q >= 0 ? q : 8 - q;
}

std::string Profile_Title_Line(const Profile_Pattern& p) {
  std::string title = p.Title;
  // The cut comes before COMM is dropped, so a title that starts with COMM keeps at most 146
  // characters.
  if (title.size() > 150) title.resize(150);
  if (title.rfind("COMM", 0) == 0) title = title.substr(4);
  std::string sg = p.Space_Group;
  sg.resize(20, ' ');
  const std::string spgr = "   SPGR: " + sg + "   TEMP:  ";
  std::string cell = fortio::Format("(A,3F10.5,3F10.4,A,F8.2)", "  CELL: ", p.Cell[0], p.Cell[1], p.Cell[2],
                                    p.Cell[3], p.Cell[4], p.Cell[5], spgr, p.Temperature);
  cell.resize(200, ' ');
  return ftext::Trimmed_Nul(title) + "  " + ftext::Trimmed_Nul(cell);
}

std::string Profile_File_Text(const Profile_Pattern& p, int nkv, float zero, float ymax) {
  std::vector<std::string> head;
  head.push_back(Profile_Title_Line(p));
  Put(head, "(A,F9.4)", fortio::Items("3111   1.0000", zero));
  Put(head, "(2F8.3,F8.5,2I8)", fortio::Items(p.Thmax, p.Thmin, p.Step, 8, p.Uni));
  const auto g = Global_Values(p);
  const int npts = static_cast<int>(p.Yobs.size());
  Put(head, "(I3,I7,5F10.5)",
      fortio::Items(static_cast<int>(p.Phases.size()), npts, p.Lambda1, p.Lambda2, g[0], g[1], g[2]));
  // No Nex here: the compact layout gives the number of excluded regions on a line of its own
  // after the reflection blocks.
  Phase_Count_Lines(head, p, 5, nullptr);
  std::string text;
  // The two point blocks are 8 fields of 8 characters a line, the reflection blocks at most 80.
  text.reserve(1024 + 2 * (p.Yobs.size() / 8 + 1) * 65 + 2 * (p.Refl.size() / 8 + 1) * 81);
  for (const auto& l : head) {
    text += l;
    text += '\n';
  }
  // Both point blocks share one format chosen from ymax: 5234 gives F7.2 for observed and
  // calculated values alike.
  const std::string fi = "(8(F7." + std::to_string(Decimals(ymax)) + ",1X))";
  fortio::Append_Records(text, fi, p.Yobs);
  fortio::Append_Records(text, fi, p.Ycal);
  // Codes, positions and vector indices are written as separate blocks, so they are split into
  // parallel lists; their common order is what ties the entries of a reflection together.
  std::vector<int> codes, kv;
  std::vector<float> pos;
  codes.reserve(p.Refl.size());
  pos.reserve(p.Refl.size());
  kv.reserve(p.Refl.size());
  for (const auto& r : p.Refl) {
    codes.push_back(r.Code);
    pos.push_back(r.Position);
    kv.push_back(r.Kvec);
  }
  fortio::Append_Records(text, "(8I10)", codes);
  fortio::Append_Records(text, "(10F8.3)", pos);
  std::vector<std::string> tail;
  Put(tail, "(I8)", fortio::Items(static_cast<int>(p.Excluded.size())));
  for (const auto& e : p.Excluded) Put(tail, "(2F8.2)", fortio::Items(e[0], e[1]));
  // The vectors themselves come before the per-reflection vector indices, and both blocks depend
  // on the same nkv.
  if (nkv != 0) Kvec_Lines(tail, p);
  for (const auto& l : tail) {
    text += l;
    text += '\n';
  }
  if (nkv != 0) fortio::Append_Records(text, "(24I3)", kv);
  return text;
}

std::vector<std::string> Profile_File_Lines(const Profile_Pattern& p, int nkv, float zero, float ymax) {
  const std::string text = Profile_File_Text(p, nkv, zero, ymax);
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    // Relies on the last line ending in a newline too. Without one, find would return npos, lf + 1
    // would wrap to 0 and the loop would start over.
    const std::size_t lf = text.find('\n', at);
    out.emplace_back(text, at, lf - at);
    at = lf + 1;
  }
  return out;
}

std::vector<std::string> Profile_File_Column_Lines(const Profile_Pattern& p, int nkv, float ymin,
                                                   float ymax, int& prf) {
  std::vector<std::string> out;
  if (prf != 3 && prf != -3) return out;
  const int npts = static_cast<int>(p.Yobs.size());
  const int nref = static_cast<int>(p.Refl.size());
  int total = 0;
  for (const auto& ph : p.Phases) total += ph.Reflections;
  // Layout -3 sets reflections beside points, so it needs at least as many points as the phases
  // have reflections. Otherwise it changes to 3, and because prf is a reference the caller's flag
  // changes with it.
  if (prf == -3 && total > npts) prf = 3;
  const int layout = prf;

  // Intensities are scaled down by tens until ymax is below a million: 2.5e7 takes two steps, s =
  // 0.01, giving 250000. Observed, calculated, difference and background values all use this s.
  float s = 1.0f;
  while (ymax * s >= 1.0e6f) s *= 0.1f;
  const float a = ymax * s;
  const int d = Decimals(a);
  const float fa = a / 16.0f;
  // The tick spacing is a sixteenth of the scaled maximum. Converting a NaN or an out-of-range
  // float to int is undefined, hence the finite test and the clamp.
  const int t = std::isfinite(fa) ? static_cast<int>(std::clamp(fa, -2.0e9f, 2.0e9f)) : 0;
  // The difference curve is lowered by a quarter of the scaled maximum, to plot it apart from the
  // data.
  const float diff_off = a / 4.0f;
  const float back_off = s * ymin / 4.0f;
  const std::string fd = "F8." + std::to_string(d);
  const std::string tab = "\t";

  out.push_back(Profile_Title_Line(p));
  const auto g = Global_Values(p);
  Put(out, "(I3,I7,5F12.5,I5)",
      fortio::Items(static_cast<int>(p.Phases.size()), npts, p.Lambda1, p.Lambda2, g[0], g[1], g[2], p.Uni));
  const int nex = static_cast<int>(p.Excluded.size());
  Phase_Count_Lines(out, p, layout == 3 ? 6 : 5, &nex);
  if (nkv != 0) Kvec_Lines(out, p);
  for (const auto& e : p.Excluded) Put(out, "(2F14.5)", fortio::Items(e[0], e[1]));
  // For any other Uni there is no heading line at all.
  const char* xl = p.Uni == 0 ? " 2Theta" : p.Uni == 1 ? " T.O.F." : p.Uni == 2 ? " Energy" : nullptr;
  if (xl) {
    std::string head = std::string(xl) + tab + "Yobs" + tab + "Ycal" + tab + "Yobs-Ycal" + tab + "Backg";
    if (layout == -3) head += tab + "Bragg";
    head += tab + "Posr" + tab + "(hkl)" + tab + "K";
    out.push_back(head);
  }
  auto point_items = [&](int i, fortio::Items& it) {
    const auto u = static_cast<std::size_t>(i);
    const float x = p.X[u];
    // In an excluded region the difference is drawn as 0, so after the offset the curve runs flat
    // at -diff_off.
    float dv = In_Excluded(p, x) ? 0.0f : (p.Yobs[u] - p.Ycal[u]) * s;
    dv -= diff_off;
    const float b = p.Back[u] * s - back_off;
    it.Add(x).Add(tab).Add(p.Yobs[u] * s).Add(tab).Add(p.Ycal[u] * s).Add(tab).Add(dv).Add(tab).Add(b);
  };
  const std::string open_hkl = tab + "(", close_hkl = ")" + tab;
  auto refl_tail = [&](const Profile_Reflection& r, fortio::Items& it) {
    int h, k, l, type, phase;
    Unpack_Profile_Code(r.Code, h, k, l, type, phase);
    // Ticks of phase 1 sit at 0 and those of each further phase one step lower: with a = 16000, t
    // is 1000 and phase 3 is at -2000.
    it.Add(-(phase - 1) * t).Add(open_hkl).Add(h).Add(k).Add(l).Add(close_hkl).Add(r.Kvec).Add(type);
  };
  const std::string point_fmt = "(F12.4,4(A," + fd + "))";
  if (layout == 3) {
    for (int i = 0; i < npts; ++i) {
      fortio::Items it;
      point_items(i, it);
      Put(out, point_fmt, it);
    }
    const std::string blank8(8, ' ');
    for (const auto& r : p.Refl) {
      fortio::Items it;
      it.Add(Tick_Position(p, r));
      // Blank fields stand in for the four intensity columns, so the tick height lands in the Posr
      // column. Four tab and blank pairs plus one tab are the 9A of the format.
      for (int k = 0; k < 4; ++k) it.Add(tab).Add(blank8);
      it.Add(tab);
      refl_tail(r, it);
      Put(out, "(F12.4,9A,I8,A,3I3,A,2I3)", it);
    }
  } else {
    const int both = std::min(npts, nref);
    // A point and a reflection on one line share only their index; the reflection brings its own
    // abscissa, the Bragg column.
    for (int j = 0; j < both; ++j) {
      fortio::Items it;
      point_items(j, it);
      const auto& r = p.Refl[static_cast<std::size_t>(j)];
      it.Add(tab).Add(Tick_Position(p, r)).Add(tab);
      refl_tail(r, it);
      Put(out, "(F12.4,4(A," + fd + "),A,F12.4,A,I8,A,3I3,A,2I3)", it);
    }
    for (int i = nref; i < npts; ++i) {
      fortio::Items it;
      point_items(i, it);
      Put(out, point_fmt, it);
    }
  }
  return out;
}

// Copies pattern n out of the global state. n is used as an index without a check and the model's
// first phase is read directly, so both must exist. Counts are clamped to the array extents, and
// missing arrays give empty lists instead of an error.
Profile_Pattern Gather_Profile_Pattern(int n, int nref, bool columns) {
  Profile_Pattern p;
  auto& model = Pcr_Model_State();
  const auto& head = model.Head;
  const auto& pat = pcr::Pat(n);
  const auto& inst = pcr::Inst(n);
  const auto& obs = Pattern_Readers()(n);
  auto& arr = Dims().Arrays;
  p.Title = head.Title;
  const auto& ph1 = model.Phases[0];
  // The cell phase 1 has in this pattern after the cycles.
  p.Cell = Refined_Cell(1, n);
  p.Space_Group = ph1.Space_Group_Symbol;
  p.Temperature = Pattern_Readers()(1).TSAMP;
  p.Thmin = obs.THMIN;
  p.Step = obs.STEP;
  p.Thmax = obs.THMAX;
  p.Uni = pat.Uni;
  p.Npr = pat.Npr;
  p.Lambda1 = inst.Lambda[0];
  p.Lambda2 = inst.Lambda[1];
  p.Zero = pcr::PG().V(global_slot::Zero, n);
  p.SyCos = pcr::PG().V(global_slot::SyCos, n);
  p.SySin = pcr::PG().V(global_slot::SySin, n);
  p.Dtt1 = inst.Dtt1_Total;
  p.Dtt2 = inst.Dtt2_Total;
  p.Displacement = pat.Cos_Shift_Form();
  p.Excluded = inst.Excluded;
  const int nph = std::clamp(head.Nph, 0, NPHT);
  for (int k = 1; k <= nph; ++k) {
    const auto& ph = model.Phases[static_cast<std::size_t>(k - 1)];
    Profile_Phase q;
    q.Reflections = Reflection_Count()(k, n);
    // The phase's own shifts stay 0 unless Ph_Shift is set for this pattern, and then come from
    // the profile model.
    if (ph.Pp[static_cast<std::size_t>(n - 1)].Ph_Shift != 0) {
      const Cw_Phase cw = Cw_Phase_From_Model(k, n);
      q.Zero_ph = cw[Cw_Slot::Zero_ph].value;
      q.SyCos_ph = cw[Cw_Slot::SyCos_ph].value;
      q.SySin_ph = cw[Cw_Slot::SySin_ph].value;
    }
    // Nvk may be negative; its size is the number of vectors, limited to those stored.
    const int nvk = std::clamp(std::abs(ph.Nvk), 0, static_cast<int>(ph.Propagation_Vectors.size()));
    q.Kvec.assign(ph.Propagation_Vectors.begin(), ph.Propagation_Vectors.begin() + nvk);
    p.Phases.push_back(std::move(q));
  }
  auto& pa = arr.Pattern_Arrays;
  // All four arrays are required even when only Y and YC will be copied.
  const bool have_points = pa.Y.Allocated() && pa.YC.Allocated() && pa.TXV.Allocated() && pa.BK.Allocated();
  const int npts = have_points ? std::clamp(obs.NPTS, 0, static_cast<int>(pa.Y.Extent(0))) : 0;
  if (npts > 0) {
    // A pattern's points are one column of each array.
    auto column = [&](std::vector<float>& v, const Real_Array& a) { v.assign(&a(1, n), &a(1, n) + npts); };
    column(p.Yobs, pa.Y);
    column(p.Ycal, pa.YC);
    if (columns) {
      column(p.X, pa.TXV);
      column(p.Back, pa.BK);
    }
  }
  auto& ra = arr.Reflection_Arrays;
  const bool have_refl = ra.IREFS.Allocated() && ra.REFS.Allocated();
  const int nr = have_refl ? std::clamp(nref, 0, static_cast<int>(ra.IREFS.Extent(0))) : 0;
  for (int j = 1; j <= nr; ++j) {
    Profile_Reflection r;
    const auto f = Decode_Reflection_Code(ra.IREFS(j, n));
    // The result is not tested: a reflection that cannot be packed keeps its place in the list
    // with code 0.
    Profile_Reflection_Code(f.h, f.k, f.l, f.wavelength, f.phase, r.Code);
    r.Position = ra.REFS(j, 2, n);
    r.D = ra.REFS(j, 4, n);
    r.Kvec = ra.IHKL.Allocated() ? ra.IHKL(j, n) : 0;
    p.Refl.push_back(r);
  }
  return p;
}

void Write_Profile_File(int& n, int& nkv, int& nref, float& zero, float& ymax) {
  // The compact layout never reads X or Back, so they are not gathered.
  units::Write_Joined_Records(Profile_Unit, Profile_File_Text(Gather_Profile_Pattern(n, nref, false), nkv, zero, ymax));
}

void Write_Profile_File_Columns(int& n, int& nref, int& nkv, float& ymin, float& ymax) {
  // Held by reference so that a change from -3 to 3 is stored in the pattern itself.
  int& prf = pcr::Pat(n).Prf;
  units::Write_Records(Profile_Unit, Profile_File_Column_Lines(Gather_Profile_Pattern(n, nref), nkv, ymin, ymax, prf));
}

}  // namespace rivano
