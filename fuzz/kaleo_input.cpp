// Kaleo's input reader on the input taken as its files: the parts between lines "@@@@" are
// written as k.gmx, k.hkl, k.eld, k.ref and k.ang (the structure file names the others),
// read by Read_Input_File, and the generators and the cell search run on what was read.
#include <fstream>

#include "fuzz/fuzz_support.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "tools/kaleo/kaleo_cell_search.h"
#include "tools/kaleo/kaleo_input.h"
#include "tools/kaleo/kaleo_points.h"
#include "tools/kaleo/kaleo_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = [] {
    kit::headless::Use();
    kaleo::Set_Console_Echo(false);
    return true;
  }();
  (void)once;
  const std::string text(fuzz::Text(data, size));
  const char* names[5] = {"k.gmx", "k.hkl", "k.eld", "k.ref", "k.ang"};
  std::size_t at = 0;
  for (int part = 0; part < 5; ++part) {
    std::size_t end = text.find("@@@@\n", at);
    const std::string piece = at <= text.size() ? text.substr(at, end == std::string::npos ? std::string::npos : end - at) : "";
    std::ofstream(names[part], std::ios::binary | std::ios::trunc) << piece;
    at = end == std::string::npos ? text.size() + 1 : end + 5;
  }
  kaleo::Reset_Kaleo_State();
  kit::headless::Clear_Transcript();
  kaleo::St.Input_File = "k.gmx";
  kaleo::Read_Input_File();
  kaleo::Clear_Console();
  if (kaleo::St.Read_Error) return 0;
  FUZZ_CHECK(kaleo::St.D_Min > 0);
  FUZZ_CHECK(kaleo::St.N_Cells <= 3);
  FUZZ_CHECK(kaleo::St.N_ED_Planes >= 0 && kaleo::St.N_ED_Planes <= kaleo::Max_ED_Planes);
  FUZZ_CHECK(kaleo::St.Obs_Reflections.Num_Reflections == static_cast<int>(kaleo::St.Obs_Reflections.Reflections.size()));
  // the generators stay within what they allocated; the cell search only on small sets
  if (kaleo::St.D_Min < 0.5f) return 0;
  kaleo::Set_Layer_Bounds();
  kaleo::Build_Plane_Nodes({1, 0, 0}, {0, 1, 0}, kaleo::St.D_Min);
  FUZZ_CHECK(kaleo::St.Plot_Reflections.Num_Reflections <= static_cast<int>(kaleo::St.Plot_Points.size()));
  if (kaleo::St.ED_Present) kaleo::Build_ED_Plane_Points(kaleo::St.D_Min);
  else if (kaleo::St.HKL_Present) kaleo::Angles_To_Space_Points();
  else kaleo::Build_Lattice_Points();
  FUZZ_CHECK(kaleo::St.N_Space_Points <= static_cast<int>(kaleo::St.Space_Points.size()));
  FUZZ_CHECK(kaleo::St.Space_Points.size() == kaleo::St.Point_In_Limits.size());
  for (int p = 0; p < kaleo::St.N_ED_Planes; ++p) {
    FUZZ_CHECK(kaleo::St.ED_Planes[p].Node_U1 <= kaleo::St.N_Space_Points);
    FUZZ_CHECK(kaleo::St.ED_Planes[p].Node_U2 <= kaleo::St.N_Space_Points);
  }
  if (kaleo::St.N_Space_Points <= 60) kaleo::Determine_Unit_Cell();
  kaleo::Clear_Console();
  return 0;
}
