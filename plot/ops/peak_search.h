// The automatic background and peak search on the first profile: background points where
// the smoothed derivative is flat, main peaks at its sign changes, shoulders at its bends,
// the satellite search on the residual of a refinement, and the removal of K-alpha2
// partners. Results go to background.xy or peak.aps in the current folder.
#pragma once

#include <string>
#include <vector>

#include "plot/ops/profile_list.h"

namespace grafel {

// Search parameters, set by the detection dialogs and kept until the program ends.
struct Search_Parameters {
  float peak_threshold = 0.02f;
  float shoulder_threshold = 2.0f;
  float bkg_threshold = 0.05f;
  int peak_type = 1;           // 1 single peaks; 2, 3, 4 Cu, Mo, Co K-alpha doublets
  int smooth_iterations = 3;
};
Search_Parameters& Search_Params();

extern bool peaks_error;
extern std::string peaks_error_mess;   // 120 characters at most
// Set when K-alpha2 partners were asked for outside 2theta (the peaks are kept).
extern std::string peaks_note;

struct Detection_Result {
  int count = 0;
  std::vector<float> positions, intensities, backgrounds;
};

// mode "background", "satellites", or anything else for peaks. xspace is the word of the
// current x-space: the K-alpha2 test reads positions as 2theta, so it runs only there.
// folder: where the result file goes (the current folder when empty).
void Search_Peaks_And_Background(const Diffraction_Pattern_Type& profile, float xlow, float xhigh,
                                 const std::string& mode, Detection_Result& result,
                                 const std::string& xspace = "2theta", const std::string& folder = "");

// On the resampled grid (1-based views: element 0 unused): X2, Y2, D, S of m points, the
// background abscissae; P and I receive the candidates sorted by position.
void Find_Derivative_Peaks(const std::vector<float>& X2, const std::vector<float>& Y2, const std::vector<float>& D,
                           const std::vector<float>& S, int m, const std::vector<float>& bkg_x, int nbg,
                           std::vector<float>& P, std::vector<float>& I, int& npk);

}  // namespace grafel
