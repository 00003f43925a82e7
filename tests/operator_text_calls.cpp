/*
 * Wraps five in-process readers of operator text as calls that take a folder and return a
 * Run_Outcome. Each factory only stores the file name; the reading happens when the returned call
 * is run on a folder. The three file readers call library code and turn its result or error flag
 * into a status, while the two dialog readers play a script through the headless kit and judge the
 * transcript. Error flags, reader notes, script and transcript live outside the calls, so each
 * call prepares the state it relies on before it reads.
 */
#include "tests/operator_text_calls.h"

#include <fstream>
#include <sstream>

#include "editor/phases/phases_dialog.h"
#include "editor/shell/editor_shell.h"
#include "lib/io/structure_files.h"
#include "lib/magnetic/mag_structure_block.h"
#include "lib/magnetic/magnetic_cif.h"
#include "lib/magnetic/magnetic_groups.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "refine/pcr/phase_symmetry.h"
#include "tools/gyrane/gyrane_window.h"
#include "tools/lumeno/lmv_file.h"

namespace operator_calls {

using program_test::Slurp;

namespace {

std::string Without_Folder(const std::string& text, const fs::path& folder) {
  return program_test::Without_Folder(text, folder.string());
}

// The notes of the structure reader, one a line.
std::string Notes() {
  std::string out;
  for (const std::string& n : gemlat::Structure_Read_Notes()) out += n + "\n";
  return out;
}

}  // namespace

Call Lumeno_File(const std::string& name) {
  // The name is captured by value because the call outlives the reference passed to the factory.
  return [name](const fs::path& folder) {
    lumeno::Lmv_Model m;
    std::string message;
    Run_Outcome o;
    o.status = lumeno::Read_Lmv_File((folder / name).string(), m, message) ? 0 : 1;
    o.err = Without_Folder(message, folder);
    for (const std::string& n : m.Notes) o.out += Without_Folder(n, folder) + "\n";
    return o;
  };
}

Call Magnetic_Cif_File(const std::string& name) {
  return [name](const fs::path& folder) {
    gemlat::Cell_Type cell;
    gemlat::Magnetic_Space_Group_Type group;
    gemlat::Magnetic_Atom_List_Type atoms;
    // The status below comes from this shared error flag, so a failure left by an earlier call
    // would otherwise count against this file.
    gemlat::Reset_Magnetic_Error();
    gemlat::Read_Magnetic_Cif_File((folder / name).string(), cell, group, atoms);
    Run_Outcome o;
    o.status = gemlat::Mag_Error ? 1 : 0;
    o.err = Without_Folder(gemlat::Mag_Error_Message, folder);
    o.out = Without_Folder(Notes(), folder);
    return o;
  };
}

Call Magnetic_Block_File(const std::string& name) {
  return [name](const fs::path& folder) {
    gemlat::File_Line_List_Type lines;
    gemlat::Reset_Structure_IO_Error();
    gemlat::Read_File_Line_List((folder / name).string(), lines);
    // Cleared after the lines are loaded, so that the outcome holds only notes made while the
    // block itself is read.
    gemlat::Clear_Structure_IO_Notes();
    int first = 0, last = 0;
    gemlat::Magnetic_Structure_Type s;
    gemlat::Magnetic_Atom_List_Type atoms;
    gemlat::Magnetic_Domain_Type d;
    gemlat::Read_Mag_Structure_Block(lines, first, last, s, atoms, nullptr, &d);
    Run_Outcome o;
    o.status = gemlat::Mag_Error ? 1 : 0;
    o.err = gemlat::Mag_Error_Message;
    o.out = Notes();
    return o;
  };
}

Call Gyrane_Generators(const std::string& name) {
  return [name](const fs::path& folder) {
    std::string line = Slurp((folder / name).string());
    // The script is read by lines, so only the text before the first newline may go into the field
    // command; a file without a newline is used whole.
    if (const std::size_t end = line.find('\n'); end != std::string::npos) line.resize(end);
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    kit::headless::Set_Script("field 102 1037 " + line + "\npush 102 1004\nclose 0\n");
    Run_Outcome o;
    const int status = gyrane::Run_Gyrane();
    const std::string t = kit::headless::Transcript();
    // A refusal is an error box; what the rule says otherwise, an information box.
    o.status = status != 0 || t.find("Error Message") != std::string::npos ? 1 : 0;
    o.out = t;
    return o;
  };
}

Call Cardel_Symmetry_Dialog(const std::string& name) {
  return [name](const fs::path& folder) {
    const std::string old_home = osys::Get_Env("HOME").value_or("");
    fs::create_directories(folder / "home");
    osys::Set_Env("HOME", (folder / "home").string());
    const std::string old_dir = osys::Current_Directory();
    // Paths built from the folder are used after this change, so the folder must be absolute.
    osys::Change_Directory(folder.string());
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    Run_Outcome o;
    // The operators typed: "! typed text" lines after the phase, one an operator, into the
    // dialog switched to operators given one by one.
    std::vector<std::string> typed;
    // The prefix is 8 characters long: "! typed -x,-y,-z" gives "-x,-y,-z".
    for (const std::string& l : program_test::Lines(Slurp((folder / name).string())))
      if (l.rfind("! typed ", 0) == 0) typed.push_back(l.substr(8));
    std::string script = "field 148 1236 2\nfield 145 1234 " + std::to_string(typed.size()) + "\n";
    // Operators fill the grid in pairs, odd ones in column 2 and even ones in column 5: k = 1 goes
    // to row 1 column 2, k = 2 to row 1 column 5, k = 3 to row 2 column 2.
    for (std::size_t k = 1; k <= typed.size(); ++k)
      script += "cell 145 1237 " + std::to_string(k % 2 == 1 ? 2 : 5) + " " + std::to_string((k + 1) / 2) + " " + typed[k - 1] + "\n";
    kit::headless::Set_Script("menu 40005\n");
    if (cardel::Editor_Main({(folder / name).string()}) == 0 && rivano::Pcr_Model_State().Read_Complete) {
      // Drops what the editor said while loading, so an error box found below comes from the
      // dialog.
      kit::headless::Clear_Transcript();
      kit::headless::Set_Script(script + "push 148 1\nbox ok\npush 148 2\n");
      cardel::Show_Symmetry_Dialog(1, 0);
      const std::string t = kit::headless::Transcript();
      // Refused: an error box says why (and Cancel leaves the dialog).
      o.status = t.find("Error Message") != std::string::npos ? 1 : 0;
      o.out = t;
    } else {
      o.err = "the control file does not read\n" + kit::headless::Transcript();
    }
    // Directory and HOME belong to the whole process, so both are put back for the calls that
    // follow.
    osys::Change_Directory(old_dir);
    osys::Set_Env("HOME", old_home);
    return o;
  };
}

}  // namespace operator_calls
