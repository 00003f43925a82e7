// The slots of the three arrays of refinable values of the model (pcr_model.h:
// Atom_Parameters, Phase_Pattern_Parameters, Pattern_Global_Parameters). Every slot has one
// meaning, or one per layout of the control file where the layouts share a slot; the numbers
// are those of the file's sections and of the listings' parameter names, and never change.
// A range is named by its first slot (Cell is a, Cell + 5 gamma); a range whose members are
// counted from 1 is named by the slot before its first (Further_Base + m is further
// parameter m).
#pragma once

#include <array>

namespace rivano {

// Atom_Parameters(atom, slot), slot 1..NAT_P.
namespace atom_slot {
constexpr int X = 1, Y = 2, Z = 3;  // fractional coordinates; X + i is coordinate i (0-based)
constexpr int Biso = 4;
constexpr int Occ = 5;
// 6-11: the moment's Fourier component as the magnetic layout gives it (Rx, Ry, Rz, Ix, Iy, Iz;
// modulus and angles of each part; Mr, Mi, Chi, Phi, Theta of a helix; C1-C6 of basis
// functions); 12 the magnetic phase MagPh.
constexpr int Moment = 6;
constexpr int Mag_Phase = 12;
// 13-18: beta11, beta22, beta33, beta12, beta13, beta23 (with basis functions, 13-15 C7-C9).
constexpr int Beta = 13;
// The second line of a magnetic atom in the control file, its values and its codes in file
// order: the imaginary part of the moment, the first three betas, the magnetic phase.
constexpr std::array<int, 7> Magnetic_Second_Line{Moment + 3, Moment + 4, Moment + 5, Beta, Beta + 1, Beta + 2,
                                                  Mag_Phase};
// From 19: form-factor parameters, seven a line (19-25, 26-32, multipoles to 50), or the
// modulation parameters of a modulated phase (19-60); parameter n is Form_Factor_Base + n.
constexpr int Form_Factor = 19;
constexpr int Form_Factor_Base = 18;
// A rigid-body group head: 6-8 P6, THETA, PHI; 9-11 its internal coordinates; 12-14 the group
// origin X0, Y0, Z0; 15 CHI; 16 the connectivity.
constexpr int Rigid_P6 = 6, Rigid_Theta = 7, Rigid_Phi = 8;
constexpr int Rigid_Internal = 9;
constexpr int Rigid_Origin = 12;
constexpr int Rigid_Chi = 15;
constexpr int Rigid_Connectivity = 16;
// With P6 3 the group's frame is given by three points: the head's position and the points
// in 9-11 and 12-14.
constexpr int Rigid_Frame_Point_2 = 9, Rigid_Frame_Point_3 = 12;
// An atom of a Z-matrix molecule: 6-8 the atoms its distance, angle and torsion (9-11) are
// taken from.
constexpr int Zmatrix_Links = 6;
// A free atom of a rigid-body phase: 7 says how its anisotropic values 13-18 are given (1:
// Cartesian Uij, turned into betas by the set-up), a negative 8 lists the betas.
constexpr int Free_Atom_Uij = 7, Free_Atom_List_Betas = 8;
}  // namespace atom_slot

// Phase_Pattern_Parameters(phase, slot, pattern), slot 1..MPAR. The names are those of a
// constant-wavelength pattern; a time-of-flight pattern and the integrated-intensity layout
// give some slots other meanings (the aliases below).
namespace phase_slot {
constexpr int Scale = 1;
constexpr int Bov = 2;
constexpr int U = 3, V = 4, W = 5;  // Sig-2, Sig-1, Sig-0 of time of flight
// 6-11: the cell a, b, c, alpha, beta, gamma as read; after the reading the 1/d^2 coefficients
// g*11, g*22, g*33, 2g*23, 2g*13, 2g*12.
constexpr int Cell = 6;
constexpr int Pref1 = 12, Pref2 = 13;
constexpr int Asy1 = 14;
constexpr int X_Tan = 15, Y_Cos = 16;  // Xt, Yt of time of flight
constexpr int Shape1 = 17;             // the extinction of time of flight
constexpr int Strain = 18;             // 18-20 Str1-Str3
constexpr int Further_Strain = 21;     // 21-32
constexpr int Lor_Strain = 33;
constexpr int Gau_Size = 34;  // Z1 of time of flight
constexpr int Asy2 = 35;
constexpr int Asy3 = 36, Asy4 = 37;
constexpr int Shift = 38;            // 38-40 Shift1-Shift3
constexpr int Chiral_Fraction = 39;  // of a magnetic phase with a chirality flag
constexpr int Axial = 41;            // 41, 42: S_L, D_L or the shape parameters
constexpr int Lambda2_Widths = 43;   // 43-45: U2, V2, W2 of the second wavelength
constexpr int Right_Widths = 46;     // 46-50: Ur, Vr, Wr, Etar0, Xr (Npr 11)
constexpr int Lor_Size = 51;         // also size-model term 1; Z0 of time of flight
constexpr int Size_Base = 50;        // size-model term n in Size_Base + n (n 1..9)
constexpr int Peak_Shift_Base = 63;  // shift condition i in Peak_Shift_Base + i
constexpr int Laue_Shift = 64;       // quadratic shift terms 64-69, quartic from 70
constexpr int Laue_Quartic_Shift = 70;
constexpr int Multi_Axial_Base = 83;  // axis i: MD-r in Base + 2i, its fraction in Base + 2i + 1
constexpr int Phase_Zero = 95, Phase_SyCos = 96, Phase_SySin = 97;
constexpr int Further_Base = 97;  // further parameter m (TLS, groups, mode amplitudes) in 97 + m
// Time of flight.
constexpr int Alpha0 = 14;
constexpr int Tof_Extinction = 17;
constexpr int Beta0 = 35;
constexpr int Alpha1 = 36, Beta1 = 37;
constexpr int Tof_Absorption = 41;      // 41, 42
constexpr int Gamma = 46;               // 46-50: Gam-2, Gam-1, Gam-0, LStr, LSiz
constexpr int Tof_Thermal_Widths = 60;  // 60-63: alph0t, beta0t, alph1t, beta1t (Npr 10)
// The integrated-intensity layout: the scale factors (or domain fractions) run through the
// scale-factor sequence (1-5, 12, 20-34, 36-38); 13-19 are the extinction Ext1-Ext7.
constexpr int Extinction = 13;
constexpr int X_Lambda_Half = 35;
// Scale factors 1..24 in their sequence (domain fraction j is in scale factor j + 1).
inline constexpr std::array<int, 24> Scale_Factor_Slots = {1,  2,  3,  4,  5,  12, 20, 21, 22, 23, 24, 25,
                                                           26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
}  // namespace phase_slot

// Pattern_Global_Parameters(slot, pattern), slot 1..NGL.
namespace global_slot {
constexpr int Zero = 1;
constexpr int SyCos = 2, SySin = 3;  // Dtt1, Dtt2 of time of flight; StE1, StE2 of energy
constexpr int Dtt1 = 2, Dtt2 = 3;
constexpr int Thermal = 4;  // 4-8: Zerot, Dtt1t, Dtt2t, x-cross, Width (Npr 10)
constexpr int Lambda = 9;   // the bank angle as 2 sin(theta) of time of flight
constexpr int Bank_Angle = 9;
constexpr int Microabsorption = 10;  // 10-12: P0, Cp, Tau
constexpr int Ratio = 13;
constexpr int Background = 14;             // 14-37: the coefficients (Nba 1: 14-17)
constexpr int Background_Base = 13;        // background coefficient or point j (1..IBACP) in 13 + j
constexpr int Background_Profiles = 291;   // 291-300: the additional background profiles
// Laue patterns.
constexpr int Laue_Efficiency = 1;   // 1-12 (1 is the synchrotron polarisation rho)
constexpr int Laue_Absorption = 13;  // 13-16 A, B, C, D, or 13-18 pseudo-spherical
constexpr int Laue_Horizontal = 17;  // 17-28 horizontal Chebychev absorption coefficients
constexpr int Laue_Vertical = 29;    // 29-40 vertical ones
constexpr int Laue_Spectrum = 41;    // 41-100 the incident spectrum, or its histogram
}  // namespace global_slot

}  // namespace rivano
