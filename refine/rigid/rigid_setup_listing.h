// The listing of the rigid-body set-up: the banner, the groups whose option code is
// negative with their atoms, satellite geometry and TLS tensors, and the principal axes of
// T and L. Lines are gathered for the screen, the run listing (.out) and the summary (.sum)
// and written together when the set-up of a phase ends.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace rivano {

struct Rigid_Listing {
  std::vector<std::string> Screen, Listing, Summary;
  void Both(const std::string& screen, const std::string& listing) {
    Screen.push_back(screen);
    Listing.push_back(listing);
  }
  void Both(const std::string& line) { Both(line, line); }
  // Screen lines through the message sink, listing lines on unit 7, summary lines on unit 8
  // (units that are not open are left out).
  void Flush();
};

// The principal values and axes of T (times 100, A^2) and L (degrees^2) of a group: into
// the listing, and at the last cycle into the summary as well.
void Write_Tl_Eigen_Analysis(const std::string& label, const std::array<float, 6>& t, const std::array<float, 6>& l,
                             int group, int cycle, int last_cycle, Rigid_Listing& out);

// The three lines of a group's T, L and S (L in degrees^2, S in degrees times A) for the
// listing (screen false) or the screen.
std::array<std::string, 3> Tls_Block_Lines(const std::array<float, 6>& t, const std::array<float, 6>& l,
                                           const std::array<std::array<float, 3>, 3>& s, bool screen);

}  // namespace rivano
