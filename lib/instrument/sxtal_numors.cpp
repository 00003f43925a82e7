// Single-crystal numor readers.
#include "lib/instrument/sxtal_numors.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "lib/instrument/numor_blocks.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

std::string SXTAL_Instrument_Code(4, ' ');

namespace {

constexpr int kR = 1, kA = 2, kF = 4, kI = 5;

// The unit the R49 reader keeps, the file on it and the line the next read of it gives
// (0: not known, the file is rewound first).
int R49_Unit = -1;
std::string R49_File;
long long R49_Next_Line = 0;

std::string Trimmed(std::string_view s) { return std::string(ftext::Trim(s)); }

// An integer right-aligned in w columns, asterisks when it does not fit.
std::string Int_Field(long long v, int w) {
  char b[32];
  std::snprintf(b, sizeof b, "%*lld", w, v);
  std::string s = b;
  if (static_cast<int>(s.size()) > w) s.assign(static_cast<std::size_t>(w), '*');
  return s;
}

std::string Frame_Message(int frame, int numor) {
  return "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: " +
         Trimmed(ftext::Adjustl(Int_Field(frame, 5))) + ", Numor:" + Int_Field(numor, 6);
}
std::string Counts_Message(int frame) {
  return "Problem reading Counts in the Frame: " + Trimmed(ftext::Adjustl(Int_Field(frame, 5)));
}

// Values at fixed positions of the last F and I blocks read: a position past the block's
// values reads 0 (the field keeps its reset value).
float Fv(int k) {
  return k >= 1 && static_cast<std::size_t>(k) <= Block_Reals.size() ? Block_Reals[static_cast<std::size_t>(k) - 1] : 0.0f;
}
int Iv(int k) {
  return k >= 1 && static_cast<std::size_t>(k) <= Block_Ints.size() ? Block_Ints[static_cast<std::size_t>(k) - 1] : 0;
}

void Read_Block(const std::vector<std::string>& lines, int kind, int occ) {
  const auto p = Block_Position(kind, occ);
  if (kind == kF) Read_Block_F(lines, p[0], p[1]);
  else Read_Block_I(lines, p[0], p[1]);
}

std::string Read_A(const std::vector<std::string>& lines, int occ, int& c) {
  std::string t(80, ' ');
  const auto p = Block_Position(kA, occ);
  Read_Block_A(lines, p[0], p[1], t, c);
  return t;
}

// The header values common to the four instruments. False (with the message) on a wrong
// format or a point-detector numor of R41 or R46.
bool Parse_Header(const std::vector<std::string>& lines, const std::string& word, int inst, SXTAL_Numor_Type& r) {
  const int n = static_cast<int>(lines.size());
  Count_Numor_Blocks(lines, n);
  Index_Numor_Blocks(lines, n);
  int c = 0;
  std::string t = Read_A(lines, 1, c);
  if (ftext::Index(t.substr(0, 4), word) == 0) {
    Set_Numor_Error(inst == 49 ? "This numor does not match with R49 Format"
                               : "This numor does not correspond with " + word + " Format");
    return false;
  }
  const auto pr = Block_Position(kR, 1);
  int extra = 0;
  Read_Block_R(lines, pr[0], pr[1], r.numor, extra);
  t = Read_A(lines, 1, c);
  if (c > 0) {
    ftext::Assign(r.instrument, t.substr(0, 4));
    ftext::Assign(r.header, t.substr(4, 10) + "   " + t.substr(14, 18));
  }
  t = Read_A(lines, 2, c);
  if (c > 0) {
    ftext::Assign(r.title, ftext::Trim(t.substr(0, 60)));
    ftext::Assign(r.scan_type, ftext::Trim(t.substr(72, 8)));
    if (inst != 49 && ftext::Len_Trim(r.scan_type) == 0) ftext::Assign(r.scan_type, "q-scan");
  }
  Read_Block(lines, kI, 1);
  if (Block_Int_Count > 0) {
    if ((inst == 41 || inst == 46) && Iv(2) != 2) {
      Set_Numor_Error("This numor was made using Point detector in the R" + std::to_string(inst) + " Instrument");
      return false;
    }
    r.principal_angle = Iv(4);
    r.n_angles = Iv(5);
    r.n_frames = Iv(7);
    r.calc_angle_type = Iv(9);
    r.n_pixels = Iv(24);
    for (int k = 0; k < 7; ++k) r.int_values[static_cast<std::size_t>(k)] = Iv(25 + k);
  }
  Read_Block(lines, kF, 1);
  if (Block_Real_Count > 0) {
    r.hkl_min = {Fv(1), Fv(2), Fv(3)};
    r.angles = {Fv(4), Fv(5), Fv(6), Fv(7), Fv(8)};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r.ub_matrix[i][j] = Fv(9 + 3 * i + j);
    r.wavelength = Fv(18);
    r.hkl_max = {Fv(22), Fv(23), Fv(24)};
    r.delta_hkl = {Fv(25), Fv(26), Fv(27)};
    r.header_real_30 = Fv(30);
    r.scan = {Fv(36), Fv(37), Fv(38)};
    r.preset = Fv(39);
    r.coupling_factor = Fv(43);
    r.conditions = {Fv(46), Fv(47), Fv(48), Fv(49), Fv(50)};
  }
  return true;
}

// One frame's F values into column col: time and angles in seconds and degrees from their
// thousandths, monitor and total counts as written; rows beyond the column are not kept.
void Store_Frame_Values(SXTAL_Numor_Type& r, int col, int v) {
  const int rows = std::min(v, r.fv_rows);
  for (int k = 1; k <= rows; ++k) {
    const float f = Fv(k);
    r.fv(k, col) = (k == 2 || k == 3) ? f : f * 0.001f;
  }
}

void Store_Counts(SXTAL_Numor_Type& r, int col) {
  const int n = std::min<int>(r.counts_rows, static_cast<int>(Block_Ints.size()));
  for (int k = 1; k <= n; ++k) r.cnt(k, col) = static_cast<float>(Block_Ints[static_cast<std::size_t>(k) - 1]);
}

// R12, R41 and R46: the whole file in memory, frame i from the (i+1)-th F and I blocks.
void Read_Whole_Numor(const std::string& filename, SXTAL_Numor_Type& r, int inst) {
  Init_SXTAL_Numor(r);
  Numor_Error = false;
  const std::string word = "R" + std::to_string(inst);
  const std::string name = Trimmed(filename);
  std::vector<std::string> lines;
  if (!Load_Numor_Lines(name, lines) || lines.empty()) {
    Set_Numor_Error(" Problems trying to read the Numor for " + word + " Instrument in file " + name);
    return;
  }
  if (!Parse_Header(lines, word, inst, r) || Header_Only) return;
  const long long nl = static_cast<long long>(lines.size());
  const int n_f = Block_Counts[kF - 1], n_i = Block_Counts[kI - 1];
  // Sizes that the file cannot hold are refused before any table is made: a frame needs two
  // blocks of lines, an I line holds ten counts and an F line five values.
  if (r.n_frames <= 0 || r.n_angles < 0 || r.n_angles + 3LL > 5 * nl + 3) return Set_Numor_Error(Frame_Message(1, r.numor));
  if (r.n_frames > nl) return Set_Numor_Error(Frame_Message(std::max(1, std::min(n_f, n_i)), r.numor));
  if (r.n_pixels < 0 || r.n_pixels > 10 * nl) return Set_Numor_Error(Counts_Message(1));
  Allocate_Counts(r, r.n_pixels, r.n_frames);
  Allocate_Frame_Values(r, r.n_angles + 3, r.n_frames);
  bool q_scan = false;
  for (int i = 1; i <= r.n_frames; ++i) {
    if (n_f < i + 1) return Set_Numor_Error(Frame_Message(i, r.numor));
    Read_Block(lines, kF, i + 1);
    const int v = Block_Real_Count;
    if (Numor_Error) return Set_Numor_Error(Frame_Message(i, r.numor));
    if (inst == 46) {
      if (v <= 0 || v != r.n_angles + 3) return Set_Numor_Error(Frame_Message(i, r.numor));
      Store_Frame_Values(r, i, v);
    } else if (v >= 1) {
      if (v <= 3) return Set_Numor_Error(Frame_Message(i, r.numor));
      Store_Frame_Values(r, i, v);
      if (v >= 6) q_scan = true;
    }
    if (n_i < i + 1) return Set_Numor_Error(Counts_Message(i));
    Read_Block(lines, kI, i + 1);
    if (Numor_Error || Block_Int_Count != r.n_pixels) return Set_Numor_Error(Counts_Message(i));
    if (Block_Int_Count > 0) Store_Counts(r, i);
  }
  if (q_scan && inst != 46) ftext::Assign(r.scan_type, "q-scan");
}

bool Is_S_Marker(const std::string& l) {
  return l.size() >= 10 && std::all_of(l.begin(), l.begin() + 10, [](char c) { return c == 'S'; });
}

// Skips n records of the unit; false at the end of the file.
bool Skip_Records(int unit, long long n) {
  std::string rec;
  for (long long i = 0; i < n; ++i)
    if (units::Read_Record(unit, rec) != 0) return false;
  return true;
}

// Number of lines of a file (the last one may lack its line end).
long long File_Line_Count(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  long long n = 0;
  char buf[65536];
  bool tail = false;
  while (f) {
    f.read(buf, sizeof buf);
    const std::streamsize got = f.gcount();
    for (std::streamsize i = 0; i < got; ++i) {
      if (buf[i] == '\n') {
        ++n;
        tail = false;
      } else {
        tail = true;
      }
    }
  }
  return n + (tail ? 1 : 0);
}

}  // namespace

