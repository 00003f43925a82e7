// The profile-points file (.spr): a set of profiles, each over a stretch of consecutive
// points of pattern 1, with five numbers that describe it and an intensity per point.
// Only read, while the control file is read.
#pragma once

#include <string>
#include <vector>

namespace rivano {

struct Profile_Point_Record {
  float Value1 = 0, Value3 = 0, Value4 = 0, Value2 = 0, Value5 = 0;   // in this order
  int N = 0;                     // number of points
  int First = 0, Last = 0;       // as the file gives them (reflection numbers of a .spr group)
  int Last_Top = 0, First_Top = 0;   // points counted from the top of the point array
  std::vector<float> Intensity;  // N values
};

struct Profile_Points_State {
  int Highest_Point = 0;         // highest point number accepted (run-wide)
  std::string Label;             // last word of the second line (6 characters)
  float Total = 0, Mean = 0;
  std::vector<Profile_Point_Record> Profiles;
};
Profile_Points_State& Profile_Points();
void Reset_Profile_Points();

// Reads the profile-points file of pattern q. False on a fault (error 100 and message).
bool Read_Profile_Points_File(int q);

}  // namespace rivano
