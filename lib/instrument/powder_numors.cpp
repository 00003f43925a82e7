// Powder numor readers.
#include "lib/instrument/powder_numors.h"

#include <cstdio>
#include <vector>

#include "lib/instrument/numor_blocks.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

// Turns the text lines of one numor file into a Powder_Numor_Type. Read_Powder_Numor picks a
// reader by instrument name; the reader loads the file, counts and indexes its blocks, checks that
// the format is its own and then reads block after block. Block values pass through the shared
// Block_Reals and Block_Ints, so they must be copied out before another block of that kind is
// read, and two numors cannot be read at the same time. A failure sets Numor_Error and returns
// with the record filled up to that step, so callers have to test the flag before they use the
// record.
std::string Numor_Digits(int numor) {
  if (numor < 0 || numor > 999999) return "******";
  char b[8];
  std::snprintf(b, sizeof b, "%06d", numor);
  return b;
}

namespace {

constexpr int kR = 1, kA = 2, kF = 4, kI = 5, kJ = 6;

// One numor file in memory with block access by kind and occurrence. A block the file does
// not have reads as a bad block of its kind.
struct Numor_File {
  std::vector<std::string> lines;
  int n = 0;
  void Read(int kind, int occ) {
    const auto p = Block_Position(kind, occ);
    switch (kind) {
      case kF: Read_Block_F(lines, p[0], p[1]); break;
      case kI: Read_Block_I(lines, p[0], p[1]); break;
      case kJ: Read_Block_J(lines, p[0], p[1]); break;
      default: break;
    }
  }
  int Numor() {
    const auto p = Block_Position(kR, 1);
    int numor = 0, extra = 0;
    Read_Block_R(lines, p[0], p[1], numor, extra);
    return numor;
  }
  // The caller uses the returned text only when c is at least 1. The text starts as len blanks
  // because the readers cut it at fixed offsets.
  std::string A(int occ, std::size_t len, int& c) {
    std::string t(len, ' ');
    const auto p = Block_Position(kA, occ);
    Read_Block_A(lines, p[0], p[1], t, c);
    return t;
  }
};

// Values at fixed positions: a position past the block's values reads 0.
float Fv(int k) { return k >= 1 && static_cast<std::size_t>(k) <= Block_Reals.size() ? Block_Reals[static_cast<std::size_t>(k) - 1] : 0.0f; }
int Iv(int k) { return k >= 1 && static_cast<std::size_t>(k) <= Block_Ints.size() ? Block_Ints[static_cast<std::size_t>(k) - 1] : 0; }
int Fcount() { return static_cast<int>(Block_Reals.size()); }
int Icount() { return static_cast<int>(Block_Ints.size()); }

bool Equal_Counts(const std::array<int, 7>& want) { return Block_Counts == want; }

// Common steps 1-3 of every reader; false (with the message) when the file is empty or missing.
bool Open_Numor(const std::string& path, Powder_Numor_Type& r, const char* file_msg, Numor_File& nf) {
  // Clearing before the load means that a file that cannot be opened leaves an empty record, not
  // the previous numor's values. The reset also drops a refusal latched by an earlier file.
  Init_Powder_Numor(r);
  Reset_Numor_Error();
  if (!Load_Numor_Lines(path, nf.lines) || nf.lines.empty()) {
    Set_Numor_Error(file_msg + std::string(ftext::Trim(path)));
    return false;
  }
  nf.n = static_cast<int>(nf.lines.size());
  // Counting is separate from indexing so that a reader with a fixed block pattern can reject the
  // file before it indexes anything.
  Count_Numor_Blocks(nf.lines, nf.n);
  return true;
}

// Steps 5 and 6: numor from the R block, instrument and header from A1.
void Read_Head(Numor_File& nf, Powder_Numor_Type& r, std::size_t alen) {
  r.numor = nf.Numor();
  int c = 0;
  const std::string t = nf.A(1, alen, c);
  if (c >= 1) {
    // The block opens with 4 characters of instrument, then fields of 10 and 18. With three blanks
    // between them the header takes 10 + 3 + 18 = 31 of its 32 characters.
    ftext::Assign(r.instrument, t.substr(0, 4));
    ftext::Assign(r.header, t.substr(4, 10) + "   " + t.substr(14, 18));
  }
}

// Header sizes that a file of n lines can hold: a table past it is refused before allocation.
bool Sizes_Fit(const Numor_File& nf, long long pixels, long long frames, long long rows) {
  // Allows ten values a line plus ten, so 1000 lines admit a table of at most 10010 values. A
  // damaged header claiming a million pixels is then an error and not a huge allocation. Zero
  // frames count as one, which keeps the pixel and row numbers bounded on their own. The arguments
  // are long long because the product of two ints may not fit an int.
  const long long cap = 10LL * nf.n + 10;
  return pixels >= 0 && frames >= 0 && rows >= 0 && pixels * std::max(frames, 1LL) <= cap &&
         rows * std::max(frames, 1LL) <= cap;
}

}  // namespace

