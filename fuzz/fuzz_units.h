// Unit helpers of the fuzz targets: reports to a sink that keeps nothing, and the input
// bytes on a unit, as a reader of a file gets them.
#pragma once

#include <fstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/units/units.h"

namespace fuzz {

// Standard output goes nowhere (reports are written, their text is not kept).
inline void Quiet_Output() {
  static const bool done = [] {
    units::Set_Output_Sink(units::STDOUT_UNIT, [](std::string_view, bool) {});
    units::Set_Output_Sink(units::STDERR_UNIT, [](std::string_view, bool) {});
    return true;
  }();
  (void)done;
}

// Writes bytes to a file of the scratch directory and returns its path.
inline std::string Scratch_File(std::string_view name, std::string_view bytes) {
  std::string path = Scratch_Dir() + "/" + std::string(name);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The bytes as an unformatted stream file open for reading on unit; false if it fails.
inline bool Open_Stream_Input(int unit, std::string_view bytes) {
  std::string path = Scratch_File("stream.bin", bytes);
  units::Open_Options o;
  o.status = "old";
  o.action = "read";
  o.access = "stream";
  o.form = "unformatted";
  return units::Open(unit, path, o) == 0;
}

// Calls read(unit) with the bytes open as an unformatted stream file on unit, and closes it
// (read is not called when the file cannot be opened).
template <class Read>
void Read_Stream(int unit, std::string_view bytes, Read read) {
  if (!Open_Stream_Input(unit, bytes)) return;
  read(unit);
  units::Close(unit);
}

}  // namespace fuzz
