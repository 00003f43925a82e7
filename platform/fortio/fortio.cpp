// Placeholder bodies so that code written against fortio.h links; replaced by the formatter.
#include "platform/fortio/fortio.h"

namespace fortio {
namespace {
Status Not_Yet() { return Status{Status::IOSTAT_BAD_FORMAT, "formatted I/O not available"}; }
}  // namespace
std::vector<std::string> Write_Records(std::string_view, std::span<const Item>, Status* st, bool*) {
  if (st) *st = Not_Yet();
  return {};
}
std::vector<std::string> Write_List_Records(std::span<const Item>) { return {}; }
Status Read_Records(Record_Source&, std::string_view, std::span<Target>) { return Not_Yet(); }
Status Read_List_Records(Record_Source&, std::span<Target>) { return Not_Yet(); }
bool Check_Format(std::string_view, std::string* m) {
  if (m) *m = "formatted I/O not available";
  return false;
}
}  // namespace fortio
