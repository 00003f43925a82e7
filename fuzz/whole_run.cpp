// A whole run on a control file: the input is run.pcr beside small data files, refined as
// rivanoc refines it (set-up, the first cycle, the end of the run and its files). The run
// either ends or stops with its message; it never faults, and a stop leaves the message in
// the listing it had opened.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/run_file_target.h"
#include "platform/text/fixed_text.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/drive/run_driver.h"
#include "refine/model/stop_request.h"

namespace {

// The data files the seeds name: parts of the examples' patterns (fuzz/data/whole_run,
// written by scripts/make-whole-run-corpus).
std::string Data_Text(const std::string& name) {
  std::ifstream in(std::string(WHOLE_RUN_DATA) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Small array limits: a run of a few hundred points and reflections.
const char* const kDimensions =
    "MaxPOINT  = 6000     ! points (and reflections)\n"
    "MaxREFLX  = 3000     ! reflections\n"
    "MaxPARAM  = 120      ! refinable parameters\n"
    "MaxOVERL  = 800      ! overlapping reflections\n";

std::string Slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rivano::Capture_Sink& sink = fuzz::Run_File_Messages(true);
  static const bool ready = [] {
    ::unsetenv("RIVANO");
    for (const char* f : {"run.dat", "run_xray.dat", "run_neutron.dat", "run.int", "run.bac"})
      fuzz::Scratch_File(f, Data_Text(f));
    fuzz::Scratch_File("rivano.dim", kDimensions);
    // One cycle: after it, the hooks between cycles ask the loop to finish, as a finish
    // request does (the request hook is called for a pattern 1 with Ls2 -4; its Ls2 is
    // given back).
    static int ls2 = 0;
    rivano::Between_Cycles() = rivano::Between_Cycles_Hooks{
        [](int) {
          ls2 = rivano::Pcr_Model_State().Head.Pat[0].Ls2;
          rivano::Pcr_Model_State().Head.Pat[0].Ls2 = -4;
        },
        [](int& cycle) {
          rivano::Pcr_Model_State().Head.Pat[0].Ls2 = ls2;
          cycle = rivano::Pcr_Model_State().Head.NCY + 1;
        }};
    return true;
  }();
  (void)ready;
  // A run too large for these limits is refused by the set-up; nothing the input names is
  // left from an earlier input.
  for (const char* f : {"run.out", "run.sum", "run.prf", "run.new", "run.out.bak", "run.sum.bak", "run.prf.bak"})
    std::filesystem::remove(f);
  fuzz::Input_File("run.pcr", fuzz::Text(data, size));
  rivano::Run_Request request;
  request.Code = "run";
  // A single-pattern neutron seed (its title says so) reads the neutron pattern.
  const std::string_view text = fuzz::Text(data, size);
  const std::string_view title = text.substr(0, std::min<std::size_t>(text.find('\n'), 200));
  request.Data_Name = title.find("neutron") != std::string_view::npos ? "run_neutron" : "run";
  // A single-crystal seed reads integrated intensities.
  request.Data_Ext = title.find("single crystal") != std::string_view::npos ? ".int" : ".dat";
  bool stopped = false;
  try {
    rivano::Run_Refinement(request);
  } catch (const fuzz::Run_Stop&) {
    stopped = true;
  }
  // Whatever was left open by a stop is closed before the next input.
  for (int u = 1; u <= 499; ++u)
    if (u != units::STDIN_UNIT && u != units::STDOUT_UNIT) units::Close(u);
  if (getenv("WHOLE_RUN_DEBUG"))
    fprintf(stderr, "%s %s\n", stopped ? "stopped:" : "ended", stopped && !sink.boxes.empty() ? sink.boxes.back().c_str() : "");
  if (stopped) {
    // The stop box is the last thing shown, and the listing (when the run had opened it)
    // ends with the same text.
    FUZZ_CHECK(!sink.boxes.empty());
    const std::string out = Slurp("run.out");
    if (!out.empty()) {
      std::string box(ftext::Trim(sink.boxes.back()));
      if (box.size() > 60) box.resize(60);
      FUZZ_CHECK_MSG(out.find(box) != std::string::npos, box);
    }
  }
  return 0;
}
