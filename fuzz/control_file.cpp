// The control file: the input is run.pcr in the working directory, read on unit 1. The
// reading ends with an error code and at most five message lines; a file read as far as
// the phase blocks is written again, and that text reads back to itself.
#include <stdio.h>
#include <stdlib.h>

#include "fuzz/run_file_target.h"
#include "lib/text/text_utilities.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/pcr_model.h"

namespace {

int Read(const std::string& text) {
  fuzz::Input_File("run.pcr", text);
  units::Open_Options o;
  o.status = "old";
  if (units::Open(rivano::kPcrUnit, "run.pcr", o) != 0) return 0;
  rivano::Read_Control_File();
  units::Close(rivano::kPcrUnit);
  units::Close(rivano::kDebugUnit);
  return gemlat::FindFMT_Error_Code;
}

// The file was read whole, or as far as the phase blocks.
bool At_Phase_Blocks() {
  const std::string& l = gemlat::FindFMT_Messages.Lines[0];
  return gemlat::FindFMT_Error_Code == 0 ||
         (gemlat::FindFMT_Error_Code == 100 && l.find("Error reading the phase name") != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Run_File_Messages(false);
  static const bool ready = [] {
    ::unsetenv("RIVANO");
    for (const char* f : {"a.dat", "b.dat", "c.dat", "d.dat", "laue1.hkl", "laue2.hkl", "flux.his"}) fuzz::Scratch_File(f, "");
    // The instrument file that the header names is read with the header: one widths line.
    fuzz::Scratch_File("inst.irf", "instrument\n 0.01 -0.02 0.03 0.0 0.05 0.0\n");
    rivano::Pcr_Context().Code = "run";
    return true;
  }();
  (void)ready;
  rivano::Pcr_Context().Data_Name = "a";
  rivano::Pcr_Context().Data_Ext = ".dat";
  const int code = Read(std::string(fuzz::Text(data, size)));
  FUZZ_CHECK(gemlat::FindFMT_Messages.Count >= 0 && gemlat::FindFMT_Messages.Count <= 5);
  (void)code;
  const rivano::Run_Header& h = rivano::Pcr_Model_State().Head;
  FUZZ_CHECK(h.NPATT >= 1 && h.NPATT <= rivano::lim::NPATT);
  FUZZ_CHECK(h.Nph >= 0 && h.Nph <= rivano::lim::NPHT);
  if (!At_Phase_Blocks()) return 0;
  // Excluded regions read run upwards, whichever end the file gave first.
  for (int q = 1; q <= h.NPATT; ++q)
    for (const auto& e : h.Inst[static_cast<std::size_t>(q - 1)].Excluded) FUZZ_CHECK(!(e[1] < e[0]));
  rivano::Pcr_Text first;
  rivano::Compose_Control_File(first);
  if (first.Overflow()) return 0;   // asterisks do not read back: the writer keeps the old file
  Read(first.Joined());
  if (!At_Phase_Blocks() && getenv("PCR_FUZZ_DEBUG")) {
    fprintf(stderr, "%s\n", first.Joined().c_str());
    for (int k = 0; k < gemlat::FindFMT_Messages.Count; ++k) fprintf(stderr, "%s\n", gemlat::FindFMT_Messages.Lines[k].c_str());
  }
  FUZZ_CHECK(At_Phase_Blocks());
  rivano::Pcr_Text second;
  rivano::Compose_Control_File(second);
  if (second.Joined() != first.Joined() && getenv("PCR_FUZZ_DEBUG"))
    fprintf(stderr, "==== first\n%s==== second\n%s", first.Joined().c_str(), second.Joined().c_str());
  FUZZ_CHECK(second.Joined() == first.Joined());
  return 0;
}
