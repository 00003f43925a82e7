/*
 * Keeps two program-wide lists, dialogs and control uses, appended to in call order without
 * checking for duplicates.
 */
#include "editor/frame/dialog_table.h"

namespace cardel {

namespace {

using namespace kit;

// Created on first use, so modules may register during static initialisation, whatever the order.
std::vector<Dialog_Resource>& Dialog_List() {
  static std::vector<Dialog_Resource> d;
  return d;
}
std::vector<Control_Use>& Use_List() {
  static std::vector<Control_Use> u;
  return u;
}

}  // namespace

void Add_Dialogs(const std::vector<Dialog_Resource>& dialogs) {
  for (const auto& d : dialogs) Dialog_List().push_back(d);
}
void Add_Uses(const std::vector<Control_Use>& uses) {
  for (const auto& u : uses) Use_List().push_back(u);
}

const std::vector<Dialog_Resource>& Dialog_Table() { return Dialog_List(); }
const std::vector<Control_Use>& Use_Table() { return Use_List(); }

}  // namespace cardel
