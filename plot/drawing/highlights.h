// Reflections under the pointer: the search among the ticks of the active profile file and
// among the sticks of the HKL generator's reflections, the highlighted ticks and the info
// box drawn into the window over the picture, and the clipboard log of the reflections at
// a click.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace grafel {

constexpr int MAX_FOUND_REFL = 28;

struct Found_Reflections {
  int NFoundRefl = 0;
  std::array<int, MAX_FOUND_REFL> FoundRefl{};
  std::array<std::string, MAX_FOUND_REFL> FoundLabels;
};
Found_Reflections& Found();

// Searches the reflections of the active profile file under the pointer (plot units).
// changed: the highlight must be drawn (the set differs from the one on screen, counts
// included); erase: the highlight must be removed.
void Search_PRF_Refl(double x, double y, bool& changed, bool& erase, int& n, std::vector<int>& list);
// The same among the sticks of the HKL generator's reflections: inside the view window,
// within 1 % of its width and below the top of the stick.
void Search_HKLGen_Refl(double x, double y, bool& changed, bool& erase, int& n, std::vector<int>& list);
// A full drawing of the graph removes any highlight: the next search draws it again.
void Forget_Highlights();
void Draw_Selected_Prf_Ticks(int n, const std::vector<int>& list);
void Draw_Selected_HKLGen_Ticks(int n, const std::vector<int>& list);
void Draw_Cursor_Info_Box(double x, double y, int n, int width, const std::vector<std::string>& texts);
// Appends the listed reflections to the clipboard log (dialog 128, opened modeless).
void Show_Pointed_Reflections(int n, const std::vector<int>& list);
void Handle_Clipboard_Dialog(int kind, int value1);
void Register_Clipboard_Dialog();
bool Clipboard_Loaded();

}  // namespace grafel