void Read_Numor_R7A(const std::string& path, Powder_Numor_Type& r) {
  Numor_File nf;
  if (!Open_Numor(path, r, " Problems trying to read the Numor for R7A Instrument in file ", nf)) return;
  const char* bad = "This numor does not correspond with R7A Format";
  if (!Equal_Counts({1, 2, 1, 1, 2, 0, 0})) return Set_Numor_Error(bad);
  Index_Numor_Blocks(nf.lines, nf.n);
  Read_Head(nf, r, 80);
  // The block pattern alone does not settle the instrument: the second R7B layout has the same
  // counts, so the name must match as well.
  if (ftext::Upper(r.instrument).find("R7A") == std::string::npos) return Set_Numor_Error(bad);
  int c = 0;
  const std::string a2 = nf.A(2, 80, c);
  if (c >= 1) ftext::Assign(r.title, a2);
  nf.Read(kI, 1);
  if (Icount() >= 1) {
    r.principal_angle = Iv(4);
    r.n_angles = Iv(5);
    r.n_frames = Iv(7);
    r.n_pixels = Iv(24);
  }
  nf.Read(kF, 1);
  if (Fcount() >= 1) {
    ftext::Assign(r.scan_type, "2theta");
    r.wavelength = Fv(18);
    r.conditions = {Fv(46), Fv(47), Fv(48), Fv(49), Fv(50)};
  }
  // For this instrument time and monitor come from the frames, so a header-only read leaves both
  // at 0 and the tables empty.
  if (Header_Only) return;
  const char* counts_msg = "Counts problems in Numor format for R7A Instrument";
  // Each frame holds monitor, time, the n_angles angles and the counts: n_pixels + n_angles + 2
  // values, the counts after the angles (after the fourth value for the usual two angles).
  const long long stride = static_cast<long long>(r.n_pixels) + r.n_angles + 2;
  if (!Sizes_Fit(nf, r.n_pixels, r.n_frames, static_cast<long long>(r.n_angles) + 2) || r.n_angles < 0)
    return Set_Numor_Error(counts_msg);
  Allocate_Counts(r, r.n_pixels, r.n_frames);
  Allocate_Frame_Values(r, r.n_angles + 2, r.n_frames);
  nf.Read(kI, 2);
  const int v = Icount();
  if (v < 1) return;
  // The comparison uses the long long stride, so a large frame count cannot overflow it. Requiring
  // at least one frame here also protects the division at the end.
  if (v != r.n_frames * stride || r.n_angles < 1 || r.n_frames < 1 || r.n_pixels < 1) return Set_Numor_Error(counts_msg);
  float tsum = 0, msum = 0;
  for (int j = 1; j <= r.n_frames; ++j) {
    // Offset of the frame in the single block that holds them all. With 3 pixels and 2 angles the
    // stride is 7, so frame 2 has b = 7: monitor at 8, time at 9, angles at 10 and 11, counts at
    // 12 to 14.
    const int b = static_cast<int>(stride * (j - 1));
    // The file gives monitor before time, but the table keeps time in row 1 and monitor in row 2,
    // as the other readers do.
    r.fv(1, j) = 0.001f * static_cast<float>(Iv(b + 2));
    r.fv(2, j) = static_cast<float>(Iv(b + 1));
    r.fv(3, j) = 0.001f * static_cast<float>(Iv(b + 3));
    for (int k = 1; k <= r.n_pixels; ++k) r.cnt(k, j) = static_cast<float>(Iv(b + 2 + r.n_angles + k));
    tsum += r.fv(1, j);
    msum += r.fv(2, j);
  }
  r.time = tsum;
  // Time is the total over the frames while the monitor is their mean: two frames of 30 with
  // monitors 1000 and 1200 give a time of 60 and a monitor of 1100.
  r.monitor = msum / static_cast<float>(r.n_frames);
}

