/*
 * Turns doubtful input lines into warnings and counts them by kind. Both kinds go through Tell,
 * which writes to the listing and, for the first few, to the screen. Finish reads the same
 * counters, so it belongs after the last line of the file.
 */
#include "refine/reflections/observation_notes.h"

#include <utility>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "refine/base/message_sink.h"
#include "refine/patterns/reader_support.h"

namespace rivano {

namespace {

// The padding of the twelve-column field is removed so that the number can stand inside a
// sentence.
std::string Value(float v) { return std::string(ftext::Trim(ftext::Adjustl(fortio::Format("(G12.5)", v)))); }

std::string Reflection(const std::array<int, 3>& hkl, int ivk) {
  std::string r = fortio::Format("(A,3I4,A)", "reflection (", hkl[0], hkl[1], hkl[2], ")");
  if (ivk != 0) r += " of propagation vector " + std::to_string(ivk);
  return r;
}

}  // namespace

Observation_Notes::Observation_Notes(std::string file, std::string kind)
    : file_(std::move(kind) + " " + std::string(ftext::Trim(file))) {}

void Observation_Notes::Tell(std::string_view text, int& count) {
  // Counting comes before the test, so the fifth line still reaches the screen and the sixth does
  // not.
  ++count;
  reader::Listing(text);
  if (count <= Screen_Lines) Write_Screen_Line(text);
}

void Observation_Notes::Sigma_Replaced(int line, const std::array<int, 3>& hkl, int ivk, float read, float used) {
  Tell(" => WARNING: line " + std::to_string(line) + " of the " + file_ + ": " +
           Reflection(hkl, ivk) + " has no usable sigma (" + Value(read) + "): " + Value(used) + " is used",
       sigmas_);
}

void Observation_Notes::Observation(int line, const std::array<int, 3>& hkl, int ivk, int code,
                                    const std::array<float, 6>& terms) {
  const auto [at, first] = first_line_.try_emplace(Key{hkl[0], hkl[1], hkl[2], ivk, code, terms}, line);
  if (first) return;
  Tell(" => WARNING: the " + file_ + " gives the " + Reflection(hkl, ivk) + " at line " +
           std::to_string(at->second) + " and again at line " + std::to_string(line) +
           ": both are fitted (sifterc averages repeated measurements)",
       repeated_);
}

void Observation_Notes::Finish() {
  // With seven warnings the screen has shown five, and this line gives the total of 7, not the
  // remaining 2.
  if (sigmas_ > Screen_Lines)
    Write_Screen_Line(" => WARNING: " + std::to_string(sigmas_) + " reflections of the " + file_ + " have no usable sigma (the listing names them)");
  if (repeated_ > Screen_Lines)
    Write_Screen_Line(" => WARNING: " + std::to_string(repeated_) + " lines of the " + file_ + " repeat an earlier reflection (the listing names them)");
}

}  // namespace rivano
