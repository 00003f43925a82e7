/*
 * Prints a range of a pattern's reflections as table lines on the listing unit. The profile number
 * of the phase and the presence of propagation vectors choose one of four column headers, and the
 * same two conditions choose the format of each line, so header and line formats must be changed
 * together. The data are read straight from the shared reflection arrays, which are checked for
 * allocation and extent first.
 */
#include "refine/run/reflection_listing.h"

#include <algorithm>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/reflections/reflection_code.h"

namespace rivano {

namespace {

constexpr int kListing = 7;

template <class... A>
std::string F(std::string_view fmt, const A&... a) {
  return fortio::Format(fmt, a...);
}
void Out(const std::string& line) { units::Write_Record(kListing, line); }

}  // namespace

void Write_Reflection_Listing(int j, int p, int first, int last) {
  if (j < 1 || j > lim::NPHT || p < 1 || p > lim::NPATT) return;
  if (pcr::Pat(p).Ls1 != 1) return;
  auto& r = Dims().Arrays.Reflection_Arrays;
  if (!r.IREFS.Allocated() || !r.REFS.Allocated() || !r.MLT.Allocated() || !r.IHKL.Allocated() ||
      !r.HALFL.Allocated() || !r.HALFG.Allocated() || !r.GAM.Allocated())
    return;
  if (p > r.IREFS.Extent(1)) return;
  first = std::max(first, 1);
  last = std::min<int>(last, static_cast<int>(r.IREFS.Extent(0)));
  if (last < first) return;
  const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(j - 1)];
  // Npr 7 prints the last three columns from HALFL, HALFG and GAM; other profiles print columns 4
  // to 6 of REFS there.
  const bool tch = ph.Pp[static_cast<std::size_t>(p - 1)].Npr == 7;
  const bool vectors = ph.Nvk != 0;
  const char* header =
      tch ? (vectors ? "1No.  Code    H   K   L  IVK    Mult     Hw     2theta/TOF       L-factor       HwL       HwG     ETA "
                     : "1No.  Code    H   K   L   Mult      Hw    2theta/TOF       L-factor       HWL       HWG     ETA ")
          : (vectors ? "1No.  Code    H   K   L  IVK    Mult      Hw      2theta/TOF       L-factor    d-spacing      TOF_alpha      TOF_Beta"
                     : "1No.  Code    H   K   L   Mult       Hw     2theta/TOF       L-factor    d-spacing      TOF_alpha      TOF_Beta");
  for (int n = first; n <= last; ++n) {
    // The test uses the number in the pattern's list, not in the phase: headers come before 1, 61,
    // 121, so a range starting at 41 meets its first header at 61.
    if ((n - 1) % 60 == 0) {
      Out(header);
      Out("");
    }
    const Reflection_Code code = r.IREFS(n, p);
    // The sign is dropped before decoding, so a negative code gives the same indices and
    // wavelength number as its positive value.
    const Reflection_Code_Fields f = Decode_Reflection_Code(code < 0 ? -code : code);
    std::string line = " " + F("(2I4)", n, f.wavelength) + "   " + F("(3I4)", f.h, f.k, f.l);
    if (tch) {
      if (vectors) line += F("(I5)", r.IHKL(n, p));
      line += F("(I6,2F12.3,F14.4,3F8.3)", r.MLT(n, p), r.REFS(n, 1, p), r.REFS(n, 2, p), r.REFS(n, 3, p),
                r.HALFL(n, p), r.HALFG(n, p), r.GAM(n, p));
    } else {
      line += vectors ? F("(I6,I5)", r.IHKL(n, p), r.MLT(n, p)) : F("(I6)", r.MLT(n, p));
      line += F("(2F12.3,4F14.4)", r.REFS(n, 1, p), r.REFS(n, 2, p), r.REFS(n, 3, p), r.REFS(n, 4, p),
                r.REFS(n, 5, p), r.REFS(n, 6, p));
    }
    Out(line);
  }
}

}  // namespace rivano
