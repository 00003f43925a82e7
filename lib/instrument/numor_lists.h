// Numor lists and the adding of powder numors into one diffraction pattern: a cell-by-cell
// sum (R7B, R52), the spline merge of the step-scanned detectors (R7A) and of the nine banks
// (R6), with an optional detector calibration and normalisation.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/instrument/numor_records.h"
#include "lib/patterns/diffraction_patterns.h"

namespace gemlat {

// A detector calibration: positions per detector, efficiency and use of every cell.
struct Calibration_Type {
  std::string name = std::string(12, ' ');
  int num_det = 0, num_cells = 0;
  std::vector<float> positions;          // 1..num_det at [det - 1]
  std::vector<float> effic;              // (cell, det) at [(det - 1) * num_cells + cell - 1]
  std::vector<char> active;              // same layout
  float Effic(int cell, int det) const { return effic[static_cast<std::size_t>(det - 1) * num_cells + cell - 1]; }
  bool Active(int cell, int det) const { return active[static_cast<std::size_t>(det - 1) * num_cells + cell - 1] != 0; }
};
// Cells of the last R52 calibration by increasing position (1-based cell numbers).
extern std::vector<int> Cell_Order;

// The list is 0-based here (entry 1 is numors[0]); active has at least n entries.
void Add_Powder_Numors(const std::vector<Powder_Numor_Type>& numors, int n, const std::vector<bool>& active,
                       Diffraction_Pattern_Type& pattern, const float* norm = nullptr, const int* bank = nullptr,
                       const Calibration_Type* calibration = nullptr, bool by_position = false,
                       bool cell_order_only = false);
void Sum_Numors_Cells(const std::vector<Powder_Numor_Type>& numors, int n, const std::vector<bool>& active,
                      Powder_Numor_Type& sum, const Calibration_Type* calibration = nullptr);
void Numor_To_Pattern(const Powder_Numor_Type& numor, Diffraction_Pattern_Type& pattern, const float* norm = nullptr,
                      const Calibration_Type* calibration = nullptr, bool by_position = false,
                      bool cell_order_only = false);
void Merge_Numors_R7A(const std::vector<Powder_Numor_Type>& numors, int n, const std::vector<bool>& active,
                      Diffraction_Pattern_Type& pattern, const float* norm = nullptr,
                      const Calibration_Type* calibration = nullptr);
void Merge_Numors_R6(const std::vector<Powder_Numor_Type>& numors, int n, const std::vector<bool>& active,
                     Diffraction_Pattern_Type& pattern, const float* norm = nullptr, const int* bank = nullptr,
                     const Calibration_Type* calibration = nullptr);

}  // namespace gemlat
