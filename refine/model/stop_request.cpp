#include "refine/model/stop_request.h"

#include <chrono>

#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {
namespace {

constexpr int kRequestUnit = 66;
std::int64_t Run_Start_Ms = 0;   // modification times before this are an earlier run's

}  // namespace

std::string Stop_Request_File() {
  const std::string folder(ftext::Trim(osys::Get_Env("RIVANO").value_or(std::string())));
  if (ftext::Trim(folder).empty()) return "rivano.tmp";
  return folder + osys::Separator() + "rivano.tmp";
}

void Begin_Stop_Requests() {
  const std::string path = Stop_Request_File();
  if (osys::File_Exists(path)) osys::Delete_File(path);
  Run_Start_Ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
}

void End_Stop_Requests() {
  const std::string path = Stop_Request_File();
  if (osys::File_Exists(path)) osys::Delete_File(path);
}

void Check_Stop_Request(int& cycle) {
  const std::string path = Stop_Request_File();
  const osys::File_Attributes a = osys::Get_Attributes(path);
  if (!a.exists || a.is_directory) return;
  // A request made before this run began (one that could not be removed) is stale.
  // Modification times are kept to the millisecond; one second of grace covers file
  // systems with coarser stamps.
  if (Run_Start_Ms != 0 && a.modified_ms + 1000 < Run_Start_Ms) return;
  units::Open_Options o;
  o.status = "old";
  o.action = "read";
  if (units::Open(kRequestUnit, path, o) != 0) return;   // unreadable: no request
  std::string line;
  const int status = units::Read_Record(kRequestUnit, line);
  units::Close(kRequestUnit);
  if (status != 0) return;                                // empty file: no request
  if (line.size() > 256) line.resize(256);
  const std::string text(ftext::Trim(ftext::Adjustl(line)));
  if (text.empty()) return;
  if (text == "RIVANO STOP REQUIRED") {
    Show_Stop_Warning_Box("RIVANO INTERRUPTED", true);
    return;
  }
  if (text == "RIVANO FINISH REQUIRED") cycle = Pcr_Model_State().Head.NCY + 1;
}

Between_Cycles_Hooks& Between_Cycles() {
  static Between_Cycles_Hooks h{nullptr, [](int& cycle) { Check_Stop_Request(cycle); }};
  return h;
}

void Run_Between_Cycles(int& cycle) {
  const Between_Cycles_Hooks& h = Between_Cycles();
  if (h.Update_Live_Plot) h.Update_Live_Plot(cycle);
  if (Pcr_Model_State().Head.Pat[0].Ls2 == -4 && h.Check_Stop_Request) h.Check_Stop_Request(cycle);
}

}  // namespace rivano
