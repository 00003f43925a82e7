// The single-crystal numor readers on any bytes, as each of the four instruments, whole,
// header only and (R49) with a frame selection, and the frame-line count of the same file: a
// read either fails with a message or gives tables of the sizes its record states; the
// reports of each record follow.
#include <fstream>

#include "fuzz/fuzz_units.h"
#include "lib/instrument/numor_directories.h"
#include "lib/instrument/numor_reports.h"
#include "lib/instrument/sxtal_numors.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gemlat;
  fuzz::Quiet_Output();
  Close_R49_Numor_File();
  const std::string path = fuzz::Scratch_Dir() + "/sxtal_numor.dat";
  { std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size)); }
  const std::vector<int> selection = {2, 1, 2, 0};
  for (const char* inst : {"R12", "R41", "R46", "R49"}) {
    for (int mode = 0; mode < 3; ++mode) {
      SXTAL_Numor_Type r;
      const bool header = mode == 1;
      Read_SXTAL_Numor(path, inst, r, &header, mode == 2 ? &selection : nullptr);
      FUZZ_CHECK(!Header_Only);
      FUZZ_CHECK(r.counts.size() == static_cast<std::size_t>(r.counts_rows) * r.counts_cols);
      FUZZ_CHECK(r.frame_values.size() == static_cast<std::size_t>(r.fv_rows) * r.fv_cols);
      FUZZ_CHECK(Numor_Error_Message.size() == 150);
      FUZZ_CHECK(!Numor_Error || ftext::Len_Trim(Numor_Error_Message) > 0);
      if (!Numor_Error && !header && r.counts_allocated()) {
        FUZZ_CHECK(r.counts_rows == r.n_pixels);
        if (std::string_view(inst) == "R49") FUZZ_CHECK(r.counts_cols == static_cast<int>(r.selected_frames.size()));
        else FUZZ_CHECK(r.counts_cols == r.n_frames);
      }
      Write_SXTAL_Numor_Info(r);
      Write_SXTAL_Numor_Full_Info(r);
    }
  }
  int h = 0, l = 0;
  Count_Numor_Lines(path, h, l);
  FUZZ_CHECK(Numor_Error || (h > 0 && l > 1));
  int unit = -1;
  if (units::Inquire_Name(path, unit)) units::Close(unit);
  Close_R49_Numor_File();
  return 0;
}
