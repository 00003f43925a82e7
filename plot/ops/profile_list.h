// The plotting program's list of loaded profiles: a pattern record and a file record at the
// same index of two parallel arrays of 2000 entries, with the copy, exchange, sort, clear
// and trim operations every reader and operation relies on.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lib/patterns/diffraction_patterns.h"

namespace grafel {

using gemlat::Diffraction_Pattern_Type;

// Field names of the plotting program for the library's pattern record: scat_var is
// scattering_variable, x_caption / y_caption are legend_x / legend_y, bgr is background,
// temperature is tsample; lambda1 and lambda2 are kept in conversion[0] and conversion[1].
inline float& Lambda1(Diffraction_Pattern_Type& p) { return p.conversion[0]; }
inline float& Lambda2(Diffraction_Pattern_Type& p) { return p.conversion[1]; }
inline float Lambda1(const Diffraction_Pattern_Type& p) { return p.conversion[0]; }
inline float Lambda2(const Diffraction_Pattern_Type& p) { return p.conversion[1]; }

constexpr int Max_Excluded = 100;
constexpr int Max_Prf_Phases = 16;

struct Prf_Record {
  std::string prf_file = std::string(250, ' ');
  std::string prf_dir = std::string(250, ' ');
  std::string file_kind = std::string(40, ' ');
  int nphases = 0;
  int nrefl = 0;
  std::vector<int> phase_nvk;
  // phase_kvec[(phase - 1) * max_vectors + (vector - 1)], three components each
  int max_vectors = 0;
  std::vector<std::array<float, 3>> phase_kvec;
  std::vector<int> refl_code, refl_kindex, refl_phase;
  std::vector<float> refl_pos;
  std::vector<std::string> refl_label;   // 80 characters each
  int nexcl = 0;
  std::array<float, Max_Excluded> excl_low{}, excl_high{};
  // What "Multiply Y / Shift X" has done to this profile in total: the x shift added and the
  // product of the y multipliers. They travel with the profile, so a sort, a replacement or
  // a clear of the list never leaves one profile's totals on another.
  float shift_total = 0.0f, multiplier_total = 1.0f;
  const std::array<float, 3>& Kvec(int phase, int vector) const {
    return phase_kvec[static_cast<std::size_t>((phase - 1) * max_vectors + (vector - 1))];
  }
};

constexpr int Max_Profiles = 2000;

// The list, indexed from 1 (entry 0 unused).
struct Profile_List {
  std::vector<Diffraction_Pattern_Type> profiles = std::vector<Diffraction_Pattern_Type>(Max_Profiles + 1);
  std::vector<Prf_Record> prf_records = std::vector<Prf_Record>(Max_Profiles + 1);
  int nperfiles = 0;
  int ProfilePRFactive = 0;
  bool prf_loaded = false;
  std::vector<bool> profile_selected = std::vector<bool>(Max_Profiles + 1, true);
};
Profile_List& Profiles();
inline Diffraction_Pattern_Type& Profile(int k) { return Profiles().profiles[static_cast<std::size_t>(k)]; }
inline Prf_Record& Record(int k) { return Profiles().prf_records[static_cast<std::size_t>(k)]; }

// The kind of a profile: the first 10 characters of file_kind, trailing blanks removed.
std::string Profile_Kind(const Prf_Record& r);

void Copy_Data_Profile(const Diffraction_Pattern_Type& source, Diffraction_Pattern_Type& destination);
void Copy_Prf_Record(const Prf_Record& source, Prf_Record& destination);
void Swap_Data_Profiles(Diffraction_Pattern_Type& a, Diffraction_Pattern_Type& b);
void Swap_Prf_Records(Prf_Record& a, Prf_Record& b);
// Reorders profiles 1..nperfiles by the keys (1 ascending, 2 descending; a stable bubble
// sort). The selection flags and ProfilePRFactive move with their profiles, so the same
// profiles stay selected and the same one stays the active profile file.
void Sort_Profiles(int order, std::vector<float>& keys);
void Clear_Data_Profile(Diffraction_Pattern_Type& p);
void Clear_Prf_Record(Prf_Record& r);
// Shrinks x, y and ycalc of the newest profile to npts values.
void Trim_Newest_Profile(Diffraction_Pattern_Type& p);

}  // namespace grafel
