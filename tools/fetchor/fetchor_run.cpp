// Fetchor: the retrieval driver and the adding and output stage.
#include "tools/fetchor/fetchor_run.h"

#include "platform/os/command_line.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "lib/instrument/calibration_files.h"
#include "lib/instrument/numor_files.h"
#include "lib/instrument/numor_lists.h"
#include "lib/instrument/numor_records.h"
#include "lib/instrument/powder_numors.h"
#include "lib/instrument/sxtal_numors.h"
#include "lib/instrument/sxtal_settings.h"
#include "lib/patterns/pattern_tools.h"
#include "platform/os/os.h"
#include "platform/units/text_file.h"
#include "platform/units/unit_faults.h"
#include "tools/fetchor/fetchor_output.h"
#include "tools/fetchor/fetchor_settings.h"
#include "tools/fetchor/r8b_integration.h"
#include "tools/fetchor/z_hkl_volume.h"

namespace fetchor {
namespace {

// Cuts as well as pads, so that table columns keep their width whatever the length of a title.
std::string Fixed(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}
// An odd spare blank goes to the right: "abc" in 8 columns gets 2 before and 3 after. Text wider
// than the width is cut by Fixed.
std::string Centred(const std::string& t, std::size_t width) {
  const std::size_t pad = t.size() < width ? (width - t.size()) / 2 : 0;
  return Fixed(std::string(pad, ' ') + t, width);
}
// The result is cut at 511 characters. The arguments reach snprintf unconverted, so their types
// must match the format as in printf: strings go in as c_str(), and a long long needs %lld.
template <class... A>
std::string Fmt(const char* f, A... a) {
  char buf[512];
  std::snprintf(buf, sizeof buf, f, a...);
  return buf;
}

// The state shared by the commands of one run. Run_Fetchor makes a single Run and calls Command
// once for the command line, or once per command of a directive file; settings, log and name
// buffer live on between those calls. Command reads the numors, and Add_And_Write groups them and
// writes the patterns.
struct Run {
  std::istream& in;
  std::ostream& console;
  std::ofstream log;
  std::ofstream info;
  std::ofstream buffer;
  Retrieval_Settings s;
  double t_command = 0;
  // Set when a command could not do its work. It is not cleared again, and Run_Fetchor turns it
  // into the exit code.
  bool failed = false;
  bool bad_directives = false;   // a directive that cannot be read stopped the run
  // The log's banner waits here until a command has been read: a command line that is no
  // command leaves no fetchor.log behind.
  std::string log_banner;

  Run(std::istream& i, std::ostream& c) : in(i), console(c) {}

  void Open_Log() {
    // Later commands come through here too; opening again with trunc would wipe what earlier ones
    // logged.
    if (log.is_open()) return;
    log.open("fetchor.log", std::ios::trunc);
    log << log_banner;
  }