void Read_Numor_R7B(const std::string& path, Powder_Numor_Type& r) {
  Numor_File nf;
  if (!Open_Numor(path, r, " Problems trying to read the Numor for R7B Instrument in file ", nf)) return;
  int layout = 0;
  if (Equal_Counts({1, 2, 1, 2, 2, 0, 0})) layout = 1;
  else if (Equal_Counts({1, 2, 1, 1, 2, 0, 0})) layout = 2;
  else if (Equal_Counts({1, 2, 1, 2, 1, 0, 0})) layout = 3;
  if (!layout) return Set_Numor_Error("This numor does not correspond with R7B Format");
  Index_Numor_Blocks(nf.lines, nf.n);
  Init_Powder_Numor(r);
  ftext::Assign(r.scan_type, "2theta");
  r.n_frames = 1;
  Read_Head(nf, r, 80);
  // The step is not read from the file but follows from the numor: 102576 gets 0.2 and 102577 gets
  // 0.1. Read_Head must therefore have run.
  r.scan[1] = r.numor < 102577 ? 0.2f : 0.1f;
  int c = 0;
  const std::string a2 = nf.A(2, 80, c);
  if (c >= 1) ftext::Assign(r.title, a2);
  nf.Read(kI, 1);
  if (Icount() >= 1) {
    if (layout == 1) {
      r.principal_angle = Iv(4);
      r.n_angles = Iv(5);
      r.calc_angle_type = Iv(9);
      r.n_pixels = Iv(24);
      for (int k = 0; k < 7; ++k) r.int_values[static_cast<std::size_t>(k)] = Iv(25 + k);
    } else {
      r.int_values[0] = Iv(8);
    }
  }
  nf.Read(kF, 1);
  if (Fcount() >= 1) {
    r.wavelength = Fv(18);
    if (layout == 1) {
      r.scan[0] = Fv(7);
      r.conditions = {Fv(46), Fv(47), Fv(48), Fv(49), Fv(50)};
    } else if (layout == 2) {
      r.conditions[0] = Fv(46);
      r.conditions[1] = Fv(47);
      r.conditions[2] = Fv(48);
    } else {
      r.scan[0] = Fv(3);
      r.monitor = Fv(1);
      r.time = Fv(2);
      r.conditions[0] = Fv(15);
      r.conditions[1] = Fv(16);
      r.conditions[2] = Fv(17);
    }
  }
  if (layout == 1) {
    if (!Sizes_Fit(nf, r.n_pixels, 1, static_cast<long long>(r.n_angles) + 4))
      return Set_Numor_Error("Problem reading Counts in Numor:" + Numor_Digits(r.numor));
    Allocate_Counts(r, r.n_pixels, 1);
    Allocate_Frame_Values(r, r.n_angles + 4, 1);
    // Layout 1 takes both from its second F block, which is read even for a header-only request.
    r.monitor = r.time = 0;
    nf.Read(kF, 2);
    const int v = Fcount();
    if (v < 1) return Set_Numor_Error("Problem reading Time, Monitor, Counts, Angles parameters in Numor:" + Numor_Digits(r.numor));
    // The row checks cover odd angle counts: n_angles = -2 passes Sizes_Fit with two rows, and row
    // 3 then does not exist.
    if (r.fv_rows >= 1) r.fv(1, 1) = 0.001f * Fv(1);
    if (r.fv_rows >= 2) r.fv(2, 1) = Fv(2);
    if (r.fv_rows >= 3) r.fv(3, 1) = Fv(3);
    // Stops at the shorter of block and table, so surplus values in the file are ignored.
    for (int k = 4; k <= v && k <= r.fv_rows; ++k) r.fv(k, 1) = 0.001f * Fv(k);
    r.time = 0.001f * Fv(1);
    r.monitor = Fv(2);
    if (!Header_Only) {
      nf.Read(kI, 2);
      if (Icount() != r.n_pixels || r.n_pixels < 1) return Set_Numor_Error("Problem reading Counts in Numor:" + Numor_Digits(r.numor));
      for (int k = 1; k <= r.n_pixels; ++k) r.cnt(k, 1) = static_cast<float>(Iv(k));
    }
  } else if (layout == 2) {
    Allocate_Counts(r, 0, 0);
    nf.Read(kI, 2);
    const int v = Icount();
    if (v >= 1) {
      // Three leading values, monitor, time and start angle, share the block with the counts: 1603
      // integers mean 1600 pixels, the first of them at position 4.
      r.n_pixels = v - 3;
      r.monitor = static_cast<float>(Iv(1));
      r.time = 0.001f * static_cast<float>(Iv(2));
      r.scan[0] = 0.001f * static_cast<float>(Iv(3));
      if (!Header_Only && v - 3 >= 1) {
        Allocate_Counts(r, v - 3, 1);
        for (int k = 1; k <= v - 3; ++k) r.cnt(k, 1) = static_cast<float>(Iv(3 + k));
      }
    }
  } else {
    Allocate_Counts(r, 0, 0);
    nf.Read(kF, 2);
    const int v = Fcount();
    if (v >= 1) {
      // Here the second F block holds nothing but counts, stored as reals, so its length is the
      // pixel number. It is set for a header-only read too, though no table is made.
      r.n_pixels = v;
      if (!Header_Only) {
        Allocate_Counts(r, v, 1);
        for (int k = 1; k <= v; ++k) r.cnt(k, 1) = Fv(k);
      }
    }
  }
}

