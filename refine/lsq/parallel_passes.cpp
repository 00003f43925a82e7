#include "refine/lsq/parallel_passes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "refine/base/thread_pool.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {

Peak_Shape_State& Shape_Copies::Of(int slot) {
  auto& c = copies_[static_cast<std::size_t>(slot)];
  if (!c) c = std::make_unique<Peak_Shape_State>(Peak_Shapes());
  return *c;
}

namespace {

// The flags of a share of the reflections added to those of the pattern.
void Merge_Flags(Cw_Cycle_Flags& into, const Cw_Cycle_Flags& f) {
  if (f.hg_flag != 0) into.hg_flag = f.hg_flag;
  if (f.hl_flag != 0) into.hl_flag = f.hl_flag;
  into.No_Structure_Factor += f.No_Structure_Factor;
}

// Reflections per task of the peak pass, points per block of the profile pass: enough work
// to pay for handing it out, and several tasks per thread to even out their costs.
constexpr std::size_t kReflectionsPerTask = 16;
constexpr std::size_t kPointsPerBlock = 64;
// Observations of one chunk of points, in derivative entries: the blocks of a chunk are
// computed, then added to the matrix.
constexpr std::size_t kChunkEntries = std::size_t{1} << 22;

// The point's weight with the variance the likelihood weighting sets (the pass keeps it).
bool Cycle_Point_Weight(const Cycle_Pattern& p, std::size_t i, float yc, float bk, float& w) {
  float var = p.var[i];
  const bool finite = Point_Weight(p, i, yc, bk, w, var);
  const_cast<float&>(p.var[i]) = var;
  return finite;
}

}  // namespace

bool Point_Weight(const Cycle_Pattern& p, std::size_t i, float yc, float bk, float& w, float& var) {
  const float ycb = yc + bk;
  switch (p.Iwg) {
    case 1: {
      const float iww = p.iww.empty() ? 1.0f : p.iww[i];
      if (iww == 0.0f) return false;
      var = std::abs(ycb) * p.Likelihood / iww;
      w = 1.0f / var;
      break;
    }
    case 2: {
      const float u = 0.2f * (p.y[i] + 2.0f * ycb) / 3.0f;
      w = 1.0f / (var + u * u);
      break;
    }
    case 3: {
      const float a = p.Wght[0], b = p.Wght[1], d = p.Wght[2], f = p.Wght[3];
      const float P = f * std::max(0.0f, p.y[i]) + (1.0f - f) * ycb;
      w = 1.0f / (var + (a * P) * (a * P) + b * P + d);
      break;
    }
    default:
      w = 1.0f / var;
      break;
  }
  return std::isfinite(w);
}

void Calc_Cw_Peaks(Cycle_Pattern& p, bool with_deriv, int threads, int listing_unit) {
  const std::size_t nref = p.Refl.size();
  p.Peaks.resize(nref);
  const Cw_Cycle_Flags before = p.Width_Flags;
  auto serial = [&] {
    for (std::size_t j = 0; j < nref; ++j)
      Calc_Peaks_Cw(static_cast<int>(j), p.Refl[j], p.Pat, p.Phases, p.Intensity, p.Angle_Factor, with_deriv,
                    p.Peaks[j], p.Width_Flags, listing_unit);
  };
  if (threads <= 1 || !p.Parallel_Peaks || nref < 2 * kReflectionsPerTask) {
    serial();
    return;
  }
  const std::size_t per = std::max(kReflectionsPerTask, nref / (static_cast<std::size_t>(threads) * 8));
  const int tasks = static_cast<int>((nref + per - 1) / per);
  std::vector<Cw_Cycle_Flags> flags(static_cast<std::size_t>(tasks));
  if (p.Peak_Pass) p.Peak_Pass(true);
  Run_Pool().Run(tasks, [&](int t, int) {
    const std::size_t a = static_cast<std::size_t>(t) * per, b = std::min(nref, a + per);
    Cw_Cycle_Flags& f = flags[static_cast<std::size_t>(t)];
    for (std::size_t j = a; j < b; ++j)
      Calc_Peaks_Cw(static_cast<int>(j), p.Refl[j], p.Pat, p.Phases, p.Intensity, p.Angle_Factor, with_deriv,
                    p.Peaks[j], f, 0);
  }, threads);
  if (p.Peak_Pass) p.Peak_Pass(false);
  Cw_Cycle_Flags all = before;
  for (const Cw_Cycle_Flags& f : flags) Merge_Flags(all, f);
  const bool fixed_widths = all.hg_flag != before.hg_flag || all.hl_flag != before.hl_flag;
  if (listing_unit > 0 && fixed_widths) {
    // The lines of the fixed widths go to the listing in the reflections' order.
    p.Width_Flags = before;
    serial();
    return;
  }
  p.Width_Flags = all;
}