void Count_Frame_Lines(int unit, int& h, int& l) {
  h = 0;
  l = 1;
  units::Rewind(unit);
  std::string rec;
  bool marker = false;
  while (units::Read_Record(unit, rec) == 0) {
    if (Is_S_Marker(rec)) {
      marker = true;
      break;
    }
    if (h < std::numeric_limits<int>::max()) ++h;
  }
  if (!marker) return;
  while (units::Read_Record(unit, rec) == 0) {
    if (Is_S_Marker(rec)) break;
    if (l < std::numeric_limits<int>::max()) ++l;
  }
}

void Forget_R49_Position(int unit) {
  if (unit == R49_Unit) R49_Next_Line = 0;
}

void Close_R49_Numor_File() {
  int u = -1;
  if (R49_Unit >= 0 && units::Inquire_Name(R49_File, u) && u == R49_Unit) units::Close(R49_Unit);
  R49_Unit = -1;
  R49_File.clear();
  R49_Next_Line = 0;
}

void Read_Numor_R12(const std::string& filename, SXTAL_Numor_Type& numor) { Read_Whole_Numor(filename, numor, 12); }
void Read_Numor_R41(const std::string& filename, SXTAL_Numor_Type& numor) { Read_Whole_Numor(filename, numor, 41); }
void Read_Numor_R46(const std::string& filename, SXTAL_Numor_Type& numor) { Read_Whole_Numor(filename, numor, 46); }

