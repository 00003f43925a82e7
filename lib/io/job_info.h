// The job description of a structure file: title, patterns (kind, wavelengths, ranges or
// calibration constants), phase names and command lines, read from the TITLE, NPATT,
// PHASE_, PATT_ and CMDL lines of a range.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

namespace gemlat {

using Real_Range = std::array<float, 2>;   // [0] minimum, [1] maximum

struct Job_Info_Type {
  std::string Title = std::string(120, ' ');
  int Num_Phases = 0;
  int Num_Patterns = 0;
  int Num_Commands = 0;
  std::vector<std::string> Pattern_Kind;    // 16 characters, one per pattern
  std::vector<std::string> Phase_Name;      // 128 characters, one per phase
  std::vector<std::string> Command_Line;    // 128 characters, one per command line
  std::vector<Real_Range> Range_Stl;        // sin(theta)/lambda
  std::vector<Real_Range> Range_Q;          // 4 pi sin(theta)/lambda
  std::vector<Real_Range> Range_D;          // d-spacing
  std::vector<Real_Range> Range_2Theta;     // degrees
  std::vector<Real_Range> Range_Energy;
  std::vector<Real_Range> Range_Tof;
  std::vector<Real_Range> Lambda;           // lambda1, lambda2
  std::vector<float> Lambda_Ratio;
  std::vector<float> Dtt1;
  std::vector<float> Dtt2;
};

// Releases the arrays and gives the record its initial value.
void Init_Job_Info(Job_Info_Type& job);

// Reads lines first..last into job. Sets no error of the structure module: a PATT_ line
// that does not match its fields ends the reading there (FindFMT's state says why).
void Get_Job_Info(std::span<const std::string> lines, int first, int last, Job_Info_Type& job);

}  // namespace gemlat
