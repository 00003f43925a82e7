/*
 * Builds one phase's reflection list from geometry alone. The 2theta range and the user d-min
 * become limits in sin(theta)/lambda; the group's primary reflections within them and their
 * satellites are tested for duplicates and range, and make writes the accepted ones into the
 * shared reflection arrays. The block is then sorted and copied in reverse order to the top end.
 * Phases must be handled in ascending order, because the counts left by earlier phases fix where
 * this one's entries and copies start.
 */
#include "refine/reflections/dmin_generation.h"

#include <algorithm>
#include <cmath>

#include "lib/math/general_maths.h"
#include "lib/reflections/reflection_generation.h"
#include "lib/reflections/reflections.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/reader_support.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/reflections/near_vectors.h"
#include "refine/reflections/reflection_code.h"
#include "refine/reflections/reflection_list_generation.h"
#include "refine/pcr/reflection_sort.h"

namespace rivano {

void Generate_Reflections_Dmin(Dmin_Setup& s, int max_reflt, int phase) {
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  if (phase < 1 || phase > NPHT || !a.REFS.Allocated()) return;
  max_reflt = static_cast<int>(std::clamp<std::int64_t>(max_reflt, 0, a.REFS.Extent(0)));
  constexpr int p = 1;
  Reflection_Counts& rc = Reflection_Count();
  Int_State& ist = Integrated_Intensities();
  // nb counts the entries of the earlier phases at the bottom, j0 their copies at the top.
  int nb = 0, j0 = 0;
  for (int i = 1; i < phase; ++i) {
    nb += rc(i, p);
    j0 += ist(i, p).Phase_Reflection_Count;
  }
  // 1. Limits.
  float smin = std::max(std::sin(s.Xmin * 0.5f / 57.29578f) / s.Lambda, 0.001f);
  // For Xmax = 60 the sine is 0.5, so dmin below equals the wavelength.
  float smax = std::sin(s.Xmax * 0.5f / 57.29578f) / s.Lambda;
  // A zero wavelength gives infinity or NaN; the inverted range 1 to 0 then skips the generation,
  // and the phase ends with zero counts.
  if (!std::isfinite(smin) || !std::isfinite(smax)) smin = 1.0f, smax = 0.0f;
  const float dmax = 0.5f / smin;
  float dmin = 0.5f / smax;
  if (s.Dmin_User > 0.001f) {
    reader::Listing(fortio::Format("(A,F14.6,A)", " => Generation of reflections limited by user to d > dmin: ",
                                   s.Dmin_User, " Angstroms"));
    // The user limit can only shorten the range: a d-min of 1.0 caps smax at 0.5.
    smax = std::min(smax, 0.5f / s.Dmin_User);
    dmin = 0.5f / smax;
  }
  // 2. Symmetry.
  gemlat::Space_Group_Type G;
  if (s.Isy != 0 && !s.Own_Group) Build_Generation_Group(s.Symbol, G);
  else G = s.Group;
  reader::Listing("");
  reader::Listing(" => Laue symmetry " + ftext::Fixed(G.Laue_Class, 5) + " will be used to generate HKL for pattern# " +
                  fortio::Format("(I3)", 1));
  // 3. Primary generation.
  std::vector<gemlat::Reflection_Entry_Type> list(static_cast<std::size_t>(max_reflt));
  int N0 = 0;
  if (smax > 0.0f && smax >= smin) gemlat::Generate_Reflections(s.Cell, G, true, smin, smax, N0, list);
  N0 = std::clamp(N0, 0, static_cast<int>(list.size()));
  Report_Generation_Range(dmin, dmax);
  reader::Listing(fortio::Format("(A,I6)", " => The number of primary reflections generated is: ", N0));
  reader::Listing(fortio::Format("(A,F10.4)", " => The maximum sinTheta/Lambda (gen.ref.) is: ", smax));
  reader::Listing(fortio::Format("(A,F10.4)", " => The wavelength used for getting limits is: ", s.Lambda));
  Warn_Generation_Cap(N0, max_reflt);

  // 4, 5. Candidates and entries.
  const int nvk = static_cast<int>(s.K.size());
  // With max_reflt = 1000 limit is 498; the test comes before the entry is made, so the main loop
  // stops adding at a total of 499 and leaves the upper half for the copies.
  const int limit = max_reflt / 2 - 2;   // no entry once the run's total exceeds it
  int N = 0;
  bool dropped = false;
  std::vector<gemlat::Vec3f> accepted;
  // The accepted vectors by where they are: v is equivalent to w when one of its images
  // under the group's rotations is w within 2e-4 in each component, so only the vectors near
  // its images can be.
  const int nops = std::min<int>(std::max(G.Centred, 1) * G.Num_Reduced_Ops, static_cast<int>(G.Operators.size()));
  Near_Vectors near;
  auto make = [&](const gemlat::Vec3f& v, float sv, const std::array<int, 3>& base, int mult, int j) {
    const int n = nb + N + 1;
    if (nvk != 0) {
      if (static_cast<int>(accepted.size()) > max_reflt) {
        Write_Screen_Line(fortio::Format("(A,I8)", " Too many reflections", max_reflt));
        reader::Stop(" Too many reflections ");
      }
      // The stored index must be the place the vector takes in accepted, so the insertion comes
      // before push_back.
      near.Insert(v, static_cast<int>(accepted.size()));
      accepted.push_back(v);
    }
    ++N;
    // A satellite is coded by the h, k, l of its base reflection; IHKL holds the number of its
    // vector, 0 for a fundamental.
    Reflection_Code code = 0;
    Encode_Reflection_Code({base[0], base[1], base[2], 1, phase}, code, false);
    a.IREFS(n, p) = code;
    a.MLT(n, p) = mult;
    a.IHKL(n, p) = j;
    a.REFS(n, 1, p) = sv;
    a.REFS(n, 2, p) = 2.0f * gemlat::Asind_sp(sv * s.Lambda);
    float gam = 1.0f;
    if (s.UB) {
      std::array<float, 3> u{};
      for (std::size_t r = 0; r < 3; ++r)
        u[r] = (*s.UB)[r][0] * v[0] + (*s.UB)[r][1] * v[1] + (*s.UB)[r][2] * v[2];
      const float uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
      // Squared sine of the angle between the vector and the third axis: u = (3, 0, 4) gives 1 -
      // 16/25 = 0.36.
      gam = uu > 0.0f ? 1.0f - u[2] * u[2] / uu : 1.0f;
    }
    a.GAM(n, p) = gam;
  };
  auto duplicate = [&](const gemlat::Vec3f& v) {
    // Without propagation vectors the primary list is taken as generated, and accepted stays
    // empty.
    if (nvk == 0) return false;
    const bool friedel = false;
    auto equivalent = [&](int j) {
      return gemlat::Is_Real_Hkl_Equivalent(v, accepted[static_cast<std::size_t>(j)], G, &friedel);
    };
    for (int i = 0; i < nops; ++i)
      if (near.Any_Near(gemlat::Calc_Real_Hkl_Rotated(v, G.Operators[static_cast<std::size_t>(i)].Rot), 2.0e-4f,
                        equivalent))
        return true;
    return false;
  };
  if (N0 > 0) {
    // Origin satellites first.
    for (int j = 1; j <= nvk; ++j) {
      const auto& k = s.K[static_cast<std::size_t>(j - 1)];
      if (std::fabs(k[0]) + std::fabs(k[1]) + std::fabs(k[2]) < 1e-5f) continue;
      if (nb + N + 1 > max_reflt) break;
      make(k, gemlat::Calc_SinTh_Lda(k, s.Cell), {0, 0, 0}, s.Minus_K ? 1 : 2, j);
    }
  }
  for (int i = 0; i < N0; ++i) {
    const auto& r = list[static_cast<std::size_t>(i)];
    const int h = r.Hkl[0], k = r.Hkl[1], l = r.Hkl[2];
    for (int sign : {1, -1}) {
      // The negated indices are tried for satellites only, and only when an index is zero: 1 2 0
      // also gives -1 -2 0 plus each vector, 1 2 3 does not. Starting j at 1 in that pass keeps
      // the fundamental from being entered again.
      if (sign < 0 && (nvk == 0 || (h != 0 && k != 0 && l != 0))) break;
      if (!Reflection_Indices_Fit(sign * h, sign * k, sign * l)) break;
      for (int j = sign > 0 ? 0 : 1; j <= nvk; ++j) {
        gemlat::Vec3f v{float(sign * h), float(sign * k), float(sign * l)};
        if (j > 0)
          for (std::size_t c = 0; c < 3; ++c) v[c] += s.K[static_cast<std::size_t>(j - 1)][c];
        // Only make records a vector, so one rejected by range or by Irf does not block later
        // equivalents.
        if (duplicate(v)) continue;
        const float sv = gemlat::Calc_SinTh_Lda(v, s.Cell);
        if (sv > smax || sv < smin) continue;
        if (j == 0 && s.Irf == -1) continue;
        if (nb + N > limit) {
          dropped = true;
          // This leaves the vector loop only; later candidates meet the same test, since N no
          // longer grows.
          break;
        }
        make(v, sv, {sign * h, sign * k, sign * l}, r.Mult, j);
      }
    }
  }
  if (dropped) {
    const std::string w = fortio::Format("(A,I8,A)", " => WARNING: the list of reflections is cut at", nb + N,
                                         " entries (half of MaxREFLT)");
    reader::Listing(w);
    Write_Screen_Line(w);
  }

  // 6. End: sort, copy to the top below the earlier phases' blocks, counters.
  rc(phase, p) = N;
  Sort_Reflection_Arrays(p, phase);
  for (int i = 1; i <= N; ++i) {
    // The copy runs backwards: with max_reflt = 1000 and j0 = 20, entry 1 goes to 980 and entry 2
    // to 979.
    const int from = nb + i, to = max_reflt - (j0 + i) + 1;
    if (to <= nb + N || to < 1) break;   // never over the bottom list
    a.IREFS(to, p) = a.IREFS(from, p);
    // Must come before the write to column 4, which it would otherwise overwrite.
    for (int c = 1; c <= 4; ++c) a.REFS(to, c, p) = a.REFS(from, c, p);
    // The walks over the observations read sin(theta)/lambda from column 4.
    a.REFS(to, 4, p) = a.REFS(from, 1, p);
    a.IHKL(to, p) = a.IHKL(from, p);
    a.GAM(to, p) = a.GAM(from, p);
    a.ICOD(to, p) = 1;
    a.SIGM(to, p) = 0.1f;
  }
  reader::Listing(fortio::Format("(A,I6)", " => The final number of reflections is: ", N));
  Int_Phase_Data& d = ist(phase, p);
  // A later phase adds this count to its j0.
  d.Phase_Reflection_Count = N;
  d.Nobs = N;
  d.All.SumF2 = d.All.SumF2w = d.All.SumF = 1.0;
}

}  // namespace rivano
