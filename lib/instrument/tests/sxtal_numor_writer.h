// Single-crystal numors for the tests, written with the block writer: a header (R block, two A
// blocks, the I block of 31 integers and the F block of 50 reals) and frames of an S block,
// an F block (time, monitor, total counts, angles) and an I block of counts.
#pragma once

#include <string>
#include <vector>

#include "lib/instrument/tests/numor_writer.h"

namespace numor_test {

struct Sxtal_Numor {
  std::string instrument = "R12";
  int numor = 4242;
  int n_angles = 2, n_frames = 2, n_pixels = 6;
  int detector = 2;                       // I value 2: 2 area detector, 1 point detector
  std::string title = "YIG single crystal";
  std::string scan_type = "omega";
  bool header_frame_blocks = true;        // false: only the header
  // The F values of frame k (1-based), by default n_angles + 3 of them.
  std::vector<double> Frame_F(int k) const {
    std::vector<double> v = {1000.0 * k, 5000.0 + k, 100.0 * k};
    for (int a = 1; a <= n_angles; ++a) v.push_back(1000.0 * (10 * a + k));
    return v;
  }
  std::vector<long long> Frame_Counts(int k) const {
    std::vector<long long> c;
    for (int p = 1; p <= n_pixels; ++p) c.push_back(100LL * k + p);
    return c;
  }
  std::vector<double> Header_F() const {
    std::vector<double> f(50, 0.0);
    for (int i = 1; i <= 50; ++i) f[static_cast<std::size_t>(i) - 1] = 0.5 * i;
    for (int i = 9; i <= 17; ++i) f[static_cast<std::size_t>(i) - 1] = i - 8;   // UB 1..9
    f[17] = 0.8305;                                                               // wavelength
    return f;
  }
  std::vector<long long> Header_I() const {
    std::vector<long long> v(31, 0);
    for (int i = 1; i <= 31; ++i) v[static_cast<std::size_t>(i) - 1] = 100 + i;
    v[1] = detector;
    v[4] = n_angles;
    v[6] = n_frames;
    v[23] = n_pixels;
    return v;
  }
  void Header(Numor_Writer& w) const {
    w.R(numor);
    std::string a1 = instrument;
    a1.resize(4, ' ');
    a1 += "27-Dec-26 user      local contact ";
    w.A(a1);
    std::string a2 = title;
    a2.resize(72, ' ');
    a2 += scan_type;
    a2.resize(80, ' ');
    w.A(a2);
    w.I(Header_I());
    w.F(Header_F());
  }
  void Frame(Numor_Writer& w, int k) const {
    w.S({k, 0, 0, 0, 0, 0});
    w.F(Frame_F(k));
    w.I(Frame_Counts(k));
  }
  Numor_Writer Write(int frames_written = -1) const {
    Numor_Writer w;
    Header(w);
    const int n = frames_written < 0 ? n_frames : frames_written;
    for (int k = 1; k <= n; ++k) Frame(w, k);
    return w;
  }
};

}  // namespace numor_test