void Read_Numor_R8B(const std::string& path, Powder_Numor_Type& r) {
  Numor_File nf;
  if (!Open_Numor(path, r, " Problems trying to read the Numor for R8B Instrument in file ", nf)) return;
  Index_Numor_Blocks(nf.lines, nf.n);
  Read_Head(nf, r, 80);
  {
    int c = 0;
    const std::string a1 = nf.A(1, 80, c);
    if (ftext::Upper(a1.substr(0, 4)).find("R8B") == std::string::npos)
      return Set_Numor_Error("This numor does not correspond to R8B Format");
  }
  int c = 0;
  const std::string a2 = nf.A(2, 80, c);
  if (c >= 1) {
    // The title is the first 60 characters of the line and the scan type its last 8; the 12
    // between them are not used.
    ftext::Assign(r.title, ftext::Trimmed(a2.substr(0, 60)));
    ftext::Assign(r.scan_type, ftext::Trimmed(a2.substr(72, 8)));
  }
  nf.Read(kI, 1);
  if (Icount() >= 1) {
    r.principal_angle = Iv(4);
    r.n_angles = Iv(5);
    r.n_frames = Iv(7);
    r.calc_angle_type = Iv(9);
    r.n_pixels = Iv(24);
    for (int k = 0; k < 7; ++k) r.int_values[static_cast<std::size_t>(k)] = Iv(25 + k);
  }
  nf.Read(kF, 1);
  if (Fcount() >= 1) {
    r.wavelength = Fv(18);
    r.scan = {Fv(36), Fv(37), Fv(38)};
    r.conditions = {Fv(46), Fv(47), Fv(48), Fv(49), Fv(50)};
  }
  const std::string frame1 = "Problem reading Time, Monitor, Counts, Angles parameters in Frame: ";
  // A frame count the file's F blocks cannot hold, or tables larger than the file, fail on
  // the first frame that is not there.
  if (r.n_frames < 0 || r.n_frames > Block_Counts[kF - 1] - 1 ||
      !Sizes_Fit(nf, r.n_pixels, r.n_frames, static_cast<long long>(r.n_angles) + 3) || r.n_angles < 0) {
    // The first F block holds parameters, so 5 F blocks provide 4 frames. If the header asks for
    // 10, the message names frame 5, the first one without a block.
    const int j = r.n_frames < 0 ? 1 : std::max(Block_Counts[kF - 1], 1);
    return Set_Numor_Error(frame1 + std::to_string(j) + " Numor:" + Numor_Digits(r.numor));
  }
  Allocate_Counts(r, r.n_pixels, r.n_frames);
  Allocate_Frame_Values(r, r.n_angles + 3, r.n_frames);
  // Both are summed over the frames below, so they have to start from 0.
  r.time = r.monitor = 0;
  for (int j = 1; j <= r.n_frames; ++j) {
    nf.Read(kF, j + 1);
    if (Fcount() != r.n_angles + 3)
      return Set_Numor_Error(frame1 + std::to_string(j) + " Numor:" + Numor_Digits(r.numor));
    r.fv(1, j) = 0.001f * Fv(1);
    r.fv(2, j) = Fv(2);
    r.fv(3, j) = Fv(3);
    for (int k = 1; k <= r.n_angles; ++k) r.fv(3 + k, j) = 0.001f * Fv(3 + k);
    r.time += r.fv(1, j);
    r.monitor += r.fv(2, j);
    // A header-only read still goes through every F block, so times, monitors and angles are
    // filled while the counts table stays at zero.
    if (!Header_Only) {
      nf.Read(kI, j + 1);
      // Leaving here keeps the frames already read, and the monitor is still a running sum, as the
      // mean is taken only after the last frame.
      if (Icount() != r.n_pixels) return Set_Numor_Error("Problem reading Counts in Frame: " + std::to_string(j));
      for (int k = 1; k <= r.n_pixels; ++k) r.cnt(k, j) = static_cast<float>(Iv(k));
    }
  }
  // No frames: the mean monitor per frame is 0.
  r.monitor = r.n_frames > 0 ? r.monitor / static_cast<float>(r.n_frames) : 0.0f;
}

