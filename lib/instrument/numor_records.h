// Numors in memory: the powder and single-crystal numor records, lists of them, their reset
// and allocation, the error state of the instrument-data module and the frame-to-image copy.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lib/instrument/instrument_state.h"

namespace gemlat {

struct Powder_Numor_Type {
  int numor = 0;
  int principal_angle = 0;
  int calc_angle_type = 0;
  std::string header = std::string(32, ' ');
  std::string instrument = std::string(12, ' ');
  std::string title = std::string(32, ' ');
  std::string scan_type = std::string(8, ' ');
  std::array<float, 5> angles{};       // phi, chi, omega, gamma, psi
  std::array<float, 3> scan{};         // start, step, width
  float monitor = 0;
  float time = 0;
  float wavelength = 0;
  std::array<float, 5> conditions{};   // set-point, regulated, sample temperature, voltmeter, field
  int n_pixels = 0, n_frames = 0, n_angles = 0;
  std::array<int, 11> int_values{};
  // Tables, first index fastest (see SXTAL_Numor_Type).
  std::vector<float> frame_values;
  int fv_rows = 0, fv_cols = 0;
  std::vector<float> counts;
  int counts_rows = 0, counts_cols = 0;
  bool counts_allocated() const { return counts_rows > 0 && counts_cols > 0; }
  float fv(int row, int frame) const { return frame_values[static_cast<std::size_t>(frame - 1) * fv_rows + row - 1]; }
  float& fv(int row, int frame) { return frame_values[static_cast<std::size_t>(frame - 1) * fv_rows + row - 1]; }
  float cnt(int pixel, int frame) const { return counts[static_cast<std::size_t>(frame - 1) * counts_rows + pixel - 1]; }
  float& cnt(int pixel, int frame) { return counts[static_cast<std::size_t>(frame - 1) * counts_rows + pixel - 1]; }
};

// Error state of the instrument-data module.
extern bool Numor_Error;
extern std::string Numor_Error_Message;   // 150 characters
extern bool Header_Only;

void Reset_Numor_Error();
// Numor_Error true and the message (cut or padded to 150 characters). After a value of the
// file that the rule for numbers refuses (Refuse_Numor_Value) the message stays the refusal's.
void Set_Numor_Error(const std::string& message);
// A value of a block that is no number by the rule (number_rule.h): the numor's error, its
// message naming the block, the line, the columns and the text, which no later reading of
// the same numor clears (Clear_Numor_Error), as a value so refused is not a value read.
void Refuse_Numor_Value(const std::string& message);
// The error cleared at the start of a block's reading: kept when a value was refused.
void Clear_Numor_Error();

// Table allocation shared by the readers: rows x cols of zeros (nothing when either is <= 0).
template <class R> void Allocate_Frame_Values(R& r, int rows, int cols) {
  r.frame_values.clear();
  r.fv_rows = r.fv_cols = 0;
  if (rows > 0 && cols > 0) {
    r.frame_values.assign(static_cast<std::size_t>(rows) * cols, 0.0f);
    r.fv_rows = rows;
    r.fv_cols = cols;
  }
}
template <class R> void Allocate_Counts(R& r, int rows, int cols) {
  r.counts.clear();
  r.counts_rows = r.counts_cols = 0;
  if (rows > 0 && cols > 0) {
    r.counts.assign(static_cast<std::size_t>(rows) * cols, 0.0f);
    r.counts_rows = rows;
    r.counts_cols = cols;
  }
}

void Init_Powder_Numor(Powder_Numor_Type& r, const int* n_angles = nullptr, const int* n_pixels = nullptr,
                       const int* n_frames = nullptr);
void Init_SXTAL_Numor(SXTAL_Numor_Type& r, const int* n_angles = nullptr, const int* n_pixels = nullptr,
                      const int* n_frames = nullptr);
// Lists are 0-based vectors here: entry 1 of the list is list[0].
void Allocate_Powder_Numors(int n, int n_pixels, int n_angles, int n_frames, std::vector<Powder_Numor_Type>& list);
void Allocate_SXTAL_Numors(int n, int n_pixels, int n_angles, int n_frames, std::vector<SXTAL_Numor_Type>& list);

// Frame `frame` of the record into image (nx x ny with nx = horiz_pxel, ny = vert_pxel of the
// current instrument; image(x, y) at [(y - 1) * nx + x - 1]). The image is resized to that
// shape. A frame outside the record's columns, or a frame shorter than nx.ny, copies nothing
// and returns false; orientations outside 1..4 copy nothing (true).
bool Get_Frame_Image(int frame, int orientation, const SXTAL_Numor_Type& r, std::vector<float>& image,
                     bool apply_alphas = false);

}  // namespace gemlat
