// The request file of a running refinement: the input is the file. A request may finish
// the cycles (the cycle number becomes NCY + 1) or stop the program (the stop box, then
// the stop routine); anything else changes nothing.
#include <filesystem>
#include <fstream>

#include "fuzz/fuzz_support.h"
#include "platform/os/os.h"
#include "platform/os/stop.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/pcr_model.h"
#include "refine/model/stop_request.h"

namespace {
struct Stopped {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static rivano::Capture_Sink sink;
  static const bool ready = [] {
    osys::Set_Env("RIVANO", fuzz::Scratch_Dir());
    rivano::Set_Message_Sink(&sink);
    osys::Set_Stop_Hook([](int status) {
      FUZZ_CHECK(status != 0);
      throw Stopped{};
    });
    return true;
  }();
  (void)ready;
  sink.lines.clear();
  sink.boxes.clear();
  const std::string path = rivano::Stop_Request_File();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  rivano::Pcr_Model_State().Head.NCY = 5;
  int cycle = 2;
  bool stopped = false;
  try {
    rivano::Check_Stop_Request(cycle);
  } catch (const Stopped&) {
    stopped = true;
  }
  FUZZ_CHECK(cycle == 2 || cycle == 6);
  FUZZ_CHECK(!stopped || (sink.boxes.size() == 1 && sink.boxes[0] == "RIVANO INTERRUPTED"));
  FUZZ_CHECK(!(stopped && cycle == 6));
  return 0;
}
