// Placeholder bodies so that code written against the header links; replaced by the real ones.
#include "platform/units/units.h"

namespace units {
int Open(int, std::string_view, const Open_Options&) { return 1; }
int Close(int, std::string_view) { return 1; }
Unit_Info Inquire_Unit(int) { return {}; }
bool Inquire_Name(std::string_view, int&) { return false; }
bool File_Exists(std::string_view) { return false; }
int Free_Unit(int, int) { return 1; }
int Write_Record(int, std::string_view) { return 1; }
int Write_Partial(int, std::string_view) { return 1; }
int Read_Record(int, std::string&) { return 1; }
int Rewind(int) { return 1; }
int Backspace(int) { return 1; }
int End_File(int) { return 1; }
int Flush(int) { return 1; }
void Flush_All() {}
int Write_Items(int, std::string_view, std::span<const fortio::Item>) { return 1; }
int Write_List_Items(int, std::span<const fortio::Item>) { return 1; }
fortio::Status Read_Items(int, std::string_view, std::span<fortio::Target>) { return {}; }
fortio::Status Read_List_Items(int, std::span<fortio::Target>) { return {}; }
int Write_Bytes(int, const void*, std::size_t) { return 1; }
int Read_Bytes(int, void*, std::size_t) { return 1; }
int Write_I32(int, std::int32_t) { return 1; }
int Write_F32(int, float) { return 1; }
int Write_F64(int, double) { return 1; }
int Read_I32(int, std::int32_t&) { return 1; }
int Read_F32(int, float&) { return 1; }
int Read_F64(int, double&) { return 1; }
int Seek(int, std::int64_t) { return 1; }
void Set_Output_Sink(int, Sink) {}
void Set_Input_Source(std::function<bool(std::string& record)>) {}
const std::string& Last_Message() { static const std::string none; return none; }
void Reset_All() {}
}  // namespace units
