// Fetchor: the run settings one command of directives gives, the directive parser, the
// directive file and the usage text.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace fetchor {

constexpr int Max_Excluded_Detectors = 128;
constexpr int Max_Excluded_Cells = 6400;

struct Retrieval_Settings {
  // Reset at every command.
  std::string instrument;          // 4 characters, as typed
  bool powder_instrument = true;
  int n_blocks = 0;
  std::array<int, 5> block_first{}, block_last{};
  int step = 1;
  bool skip_multiples = false;
  int skip_modulus = 0;
  std::string data_folder;         // ends with the separator
  bool information_only = false;
  bool year_cycle_given = false;
  int year = 0, cycle = 0;
  bool add = false;
  float dT = 0;
  std::string calibration_file;
  std::string code;                // 40
  bool temperature_label = false;
  int detector = 0;
  bool format_given = false;
  int format = 1;
  float normalisation = -1.0f;
  // Kept from one command to the next.
  int numors_per_file = 0;
  float zero_shift = 0;
  float min_angle = 0, max_angle = 0;
  bool min_given = false, max_given = false;
  bool angular_positions = false;
  bool permute_alphas = false;
  float signed_normalisation = 0;
  std::array<bool, Max_Excluded_Detectors> excluded_detectors{};
  std::array<bool, Max_Excluded_Cells> excluded_cells{};
  float vertical_percentage = 100.0f;
  bool ub_from_file = false;
  std::array<float, 9> ub{};       // row by row
  bool wave_from_file = false;
  float wave = 0;
};

// Sets the fields of s from one command; false when the command is not accepted (the
// messages are on the console).
bool Parse_Directives(const std::string& command, Retrieval_Settings& s, std::ostream& console);
// The same from the arguments of the command line, each argument one value as the shell
// passed it: a hyphen inside an argument (a folder /data/with-hyphen/) starts no directive.
bool Parse_Directive_Arguments(const std::vector<std::string>& args, Retrieval_Settings& s, std::ostream& console);
// The pieces of a command from its arguments: one a directive with its values.
std::vector<std::string> Argument_Pieces(const std::vector<std::string>& args);

void Write_Usage(std::ostream& console);

// The commands of a directive file, one after another.
class Directive_File {
 public:
  explicit Directive_File(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  // The next command; false at its end (an empty command, a comment line or the end of
  // the file). Lines that complete a command, empty ones included, are counted.
  bool Next(std::string& command);
  int Processed_Lines() const { return processed_; }
  // True when the file ended (or could not be read) before any command was taken.
  bool Nothing_Read() const { return commands_ == 0 && ended_at_eof_; }

 private:
  std::vector<std::string> lines_;
  std::size_t pos_ = 0;
  int processed_ = 0;
  int commands_ = 0;
  bool ended_at_eof_ = false;
};

// The console line of an error: " => Message Error: " and the text.
void Error_Line(std::ostream& console, const std::string& text);

}  // namespace fetchor
