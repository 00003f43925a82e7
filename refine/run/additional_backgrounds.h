// The additional background profiles of a pattern and the check of its
// Fourier-filtering window.
#pragma once

#include <cstddef>
#include <vector>

namespace rivano {

// Additional_Background_Profiles(i, b, p): point i, profile b, pattern p, all from 1.
struct Additional_Background_Table {
  int Points = 0, Profiles = 0, Patterns = 0;
  std::vector<float> Values;
  bool Allocated() const { return !Values.empty(); }
  float& operator()(int i, int b, int p) {
    return Values[(static_cast<std::size_t>(p - 1) * static_cast<std::size_t>(Profiles) + static_cast<std::size_t>(b - 1)) *
                      static_cast<std::size_t>(Points) +
                  static_cast<std::size_t>(i - 1)];
  }
};
Additional_Background_Table& Additional_Background_Profiles();
// Releases the table: the next run sizes it afresh for its own patterns.
void Reset_Additional_Backgrounds();

// |Nba| = 2 with sign -1: the Fourier window of pattern n must fit in MaxPOINT points once
// padded to a power of 2; otherwise the run stops.
void Check_Fourier_Window(int n);

// MORE = 2 or 3 (not for an integrated-intensity pattern): reads the pattern's additional
// background profiles from their files and reports them. A missing or unreadable file stops
// the run.
void Setup_Additional_Backgrounds(int n);

// Adds to the initial background of pattern n its additional profiles weighted by their
// coefficients (global parameters 291 on); nothing when the pattern read none.
void Add_Additional_Backgrounds(int n);

}  // namespace rivano
