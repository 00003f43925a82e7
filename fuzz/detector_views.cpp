// The detector-image window on any numor bytes: the file is found by the directory scan,
// read as an R12 numor into the window's list, and every view is built from it (frame and
// projection images in each intensity scale, the reciprocal-space grid with its cuts and
// projections along the three axes, profiles and the zone surface). Each either refuses
// with a message or gives arrays of the sizes it states, and never reads outside them.
#include <filesystem>
#include <fstream>

#include "fuzz/fuzz_units.h"
#include "lib/instrument/numor_records.h"
#include "lib/instrument/sxtal_settings.h"
#include "plot/images/detector_state.h"
#include "plot/images/frame_views.h"
#include "plot/images/reciprocal_grid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace grafel;
  fuzz::Quiet_Output();
  Reset_Detector_State();
  gemlat::Reset_Numor_Error();
  const std::string dir = fuzz::Scratch_Dir() + "/detector_views/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  { std::ofstream(dir + "001200", std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size)); }
  Choose_Instrument(3);
  Scan_Data_Directory(dir, false);
  FUZZ_CHECK(Dir_Entry_Count == 1);
  const bool read = Read_Numor_Range(dir, 1200, 1200);
  FUZZ_CHECK(read == (Numors_Read == 1));
  if (!read) return 0;
  const gemlat::SXTAL_Numor_Type& r = SXTAL_Numors[0];
  FUZZ_CHECK(Current_Record() == &r);
  // A detector of the record's own size (one row when it is not square), so the views run
  // over its pixels; and the panel's 32 x 32 first, which a record of another size must
  // be refused by.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      if (r.n_pixels < 1 || r.n_pixels > 4096) break;
      Detector_NX = r.n_pixels;
      Detector_NY = 1;
      for (int s = 1; s * s <= r.n_pixels; ++s)
        if (s * s == r.n_pixels) Detector_NX = Detector_NY = s;
      Set_Detector_Arrays();
    }
    Reciprocal_Mode = false;
    for (int scale = 0; scale < 3; ++scale) {
      Intensity_Scale = scale;
      for (bool proj : {false, true}) {
        Projection_On = proj;
        Current_Frame = 1;
        if (Build_Frame_Contour()) FUZZ_CHECK(Image.size() == static_cast<std::size_t>(Image_NX) * Image_NY);
      }
    }
    Projection_On = false;
    View_Mode = 1;
    Frame_Count = r.n_frames;
    Calc_Section_Profile();
    View_Mode = 0;
    for (int p = 0; p < 50; ++p) {
      Line_Points[2 * p] = static_cast<float>(p % 7);
      Line_Points[2 * p + 1] = static_cast<float>(p % 3);
    }
    Calc_Section_Profile();
    Zoom_Limits = {1, 40, 1, 40};
    Zone_Surface zs;
    if (Build_Zone_Surface(zs)) FUZZ_CHECK(zs.x.size() == zs.z.size());
    float dist = 488, px = 2, pz = 2;
    int nx = Detector_NX, nz = Detector_NY, type = 2;
    gemlat::Set_Detector_Geometry(&dist, &px, &pz, &nx, &nz, &type);
    gemlat::Mat3f ub = {{{0.2f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.2f}}};
    gemlat::Set_Current_UB_Matrix(r.wavelength > 0 ? r.wavelength : 1.0f, ub);
    gemlat::Reset_Numor_Error();
    if (Build_Reciprocal_Grid(r)) {
      FUZZ_CHECK(Grid_HKL.size() == static_cast<std::size_t>(Grid_NH) * Grid_NK * Grid_NL);
      Reciprocal_Mode = true;
      for (int axis = 0; axis < 3; ++axis) {
        View_Along_L = axis == 0;
        View_Along_K = axis == 1;
        View_Along_H = axis == 2;
        for (int plane : {0, 1, 2, 1000}) {
          Current_Frame = plane;
          Projection_On = plane == 2;
          if (Build_Frame_Contour()) FUZZ_CHECK(Image.size() == static_cast<std::size_t>(Image_NX) * Image_NY);
        }
      }
    }
  }
  return 0;
}