  void Wait_Enter() {
    // Without a terminal there is nobody to press the key, so scripts and pipes go on at once.
    if (!osys::Is_Terminal(in)) return;
    console << " => Press <enter> to finish " << std::flush;
    std::string line;
    std::getline(in, line);
  }
  // One command: a directive line typed as one text, or (args given) the arguments of the
  // command line, of which text is the echo.
  bool Command(const std::string& command, const std::vector<std::string>* args = nullptr);
  void Add_And_Write(const std::vector<gemlat::Powder_Numor_Type>& powder,
                     const std::vector<gemlat::SXTAL_Numor_Type>& sxtal, int count);
};

// The expanded numor in the current folder, from its ".Z" file, by the library's own
// decoder (no outside program runs); false, with the reason, when it could not be made.
bool Expand_Numor(const std::string& compressed, const std::string& expanded, std::string& message) {
  return gemlat::Expand_Compressed_Numor(compressed, expanded, message);
}

// True lets the caller go on to its next command; false ends the run. False alone does not mean an
// error, since the information mode also returns it: the caller has to look at failed.
bool Run::Command(const std::string& raw, const std::vector<std::string>* args) {
  const std::string command = ftext::Trim_Line(ftext::Left_Line(raw));
  t_command = osys::Cpu_Seconds();
  const bool parsed = args ? Parse_Directive_Arguments(*args, s, console) : Parse_Directives(command, s, console);
  // A refused command is echoed to the log only if an earlier command has opened it; otherwise no
  // log file is made.
  if (parsed || log.is_open()) {
    Open_Log();
    log << " => Final command line: \n   " << command << "\n";
  }
  if (!parsed) {
    console << " => The input cmdline was: " << ftext::Trim_Line(command) << "\n"
            << " => fetchor without arguments lists the directives\n";
    failed = true;
    bad_directives = true;
    return false;
  }
  // The lowest start and highest end over the blocks give one range to walk, and requested() then
  // drops the numors in the gaps. The first block is read unconditionally, so it must be filled
  // in.
  int first = s.block_first[0], last = s.block_last[0];
  for (int b = 1; b < s.n_blocks; ++b) {
    first = std::min(first, s.block_first[b]);
    last = std::max(last, s.block_last[b]);
  }
  const std::string instrument_up = ftext::Upper(ftext::Trim_Line(s.instrument));
  if (s.information_only) {
    const std::string name = "info_data_" + ftext::Trim_Line(s.instrument) + ".inf";
    info.open(name, std::ios::trunc);
    log << " => Information file: " << name << "\n";
    if (s.year_cycle_given) {
      info << Fmt("  INFORMATION ABOUT NUMORS %06d TO %06d OF CYCLE%06d AND YEAR %06d FROM ", first, last, s.cycle,
                  s.year)
           << instrument_up << "\n  " << std::string(67, '=') << "\n";
    } else {
      info << Fmt("  INFORMATION ABOUT NUMORS %06d TO %06d FROM ", first, last) << instrument_up << "\n  "
           << std::string(62, '=') << "\n";
    }
    // The column widths here go with the Fmt lines in the reading loop below; change them
    // together.
    const std::string heading =
        s.powder_instrument
            ? "   Numor             Title                          Header                  Time(sec.)  Monitor    Tset    Treg  Tsample  Wavelength"
            : "   Numor          Title                                  Header                 Hmin    Kmin    Lmin      Hmax    Kmax    Lmax      Tset    Treg  Tsample   Wavelength";
    info << " \n" << heading << "\n";
    console << heading << "\n";
  }
  // The candidates inside a block; a negative step leaves out the multiples of its magnitude.
  auto requested = [&](long long n) {
    bool inside = false;
    for (int b = 0; b < s.n_blocks; ++b) inside = inside || (n >= s.block_first[b] && n <= s.block_last[b]);
    // The modulus is tested before the division, so a zero never reaches the % operator. A modulus
    // of 3 leaves out 3, 6, 9 and so on.
    return inside && !(s.skip_multiples && s.skip_modulus > 0 && n % s.skip_modulus == 0);
  };
  // One record for every numor asked for (the gaps between blocks need none), filled in
  // reading order: a numor that cannot be read leaves its record to the next one.
  int room = 0;
  // The step counts from the lowest start and does not begin anew in each block: step 5 over
  // blocks 10-20 and 33-50 meets 10, 15, 20, then 35, not 33. The step has to be positive for the
  // loop to end. The 64-bit counter can pass the largest int without overflow.
  for (long long n = first; n <= last; n += s.step)
    if (requested(n)) ++room;
  std::vector<gemlat::Powder_Numor_Type> powder;
  std::vector<gemlat::SXTAL_Numor_Type> sxtal;
  // Only the vector of the instrument's kind gets records; the other stays empty, so later code
  // must choose by powder_instrument before indexing.
  if (s.powder_instrument) gemlat::Allocate_Powder_Numors(room, 0, 0, 0, powder);
  else gemlat::Allocate_SXTAL_Numors(room, 0, 0, 0, sxtal);
  // Both the next free record and the number of numors read so far. The loop below uses the same
  // range, step and test as the count of room, so it cannot need more records than were asked for.
  int count = 0;
  const bool info_only = s.information_only;
  for (long long n = first; n <= last; n += s.step) {
    if (!requested(n)) continue;
    // Files are named by the numor with at least six digits: 1234 is looked for as "001234".
    const std::string text = Fmt("%06lld", n);
    std::string path = s.data_folder + text;
    bool expanded = false;
    // The plain file wins; the ".Z" one is tried only when the plain one is absent.
    if (!osys::File_Exists(path)) {
      std::string why;
      if (!osys::File_Exists(path + ".Z")) {
        Error_Line(console, "The Numor " + path + " doesn't exist");
        continue;
      }
      // The expanded numor goes to a file of this run's own and is removed after the reading,
      // also when the data folder is the current one: no file of the user's folders is
      // written, replaced or left behind.
      const std::string target =
          (std::filesystem::temp_directory_path() / ("fetchor_" + std::to_string(::getpid()) + "_" + text)).string();
      if (!Expand_Numor(path + ".Z", target, why)) {
        Error_Line(console, "The Numor " + path + ".Z could not be expanded: " + why);
        continue;
      }
      expanded = true;
      path = target;
    }
    // The error flag is library-wide state. Left set from an earlier numor, it would make this one
    // count as failed.
    gemlat::Reset_Numor_Error();
    if (s.powder_instrument) {
      // A reference to the record at count, which moves on only after a reading without error. A
      // failed numor's record is therefore reused by the next.
      gemlat::Powder_Numor_Type& r = powder[static_cast<std::size_t>(count)];
      gemlat::Read_Powder_Numor(path, instrument_up, r, &info_only);
      if (info_only) {
        std::string line;
        // A numor with an error still gets its line, but without the measured values. The
        // temporaries made by Fixed live until the full expression ends, so their c_str() pointers
        // hold during the Fmt call.
        if (!gemlat::Numor_Error)
          line = Fmt("%8d  %s  %s%8.2f%12.1f%8.2f%8.2f%8.2f%12.5f", r.numor, Fixed(r.title, 32).c_str(),
                     Fixed(r.header, 32).c_str(), r.time, r.monitor, r.conditions[0], r.conditions[1], r.conditions[2],
                     r.wavelength);
        else
          line = Fmt("%8d  %s  %s", r.numor, Fixed(r.title, 32).c_str(), Fixed(r.header, 32).c_str());
        info << line << "\n";
        console << line << "\n";
      }
    } else {
      gemlat::SXTAL_Numor_Type& r = sxtal[static_cast<std::size_t>(count)];
      gemlat::Read_SXTAL_Numor(path, instrument_up, r, &info_only);
      if (info_only) {
        const std::string line =
            Fmt("%8d  %s  %s%8.2f%8.2f%8.2f  %8.2f%8.2f%8.2f  %8.2f%8.2f%8.2f  %12.5f", r.numor,
                Fixed(r.title, 32).c_str(), Fixed(r.header, 32).c_str(), r.hkl_min[0], r.hkl_min[1], r.hkl_min[2],
                r.hkl_max[0], r.hkl_max[1], r.hkl_max[2], r.conditions[0], r.conditions[1], r.conditions[2],
                r.wavelength);
        info << line << "\n";
        console << line << "\n";
      }
    }
    // The message names the numor's file: a value it refuses names its line in that file.
    if (gemlat::Numor_Error) {
      // The name is built from the data folder, not from path, which may point to the temporary
      // file by now. It is put in front only when the message does not already contain it, with
      // ".Z" added if that was the file read.
      const std::string numor = s.data_folder + text, why = ftext::Trim_Line(gemlat::Numor_Error_Message);
      Error_Line(console, why.find(numor) != std::string::npos
                              ? why
                              : "The Numor " + numor + (expanded ? ".Z" : "") + ": " + why);
    } else ++count;
    // Reached after a failed reading as well, so the temporary file does not outlive its turn in
    // the loop. Here path is the temporary file, not the user's.
    if (expanded) osys::Delete_File(path);
  }
  // The information mode ends the whole run, even with commands left in a directive file. As
  // failed stays unset, the exit code is 0, also when no numor could be read.
  if (info_only) {
    info.close();
    console << " => The information about read Numors are in file: info_data_" << ftext::Trim_Line(s.instrument) << ".inf\n";
    return false;
  }
  // Numors that are not there are left out, each named; a retrieval that read none has
  // nothing to write, and fails.
  if (count == 0) {
    const std::string why = Fmt("No numor of %06d to %06d could be read: no pattern file written", first, last);
    Error_Line(console, why);
    log << " => " << why << "\n";
    // Not a wrong command line: bad_directives stays false, so the exit code is 1 and not 2.
    failed = true;
    return false;
  }
  log << Fmt(" => Allocated arrays for: %6d numors", count) << "\n";
  Add_And_Write(powder, sxtal, count);
  return !failed;
}

// Builds the lists of numbers and temperatures, has Group_Numors share them out, then makes one
// pass per output file. Problems are reported through failed. A pattern that fails does not stop
// the files after it, but Command then returns false and no further command is run.
void Run::Add_And_Write(const std::vector<gemlat::Powder_Numor_Type>& powder,
                        const std::vector<gemlat::SXTAL_Numor_Type>& sxtal, int count) {
  const std::string inst = ftext::Upper(ftext::Trim_Line(s.instrument));
  std::vector<int> numbers;
  std::vector<float> temperatures;
  for (int i = 0; i < count; ++i) {
    numbers.push_back(s.powder_instrument ? powder[i].numor : sxtal[i].numor);
    // conditions[2] is the value printed under "Tsample" in the information table, so the dT
    // windows and the temperature in file names follow the sample, not the set or regulation
    // value.
    temperatures.push_back(s.powder_instrument ? powder[i].conditions[2] : sxtal[i].conditions[2]);
  }
  const Numor_Groups groups = Group_Numors(s, numbers, temperatures, log);
  // Only the temperature windows can get here. One numor outside them is enough to stop the
  // command before a file is written, and the list shows it with interval 0.
  if (!groups.all_selected) {
    Error_Line(console, "Some Numors weren't selected to be added in a particular range");
    log << "\n => WARNING! Some Numors weren't selected to be added in a particular range (check the following list!)\n";
    for (int i = 0; i < count; ++i) {
      const std::string line = Fmt("    Numor: %06d  Interval: %5d", numbers[i], groups.group[i]);
      console << line << "\n";
      log << line << "\n";
    }
    failed = true;
    return;
  }
  // Processor time since Command began, not elapsed time; waiting for a disk hardly shows.
  const double t = osys::Cpu_Seconds() - t_command;
  console << Fmt(" => CPU-time for copying-reading data: %8.2f seconds", t) << "\n";
  log << "\n" << Fmt(" => CPU-time for copying-reading data: %8.2f seconds", t) << "\n\n";
  if (groups.files >= 6) {
    // Opening a stream that is already open fails, so a buffer left from an earlier command is
    // closed first. If none was open, close sets the fail bit, which a successful open clears
    // again.
    buffer.close();
    buffer.open(ftext::Trim_Line(s.code) + ".buf", std::ios::trunc);
    log << "\n => The buffer file: " << ftext::Trim_Line(s.code) << ".buf  has been created\n\n";
  }
  // Lives for the whole loop, because Output_Name compares each temperature name with the one
  // before it.
  std::string previous;
  gemlat::Diffraction_Pattern_Type pattern;
  for (int g = 1; g <= groups.files; ++g) {
    const std::string name = Output_Name(s, g, numbers, temperatures, groups, previous);
    std::vector<bool> active(count);
    // The numors are not copied per file: the adding routines get the full vector and this mask,
    // which is true where the group is g.
    for (int i = 0; i < count; ++i) active[i] = groups.group[i] == g;
    // A normalisation of 0.01 or less counts as not given, and the adding routines then get a null
    // pointer in place of a value.
    const bool norm_given = s.normalisation > 0.01f;
    const float norm_pos = s.normalisation;
    // A fresh record per output file, so the calibration is read again for each group.
    gemlat::Calibration_Type cal;
    bool cal_read = false;
    auto read_calibration = [&](bool announce) {
      // A blank file name means no calibration: cal_read stays false and null is passed on below.
      // The same holds after a failed reading, which is reported first.
      if (ftext::Trim_Line(s.calibration_file).empty()) return;
      gemlat::Reset_Numor_Error();
      gemlat::Read_Calibration_File(s.calibration_file, inst, cal);
      if (gemlat::Numor_Error) {
        Error_Line(console, ftext::Trim_Line(gemlat::Numor_Error_Message));
        return;
      }
      cal_read = true;
      if (announce) {
        console << " => Calibration file: " << s.calibration_file << "\n";
        log << "\n => Calibration file: " << s.calibration_file << "\n";
      }
    };
    if (inst == "R7B" || inst == "R52") {
      read_calibration(true);
      // Whether there is a normalisation is decided on s.normalisation, but these two instruments
      // are given the signed value; the other branches pass the plain one.
      const float signed_norm = s.signed_normalisation;
      // At most one of the two flags can be true. Angular positions take precedence over the
      // permuted cell order, and both need a calibration that was read.
      const bool by_position = cal_read && s.angular_positions;
      const bool cell_order = cal_read && !s.angular_positions && s.permute_alphas;
      gemlat::Add_Powder_Numors(powder, count, active, pattern, norm_given ? &signed_norm : nullptr, nullptr,
                                cal_read ? &cal : nullptr, by_position, cell_order);
    } else if (inst == "R7A" || inst == "R6") {
      read_calibration(false);
      // The detector number is passed on for R6 only, and only from 1 up; otherwise the argument
      // is null.
      const int det = s.detector;
      gemlat::Add_Powder_Numors(powder, count, active, pattern, norm_given ? &norm_pos : nullptr,
                                inst == "R6" && det >= 1 ? &det : nullptr, cal_read ? &cal : nullptr, false, false);
    } else if (inst == "R8B") {
      read_calibration(false);
      if (!ftext::Trim_Line(s.calibration_file).empty() && cal.num_det == 128 && cal.num_cells == 128) {
        const gemlat::Calibration_Type& view = cal;
        // The calibration image, from whatever the calibration record holds.
        std::string bytes;
        auto put = [&](std::int32_t v) {
          const auto u = static_cast<std::uint32_t>(v);
          // Shifting the bytes out lowest first makes the file little-endian on any machine.
          for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>((u >> (8 * b)) & 0xFF));
        };
        // The two dimensions come first, then 128 x 128 values with the cell index running
        // fastest: 8 + 16384 * 4 = 65544 bytes. An active cell with efficiency 0.987 is stored as
        // 987, an inactive one as 0.
        put(128);
        put(128);
        for (int d = 0; d < 128; ++d)
          for (int c = 0; c < 128; ++c)
            put(view.active[d * 128 + c] ? static_cast<std::int32_t>(std::lround(view.effic[d * 128 + c] * 1000.0f)) : 0);
        osys::Write_File_Atomically("calib_r8b.bin", bytes);
      }
      Integrate_R8B_Numors(powder, count, active, s.excluded_detectors, pattern, norm_given ? &norm_pos : nullptr,
                           &s.vertical_percentage, cal_read ? &cal : nullptr, console);
    } else if (inst == "R12" || inst == "R49" || inst == "R41") {
      console << " => Now we have to construct I(qh,qk,ql)\n";
      gemlat::Mat3f ub{};
      float wave = 0;
      // A matrix from the settings is stored row by row, so ub[1][2] comes from s.ub[5]. Its
      // wavelength may still be taken from the first numor. Without such a matrix, both come from
      // the first numor, which then stands for the rest.
      if (s.ub_from_file) {
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) ub[i][j] = s.ub[3 * i + j];
        wave = s.wave_from_file ? s.wave : (count > 0 ? sxtal[0].wavelength : 0.0f);
      } else if (count > 0) {
        ub = sxtal[0].ub_matrix;
        wave = sxtal[0].wavelength;
      }
      // The matrix, wavelength and geometry go into the library's current settings. The volume
      // call below does not pass them, so keep these calls before it.
      gemlat::Set_Current_UB_Matrix(wave, ub);
      // The geometry for R12 and R41; R49 replaces every one of these values.
      float dist = 488.0f, px = 2.0f, pz = 2.0f;
      int nx = 32, nz = 32, type = 2;
      if (inst == "R49") {
        dist = 760.0f;
        px = 2.5f;
        pz = 1.56f;
        nx = 640;
        nz = 256;
        type = 3;
      }
      gemlat::Set_Detector_Geometry(&dist, &px, &pz, &nx, &nz, &type);
      Build_Z_hkl_Volume(sxtal, count, in, console);
      // Leaves the loop in its first pass: the volume is built from all count numors in one go,
      // whatever their groups, and no pattern file follows.
      return;
    } else {
      console << " => Not yet implemented\n";
      return;
    }
    // An adding or integration that failed leaves no pattern to write: say why, write nothing.
    if (gemlat::Numor_Error || pattern.npts < 1) {
      const std::string why = gemlat::Numor_Error ? ftext::Trim_Line(gemlat::Numor_Error_Message)
                                                  : std::string("the numors gave no pattern");
      Error_Line(console, "No file " + name + ": " + why);
      log << " => No file " << name << ": " << why << "\n";
      failed = true;
      // The remaining groups are still tried, so one bad group does not cost the user the other
      // files.
      continue;
    }
    console << " => Writing file: " << name << "\n";
    log << " => Writing file: " << name << "\n";
    if (buffer.is_open()) buffer << name << "\n";
    const float own_min = pattern.xmin, own_max = pattern.xmax;
    // Bounded by the size of x as well as by npts, so a point count larger than the array cannot
    // lead past its end.
    for (int p = 0; p < pattern.npts && p < static_cast<int>(pattern.x.size()); ++p) pattern.x[p] += s.zero_shift;
    float lo = s.min_given ? s.min_angle : own_min;
    float hi = s.max_given ? s.max_angle : own_max;
    if (s.min_given && s.max_given && lo > hi) std::swap(lo, hi);   // typed from the upper end
    // The span needs real bool elements next to each other, so excluded_cells cannot become a
    // std::vector<bool>, which has no data().
    const std::span<const bool> flags(s.excluded_cells.data(), s.excluded_cells.size());
    // The same default as in Output_Name: without a format the name ends in ".xys" and the XYSigma
    // writer is used. Formats 0 and 2 share ".dat" but have different writers. Change both places
    // together.
    const int format = s.format_given ? s.format : 1;
    // Cleared for each file, or one failed write would be reported again for the files after it.
    gemlat::Reset_Patterns_Error();
    if (format == 0) gemlat::Write_Pattern_FreeFormat(name, pattern, flags, lo, hi);
    else if (format == 1) gemlat::Write_Pattern_XYSigma(name, pattern, flags, lo, hi);
    else if (format == 2) gemlat::Write_Pattern_Instrument_Format(name, pattern, flags, lo, hi);
    if (gemlat::Err_Patterns) {
      std::string why = ftext::Trim_Line(gemlat::Err_Patterns_Mess);
      // A write the system refused (a full disk, a limit on the size of files) says why.
      if (const auto f = units::First_Write_Failure(); f && f->file == name) why += " (" + f->message + ")";
      Error_Line(console, "No file " + name + ": " + why);
      log << " => No file " << name << ": " << why << "\n";
      failed = true;
    }
  }
}

}  // namespace