void Profile_Points(Cycle_Pattern& p, int npar, bool observed, bool with_deriv, const Point_Profile& profile,
                    Normal_Equations* ne, int threads) {
  const std::size_t npts = p.x.size();
  if (npts == 0) return;
  threads = std::max(threads, 1);
  const auto np = static_cast<std::size_t>(std::max(npar, 0));
  // What a point leaves for the sums that follow in point order.
  enum : unsigned char { Calc = 1, Bragg = 2, Rejected = 4, Summed = 8 };
  std::vector<unsigned char> state(npts, 0);
  std::vector<float> wv(observed ? npts : 0), rv(observed ? npts : 0);
  struct Block {
    std::size_t first = 0, last = 0;
    std::size_t error_at = static_cast<std::size_t>(-1);
    std::string message, listing;
    Observation_Batch batch;
  };
  // The blocks keep their storage from one pass to the next: growing the batches anew every
  // cycle costs more in fresh pages than the matrix they fill.
  // (The tasks reach them through this reference: a thread_local named in a task would be
  // the worker's own.)
  static thread_local std::vector<Block> kept;
  std::vector<Block>& blocks = kept;
  Shape_Copies shapes(threads);
  std::vector<std::vector<float>> deriv(static_cast<std::size_t>(threads));
  const std::size_t chunk = with_deriv ? std::max<std::size_t>(4096, kChunkEntries / std::max<std::size_t>(np, 1)) : npts;
  const bool has_bkg_deriv = static_cast<bool>(p.Background_Derivatives);
  const bool keep_weights = p.Keep_Rows && observed;
  const bool keep_rows = keep_weights && with_deriv && np > 0;
  p.Rows.clear();
  p.Row_Weight.clear();
  p.Row_Residual.clear();
  if (keep_rows) p.Rows.assign(npts * np, 0.0f);
  if (keep_weights) {
    p.Row_Weight.assign(npts, 0.0f);
    p.Row_Residual.assign(npts, 0.0f);
  }

  auto run_block = [&](Block& b, int slot) {
    Peak_Shape_State& ps = shapes.Of(slot);
    Shape_Scope scope(ps);
    std::vector<float>& d = deriv[static_cast<std::size_t>(slot)];
    d.resize(np);
    b.batch.clear();
    b.error_at = static_cast<std::size_t>(-1);
    for (std::size_t i = b.first; i < b.last; ++i) {
      if (p.Table.Excluded[i]) continue;
      unsigned char st = Calc;
      const bool has = p.Table.Has(static_cast<int>(i));
      const bool normal = observed && with_deriv && (has || p.Recompute_Bkg);
      if (normal) std::fill(d.begin(), d.end(), 0.0f);
      float yc = 0.0f;
      if (has) {
        st |= Bragg;
        yc = profile(i, normal ? std::span<float>(d) : std::span<float>());
        if (ps.Error) {
          state[i] = st;
          b.error_at = i;
          b.message = ps.Error_Message;
          b.listing = ps.Error_Listing;
          ps.Error = false;
          ps.Error_Message.clear();
          ps.Error_Listing.clear();
          return;
        }
      }
      p.yc[i] = yc;
      if (!observed) {
        state[i] = st;
        continue;
      }
      if (normal && has_bkg_deriv) p.Background_Derivatives(static_cast<int>(i), p.x[i], d);
      const float bk = Get_Background_At_Point(p.Background, p.x, p.bk, static_cast<int>(i) + 1);
      const float r = p.y[i] - yc - bk;
      float w = 0.0f;
      if (!Cycle_Point_Weight(p, i, yc, bk, w)) {
        state[i] = st | Rejected;
        continue;
      }
      wv[i] = w;
      rv[i] = r;
      state[i] = st | Summed;
      if (normal) b.batch.Add_Dense(w * p.Weight_Factor, d, r);
      if (normal && keep_rows) std::copy(d.begin(), d.end(), p.Rows.begin() + static_cast<std::ptrdiff_t>(i * np));
      if (keep_weights && (has || normal)) {
        p.Row_Weight[i] = w * p.Weight_Factor;
        p.Row_Residual[i] = r;
      }
    }
  };

  for (std::size_t a = 0; a < npts; a += chunk) {
    const std::size_t e = std::min(npts, a + chunk);
    const std::size_t n = e - a;
    const std::size_t nb = threads == 1 ? 1 : std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(threads) * 16, n / kPointsPerBlock));
    if (blocks.size() < nb) blocks.resize(nb);
    // Blocks of about equal work: a point costs one more than the reflections reaching it
    // (at high angles a point is reached by many more than at low ones).
    auto cost = [&p](std::size_t i) -> double {
      if (i >= p.Table.First.size() || !p.Table.Has(static_cast<int>(i))) return 1.0;
      return 1.0 + std::max(0, p.Table.Last[i] - p.Table.First[i] + 1);
    };
    double total = 0.0;
    for (std::size_t i = a; i < e; ++i) total += cost(i);
    std::size_t k = 0, from = a;
    double done = 0.0;
    for (std::size_t i = a; i < e && k + 1 < nb; ++i) {
      done += cost(i);
      if (done >= total * static_cast<double>(k + 1) / static_cast<double>(nb)) {
        blocks[k].first = from;
        blocks[k].last = from = i + 1;
        ++k;
      }
    }
    for (; k < nb; ++k) {
      blocks[k].first = from;
      blocks[k].last = from = e;
    }
    Run_Pool().Run(static_cast<int>(nb), [&](int k, int slot) { run_block(blocks[static_cast<std::size_t>(k)], slot); },
                   threads);
    // The sums in point order, up to the first point that failed.
    std::size_t stop = e;
    const Block* failed = nullptr;
    for (std::size_t k = 0; k < nb; ++k)
      if (blocks[k].error_at != static_cast<std::size_t>(-1)) {
        stop = blocks[k].error_at + 1;
        failed = &blocks[k];
        break;
      }
    for (std::size_t i = a; i < stop; ++i) {
      const unsigned char st = state[i];
      if (st & Calc) ++p.Npts_Calc;
      if (st & Bragg) ++p.Npts_Bragg;
      if (st & Rejected) ++p.Rejected_Weights;
      if (st & Summed) {
        const double w = wv[i], r = rv[i];
        p.S += w * r * r;
        // The count y - r (background and Bragg part) to S_Count_Rounding moves w r^2 by
        // 2 w r times that.
        const double e = 2.0 * w * r * S_Count_Rounding * std::abs(static_cast<double>(p.y[i]) - r);
        p.S_Rounding2 += e * e;
      }
    }
    if (failed) {
      Peak_Shape_State& run = Peak_Shapes();
      run.Error = true;
      run.Error_Message = failed->message;
      run.Error_Listing = failed->listing;
      return;
    }
    if (with_deriv && ne != nullptr) {
      std::vector<const Observation_Batch*> list(nb);
      for (std::size_t k = 0; k < nb; ++k) list[k] = &blocks[k].batch;
      Accumulate_Batches(*ne, list, threads);
    }
  }
}

}  // namespace rivano
