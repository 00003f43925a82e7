// The profile file (.prf) of a powder pattern, read by the suite's plotting program.
//
// Prf 1 gives the compact layout (Write_Profile_File), Prf 3 and -3 the column layouts
// (Write_Profile_File_Columns). The end-of-run driver opens unit 17 before and closes it
// after; the writers only write. The layouts are composed from a Profile_Pattern, which
// Gather_Profile_Pattern fills from the run's arrays and the control-file model.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace rivano {

inline constexpr int Profile_Unit = 17;

struct Profile_Reflection {
  std::int32_t Code = 0;   // h, k, l, type and phase packed as the plotting program reads them
  float Position = 0;      // column 2 of REFS (no zero-point or displacement terms)
  float D = 0;             // column 4 of REFS
  int Kvec = 0;            // propagation-vector index
};

struct Profile_Phase {
  int Reflections = 0;                       // reflections of the phase in the pattern
  std::vector<std::array<float, 3>> Kvec;    // its propagation vectors (Nvk of them)
  float Zero_ph = 0, SyCos_ph = 0, SySin_ph = 0;
};

struct Profile_Pattern {
  std::string Title;                         // run title (a leading COMM is dropped)
  std::array<float, 6> Cell{};               // phase 1
  std::string Space_Group;                   // phase 1, 20 characters
  float Temperature = 0;                     // sample temperature of pattern 1
  float Thmin = 0, Step = 0, Thmax = 0;
  int Uni = 0, Npr = 0;
  float Lambda1 = 0, Lambda2 = 0;
  float Zero = 0, SyCos = 0, SySin = 0;      // global parameters 1, 2, 3
  float Zero_Shift = 0, Dtt1 = 0, Dtt2 = 0;  // resolution zero shift, calibration
  bool Displacement = false;                 // Job 1 or 3, or Ilo 3 or -2
  std::vector<std::array<float, 2>> Excluded;
  std::vector<float> X, Yobs, Ycal, Back;    // per point (Ycal includes the background)
  std::vector<Profile_Phase> Phases;         // 1 .. nphases
  std::vector<Profile_Reflection> Refl;      // 1 .. nref
};

// Packs a reflection into the code of the profile file: with a = |c|, l, k, h in the low
// three bytes offset by 128, the type in bits 24-26 and the phase above (phases 9 to 16 as
// a negative code). False (code 0) when an index is outside -128..127 or the phase outside
// 1..16.
bool Profile_Reflection_Code(int h, int k, int l, int type, int phase, std::int32_t& code);
// The reverse: h, k, l, type and phase of a profile-file code.
void Unpack_Profile_Code(std::int32_t code, int& h, int& k, int& l, int& type, int& phase);

// Where the tick of a reflection goes: its position corrected by the pattern's zero and
// the shift terms of its abscissa (displacement terms for 2theta, d-terms for TOF and energy).
float Profile_Tick_Position(const Profile_Pattern& p, const Profile_Reflection& r);

// The title line common to every layout.
std::string Profile_Title_Line(const Profile_Pattern& p);
// The compact layout: its lines, and the same lines each ended by '\n' in one text.
std::vector<std::string> Profile_File_Lines(const Profile_Pattern& p, int nkv, float zero, float ymax);
std::string Profile_File_Text(const Profile_Pattern& p, int nkv, float zero, float ymax);
// The column layouts; prf is the pattern's flag (-3 may become 3). Any other value gives
// no lines.
std::vector<std::string> Profile_File_Column_Lines(const Profile_Pattern& p, int nkv, float ymin,
                                                   float ymax, int& prf);

// Pattern n with its first nref reflections, from the run's arrays and model; without
// columns, the abscissae and backgrounds of the points (which only the column layouts show)
// are left out.
Profile_Pattern Gather_Profile_Pattern(int n, int nref, bool columns = true);

// The writers on unit 17.
void Write_Profile_File(int& n, int& nkv, int& nref, float& zero, float& ymax);
void Write_Profile_File_Columns(int& n, int& nref, int& nkv, float& ymin, float& ymax);

}  // namespace rivano
