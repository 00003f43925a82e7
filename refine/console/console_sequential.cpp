#include "refine/console/console_sequential.h"

#include <cstdlib>

#include "platform/fortio/fortio.h"
#include "platform/os/os.h"
#include "platform/os/stop.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/console/console_messages.h"
#include "refine/console/console_program.h"
#include "refine/output/end_of_run.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/run/pattern_statistics.h"
#include "refine/run/pattern_temperature.h"
#include "refine/run/run_driver.h"
#include "refine/run/run_files.h"

namespace rivanoc {
namespace {

constexpr int kLogUnit = 34;

std::string Left(std::string_view s) { return std::string(ftext::Trim(ftext::Adjustl(s))); }

// The word before the first blank; s becomes the left-adjusted rest. False when s has no
// blank (nothing follows the word).
bool Take_Word(std::string& s, std::string& word) {
  const std::size_t b = s.find(' ');
  if (b == std::string::npos) return false;
  word = s.substr(0, b);
  s = Left(s.substr(b + 1));
  return true;
}

void Split_Data_Code(const std::string& code, Sequential_Settings& s) {
  const std::size_t dot = code.find('.');
  if (dot == std::string::npos) {
    s.Data_Template = code;
    s.Data_Extension = ".dat";
  } else {
    s.Data_Template = code.substr(0, dot);
    s.Data_Extension = code.substr(dot, 6);
  }
}

int Digits(int m) {
  if (m <= 0) return 9;
  const int d = static_cast<int>(std::to_string(m).size());
  return d >= 9 ? 9 : d;
}

bool Yes(char c) { return c == 'Y' || c == 'y'; }

[[noreturn]] void Command_Line_Error(std::string_view rest) {
  units::Write_Record(units::STDOUT_UNIT, "  ==> Error in command line! cmd_line=" + std::string(ftext::Trim(rest)));
  osys::Stop_Program({}, osys::Stop_Kind::Fatal);
}

void Copy_If_There(const std::string& from, const std::string& to) {
  if (osys::File_Exists(from)) osys::Copy_File(from, to);
}

}  // namespace

bool Parse_Sequential_Line(std::string_view line, Sequential_Settings& s, std::string& rest_out) {
  std::string rest = Left(line);
  std::string data;
  rest_out = rest;
  if (!Take_Word(rest, s.Control_Code)) return false;
  rest_out = rest;
  if (!Take_Word(rest, data)) return false;
  rest_out = rest;
  int first = 0, last = 0;
  if (rest.empty() || !fortio::Read_List(rest, first, last).ok()) return false;
  s.First = first;
  s.Last = last;
  Split_Data_Code(data, s);
  std::string word;
  for (int k = 0; k < 2; ++k) {
    if (!Take_Word(rest, word)) rest.clear();
  }
  bool* flags[] = {&s.Save_PRF_Files, &s.Save_HKL_Files, &s.Save_MIC_Files, &s.Save_DIS_Files, &s.Save_CALC_Files};
  for (bool* f : flags) {
    if (rest.empty()) break;
    *f = Yes(rest[0]);
    rest = Left(rest.substr(1));
  }
  if (const std::size_t t = rest.find("-temp"); t != std::string::npos) {
    s.Temperature_File = Left(rest.substr(t + 5));
    s.Temperature_File_Given = true;
    rest = Left(rest.substr(0, t));
  }
  if (!rest.empty()) {
    if (rest[0] == 'n' || rest[0] == 'N') s.Final_Enter_Prompt = false;
    rest = Left(rest.substr(1));
    int count = 0;
    if (!rest.empty() && fortio::Read_List(rest, count).ok()) s.Start_Count = count;
  }
  return true;
}

std::string Sequential_Data_Code(const Sequential_Settings& s, int n, int width) {
  if (width <= 0) return s.Data_Template + std::to_string(n);
  return s.Data_Template + fortio::Format("(I" + std::to_string(width) + "." + std::to_string(width) + ")", n);
}

void Run_Sequential_Mode_Console(std::string_view line) {
  Console_State& st = Console_Program_State();
  rivano::Message_Unit = kLogUnit;
  Sequential_Settings s;
  st.Sequential_Run_Count = 0;
  if (!ftext::Trim(line).empty()) {
    std::string rest;
    if (!Parse_Sequential_Line(line, s, rest)) Command_Line_Error(rest);
  } else {
    s.Control_Code = Left(Prompt("  ==> Code of the starting *.pcr file (xx for xx.pcr): "));
    units::Write_Record(units::STDOUT_UNIT, "  ==> Give the code of data files (yy for yynnn.dat,uxd,acq)  ");
    std::string data = Left(Prompt("                               (<cr> =" +
                                   fortio::Format("(A17)", s.Control_Code) + "): "));
    if (data.empty()) data = s.Control_Code;
    Split_Data_Code(data, s);
    auto number = [](std::string_view prompt) {
      int v = 0;
      const std::string a = Prompt(prompt);
      if (!fortio::Read_List(a, v).ok()) v = 0;
      return v;
    };
    s.First = number("  ==> Number of the starting *.dat file: ");
    s.Last = number("  ==> Number of the     last *.dat file: ");
    auto yes = [](std::string_view prompt) {
      const std::string a = Prompt(prompt);
      return !a.empty() && Yes(a[0]);
    };
    s.Save_PRF_Files = yes("  ==> Do you want to save PRF files (<cr>=n)?: ");
    s.Save_HKL_Files = yes("  ==> Do you want to save HKL files of each phase (<cr>=n)?: ");
    s.Save_MIC_Files = yes("  ==> Do you want to save MIC/STR/SIZ files of each phase (<cr>=n)?: ");
    s.Save_DIS_Files = yes("  ==> Do you want to save DIS files of each phase (<cr>=n)?: ");
  }
  st.Sequential_Run_Count = s.Start_Count;
  const std::string code = s.Control_Code;
  const int step = s.Last < s.First ? -1 : 1;

  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  if (units::Open(kLogUnit, code + ".log", o) != 0) {
    rivano::Message_Unit = units::STDOUT_UNIT;
    rivano::Show_Stop_Warning_Box(" => Error opening file: " + code + ".log Unit:34", true);
  }
  const std::string& tag = rivano::Short_OS_Tag();
  std::string system = "                (Console-version - Sequential mode)";
  if (tag == "WIN") system = "           (WindowsConsole-version - Sequential mode)";
  else if (tag == "LIN") system = "            (LinuxConsole-version - Sequential mode)";
  else if (tag == "MAC") system = "           (MacOS Console-version - Sequential mode)";
  units::Write_Record(kLogUnit, "");
  units::Write_Record(kLogUnit, "");
  for (const char* l : {"   **********************************************************",
                        "   ** PROGRAM Rivano.2k (Version 6.00 - Mar2017-KES) **",
                        "   **********************************************************",
                        "                  M U L T I -- P A T T E R N",
                        "       Rietveld, Profile Matching & Integrated Intensity",
                        "            Refinement of X-ray and/or Neutron Data"})
    units::Write_Record(kLogUnit, "     " + std::string(l));
  units::Write_Record(kLogUnit, "     " + system);
  units::Write_Record(kLogUnit, "");
  units::Write_Record(kLogUnit, "                       L O G   F I L E");
  units::Write_Record(kLogUnit, "");
  units::Write_Record(kLogUnit, " => Analysis of data files of code: " + s.Data_Template);
  units::Write(kLogUnit, "(A,I4,A,I4)", "    between  numbers ", s.First, " and ", s.Last);
  units::Write_Record(kLogUnit, " => The code of the starting *.pcr file is:" + code);
  units::Write_Record(units::STDOUT_UNIT, "");

  // The naming of the numbers: plain, or zero-padded to the width of the first file found.
  const int m = std::min(s.First, s.Last);
  const int d = Digits(m);
  int width = -1;
  const std::string plain = s.Data_Template + fortio::Format("(I" + std::to_string(d) + ")", m);
  if (osys::File_Exists(plain + s.Data_Extension) || st.Sequential_Multi_Pattern) {
    width = 0;
  } else {
    for (int w = 8; w > d; --w) {
      if (osys::File_Exists(Sequential_Data_Code(s, m, w) + s.Data_Extension)) {
        width = w;
        break;
      }
    }
  }
  if (width < 0) {
    units::Write_Record(units::STDOUT_UNIT, " => Abnormal end... Illegal format of names of data files! ");
    Prompt(" => Press <Enter> to close this session ....");
    return;
  }
  units::Write_Record(units::STDOUT_UNIT, "    ----------------------------------------------------------------------------");
  units::Write_Record(units::STDOUT_UNIT, "    -- Running Rivano (Version 6.00 - Mar2017-KES) in sequential mode ... ");
  units::Write_Record(units::STDOUT_UNIT, "    ----------------------------------------------------------------------------");

  rivano::Pcr_Context().Sequential = true;
  // The set-up of every run takes each pattern's temperature from the "-temp" file.
  rivano::Temperature_File_Data().Temperature_File_Given = s.Temperature_File_Given;
  rivano::Temperature_File_Data().Temperature_File = s.Temperature_File;
  int processed = 0;
  for (int n = s.First;; n += step) {
    const std::string data = Sequential_Data_Code(s, n, width);
    if (st.Sequential_Multi_Pattern || osys::File_Exists(data + s.Data_Extension)) {
      rivano::Pcr_Run_Context& ctx = rivano::Pcr_Context();
      ctx.Code = code;
      ctx.Data_Name = data;
      ctx.Data_Ext = s.Data_Extension;
      rivano::End_Of_Run().Sequential_Run_Counter = st.Sequential_Run_Count;
      rivano::Run_Refinement();
      ++st.Sequential_Run_Count;
      ++processed;
      const float chi2 = rivano::Pattern_Stats(1).A.Chi2;
      std::string out;
      if (!st.Sequential_Multi_Pattern) {
        out = ftext::Fixed("      ## Rivano processing " + data + s.Data_Extension, 69) + ": Chi2 = " +
              fortio::Format("(E12.3)", chi2);
      } else {
        out = ftext::Fixed("      ## Rivano processing sequential multi_pattern file number: " +
                               fortio::Format("(I3)", st.Sequential_Run_Count),
                           71) +
              ": Chi2 = " + fortio::Format("(E12.3)", chi2);
      }
      units::Write_Record(units::STDOUT_UNIT, out);
      osys::Delete_File(code + ".out");
      osys::Delete_File(code + ".sum");
      const rivano::Run_Header& h = rivano::Pcr_Model_State().Head;
      const int phases = h.Nph;
      if (s.Save_PRF_Files) {
        if (!st.Sequential_Multi_Pattern) {
          Copy_If_There(code + ".prf", data + ".prf");
        } else {
          for (int j = 1; j <= h.NPATT && j <= rivano::lim::NPATT; ++j)
            Copy_If_There(code + "_" + std::to_string(j) + ".prf",
                          std::string(ftext::Trim(h.Files[static_cast<std::size_t>(j - 1)].Data_Name)) + ".prf");
        }
      }
      for (int i = 1; i <= phases; ++i) {
        const std::string p = std::to_string(i);
        if (s.Save_HKL_Files) {
          if (!st.Sequential_Multi_Pattern) {
            Copy_If_There(code + p + ".hkl", data + "_" + p + ".hkl");
          } else {
            for (int j = 1; j <= h.NPATT && j <= rivano::lim::NPATT; ++j)
              Copy_If_There(code + p + "_" + std::to_string(j) + ".hkl",
                            std::string(ftext::Trim(h.Files[static_cast<std::size_t>(j - 1)].Data_Name)) + "_" + p + ".hkl");
          }
        }
        if (s.Save_MIC_Files) {
          Copy_If_There(code + p + ".mic", data + "_" + p + ".mic");
          Copy_If_There(code + "_strain_" + p + ".str", data + "_strain_" + p + ".str");
          Copy_If_There(code + "_size_" + p + ".siz", data + "_size_" + p + ".siz");
        }
        if (s.Save_DIS_Files) Copy_If_There(code + "_" + p + ".dis", data + "_" + p + ".dis");
      }
      units::Write_Record(kLogUnit, std::string(80, '-'));
    }
    if (n == s.Last) break;
  }
  (void)processed;
  rivano::Temperature_File_Data() = rivano::Temperature_File_Settings{};
  units::Write_Record(units::STDOUT_UNIT, "    ");
  if (st.Sequential_Run_Count == 0)
    units::Write_Record(units::STDOUT_UNIT, " => No file processed! Check the input code for data files! ");
  units::Write(units::STDOUT_UNIT, "(A,I5)", " => Number of processed files: ", st.Sequential_Run_Count);
  units::Write_Record(units::STDOUT_UNIT, " => Normal end...Details in " + code + ".log file");
  if (s.Final_Enter_Prompt) Prompt(" => Press <Enter> to close this session ....");
}

}  // namespace rivanoc
