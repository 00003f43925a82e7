/*
 * Holds the single list of loaded profiles and the operations that move, empty or shrink its
 * entries. A profile is spread over parallel arrays under one index, so reordering must exchange
 * every array together, as the sort does through the two swap helpers. Copy, clear and trim work
 * on the record passed in and leave the list's count and active index alone.
 */
#include "plot/ops/profile_list.h"

#include <algorithm>
#include <utility>

#include "platform/text/fixed_text.h"

namespace grafel {

Profile_List& Profiles() {
  static Profile_List list;
  return list;
}

std::string Profile_Kind(const Prf_Record& r) {
  return std::string(ftext::Trim(std::string_view(r.file_kind).substr(0, 10)));
}

void Copy_Data_Profile(const Diffraction_Pattern_Type& source, Diffraction_Pattern_Type& destination) {
  if (&source != &destination) destination = source;   // the arrays are values: a deep copy
}
void Copy_Prf_Record(const Prf_Record& source, Prf_Record& destination) {
  if (&source != &destination) destination = source;
}
void Swap_Data_Profiles(Diffraction_Pattern_Type& a, Diffraction_Pattern_Type& b) { std::swap(a, b); }
void Swap_Prf_Records(Prf_Record& a, Prf_Record& b) { std::swap(a, b); }

void Sort_Profiles(int order, std::vector<float>& keys) {
  if (order != 1 && order != 2) return;
  Profile_List& l = Profiles();
  // Profiles beyond the last key keep their places.
  const int n = std::min<int>(l.nperfiles, static_cast<int>(keys.size()));
  for (int pass = 0; pass < n; ++pass)
    for (int j = 1; j < n; ++j) {
      const float a = keys[static_cast<std::size_t>(j - 1)], b = keys[static_cast<std::size_t>(j)];
      // The strict test never exchanges equal keys, which keeps the sort stable. keys[j - 1]
      // belongs to profile j and moves with it: ascending 3, 1, 2 becomes 1, 2, 3 in the first
      // pass.
      if (!(order == 1 ? a > b : b > a)) continue;
      Swap_Data_Profiles(l.profiles[static_cast<std::size_t>(j)], l.profiles[static_cast<std::size_t>(j + 1)]);
      Swap_Prf_Records(l.prf_records[static_cast<std::size_t>(j)], l.prf_records[static_cast<std::size_t>(j + 1)]);
      std::swap(keys[static_cast<std::size_t>(j - 1)], keys[static_cast<std::size_t>(j)]);
      const bool s = l.profile_selected[static_cast<std::size_t>(j)];
      l.profile_selected[static_cast<std::size_t>(j)] = l.profile_selected[static_cast<std::size_t>(j + 1)];
      l.profile_selected[static_cast<std::size_t>(j + 1)] = s;
      // Without the else, an index just moved to j + 1 would be set straight back to j.
      if (l.ProfilePRFactive == j) l.ProfilePRFactive = j + 1;
      else if (l.ProfilePRFactive == j + 1) l.ProfilePRFactive = j;
    }
}

void Clear_Data_Profile(Diffraction_Pattern_Type& p) {
  p.title.assign(180, ' ');
  p.scattering_variable.assign(20, ' ');
  p.npts = 0;
  p.xmin = p.xmax = p.ymin = p.ymax = 0;
  p.conversion = {0, 0, 0, 0, 0};
  // Swapping with an empty temporary releases the storage, whereas clear() would keep the
  // capacity.
  for (auto* v : {&p.x, &p.y, &p.ycalc, &p.sigma, &p.background}) std::vector<float>().swap(*v);
  p.x_allocated = p.y_allocated = p.ycalc_allocated = p.sigma_allocated = p.background_allocated = false;
}

void Clear_Prf_Record(Prf_Record& r) { r = Prf_Record{}; }

void Trim_Newest_Profile(Diffraction_Pattern_Type& p) {
  const std::size_t n = static_cast<std::size_t>(std::max(p.npts, 0));
  // The minimum stops resize from padding a short array with zeros.
  if (p.x_allocated) p.x.resize(std::min(n, p.x.size()));
  if (p.y_allocated) p.y.resize(std::min(n, p.y.size()));
  if (p.ycalc_allocated) p.ycalc.resize(std::min(n, p.ycalc.size()));
  for (auto* v : {&p.x, &p.y, &p.ycalc}) v->shrink_to_fit();
}

}  // namespace grafel
