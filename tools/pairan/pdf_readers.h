// Observed G(r) files: the PDFgui layout, three (or two) plain columns r, G, sigma, and any
// column file of numbers; and the sizing of a pattern's point arrays.
#pragma once

#include <string>
#include <vector>

#include "tools/pairan/pdf_data.h"

namespace pairan {

// Sizes the four point arrays to n points (n given) or NPoints, zeroed. n <= 0 prints
// "Attempt to allocate PDF_Pattern with 0-dimension " and changes nothing.
void Allocate_PDF_Pattern(PDF_Pattern& pat, int n = -1);

// The points of Data_File with rlow <= r <= rhigh. ok false when the file holds no point in
// the range (or cannot be opened: then the message says so).
void Read_PDFgui_Data(PDF_Pattern& pat, float rlow, float rhigh, bool& ok, std::string* message = nullptr);
// All points of Data_File (r, G, sigma; or r, G with sigmas made up). ok false for a file
// without data or of fewer than 30 lines after its first data line.
void Read_XYSigma_Data(PDF_Pattern& pat, bool& ok, std::string* message = nullptr);

// A file of numbers in columns, blank and comment lines passed over wherever they stand:
// rows x columns, the columns those of the first row. ok false when the file cannot be
// opened, holds no data line, or has a line that gives no point (r and G) with points after
// it (the message names the file and the line).
// row_lines, when given, receives the line of each row in the file.
void Read_Column_File(const std::string& file, std::vector<std::vector<float>>& data, int& rows, int& columns,
                      bool& ok, std::string* message = nullptr, std::vector<int>* row_lines = nullptr);
// The rows of a column file inside the pattern's r range into the pattern (r, G from
// columns 1 and 2, sigma from column 3 or made up), with the range, step and sums; the
// lines of the rows, when given, become those of the points.
void Keep_Column_Range(PDF_Pattern& pat, const std::vector<std::vector<float>>& data, int rows, int columns,
                       const std::vector<int>* row_lines = nullptr);

}  // namespace pairan
