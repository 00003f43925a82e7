// The x-space of the plotting program: the one abscissa every loaded profile is drawn
// against, the conversions between 2theta, time of flight, d, q and s, the check of a new
// profile against the current x-space, and the captions and menu states of an x-space.
#pragma once

#include <string>
#include <string_view>

#include "plot/ops/profile_list.h"

namespace grafel {

struct Xspace_State {
  std::string Xspace = "----";          // trimmed
  std::string Xaxis_Caption, Yaxis_Caption;
  bool Mixed_Scat_Var = false;
};
Xspace_State& Xspace_Now();

// Sets the x-space, its default captions (a caption given replaces a replaceable default)
// and the X space menu.
void Set_Xspace_Captions(std::string_view word, bool prf_flag = false, const std::string* x_caption = nullptr,
                         const std::string* y_caption = nullptr);

// Single-profile conversions (points, reflection positions, excluded regions).
void Convert_2theta_To_D(Diffraction_Pattern_Type& p, Prf_Record& r);
void Convert_D_To_2theta(Diffraction_Pattern_Type& p, Prf_Record& r);
void Convert_Tof_To_D(Diffraction_Pattern_Type& p, Prf_Record& r);
void Convert_D_To_Tof(Diffraction_Pattern_Type& p, Prf_Record& r);
void Convert_D_To_Q(Diffraction_Pattern_Type& p, Prf_Record& r);
void Convert_Q_To_D(Diffraction_Pattern_Type& p, Prf_Record& r);
void Convert_D_To_S(Diffraction_Pattern_Type& p, Prf_Record& r);
void Convert_S_To_D(Diffraction_Pattern_Type& p, Prf_Record& r);
void Convert_S_To_Q(Diffraction_Pattern_Type& p, Prf_Record& r);
void Convert_Q_To_S(Diffraction_Pattern_Type& p, Prf_Record& r);
// Reverses the order of every point array of the profile (x, y, sigma, point status,
// ycalc, background, merged counts), so that each point keeps its values together.
void Reverse_Profile_Points(Diffraction_Pattern_Type& p);

// Converts every loaded profile to the target x-space. A point that a formula cannot map
// (it would become infinite or not a number) refuses the conversion before anything is
// changed, naming the profile.
void Convert_Xspace(std::string_view target, int& ierr, std::string& message);
// Accepts, converts or refuses a new profile against the current x-space.
void Check_Xspace_New_Profile(Diffraction_Pattern_Type& p, Prf_Record& r, int& ierr, std::string& message);
void Check_Lambda_Positive(const Diffraction_Pattern_Type& p, std::string_view prf_file, int& ierr, std::string& message);
void Check_Dtt1_Positive(const Diffraction_Pattern_Type& p, std::string_view prf_file, int& ierr, std::string& message);
// The two dialogs that ask for a missing wavelength or time-of-flight constants, and the
// two grid dialogs of the wavelengths (129) and of dtt1 / dtt2 (135) of every profile.
void Register_Xspace_Dialogs();
void Ask_Wavelengths_For_Conversion(int& ierr, std::string& message);
void Ask_Dtt1_Dtt2_For_Conversion(int& ierr, std::string& message);
void Change_Wavelength(int& ierr);
void Change_Dtt1_Dtt2(int& ierr);

}  // namespace grafel
