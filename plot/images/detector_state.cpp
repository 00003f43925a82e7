/*
 * Holds the shared state behind the detector-image window and the steps that fill it. Choosing an
 * instrument sizes the pixel arrays, scanning a directory turns file names into numbers, reading a
 * range turns those entries into records, and stepping moves the current record and frame. The
 * state is namespace-level variables, so order counts: Read_Numor_Range needs the pixel count of
 * Set_Detector_Arrays and uses up the listing of Scan_Data_Directory. Records and frames are
 * numbered from 1. The last functions format a record's text lines and set the frame for cuts of
 * the reciprocal grid.
 */
#include "plot/images/detector_state.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>

#include "lib/instrument/numor_records.h"
#include "lib/instrument/sxtal_numors.h"
#include "lib/instrument/sxtal_settings.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"

namespace grafel {

std::string Instrument_Name(12, ' ');
int Detector_NX = 0, Detector_NY = 0;
bool Detector_Known = false;
// When true, size, name and geometry come from the loaded instrument settings instead of the
// built-in table and constants.
bool Load_Instr_Settings = false;
// 0 when a side is not positive or the product does not fit an int; Read_Numor_Range then refuses
// to read.
int Pixels_Per_Frame = 0;
std::array<float, 4> Plot_Limits{};

std::vector<float> Image;
int Image_NX = 0, Image_NY = 0;
std::vector<float> X_Values, Y_Values;

bool Reciprocal_Mode = false, Projection_On = false;
bool View_Along_H = false, View_Along_K = false, View_Along_L = true;
int View_Mode = 0;
int Intensity_Scale = 0;

std::vector<gemlat::SXTAL_Numor_Type> SXTAL_Numors;
// Numor_Shown is a numor's own number, while Current_Numor is its position in SXTAL_Numors, from
// 1, with 0 for none.
int Numor_First = 0, Numor_Last = 0, Numors_Read = 0, Numor_Shown = 0, Current_Numor = 0;
int Current_Frame = 1, Frame_Count = 0;
bool Numors_Loaded = false;

int Dir_Entry_Count = 0;
std::vector<std::string> Dir_Files;
// Runs parallel to Dir_Files: entry i is the number read from name i, or -1 for a name that is not
// a number.
std::vector<int> Dir_Numors;

std::function<void(int, const std::string&)> Detector_Message_Hook;
std::vector<std::string> Detector_Messages;

// With a hook set, the text goes to the hook alone; without one it is appended to
// Detector_Messages and the kind is dropped.
void Detector_Message(int kind, const std::string& text) {
  if (Detector_Message_Hook) Detector_Message_Hook(kind, text);
  else Detector_Messages.push_back(text);
}

// Puts back the starting values but leaves Detector_Message_Hook installed and the reciprocal grid
// untouched.
void Reset_Detector_State() {
  Instrument_Name = std::string(12, ' ');
  Detector_NX = Detector_NY = 0;
  Detector_Known = Load_Instr_Settings = false;
  Pixels_Per_Frame = 0;
  Plot_Limits = {};
  Image.clear();
  Image_NX = Image_NY = 0;
  X_Values.clear();
  Y_Values.clear();
  Reciprocal_Mode = Projection_On = false;
  View_Along_H = View_Along_K = false;
  View_Along_L = true;
  View_Mode = 0;
  Intensity_Scale = 0;
  SXTAL_Numors.clear();
  Numor_First = Numor_Last = Numors_Read = Numor_Shown = Current_Numor = 0;
  Current_Frame = 1;
  Frame_Count = 0;
  Numors_Loaded = false;
  Dir_Entry_Count = 0;
  Dir_Files.clear();
  Dir_Numors.clear();
  Detector_Messages.clear();
}

const std::array<Instrument_Choice, 8>& Instrument_Choices() {
  static const std::array<Instrument_Choice, 8> t = {{
      {"*** Select Instrument ***", "", 0, 0, false},
      {"R8B", "R8B", 3200, 128, true},
      {"R12", "R12", 32, 32, true},
      {"R12new", "R12new", 128, 128, true},
      {"R41", "R41", 32, 32, true},
      {"R49", "R49", 640, 256, true},
      {"MARBELO", "MARBELO", 0, 0, false},
      {"2D_MATRIX", "2DMatrix", 0, 0, false},
  }};
  return t;
}

// Items count from 1, so item 3 is the 32 x 32 R12; a number outside the table changes nothing.
bool Choose_Instrument(int item) {
  if (item < 1 || item > 8) return false;
  const Instrument_Choice& c = Instrument_Choices()[static_cast<std::size_t>(item - 1)];
  // The choice is kept as made: "R12new" is the 128 x 128 detector, and its geometry is
  // chosen from this name when a numor is shown.
  Instrument_Name = ftext::Fixed(c.name, 12);
  Detector_NX = c.nx;
  Detector_NY = c.ny;
  Detector_Known = c.known;
  // With Load_Instr_Settings on, this call replaces the size, name and known flag set above, so
  // the result is read only afterwards.
  Set_Detector_Arrays();
  return Detector_Known;
}

// R12new files go through the R12 reader, whatever the letter case; only the reader sees this
// name, and Instrument_Name keeps the distinction for the geometry.
std::string Reader_Instrument_Name() {
  const std::string n(ftext::Trim(Instrument_Name));
  if (ftext::Upper(n) == "R12NEW") return "R12";
  return n;
}

void Set_Detector_Arrays() {
  if (Load_Instr_Settings) {
    Detector_NX = gemlat::Current_Instrument.horiz_pxel;
    Detector_NY = gemlat::Current_Instrument.vert_pxel;
    Instrument_Name = ftext::Fixed(gemlat::Current_Instrument.name, 12);
    Detector_Known = true;
  }
  // Multiplied in 64 bits so that the INT_MAX test sees the true product before it is narrowed.
  const long long ppf = static_cast<long long>(Detector_NX) * Detector_NY;
  Pixels_Per_Frame = (Detector_NX > 0 && Detector_NY > 0 && ppf <= INT_MAX) ? static_cast<int>(ppf) : 0;
  Plot_Limits = {1.0f, static_cast<float>(Detector_NX), 1.0f, static_cast<float>(Detector_NY)};
  // Without a usable pixel count the axes and Image keep their former contents; only the count and
  // the limits have changed.
  if (Pixels_Per_Frame <= 0) return;
  X_Values.resize(static_cast<std::size_t>(Detector_NX));
  Y_Values.resize(static_cast<std::size_t>(Detector_NY));
  for (int i = 0; i < Detector_NX; ++i) X_Values[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
  for (int j = 0; j < Detector_NY; ++j) Y_Values[static_cast<std::size_t>(j)] = static_cast<float>(j + 1);
  Image.assign(static_cast<std::size_t>(Pixels_Per_Frame), 0.0f);
  Image_NX = Detector_NX;
  Image_NY = Detector_NY;
}

namespace {

// The kit's string-to-integer conversion of a 60-character name: blanks around the number
// allowed, a sign allowed, anything else (or overflow) an error.
bool Name_To_Integer(const std::string& name, int& v) {
  std::string_view s = ftext::Trim(name);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  if (s.empty()) return false;
  // from_chars takes a minus sign but not a plus, so the plus is removed first.
  if (s.front() == '+') s.remove_prefix(1);
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole name must be used up: "001200" gives 1200, while "1200.dat" stops at the dot and
  // fails. v may then already hold 1200, which is why both callers overwrite it on failure.
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

// Lists the plain files of a directory, turns their names into numbers and proposes a range unless
// keep_range is set. A blank or missing directory returns early and leaves the previous listing in
// place.
Directory_Scan Scan_Data_Directory(const std::string& directory, bool keep_range) {
  Directory_Scan out;
  const std::string dir(ftext::Trim(directory));
  if (dir.empty()) return out;
  if (!osys::Directory_Exists(dir)) {
    Detector_Message(2, "Cannot list the data directory: " + dir);
    return out;
  }
  out.scanned = true;
  Dir_Files.clear();
  Dir_Numors.clear();
  for (const auto& e : osys::List_Directory(dir)) {
    if (e.is_directory) continue;
    Dir_Files.push_back(ftext::Fixed(e.name, 60));
  }
  Dir_Entry_Count = static_cast<int>(Dir_Files.size());
  if (Dir_Entry_Count == 0) return out;   // 1580 and 1581 show 0
  int smallest = INT_MAX, largest = INT_MIN;
  bool positive = false;
  for (const auto& f : Dir_Files) {
    int v = 0;
    // A name that is no number still gets an entry, which keeps the two lists aligned; readers
    // skip values of 0 or less.
    if (!Name_To_Integer(f, v)) v = -1;
    Dir_Numors.push_back(v);
    // Only positive numbers may lower the smallest, otherwise the -1 of a non-numeric name would
    // become the lower end.
    if (v > 0) {
      positive = true;
      smallest = std::min(smallest, v);
    }
    largest = std::max(largest, v);
  }
  out.smallest = smallest;
  out.largest = largest;
  out.range_enabled = positive;
  if (!keep_range) {
    out.range_set = true;
    out.from = smallest;
    int mid = 0;
    // The proposed upper end is the name halfway down the listing: with 10 files the fifth, with a
    // single file that one. A name that is no number gives 0.
    if (!Name_To_Integer(Dir_Files[static_cast<std::size_t>(std::max(1, Dir_Entry_Count / 2) - 1)], mid)) mid = 0;
    out.to = mid;
  }
  return out;
}

// Returns the position of the first record with this number and, as a side effect, goes to frame 1
// and takes over its frame count. Without a match it returns 0 and changes neither.
int Select_Loaded_Numor(int numor) {
  const int n = std::min(Numors_Read, static_cast<int>(SXTAL_Numors.size()));
  for (int k = 1; k <= n; ++k) {
    const auto& r = SXTAL_Numors[static_cast<std::size_t>(k - 1)];
    if (r.numor == numor) {
      Current_Frame = 1;
      Frame_Count = r.n_frames;
      return k;
    }
  }
  return 0;
}

// Null when no record is current. The pointer leads into SXTAL_Numors, so it must not be kept
// across a new read or a reset.
const gemlat::SXTAL_Numor_Type* Current_Record() {
  const int n = std::min(Numors_Read, static_cast<int>(SXTAL_Numors.size()));
  if (Current_Numor < 1 || Current_Numor > n) return nullptr;
  return &SXTAL_Numors[static_cast<std::size_t>(Current_Numor - 1)];
}

// Finds the frame holding the highest single count, not the highest total. The comparison is
// strict, so the earliest frame wins a tie; a record without counts gives 1.
int Strongest_Pixel_Frame(const gemlat::SXTAL_Numor_Type& r) {
  // Bounded by the array's real size as well as the record's stated one, so a partly filled record
  // is not read past its end.
  const int frames = std::min(r.n_frames, r.counts_cols);
  const int pixels = std::min(r.n_pixels, r.counts_rows);
  if (frames < 1 || pixels < 1) return 1;
  float best = -std::numeric_limits<float>::infinity();
  int frame = 1;
  for (int f = 1; f <= frames; ++f)
    for (int p = 1; p <= pixels; ++p)
      if (r.cnt(p, f) > best) {
        best = r.cnt(p, f);
        frame = f;
      }
  return frame;
}

// Reads the listed files numbered first to last, in listing order, and stops at the first error.
// Once reading has begun the listing is used up, on failure too, so another read needs a new scan;
// the two refusals at the top leave listing and records alone.
bool Read_Numor_Range(const std::string& directory, int first, int last) {
  Numor_First = first;
  Numor_Last = last;
  // Taken in 64 bits because last - first + 1 can overflow an int.
  const long long span = static_cast<long long>(last) - first + 1;
  if (span < 1) {
    Detector_Message(1, "No Numors for allocating are present!!!");
    return false;
  }
  if (Pixels_Per_Frame < 1) {
    Detector_Message(1, "Pixels by Frame is zero!!!");
    return false;
  }
  // The list holds the numors found, at most one record per directory entry in the range.
  int wanted = 0;
  // This condition must stay the same as the reading loop's: it sizes the list that the loop fills
  // through count - 1.
  for (int i = 0; i < Dir_Entry_Count; ++i)
    if (Dir_Numors[static_cast<std::size_t>(i)] > 0 && Dir_Numors[static_cast<std::size_t>(i)] >= first &&
        Dir_Numors[static_cast<std::size_t>(i)] <= last)
      ++wanted;
  gemlat::Allocate_SXTAL_Numors(wanted, 0, 0, 0, SXTAL_Numors);
  // The records shown before are gone: until this read succeeds no numor is current and
  // none is loaded.
  Current_Numor = 0;
  Numors_Loaded = false;
  std::string dir(ftext::Trim(directory));
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  int count = 0;
  bool failed = false;
  const std::string reader = Reader_Instrument_Name();
  for (int i = 0; i < Dir_Entry_Count && !failed; ++i) {
    const int v = Dir_Numors[static_cast<std::size_t>(i)];
    if (v <= 0 || v < first || v > last) continue;
    ++count;
    gemlat::Read_SXTAL_Numor(dir + std::string(ftext::Trim(Dir_Files[static_cast<std::size_t>(i)])), reader,
                             SXTAL_Numors[static_cast<std::size_t>(count - 1)]);
    if (gemlat::Numor_Error) {
      Detector_Message(1, std::string(ftext::Trim(gemlat::Numor_Error_Message)));
      failed = true;
      --count;   // the record that failed is not part of the list
    }
  }
  // The loop ends by a flag rather than a return, so the close and the trimming below also run
  // after a failed read.
  gemlat::Close_R49_File();
  // Drops unused and failed records: if the third of five files fails, two remain, but
  // Numors_Loaded stays false.
  SXTAL_Numors.resize(static_cast<std::size_t>(count));
  Numors_Read = count;
  Dir_Files.clear();
  Dir_Numors.clear();
  Dir_Entry_Count = 0;
  if (failed) return false;
  if (count == 0) {
    Detector_Message(1, "No Numors for allocating are present!!!");
    return false;
  }
  Numors_Loaded = true;
  Numor_Shown = SXTAL_Numors[0].numor;
  Current_Numor = Select_Loaded_Numor(Numor_Shown);
  // Must follow Select_Loaded_Numor, which has just set the frame to 1.
  if (const auto* r = Current_Record()) Current_Frame = Strongest_Pixel_Frame(*r);
  return true;
}

// Step 0 goes to the first record, 1 back, 2 on, anything else to the last; both ends hold instead
// of wrapping round.
void Step_Numor(int step) {
  const int n = std::min(Numors_Read, static_cast<int>(SXTAL_Numors.size()));
  if (n < 1) {
    Current_Numor = 0;
    return;
  }
  // The records are in the order read; a number of the range without a record is stepped
  // over, so the panel never shows a numor that is not in the list.
  int k = Current_Numor >= 1 && Current_Numor <= n ? Current_Numor : 1;
  switch (step) {
    case 0: k = 1; break;
    case 1: k = std::max(k - 1, 1); break;
    case 2: k = std::min(k + 1, n); break;
    default: k = n; break;
  }
  Numor_Shown = SXTAL_Numors[static_cast<std::size_t>(k - 1)].numor;
  Current_Numor = Select_Loaded_Numor(Numor_Shown);
  if (const auto* r = Current_Record()) Current_Frame = Strongest_Pixel_Frame(*r);
}

void Step_Frame(int step) {
  switch (step) {
    case 0: Current_Frame = 1; break;
    case 1: Current_Frame = std::max(Current_Frame - 1, 1); break;
    // The outer max matters when there are no frames: min(2, 0) is 0, and the frame must not fall
    // below 1.
    case 2: Current_Frame = std::max(1, std::min(Current_Frame + 1, Frame_Count)); break;
    default: Current_Frame = std::max(1, Frame_Count); break;
  }
}

// Sets the wavelength and orientation, then the detector geometry. A given user_ub replaces the
// record's own matrix; if the matrix is refused, the reason is reported and the geometry is left
// as it was.
bool Set_Numor_Geometry(const gemlat::SXTAL_Numor_Type& r, const gemlat::Mat3f* user_ub) {
  // Clears any earlier error so that the test below sees only the outcome of this matrix.
  gemlat::Reset_Numor_Error();
  gemlat::Set_Current_UB_Matrix(r.wavelength, user_ub ? *user_ub : r.ub_matrix);
  if (gemlat::Numor_Error) {
    Detector_Message(2, std::string(ftext::Trim(gemlat::Numor_Error_Message)));
    gemlat::Reset_Numor_Error();
    return false;
  }
  if (Load_Instr_Settings) {
    gemlat::Set_Detector_Geometry();
    return true;
  }
  const std::string n(ftext::Trim(Instrument_Name));
  // Starting values for the 32 x 32 detector at 488 mm with 2 mm pitch; the branches replace only
  // what differs, so R12new keeps distance and type.
  float dist = 488.0f, px = 2.0f, pz = 2.0f;
  int nx = 32, nz = 32, type = 2;
  if (n == "r12new" || n == "R12NEW" || n == "R12new") {
    px = pz = 1.0f;
    nx = nz = 128;
  } else if (n == "r49" || n == "R49") {
    dist = 760.0f;
    px = 2.5f;
    pz = 1.56f;
    nx = 640;
    nz = 256;
    type = 3;
  }
  gemlat::Set_Detector_Geometry(&dist, &px, &pz, &nx, &nz, &type);
  return true;
}

}  // namespace grafel

#include "platform/fortio/fortio.h"
#include "plot/images/reciprocal_grid.h"

namespace grafel {

// Starts from the record's fixed angles and replaces those the scan moves. With phi 30, chi -20,
// gamma 40 and an omega scan whose row 4 holds 12, it prints 40, 12, -20, 30.
std::string Numor_Angle_Line(const gemlat::SXTAL_Numor_Type& r, int frame) {
  float phi = r.angles[0], chi = r.angles[1], omega = r.angles[2], gamma = r.angles[3];
  const std::string st(ftext::Trim(r.scan_type));
  // A frame out of range, or a value table smaller than its stated size, falls back to the fixed
  // angles.
  const bool has = frame >= 1 && frame <= r.fv_cols &&
                   r.frame_values.size() >= static_cast<std::size_t>(r.fv_rows) * r.fv_cols;
  if (has && st == "omega" && r.fv_rows >= 4) omega = r.fv(4, frame);
  else if (has && st == "phi" && r.fv_rows >= 4) phi = r.fv(4, frame);
  else if (has && st == "q-scan" && r.fv_rows >= 7) {
    gamma = r.fv(4, frame);
    omega = r.fv(5, frame);
    chi = r.fv(6, frame);
    phi = r.fv(7, frame);
  }
  return fortio::Format("(4F12.4)", gamma, omega, chi, phi);
}

std::string Numor_Reflection_Line(const gemlat::SXTAL_Numor_Type& r) {
  if (std::string(ftext::Trim(r.scan_type)) == "q-scan")
    return fortio::Format("(2(A,3F5.1),A)", " => Q-scan: (", r.hkl_min[0], r.hkl_min[1], r.hkl_min[2], ") --> (",
                          r.hkl_max[0], r.hkl_max[1], r.hkl_max[2], ")");
  auto ni = [](float v) {
    // The clamp keeps the rounded value within int, and a non-finite index prints as 0; halves
    // round away from zero, so 1.5 gives 2.
    return std::isfinite(v) ? static_cast<int>(std::llround(std::clamp(static_cast<double>(v), -1.0e9, 1.0e9))) : 0;
  };
  return fortio::Format("(A,3I4,A)", " ===> hkl: (", ni(r.hkl_min[0]), ni(r.hkl_min[1]), ni(r.hkl_min[2]), ")");
}

std::vector<std::string> Year_List(int current_year) {
  std::vector<std::string> v = {"----"};
  // Item 1 is the placeholder, so item 2 is 1973; the limit of 100 entries ends the list at 2071
  // at the latest.
  for (int y = 1973; y <= current_year && v.size() < 100; ++y) v.push_back(std::to_string(y));
  return v;
}

// Accepts a year and a cycle together or neither; with neither it succeeds and both stay -1.
bool Search_Year_Cycle(int year_item, const std::vector<std::string>& years, int cycle_item, int& year, int& cycle,
                       std::string& message) {
  year = -1;
  const bool year_given = year_item > 1 && year_item <= static_cast<int>(years.size());
  if (year_given) {
    const std::string& t = years[static_cast<std::size_t>(year_item - 1)];
    // Only the last two digits are passed on: 1998 gives 98 and 2000 gives 0.
    year = t.size() >= 2 ? std::atoi(t.substr(t.size() - 2).c_str()) : 0;
  }
  cycle = (cycle_item >= 1 && cycle_item <= 7) ? cycle_item : -1;
  message.clear();
  // The year is given by its item, not by its two digits: 2000 (year 0) is a year too.
  if (year_given != (cycle > 0)) {
    message = "Please, Select a Year and the Reactor cycle on the respective list!!";
    return false;
  }
  return true;
}

namespace {
int Grid_Count_Of_View() { return View_Along_L ? Grid_NL : View_Along_K ? Grid_NK : Grid_NH; }
}  // namespace

void Accept_View(int radio) {
  View_Along_H = radio == 1;
  View_Along_K = radio == 2;
  View_Along_L = radio != 1 && radio != 2;
  // Counts the planes along the chosen axis, so the flags must be set first.
  Frame_Count = Grid_Count_Of_View();
  Current_Frame = 1;
}

// A projection is a single frame. Switching it off restores the count from its source: the planes
// of the grid, or the record's frames, 0 without a record.
void Toggle_Projection() {
  Projection_On = !Projection_On;
  Current_Frame = 1;
  if (Projection_On) {
    Frame_Count = 1;
  } else if (Reciprocal_Mode) {
    Frame_Count = Grid_Count_Of_View();
  } else {
    const gemlat::SXTAL_Numor_Type* r = Current_Record();
    Frame_Count = r ? r->n_frames : 0;
  }
}

void Frame_Of_Strongest() {
  if (!Reciprocal_Mode) {
    if (const auto* r = Current_Record()) Current_Frame = Strongest_Pixel_Frame(*r);
    return;
  }
  const std::size_t n = static_cast<std::size_t>(std::max(Grid_NH, 0)) * std::max(Grid_NK, 0) * std::max(Grid_NL, 0);
  // An empty grid, or one with fewer values than its sizes call for, leaves the frame unchanged.
  if (n == 0 || Grid_HKL.size() < n) return;
  float best = -std::numeric_limits<float>::infinity();
  std::size_t at = 0;
  for (std::size_t k = 0; k < n; ++k)
    if (Grid_HKL[k] > best) {
      best = Grid_HKL[k];
      at = k;
    }
  // H runs fastest in the grid, then K, then L. With 4 x 3 x 4 cells, index 29 gives H 29 % 4 + 1
  // = 2, K 7 % 3 + 1 = 2 and L 29 / 12 + 1 = 3.
  const int ih = static_cast<int>(at % static_cast<std::size_t>(Grid_NH)) + 1;
  const int ik = static_cast<int>((at / static_cast<std::size_t>(Grid_NH)) % static_cast<std::size_t>(Grid_NK)) + 1;
  const int il = static_cast<int>(at / (static_cast<std::size_t>(Grid_NH) * Grid_NK)) + 1;
  Current_Frame = View_Along_L ? il : View_Along_K ? ik : ih;
}

}  // namespace grafel

namespace grafel {

// Keeps everything up to and including the last separator of either kind: "data/001200" gives
// "data/", and a bare name gives an empty string.
std::string Numor_Search_Directory(const std::string& path) {
  const std::string t(ftext::Trim(path));
  const std::size_t k = t.find_last_of("\\/");
  return k == std::string::npos ? std::string() : t.substr(0, k + 1);
}

}  // namespace grafel