void Read_Numor_R6(const std::string& path, Powder_Numor_Type& r) {
  Numor_File nf;
  if (!Open_Numor(path, r, " Problems trying to read the Numor for R6 Instrument in file ", nf)) return;
  Index_Numor_Blocks(nf.lines, nf.n);
  Read_Head(nf, r, 80);
  {
    int c = 0;
    const std::string a1 = nf.A(1, 80, c);
    if (ftext::Upper(a1.substr(0, 4)).find("R6") == std::string::npos)
      return Set_Numor_Error("This numor does not correspond with R6 Format");
  }
  // The shape is fixed at nine banks of 64 cells and not taken from the file; each bank is stored
  // as one frame.
  r.n_frames = 9;
  r.n_pixels = 64;
  Allocate_Counts(r, 64, 9);
  Allocate_Frame_Values(r, 9, 9);
  r.instrument = ftext::Upper(r.instrument);
  int c = 0;
  const std::string a2 = nf.A(2, 80, c);
  if (c >= 1) {
    const std::size_t i = a2.find("Title");
    if (i != std::string::npos) {
      const std::size_t s = a2.find("Subtitle");
      // The title lies between the two words, after the colon. In "Title: NiO Subtitle" the part
      // cut out is ": NiO ", and what follows its colon is kept. The search respects case, so
      // "Title" is not found inside "Subtitle". Without a later "Subtitle" the title stays blank.
      std::string part = (s != std::string::npos && s > i + 5) ? a2.substr(i + 5, s - (i + 5)) : std::string();
      part = ftext::Adjustl(part);
      const std::size_t k = part.find(':');
      if (k != std::string::npos) ftext::Assign(r.title, ftext::Trimmed(part.substr(k + 1)));
    }
    ftext::Assign(r.scan_type, "2Theta");
  }
  nf.Read(kF, 1);
  if (Fcount() >= 1) {
    r.monitor = Fv(1);
    r.time = Fv(2);
    r.wavelength = Fv(5);
    r.scan[0] = Fv(12);
    r.frame_values[0] = Fv(2);
    r.frame_values[1] = Fv(1);
    r.frame_values[2] = Fv(11);
    for (int k = 0; k < 9; ++k) r.frame_values[static_cast<std::size_t>(3 + k)] = Fv(31 + k);
  }
  nf.Read(kF, 2);
  if (Fcount() >= 1) {
    r.conditions[0] = Fv(3);
    r.conditions[1] = Fv(2);
    r.conditions[2] = Fv(1);
  }
  if (Header_Only) return;
  for (int j = 1; j <= 9; ++j) {
    nf.Read(kI, j);
    if (Icount() != 64)
      return Set_Numor_Error("Problem reading Counts for Detector " + std::to_string(j) + " for R6 Instrument");
    for (int k = 1; k <= 64; ++k) r.cnt(k, j) = static_cast<float>(Iv(k));
  }
}

