// The lines of a phase's profile block that belong to the integrated-intensity report, the
// time-of-flight and further-shape lines, the codeword report and the size-model lines,
// called by the profile block at their places.
#pragma once

namespace rivano {

void Write_Integrated_Phase_Header(int p, int n);
void Fix_Constant_Scale(int p, int n);
void Write_Integrated_Phase_Lines(int p, int n);
// The main parameter lines of phase p in a time-of-flight pattern n (Uni 1), with the
// thermal peak-shape line of profile function 10.
void Write_Tof_Profile_Lines(int p, int n);
// After the main lines: the second-wavelength half-widths, the further shape parameters of
// profile functions 11, 4, 12 and 7 (7 also moves a negative X or Y to 0.001), and the
// multi-axial preferred-orientation table of Nor 2 and 3.
void Write_Further_Profile_Lines(int p, int n);
void Write_Profile_Codewords(int p, int n);
// Str < 2: the size model of the phase (description, platelet axis, hkl conditions or the
// coefficient table of the Laue-class harmonics), then for Str 0 the strain model.
void Write_Size_Model_Lines(int p, int n);

// The description texts of the size and strain models (unit 7); a model without a text
// writes nothing.
void Write_Size_Model_Description(int model);
void Write_Strain_Model_Description(int model);

}  // namespace rivano