// Exit codes: 0 for a normal end, the usage text or an information command, 1 for a failure, and 2
// for directives of the command line that cannot be read. A bad directive inside a file gives 1.
int Run_Fetchor(const std::vector<std::string>& args, std::istream& in, std::ostream& console) {
  Run run(in, console);
  const double t0 = osys::Cpu_Seconds();
  std::string text;
  for (const auto& a : args) text += (text.empty() ? "" : " ") + a;
  // This joined text, cut to 1024 characters, serves for the echo and the test for an empty
  // command line. The directives of a command line are parsed from values below, so an argument
  // with blanks in it stays one value.
  text = ftext::Trim_Line(ftext::Left_Line(text)).substr(0, std::min<std::size_t>(1024, ftext::Trim_Line(ftext::Left_Line(text)).size()));
  if (text.empty()) {
    Write_Usage(console);
    run.Wait_Enter();
    return 0;
  }
  if (const auto gt = text.find('>'); gt != std::string::npos) text = ftext::Trim_Line(text.substr(0, gt));
  // The arguments as the shell passed them, each one value, up to a ">" as the text ends there.
  std::vector<std::string> values;
  for (const auto& a : args) {
    const std::size_t gt = a.find('>');
    if (gt != std::string::npos) {
      // What stands before the ">" in the same argument still counts: "abc", "12>out", "x" leaves
      // "abc" and "12".
      if (gt > 0) values.push_back(a.substr(0, gt));
      break;
    }
    values.push_back(a);
  }
  // The directive-file form: "-fil" as a word of its own (a folder name holding the four
  // characters does not count).
  bool from_file = false;
  for (const auto& a : args) {
    std::string w = ftext::Lower(a);
    from_file = from_file || w == "-fil";
  }
  std::string file_name;
  std::unique_ptr<Directive_File> directives;
  if (from_file) {
    // The file name is the second argument, wherever "-fil" was found. With a single argument it
    // is empty, which the next test reports.
    file_name = args.size() > 1 ? ftext::Trim_Line(ftext::Left_Line(args[1])) : std::string();
    if (file_name.empty()) {
      Error_Line(console, " Need the name of the file for Instructions!!");
      run.Wait_Enter();
      return 1;
    }
    if (!osys::File_Exists(file_name)) {
      Error_Line(console, " File with instructions to run the program not found: " + file_name);
      run.Wait_Enter();
      return 1;
    }
    std::vector<std::string> lines;
    if (!units::Read_Whole_Lines(file_name, lines)) {
      Error_Line(console, " Problems when try to open the file with instructions to run the program!");
      run.Wait_Enter();
      return 1;
    }
    // From here on the pointer also tells the two forms apart: null means that the command line
    // itself is the command.
    directives = std::make_unique<Directive_File>(std::move(lines));
  }
  console << "\n => PROGRAM  Fetchor running ... \n\n";
  const std::string hyphens = " " + std::string(45, '-') + " ";
  // Has to be set before the first Command, since Open_Log writes it when it creates the file. The
  // width 47 is that of the hyphen line, 45 hyphens and a blank at each end.
  run.log_banner = "\n" + hyphens + "\n" + Centred("PROGRAM  Fetchor", 47) + "\n" +
                   Centred("Data retrival for KES diffractometers", 47) + "\n" +
                   Centred("Version 1.5  (November 2014)", 47) + "\n" + hyphens + "\n\n" +
                   " => Provided arguments in the command line: \n   " + text + "\n";
  if (!directives) {
    if (!run.Command(text, &values)) {
      run.Wait_Enter();
      // Directives of the command line that cannot be read are a wrong command line.
      return run.bad_directives ? 2 : run.failed ? 1 : 0;
    }
  } else {
    std::string command;
    while (directives->Next(command)) {
      // The first command that returns false ends the run, and the lines after it are not
      // processed.
      if (!run.Command(command)) {
        run.Wait_Enter();
        return run.failed ? 1 : 0;
      }
    }
    // Asked after the loop, because a file that yields nothing simply makes the first Next return
    // false.
    if (directives->Nothing_Read()) {
      Error_Line(console, " Problems reading the instructions to run the program!");
      run.Wait_Enter();
      return 1;
    }
    console << Fmt(" => Number of processed lines: %2d", directives->Processed_Lines()) << "\n";
    console << " => No more lines in " << file_name << " to process\n";
  }
  run.buffer.close();
  const double t = osys::Cpu_Seconds() - t0;
  console << "\n => Program Fetchor finished normally, look at the file: fetchor.log for details\n"
          << Fmt(" => Total CPU-time: %8.2f seconds", t) << "\n";
  // A successful command has opened the log already. This matters for a directive file that was
  // read but held no command: it still gets a log with banner and closing lines.
  run.Open_Log();
  run.log << "\n => Program Fetchor finished normally\n" << Fmt(" => Total CPU-time: %8.2f seconds", t) << "\n";
  run.log.close();
  run.Wait_Enter();
  return 0;
}

}  // namespace fetchor