void Read_Numor_R52(const std::string& path, Powder_Numor_Type& r) {
  Numor_File nf;
  if (!Open_Numor(path, r, " Problems trying to read the numor for R52 Instrument in file ", nf)) return;
  if (!Equal_Counts({1, 2, 1, 6, 0, 1, 0}))
    return Set_Numor_Error("This numor: " + std::string(ftext::Trim(path)) + " does not correspond with R52 Format");
  Index_Numor_Blocks(nf.lines, nf.n);
  Init_Powder_Numor(r);
  ftext::Assign(r.scan_type, "2theta");
  r.n_frames = 1;
  Read_Head(nf, r, 1024);
  int c = 0;
  const std::string a2 = nf.A(2, 1024, c);
  if (c >= 1) {
    const std::size_t i1 = a2.find("Title :");
    if (i1 != std::string::npos) {
      // The title starts 7 characters after the start of "Title :" and leaves out the character
      // just before "Local". With i1 = 0 and i2 = 12 it is the 4 characters at 7 to 10.
      const std::size_t i2 = a2.find("Local");
      // 1-based: positions i1 + 7 .. i2 - 2.
      if (i2 != std::string::npos && static_cast<long long>(i2) - static_cast<long long>(i1) - 8 >= 1)
        ftext::Assign(r.title, a2.substr(i1 + 7, i2 - 1 - (i1 + 7)));
      else
        ftext::Assign(r.title, "");
    }
    const std::size_t i3 = a2.find("SAMPLE             :");
    if (i3 != std::string::npos) {
      const std::size_t i4 = a2.find("Experimentalist");
      std::string sample;
      if (i4 != std::string::npos && static_cast<long long>(i4) - static_cast<long long>(i3) - 21 >= 1)
        sample = ftext::Trimmed(a2.substr(i3 + 20, i4 - 1 - (i3 + 20)));
      // The sample name goes in front of the title found above, so this step has to come second.
      // With no sample text the result begins with the two dashes.
      ftext::Assign(r.title, sample + "--" + ftext::Trimmed(r.title));
    }
  }
  nf.Read(kF, 1);
  if (Fcount() >= 1) r.wavelength = Fv(4);
  // Monitor and time sit far into the fifth F block and the temperatures and start angle in the
  // sixth; the pattern check at the top guarantees that both exist.
  nf.Read(kF, 5);
  if (Fcount() >= 1) {
    r.monitor = Fv(51);
    r.time = Fv(52);
  }
  nf.Read(kF, 6);
  if (Fcount() >= 1) {
    r.conditions[0] = Fv(2);
    r.conditions[1] = Fv(3);
    r.conditions[2] = Fv(4);
    r.scan[0] = Fv(5);
  }
  // The pixel number is known only from the length of the counts block, so a header-only read
  // leaves both it and the step at 0.
  if (Header_Only) return;
  nf.Read(kJ, 1);
  const int v = Icount();
  r.n_pixels = v;
  // No counts: the step stays 0.
  r.scan[1] = v >= 1 ? 160.0f / static_cast<float>(v) : 0.0f;
  if (v >= 1) {
    Allocate_Counts(r, v, 1);
    for (int k = 1; k <= v; ++k) r.cnt(k, 1) = static_cast<float>(Iv(k));
  }
}

void Read_Powder_Numor(const std::string& file_name, const std::string& instrument_name, Powder_Numor_Type& record,
                       const bool* header_only) {
  Init_Powder_Numor(record);
  Reset_Numor_Error();
  // A blank file or instrument name returns an empty record with no error set, so the flag alone
  // does not show that a file was read.
  if (ftext::Trim(file_name).empty() || ftext::Trim(instrument_name).empty()) return;
  // Only the first four characters after leading blanks decide, in upper case: "  r7a" becomes
  // "R7A".
  std::string key = ftext::Upper(ftext::Adjustl(instrument_name)).substr(0, 4);
  key = ftext::Trimmed(key);
  const std::string fn(ftext::Trim(file_name));
  // Paths are split at the last separator of either kind.
  const std::size_t s = fn.find_last_of("\\/");
  const std::string dir = s == std::string::npos ? "" : fn.substr(0, s + 1);
  const std::string name = s == std::string::npos ? fn : fn.substr(s + 1);
  // Only the file name is searched, so a directory with ".Z" in its name does no harm. The match
  // may stand anywhere in the name, not just at its end.
  if (name.find(".Z") != std::string::npos)
    return Set_Numor_Error(" Numor file is compressed. Please uncompress the numor before to use this routine");
  // The readers see the request through the global flag. A null or false argument leaves the flag
  // as it is, so a caller who set Header_Only earlier still gets a header-only read.
  if (header_only && *header_only) Header_Only = true;
  const std::string path = dir + name;
  if (key == "R7A") Read_Numor_R7A(path, record);
  else if (key == "R7B") Read_Numor_R7B(path, record);
  else if (key == "R8B") Read_Numor_R8B(path, record);
  else if (key == "R6") Read_Numor_R6(path, record);
  else if (key == "R52") Read_Numor_R52(path, record);
  else Set_Numor_Error(" Not Implemented for the Powder Instrument name: " + ftext::Trimmed(instrument_name));
  // Reached after every reader, including those that stopped on an error, because they return to
  // this function. A return added between the two lines would leave later reads without counts.
  // The flag goes to false, not back to its earlier value.
  if (header_only && *header_only) Header_Only = false;
}

}  // namespace gemlat
