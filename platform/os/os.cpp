// Placeholder bodies so that code written against the header links; replaced by the real ones.
#include "platform/os/os.h"

namespace osys {
const char* OS_Tag() { return {}; }
char Separator() { return {}; }
std::optional<std::string> Get_Env(std::string_view) { return {}; }
bool Set_Env(std::string_view, std::string_view) { return false; }
bool Directory_Exists(std::string_view) { return false; }
bool Make_Directory(std::string_view) { return false; }
bool Change_Directory(std::string_view) { return false; }
std::string Current_Directory() { return {}; }
std::vector<Dir_Entry> List_Directory(std::string_view, std::string_view) { return {}; }
bool Copy_File(std::string_view, std::string_view) { return false; }
bool Delete_File(std::string_view) { return false; }
bool Rename_File(std::string_view, std::string_view) { return false; }
bool File_Exists(std::string_view) { return false; }
File_Attributes Get_Attributes(std::string_view) { return {}; }
bool Write_File_Atomically(std::string_view, std::string_view) { return false; }
Date_Time Now() { return {}; }
void Set_Clock(std::function<Date_Time()>) {}
double Cpu_Seconds() { return {}; }
Run_Result Run(const std::vector<std::string>&, const Run_Options&) { return {}; }
void Set_Run_Hook(std::function<Run_Result(const std::vector<std::string>&, const Run_Options&)>) {}
}  // namespace osys
