// The profile-file reader on any text: a status of 0 or -1; on success the arrays hold
// npts points (none only for an empty reflection list), the reflection arrays nrefl entries
// and at most 16 phases and 100 excluded regions; on failure a message (a distance file may
// fail silently). Fit files, reflection lists and distance files are read too.
#include "fuzz/fuzz_support.h"
#include "plot/io/prf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  grafel::Diffraction_Pattern_Type p;
  grafel::Prf_Record r;
  int status = 1;
  std::string msg;
  grafel::Read_Prf_Text("fuzz.prf", text, p, r, status, msg);
  FUZZ_CHECK(status == 0 || status == -1);
  const std::size_t nl = text.find('\n');
  const std::string_view head = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1, 4);
  if (status == 0) {
    FUZZ_CHECK(p.npts >= 1 || head == " Sin");
    FUZZ_CHECK(p.x.size() == static_cast<std::size_t>(p.npts) && p.y.size() == p.x.size());
    FUZZ_CHECK(p.ycalc.size() == p.x.size());
    FUZZ_CHECK(p.background.size() == p.x.size() || p.sigma.size() == p.x.size());
    FUZZ_CHECK(r.nphases >= 0 && r.nphases <= 16 && r.nexcl >= 0 && r.nexcl <= 100);
    if (r.nrefl > 0) {
      FUZZ_CHECK(r.refl_pos.size() == static_cast<std::size_t>(r.nrefl));
      FUZZ_CHECK(r.refl_label.size() == r.refl_pos.size() && r.refl_phase.size() == r.refl_pos.size());
    }
  } else {
    FUZZ_CHECK(!msg.empty() || head == "# R ");
  }
  return 0;
}