void Read_Numor_R49(const std::string& filename, SXTAL_Numor_Type& r, const std::vector<int>* frames) {
  const std::string name = Trimmed(filename);
  std::error_code ec;
  if (name.empty() || !std::filesystem::is_regular_file(name, ec)) {
    Set_Numor_Error(" The file " + name + " does not exist.");
    return;
  }
  const bool same = ftext::Equal(r.file_name, name) && r.n_header_lines >= 1 && r.n_frame_lines >= 2;
  // A different file: the one kept open for an earlier file is closed first.
  if (!same && R49_Unit >= 0 && R49_File != name) Close_R49_Numor_File();
  int unit = -1;
  if (!units::Inquire_Name(name, unit) || unit < 0) {
    unit = units::Free_Unit(10);
    units::Open_Options o;
    o.status = "old";
    o.action = "read";
    o.position = "rewind";
    if (unit < 0 || units::Open(unit, name, o) != 0) {
      Set_Numor_Error(" The file " + name + " cannot be opened.");
      return;
    }
    R49_Next_Line = 0;
  } else if (unit != R49_Unit || R49_File != name) {
    R49_Next_Line = 0;
  }
  R49_Unit = unit;
  R49_File = name;

  if (!same) {
    Init_SXTAL_Numor(r);
    ftext::Assign(r.file_name, name);
    Reset_Numor_Error();
    int h = 0, l = 1;
    Count_Frame_Lines(unit, h, l);
    R49_Next_Line = 0;
    if (h == 0) return Set_Numor_Error(" " + name + " has no header.");
    if (l == 1) return Set_Numor_Error(" " + name + " has no frame.");
    units::Rewind(unit);
    std::vector<std::string> lines(static_cast<std::size_t>(h));
    for (auto& rec : lines)
      if (units::Read_Record(unit, rec) != 0) return Set_Numor_Error(" " + name + " has no header.");
    R49_Next_Line = h + 1LL;
    r.n_header_lines = h;
    if (!Parse_Header(lines, "R49", 49, r)) return;   // n_frame_lines stays 0: parsed again next time
    r.n_frame_lines = l;
    if (Header_Only) return;
  } else if (Header_Only) {
    return;
  }

  const long long h = r.n_header_lines, l = r.n_frame_lines;
  r.selected_frames.clear();
  r.selected_allocated = false;
  if (frames) {
    for (int k : *frames)
      if (k >= 1 && k <= r.n_frames) r.selected_frames.push_back(k);
    if (r.selected_frames.empty()) return Set_Numor_Error(" Invalid frames selection.");
  } else {
    if (r.n_frames <= 0) return Set_Numor_Error(Frame_Message(1, r.numor));
    // A header that counts more frames than the file has lines for: the first missing frame
    // is named before any table is made.
    const auto bytes = std::filesystem::file_size(name, ec);
    if (ec || h + static_cast<long long>(r.n_frames) * l > static_cast<long long>(bytes) + 1) {
      const long long n_lines = File_Line_Count(name);
      const long long present = n_lines > h ? (n_lines - h) / l : 0;
      if (present < r.n_frames)
        return Set_Numor_Error(Frame_Message(static_cast<int>(std::min<long long>(present + 1, r.n_frames)), r.numor));
    }
    r.selected_frames.resize(static_cast<std::size_t>(r.n_frames));
    for (int k = 1; k <= r.n_frames; ++k) r.selected_frames[static_cast<std::size_t>(k) - 1] = k;
  }
  r.selected_allocated = true;
  const int n = static_cast<int>(r.selected_frames.size());
  const int first = r.selected_frames.front();
  // A frame of l lines holds at most 10 counts and 5 values a line.
  if (r.n_angles < 0 || r.n_angles + 3LL > 5 * l + 3) return Set_Numor_Error(Frame_Message(first, r.numor));
  if (r.n_pixels < 0 || r.n_pixels > 10 * l) return Set_Numor_Error(Counts_Message(first));
  Allocate_Counts(r, r.n_pixels, n);
  Allocate_Frame_Values(r, r.n_angles + 3, n);

  std::vector<std::string> lines(static_cast<std::size_t>(l));
  for (int i = 1; i <= n; ++i) {
    const int k = r.selected_frames[static_cast<std::size_t>(i) - 1];
    const long long start = h + (k - 1LL) * l + 1;
    bool ok = true;
    if (R49_Next_Line >= 1 && R49_Next_Line <= start) {
      ok = Skip_Records(unit, start - R49_Next_Line);
    } else {
      units::Rewind(unit);
      ok = Skip_Records(unit, start - 1);
    }
    for (std::size_t q = 0; ok && q < lines.size(); ++q) ok = units::Read_Record(unit, lines[q]) == 0;
    if (!ok) {
      R49_Next_Line = 0;
      return Set_Numor_Error(Frame_Message(k, r.numor));
    }
    R49_Next_Line = start + l;
    Count_Numor_Blocks(lines, static_cast<int>(l));
    Index_Numor_Blocks(lines, static_cast<int>(l));
    if (Block_Counts[kF - 1] < 1) return Set_Numor_Error(Frame_Message(k, r.numor));
    Read_Block(lines, kF, 1);
    const int v = Block_Real_Count;
    if (Numor_Error || v <= 0 || v != r.n_angles + 3) return Set_Numor_Error(Frame_Message(k, r.numor));
    Store_Frame_Values(r, i, v);
    if (Block_Counts[kI - 1] < 1) return Set_Numor_Error(Counts_Message(k));
    Read_Block(lines, kI, 1);
    if (Numor_Error || Block_Int_Count != r.n_pixels) return Set_Numor_Error(Counts_Message(k));
    Store_Counts(r, i);
  }
}

void Read_SXTAL_Numor(const std::string& filename, const std::string& instrument, SXTAL_Numor_Type& numor,
                      const bool* header_only, const std::vector<int>* frames) {
  Reset_Numor_Error();
  if (ftext::Len_Trim(filename) == 0 || ftext::Len_Trim(instrument) == 0) return;
  SXTAL_Instrument_Code = ftext::Fixed(ftext::Upper(ftext::Adjustl(instrument)), 4);
  if (ftext::Index(filename, ".Z") > 0) {
    Set_Numor_Error(" Numor file is compressed. Please uncompress the numor before to use this routine");
    return;
  }
  const bool ho = header_only && *header_only;
  if (ho) Header_Only = true;
  const std::string code = Trimmed(SXTAL_Instrument_Code);
  const std::string name = Trimmed(filename);
  if (code == "R12") Read_Numor_R12(name, numor);
  else if (code == "R41") Read_Numor_R41(name, numor);
  else if (code == "R46") Read_Numor_R46(name, numor);
  else if (code == "R49") Read_Numor_R49(name, numor, frames);
  else Set_Numor_Error(" Not Implemented for the SXTAL Instrument name: " + Trimmed(instrument));
  if (ho) Header_Only = false;
}

}  // namespace gemlat
