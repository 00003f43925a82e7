// The fixed texts that describe the codes of a pattern in its conditions report and in the
// output-options, instrument and refinement-control reports: radiation and geometry,
// abscissa, preferred orientation, weights, background, profile function, printer plot,
// data-file format, wavelengths, absorption and the low-angle scale factor. Each group is
// written by the report that owns its place; n is the pattern (1-based).
#pragma once

namespace rivano {

// Radiation, geometry and abscissa (only for Cry = 0): a pattern calculation of X-rays
// sets xray (the pattern's X-ray flag, kept by the caller); a job code of 5 or more in
// absolute value stops the run with " Invalid JOBTYP ".
void Write_Radiation_Texts(int n, bool& xray);
void Write_Preferred_Orientation_Text(int n);
void Write_Weights_Text(int n);
// Fourier filtering of the background also sets Ppl of the pattern to 2.
void Write_Background_Text(int n);
// Profile functions with axial-divergence asymmetry fill the Gauss-Legendre tables once.
void Write_Profile_Function_Text(int n);
// The same text for profile function npr of a phase in pattern n.
void Write_Profile_Function_Text(int n, int npr);

// Printer plot and background file, by Ppl.
void Write_Plot_Option_Text(int n);
// Data-file format, then (clearing Ls3 in a one-phase run) the corrected-data, plot and
// analysis lines.
void Write_Data_Format_Lines(int n);
// Wavelengths, ratio, monochromator, asymmetry limit and absorption of a
// constant-wavelength pattern.
void Write_Wavelength_Block(int n);
// The low-angle scale-factor line of an X-ray pattern with t0 > 0.
void Write_Low_Angle_Line(int n, bool xray);

}  // namespace rivano
