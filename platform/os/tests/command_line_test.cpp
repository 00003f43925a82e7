/*
 * Checks how a command line is answered before a program does its own work: Standard_Options gives
 * an exit status with text on one of two streams, or no status, which lets the program go on. One
 * helper captures both streams, so a case can check status, output and errors together. The last
 * test forces the terminal answer to no, then yes, then removes the override so that later code
 * sees the real state.
 */
#include "platform/os/command_line.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace {

// A value option takes the next argument with it, so "-dir -odd-folder FILE OUT" leaves two
// arguments, just within max_arguments.
const osys::Program_Usage kUsage{
    .name = "prog",
    .text = "Usage: prog FILE [-fast] [-dir FOLDER]\n",
    .notes = "Notes.",
    .options = {"-fast"},
    .value_options = {"-dir"},
    .max_arguments = 2,
};

struct Outcome {
  std::optional<int> status;
  std::string out, err;
};

Outcome Options(const std::vector<std::string>& args, const osys::Program_Usage& usage = kUsage) {
  std::ostringstream out, err;
  Outcome o;
  o.status = osys::Standard_Options(args, usage, out, err);
  o.out = out.str();
  o.err = err.str();
  return o;
}

TEST(Standard_Options, HelpAndVersionAnswerWhereverTheyStand) {
  // The last row holds an unknown option before -h; help still wins, with status 0 and no error
  // text.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-h"}, {"--help"}, {"FILE", "--help"}, {"-x", "-h"}}) {
    const Outcome o = Options(args);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "Usage: prog FILE [-fast] [-dir FOLDER]\nNotes.\n");
    EXPECT_EQ(o.err, "");
  }
  const Outcome v = Options({"FILE", "--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "prog (Rivano Suite) version " + std::string(osys::Suite_Version()) + "\n");
}

TEST(Standard_Options, WrongCommandLinesEndWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"-x"}, "prog: unknown option -x (prog --help gives the usage)\n"},
      {{"FILE", "--fast"}, "prog: unknown option --fast (prog --help gives the usage)\n"},
      {{"FILE", "-dir"}, "prog: the option -dir needs a value (prog --help gives the usage)\n"},
      {{"A", "B", "C"}, "prog: too many arguments (prog --help gives the usage)\n"},
      {{"-FAST"}, "prog: unknown option -FAST (prog --help gives the usage)\n"},
  };
  for (const Case& c : cases) {
    const Outcome o = Options(c.args);
    EXPECT_EQ(o.status, 2) << c.err;
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, "");
  }
}

TEST(Standard_Options, TheProgramsOwnCommandLinesGoOn) {
  // Negative numbers, a lone "-" and an empty text count as arguments, not as unknown options.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"FILE"}, {"FILE", "-fast"}, {"-dir", "-odd-folder", "FILE", "OUT"},
        {"-5", "-0.25"}, {"-.5e3"}, {"-"}, {"FILE", ""}}) {
    const Outcome o = Options(args);
    EXPECT_FALSE(o.status.has_value()) << o.err;
    EXPECT_EQ(o.out + o.err, "");
  }
  osys::Program_Usage any_case = kUsage;
  any_case.ignore_case = true;
  EXPECT_FALSE(Options({"-FAST", "-Dir", "x"}, any_case).status.has_value());
}

TEST(Terminal_Input, WithoutATerminalPromptsReadNothing) {
  osys::Set_Terminal_Input(false);
  std::string line = "untouched";
  EXPECT_FALSE(std::getline(osys::Console_Input(), line));
  EXPECT_FALSE(osys::Is_Terminal(std::cin));
  EXPECT_FALSE(osys::Wait_For_Enter(" => Press <enter> to finish "));
  osys::Set_Terminal_Input(true);
  EXPECT_EQ(&osys::Console_Input(), &std::cin);
  std::istringstream typed("\n");
  EXPECT_TRUE(osys::Is_Terminal(typed));
  // The forced yes held even for a string stream; without it the stream itself decides.
  osys::Set_Terminal_Input(std::nullopt);
  EXPECT_FALSE(osys::Is_Terminal(typed));   // only std::cin can be the terminal
}

}  // namespace
