// Single-crystal numor readers.
#include "lib/instrument/sxtal_numors.h"

#include <filesystem>
#include <fstream>

#include "lib/instrument/numor_blocks.h"
#include "lib/instrument/numor_records.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"

namespace gemlat {

namespace {

// Positions count from 1, as in the block layout. One beyond the values last read yields 0, so a
// short block gives zeros in the record instead of an access outside the vector.
float Fv(int k) { return k >= 1 && static_cast<std::size_t>(k) <= Block_Reals.size() ? Block_Reals[static_cast<std::size_t>(k) - 1] : 0.0f; }
int Iv(int k) { return k >= 1 && static_cast<std::size_t>(k) <= Block_Ints.size() ? Block_Ints[static_cast<std::size_t>(k) - 1] : 0; }

// Kind 4 fills Block_Reals and the other kinds fill Block_Ints. Both are shared buffers, so values
// must be copied out before the next block of the same sort is read.
void Read_Kind(const std::vector<std::string>& lines, int kind, int occ) {
  const auto p = Block_Position(kind, occ);
  if (kind == 4) Read_Block_F(lines, p[0], p[1]);
  else Read_Block_I(lines, p[0], p[1]);
}

// The frame number is trimmed but the numor keeps its width of six: frame 3 of numor 123 ends in
// "Frame: 3, Numor:   123".
std::string Frame_Message(int frame, int numor) {
  return "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: " +
         std::string(ftext::Trim(ftext::Adjustl(fortio::Format("(I5)", frame)))) + ", Numor:" + fortio::Format("(I6)", numor);
}
std::string Counts_Message(int frame) {
  return "Problem reading Counts in the Frame: " + std::string(ftext::Trim(ftext::Adjustl(fortio::Format("(I5)", frame))));
}

// The header of a numor; false when it fails (message set).
bool Header_Parse(const std::vector<std::string>& lines, SXTAL_Numor_Type& r, const char* word, const char* format_msg,
                  const char* point_msg, bool q_default) {
  const int n = static_cast<int>(lines.size());
  // Block_Position takes no lines of its own and works from these shared tables, so they must be
  // rebuilt for the present lines before any block is looked up.
  Count_Numor_Blocks(lines, n);
  Index_Numor_Blocks(lines, n);
  std::string a(80, ' ');
  int c = 0;
  auto p = Block_Position(2, 1);
  Read_Block_A(lines, p[0], p[1], a, c);
  // The instrument name must occur within the first four characters of the first text block; this
  // is what ties a file to its reader.
  if (a.substr(0, 4).find(word) == std::string::npos) {
    Set_Numor_Error(format_msg);
    return false;
  }
  const auto pr = Block_Position(1, 1);
  int numor = 0, extra = 0;
  Read_Block_R(lines, pr[0], pr[1], numor, extra);
  r.numor = numor;
  Read_Block_A(lines, p[0], p[1], a, c);
  if (c > 0) {
    ftext::Assign(r.instrument, a.substr(0, 4));
    ftext::Assign(r.header, a.substr(4, 10) + "   " + a.substr(14, 18));
  }
  p = Block_Position(2, 2);
  Read_Block_A(lines, p[0], p[1], a, c);
  if (c > 0) {
    ftext::Assign(r.title, ftext::Trimmed(a.substr(0, 60)));
    ftext::Assign(r.scan_type, ftext::Trimmed(a.substr(72, 8)));
    // A blank scan type becomes "q-scan" for the callers that ask for it: the whole-file readers
    // do, the R49 reader does not.
    if (q_default && ftext::Trim(r.scan_type).empty()) ftext::Assign(r.scan_type, "q-scan");
  }
  Read_Kind(lines, 5, 1);
  if (!Block_Ints.empty()) {
    // A null point_msg switches this detector check off, as for R12 and R49. Where it is on, the
    // second integer has to be 2.
    if (point_msg && Iv(2) != 2) {
      Set_Numor_Error(point_msg);
      return false;
    }
    r.principal_angle = Iv(4);
    r.n_angles = Iv(5);
    r.n_frames = Iv(7);
    r.calc_angle_type = Iv(9);
    r.n_pixels = Iv(24);
    for (int k = 0; k < 7; ++k) r.int_values[static_cast<std::size_t>(k)] = Iv(25 + k);
  }
  // An empty block, here or above, skips its assignments, so those fields keep the values they had
  // on entry.
  Read_Kind(lines, 4, 1);
  if (!Block_Reals.empty()) {
    r.hkl_min = {Fv(1), Fv(2), Fv(3)};
    r.angles = {Fv(4), Fv(5), Fv(6), Fv(7), Fv(8)};
    // The matrix is stored row by row in values 9 to 17: row 0 takes 9 to 11, row 1 takes 12 to 14
    // and row 2 takes 15 to 17.
    for (int i = 0; i < 3; ++i) r.ub_matrix[i] = {Fv(9 + 3 * i), Fv(10 + 3 * i), Fv(11 + 3 * i)};
    r.wavelength = Fv(18);
    r.hkl_max = {Fv(22), Fv(23), Fv(24)};
    r.delta_hkl = {Fv(25), Fv(26), Fv(27)};
    r.header_real_30 = Fv(30);
    r.scan = {Fv(36), Fv(37), Fv(38)};
    r.preset = Fv(39);
    r.coupling_factor = Fv(43);
    r.conditions = {Fv(46), Fv(47), Fv(48), Fv(49), Fv(50)};
  }
  Clear_Numor_Error();
  return !Numor_Error;
}

// Sizes a numor of the given line count can hold.
bool Sizes_Fit(long long lines, long long pixels, long long frames, long long rows) {
  // Bounds the sizes announced by the header by what the lines could carry, before storage is
  // allocated from them. For 100 lines the cap is 1010 values, so 500 pixels in 3 frames are
  // refused. The products are formed in long long, where two int-sized factors cannot overflow.
  const long long cap = 10LL * lines + 10;
  return pixels >= 0 && frames >= 0 && rows >= 0 && pixels * std::max(frames, 1LL) <= cap && rows * std::max(frames, 1LL) <= cap;
}

// Copies one frame's values into column col; values 2 and 3 are kept as read and the others are
// divided by 1000, so 5000 in place 1 is stored as 5.
void Fill_Frame_Values(SXTAL_Numor_Type& r, int col, int v) {
  // Values beyond the column's rows have no place: the first n_angles + 3 are kept.
  for (int k = 1; k <= v && k <= r.fv_rows; ++k) r.fv(k, col) = (k == 2 || k == 3) ? Fv(k) : 0.001f * Fv(k);
}

void Whole_File_Reader(const std::string& filename, SXTAL_Numor_Type& r, const char* inst, const char* point_msg,
                       bool exact) {
  // Shared path of the R12, R41 and R46 readers: load the lines, parse the header, check the
  // sizes, then take one real and one integer block per frame. With exact set, a frame must have
  // n_angles + 3 values; otherwise four or more are accepted, one to three are an error, and none
  // leaves the column as allocated.
  Init_SXTAL_Numor(r);
  std::vector<std::string> lines;
  const std::string file_msg = std::string(" Problems trying to read the Numor for ") + inst + " Instrument in file " + filename;
  if (!Load_Numor_Lines(filename, lines) || lines.empty()) return Set_Numor_Error(file_msg);
  const std::string fmt = std::string("This numor does not correspond with ") + inst + " Format";
  if (!Header_Parse(lines, r, inst, fmt.c_str(), point_msg, true)) return;
  // Leaves before the size checks and allocations, so a header-only read does not depend on the
  // frames.
  if (Header_Only) return;
  const int rows = r.n_angles + 3;
  // The first real block belongs to the header, so frame i uses occurrence i + 1 and the number of
  // frames can be at most one less than the number of such blocks: six blocks allow five frames.
  if (r.n_frames < 1 || r.n_angles < 0 || r.n_pixels < 0 || r.n_frames > Block_Counts[3] - 1 ||
      !Sizes_Fit(static_cast<long long>(lines.size()), r.n_pixels, r.n_frames, rows))
    return Set_Numor_Error(Frame_Message(std::max(1, std::min(std::max(r.n_frames, 1), Block_Counts[3])), r.numor));
  Allocate_Counts(r, r.n_pixels, r.n_frames);
  Allocate_Frame_Values(r, rows, r.n_frames);
  bool q = false;
  for (int i = 1; i <= r.n_frames; ++i) {
    Read_Kind(lines, 4, i + 1);
    const int v = static_cast<int>(Block_Reals.size());
    if (exact) {
      if (v != rows || v <= 0) return Set_Numor_Error(Frame_Message(i, r.numor));
      Fill_Frame_Values(r, i, v);
    } else if (v >= 1 && v <= 3) {
      return Set_Numor_Error(Frame_Message(i, r.numor));
    } else if (v >= 4) {
      Fill_Frame_Values(r, i, v);
      // A single frame with six or more values is enough to mark the whole scan, and after the
      // loop this replaces the type read from the header.
      if (v >= 6) q = true;
    }
    Read_Kind(lines, 5, i + 1);
    // The counts must match the pixel number exactly, since the copy below fills the column from
    // pixel 1 to n_pixels.
    if (static_cast<int>(Block_Ints.size()) != r.n_pixels) return Set_Numor_Error(Counts_Message(i));
    for (int k = 1; k <= r.n_pixels; ++k) r.cnt(k, i) = static_cast<float>(Iv(k));
  }
  if (!exact && q) ftext::Assign(r.scan_type, "q-scan");
}

// The R49 file kept open: its name, its stream, the offsets of its lines (the first after
// the mark that may begin the file) and where its text ends (a block of NULs may end it),
// the header and frame lengths and the last frame read.
struct R49_File {
  std::string name;
  std::ifstream f;
  std::vector<std::streamoff> line_at;
  // -1 means that no block of NULs was found and lines are not cut.
  std::streamoff text_end = -1;
  std::vector<std::size_t> markers;   // the first two S marker lines (0-based)
  // h is the number of header lines and L the number of lines per frame; with both, the start of a
  // frame is computed and not searched for.
  int h = 0, L = 1;
  int last = 0;
};
// One instance serves the whole program, so reading a second file replaces the first, and calls
// from several threads would share the same stream and index.
R49_File& R49() {
  static R49_File s;
  return s;
}

}  // namespace

// Assigning a fresh object closes the stream and drops the index, so the next R49 read opens and
// indexes its file again.
void Close_R49_File() { R49() = R49_File{}; }

void Read_Numor_R12(const std::string& filename, SXTAL_Numor_Type& r) { Whole_File_Reader(filename, r, "R12", nullptr, false); }
void Read_Numor_R41(const std::string& filename, SXTAL_Numor_Type& r) {
  Whole_File_Reader(filename, r, "R41", "This numor was made using Point detector in the R41 Instrument", false);
}
void Read_Numor_R46(const std::string& filename, SXTAL_Numor_Type& r) {
  Whole_File_Reader(filename, r, "R46", "This numor was made using Point detector in the R46 Instrument", true);
}

// Two memories decide how much work a call does: the file name in the record tells whether its
// header is already parsed, and the kept file tells whether the line index can be reused. Repeated
// calls with one record and one file go straight to the requested frames.
void Read_Numor_R49(const std::string& filename, SXTAL_Numor_Type& r, const std::vector<int>* frames) {
  namespace fs = std::filesystem;
  const std::string name = ftext::Trimmed(filename);
  std::error_code ec;
  // The error_code form reports a failed lookup as false and does not throw.
  if (!fs::is_regular_file(name, ec)) return Set_Numor_Error(" The file " + name + " does not exist.");
  R49_File& k = R49();
  const bool same = ftext::Trimmed(r.file_name) == name;
  if (!same || k.name != name) {
    // Another file: the one kept open is closed and this one indexed.
    k = R49_File{};
    // Binary mode keeps stream positions equal to byte offsets, which the seeks below rely on.
    k.f.open(name, std::ios::binary);
    if (!k.f) return Set_Numor_Error(" The file " + name + " does not exist.");
    k.name = name;
    units::Text_Line_Reader index(name);
    std::string l;
    while (index.Next(l)) {
      // The marker is noted before its line is appended, so the size of line_at is its 0-based
      // index. Two markers suffice to give the frame length.
      if (k.markers.size() < 2 && l.compare(0, 10, "SSSSSSSSSS") == 0) k.markers.push_back(k.line_at.size());
      k.line_at.push_back(index.Line_Offset());
    }
    k.text_end = index.Nul_Block_At();
    // The record already knows this file: its header and frame lengths are those it found.
    if (same) {
      // The header is not parsed again for a known record, so the lengths must come from it; L is
      // kept at 1 or more.
      k.h = r.n_header_lines;
      k.L = std::max(r.n_frame_lines, 1);
    }
  }
  // A line read again, without the NULs of the block that ends the file.
  auto within_text = [&](std::streamoff at, std::string& l) {
    if (k.text_end >= 0 && at + static_cast<std::streamoff>(l.size()) > k.text_end)
      l.resize(static_cast<std::size_t>(std::max<std::streamoff>(k.text_end - at, 0)));
    if (l.size() > 80) l.resize(80);
  };
  auto line = [&](std::size_t i) {
    std::string l;
    // Reading up to the end of the file leaves state bits set that would make the seek fail, so
    // they are cleared first.
    k.f.clear();
    k.f.seekg(k.line_at[i]);
    ftext::Get_Line(k.f, l);
    within_text(k.line_at[i], l);
    return l;
  };
  if (!same) {
    Init_SXTAL_Numor(r);
    ftext::Assign(r.file_name, name);
    Reset_Numor_Error();
    const std::size_t nl = k.line_at.size();
    const int h = static_cast<int>(k.markers.empty() ? nl : k.markers[0]);
    if (h == 0) return Set_Numor_Error(" " + name + " has no header.");
    const int L = k.markers.empty() ? 1 : static_cast<int>((k.markers.size() > 1 ? k.markers[1] : nl) - k.markers[0]);
    std::vector<std::string> head;
    for (int i = 0; i < h; ++i) head.push_back(line(static_cast<std::size_t>(i)));
    if (L == 1) return Set_Numor_Error(" " + name + " has no frame.");
    k.h = h;
    k.L = L;
    r.n_header_lines = h;
    r.n_frame_lines = L;
    if (!Header_Parse(head, r, "R49", "This numor does not match with R49 Format", nullptr, false)) return;
    // The lengths are already in the record, so a later call with it can fetch frames without
    // parsing the header again.
    if (Header_Only) return;
  } else if (Header_Only) {
    return;
  }
  // The record may hold the selection of an earlier call, which must not be added to.
  r.selected_frames.clear();
  if (frames) {
    // Numbers outside 1 to n_frames are dropped silently, while order and repeats are kept: with 5
    // frames, {7, 2, 2} becomes {2, 2}. It is an error only if nothing remains.
    for (int f : *frames)
      if (f >= 1 && f <= r.n_frames) r.selected_frames.push_back(f);
    if (r.selected_frames.empty()) return Set_Numor_Error(" Invalid frames selection.");
  } else {
    for (int f = 1; f <= r.n_frames; ++f) r.selected_frames.push_back(f);
  }
  const int n = static_cast<int>(r.selected_frames.size());
  const int rows = r.n_angles + 3;
  if (n < 1 || r.n_angles < 0 || r.n_pixels < 0 ||
      !Sizes_Fit(static_cast<long long>(k.line_at.size()), r.n_pixels, n, rows))
    return Set_Numor_Error(Frame_Message(n < 1 ? 1 : r.selected_frames[0], r.numor));
  // Storage is sized by the selection, not by the file: column col holds the frame
  // selected_frames[col - 1].
  Allocate_Counts(r, r.n_pixels, n);
  Allocate_Frame_Values(r, rows, n);
  for (int col = 1; col <= n; ++col) {
    const int fr = r.selected_frames[static_cast<std::size_t>(col - 1)];
    // Index of the frame's first line, counted from 0. With h 40 and L 100, frame 3 starts at 240.
    // The arithmetic is in long long so that large values do not overflow int.
    const long long first = static_cast<long long>(k.h) + static_cast<long long>(fr - 1) * k.L;
    // A frame the file does not hold whole is refused.
    if (first + k.L > static_cast<long long>(k.line_at.size())) {
      k.last = 0;
      return Set_Numor_Error(Frame_Message(fr, r.numor));
    }
    std::vector<std::string> fl;
    fl.reserve(static_cast<std::size_t>(k.L));
    k.f.clear();
    // One seek is enough, as the frame's lines follow one another; their offsets are still needed
    // to cut at the end of the text.
    k.f.seekg(k.line_at[static_cast<std::size_t>(first)]);
    std::string l;
    for (int q = 0; q < k.L && ftext::Get_Line(k.f, l); ++q) {
      within_text(k.line_at[static_cast<std::size_t>(first + q)], l);
      fl.push_back(l);
    }
    // Replaces the block tables with those of this frame alone, which is why the reads below ask
    // for occurrence 1 where the whole-file readers ask for i + 1.
    Count_Numor_Blocks(fl, static_cast<int>(fl.size()));
    Index_Numor_Blocks(fl, static_cast<int>(fl.size()));
    Read_Kind(fl, 4, 1);
    const int v = static_cast<int>(Block_Reals.size());
    if (v != rows || v <= 0) {
      k.last = 0;
      return Set_Numor_Error(Frame_Message(fr, r.numor));
    }
    Fill_Frame_Values(r, col, v);
    Read_Kind(fl, 5, 1);
    if (static_cast<int>(Block_Ints.size()) != r.n_pixels) {
      k.last = 0;
      return Set_Numor_Error(Counts_Message(fr));
    }
    for (int q = 1; q <= r.n_pixels; ++q) r.cnt(q, col) = static_cast<float>(Iv(q));
    k.last = fr;
  }
  Clear_Numor_Error();
}

void Read_SXTAL_Numor(const std::string& filename, const std::string& instrument, SXTAL_Numor_Type& numor,
                      const bool* header_only, const std::vector<int>* frames) {
  Reset_Numor_Error();
  // A blank file name or instrument returns with no error set and the record untouched.
  if (ftext::Trim(filename).empty() || ftext::Trim(instrument).empty()) return;
  // Blanks and case do not matter: " r12" selects the R12 reader.
  const std::string code = ftext::Trimmed(ftext::Upper(ftext::Adjustl(instrument)).substr(0, 4));
  if (filename.find(".Z") != std::string::npos)
    return Set_Numor_Error(" Numor file is compressed. Please uncompress the numor before to use this routine");
  // The flag is shared with the readers, so it is raised only around the call and lowered after
  // it; a return added between the two would leave later reads limited to headers.
  if (header_only && *header_only) Header_Only = true;
  const std::string fn = ftext::Trimmed(filename);
  if (code == "R12") Read_Numor_R12(fn, numor);
  else if (code == "R41") Read_Numor_R41(fn, numor);
  else if (code == "R46") Read_Numor_R46(fn, numor);
  else if (code == "R49") Read_Numor_R49(fn, numor, frames);
  else Set_Numor_Error(" Not Implemented for the SXTAL Instrument name: " + ftext::Trimmed(instrument));
  if (header_only && *header_only) Header_Only = false;
  // A value refused names its line: the message names the file too (its name, to keep the
  // 150 characters for the line, the columns and the value).
  if (Numor_Error && Numor_Error_Message.find(" line ") != std::string::npos) {
    const std::string base = std::filesystem::path(fn).filename().string();
    // The name is added only if the message lacks it, so a reader's message that already includes
    // the file is not prefixed twice.
    if (Numor_Error_Message.find(base) == std::string::npos)
      Numor_Error_Message = ftext::Fixed(" " + base + ":" + ftext::Trimmed(Numor_Error_Message), 150);
  }
}

}  // namespace gemlat
