// The toolbar's resources (menu, tool bar, dialogs), its message loop, the refinement run
// with the programs started after it, the preferences and script dialogs, and the command
// dispatch of every menu item and tool-bar button.
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/kit/message_windows.h"
#include "platform/fortio/fortio.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"
#include "tools/rivbar/toolbar.h"

namespace rivbar {

namespace {

using namespace kit;

std::string Code() { return ftext::Trimmed_Both(State().Current_Code); }
bool Exists(const std::string& f) { return osys::File_Exists(f); }

const char* const kNotDefined = "---- Not Defined ----";
// Web addresses (the implementer's settings).
const char* const kCalculatorPage = "https://rivano-suite.org/quilfor";
const char* const kNewsPage = "https://rivano-suite.org/news";
const char* const kDownloadPage = "https://rivano-suite.org/download";

// A program on the current code: its file CODE+e1 (or CODE+e2) when there, else none.
void Rule_A(const char* program, const char* e1, const char* e2, bool console, bool refresh) {
  const std::string c = Code();
  std::vector<std::string> args;
  if (!c.empty()) {
    if (Exists(c + e1)) args = {c + e1};
    else if (e2 && Exists(c + e2)) args = {c + e2};
  }
  Launch_Program(program, Mode_Go_On, args, console);
  if (refresh) Refresh_File_Menus();
}

struct Kind_Item {
  int command;
  const char* text;
  const char* kind;
  const char* pattern;
};
const std::vector<std::pair<const char*, std::vector<Kind_Item>>>& Kind_Popups() {
  static const std::vector<std::pair<const char*, std::vector<Kind_Item>>> p = {
      {"Input Control Files of RVS",
       {{40035, "GMX (General Input Files)", "General Input File", "*.gmx"},
        {40126, "DIC (DicVol Input Files)", "DicVOL input Files", "*.dic"},
        {40048, "FLTS (Faults files)", "Faults input File", "*.flts"},
        {40051, "LMV (Lumeno Files)", "Lumeno File", "*.lmv;*.gmx"},
        {40031, "INP (Fourier Input Files)", "Input Fourier File", "*.inp"},
        {40018, "PCR (Rivano Input Control Files)", "Input Control File", "*.pcr"},
        {40037, "RED ( Input sifterc Files)", "Input sifterc File", "*.red"},
        {40065, "SAT (Input file for Kovane)", "Input file for Kovane", "*.sat"},
        {40033, "SMB (Input Modana Files)", "Input Modana File", "*.smb"}}},
      {"Input Data/Intensity Files",
       {{40019, "DAT (Input Data Files)", "Input Data File", "*.dat"},
        {40027, "INT (Integrated Intensity Files)", "Integrated Intensity File", "*.int"},
        {40021, "SHP (Numerical Profile Files)", "Numerical Profile File", "*.shp"},
        {40059, "XY, XYS (XY or XYS files, Instr=10)", "XY/XYS File", "*.xy; *.xys"}}},
      {"Output Files of RVS",
       {{40029, "ATM (Atom List Files)", "Atom List File", "*.atm"},
        {40017, "BAC (Background Files)", "Background File", "*.bac"},
        {40032, "MDO (Output Modana Information)", "Output Modana File", "*.mdo"},
        {40036, "BVS ( Bond Valence Information Files)", "Bond Valence Information File", "*.bvs"},
        {40030, "DIS (Geometric Calculations Files)", "Geometric Calculations File", "*.dis"},
        {40023, "MIC (Microstructural Information Files)", "Microstructural Information File", "*.mic"},
        {40024, "OUT (General Output Information)", "Output General File", "*.out"},
        {40056, "PKS (Peaks from Fourier Maps)", "Peaks from Fourier Maps", "*.pks"},
        {40052, "PRF (Profile Refinement Files)", "Profile Refinement File", "*.prf"},
        {40066, "SUP (Output File of Kovane)", "Kovane Output File", "*.kup"},
        {40026, "SUB (Profile Output Files)", "Profile Output File", "*.sub"},
        {40028, "SYM (Symmetry Output Files)", "Symmetry Output File", "*.sym"}}},
      {"Information/tpcr/Correction/IRF Files",
       {{40034, "CIF (Crystallographic Information Files)", "Crystallographic Information File", "*.cif"},
        {40135, "mCIF (Magnetic CIF)", "Magnetic Crystallographic Information File", "*.mcif"},
        {40022, "COR (Intensity Correction Files)", "Intensity Correction File", "*.cor"},
        {40020, "IRF  (Instrumental Resolution Files)", "Instrumental Resolution File", "*.irf"},
        {40025, "SUM (Summary Information Files)", "Summary Information File", "*.sum"},
        {40131, "TPCR (Info to be pasted in PCR files)", "Info to be Pasted in PCR Files", "*.tpcr"}}},
      {"Reflections Files",
       {{40039, "COL (Reflections Files)", "Reflection File", "*.col"},
        {40042, "FOU ( Structure Factors Files)", "Structure Factors File", "*.fou"},
        {40041, "FSQ ( Reflections Data Files)", "Reflections Data File", "*.fsq"},
        {40038, "HKL ( General Reflections Files)", "General Reflections File", "*.hkl"},
        {40057, "MRG (Merged reflection Files)", "Merged reflection File", "*.mrg"},
        {40040, "REJ (Rejected Reflections Files )", "Rejected Reflections File", "*.rej"}}},
  };
  return p;
}

// Documents: help files (H2, H3), manuals (D1, D2), text files (T).
enum Doc_Rule { H2, H3, D1, D2, T };
struct Doc_Item {
  int command;
  const char* text;
  Doc_Rule rule;
  const char* name;
};
const std::vector<Doc_Item>& Help_Items() {
  static const std::vector<Doc_Item> d = {
      {40074, "Modana", H2, "modana"}, {40046, "Valora", H2, "valorac"}, {40047, "sifterc", H2, "sifterc"},
      {40083, "Selvane", H3, "Selvane"}, {40086, "Dicvol06", H3, "dicvol06"}, {40092, "Cardel", H3, "cardel"},
      {40062, "Fourier", H3, "fourier"}, {40090, "Lumeno", H3, "lumeno"}};
  return d;
}
const std::vector<Doc_Item>& Pdf_Items() {
  static const std::vector<Doc_Item> d = {
      {40077, "Modana", D2, "modana.pdf"}, {40080, "Valora", D2, "valorac.pdf"}, {40075, "sifterc", D1, "sifterc.pdf"},
      {40084, "Selvane", D1, "Selvane.pdf"}, {40087, "Dicvol06", D1, "dicvol06.pdf"}, {40093, "Cardel", D2, "cardel.pdf"},
      {40064, "Faults", D2, "Faults_Manual.pdf"}, {40089, "Fourier", D2, "fourier.pdf"},
      {40098, "Rivano", D1, "Rivano_Manual.pdf"}, {40049, "Rivano Flipping Ratios", D1, "Flipping_Ratios_in_Rivano.pdf"},
      {40099, "Rivano TOF", D1, "TOF_Rivano.pdf"}, {40121, "Trevol", D1, "Trevol.pdf"},
      {40008, "Pairan", D1, "Short_guide_to_Pairan.pdf"},
      {40137, "PDF Refinements (Math)", D1, "Computational_aspects_PDF_refinement.pdf"},
      {40091, "Lumeno", D1, "Manual_Lumeno.pdf"}, {40095, "Grafel", D1, "grafel.pdf"}};
  return d;
}
const std::vector<Doc_Item>& Text_Items() {
  static const std::vector<Doc_Item> d = {
      {40079, "Modana", T, "modana.inf"}, {40081, "Valora", T, "valorac.inf"}, {40082, "sifterc", T, "sifterc.inf"},
      {40085, "Selvane", T, "Selvane.inf"}, {40088, "Dicvol06", T, "dicvol06.inf"}, {40054, "Ito15", T, "ito15.inf"},
      {40094, "Kovane", T, "Kovane.inf"}, {40058, "Kaleo", T, "Kaleo.inf"}, {40015, "SuperCell", T, "SuperCell.inf"},
      {40073, "Treor90", T, "treor90.inf"}, {40096, "Grafel", T, "grafel.inf"}};
  return d;
}
const std::vector<Doc_Item>& News_Items() {
  static const std::vector<Doc_Item> d = {{40061, "Rivano", T, "rivanoc.inf"}, {40097, "Grafel", T, "grafel.new"}};
  return d;
}

void Open_Doc(const Doc_Item& d) {
  const Toolbar_State& s = State();
  const std::string name = d.name;
  switch (d.rule) {
    case H3:
      if (s.OS_Tag == "WIND") WHelpFile(s.Help_Directory + name + ".chm");
      else if (s.OS_Tag == "LINU") WHelpFile(s.Help_Directory + name + ".html");
      else Open_Document(s.Help_Directory + name + ".html");
      break;
    case H2:
      if (s.OS_Tag == "WIND") WHelpFile(s.Help_Directory + name + ".chm");
      else Open_Document(s.Help_Directory + name + ".html");
      break;
    case D1:
      if (s.OS_Tag == "MACO") Open_Document(s.Docs_Directory + name);
      else WHelpFile(s.Docs_Directory + name);
      break;
    case D2: Open_Document(s.Docs_Directory + name); break;
    case T: Edit_File(s.Docs_Directory + name); break;
  }
}
const Doc_Item* Find_Doc(int command) {
  for (const auto* list : {&Help_Items(), &Pdf_Items(), &Text_Items(), &News_Items()})
    for (const Doc_Item& d : *list)
      if (d.command == command) return &d;
  return nullptr;
}
const Kind_Item* Find_Kind(int command) {
  for (const auto& [name, items] : Kind_Popups())
    for (const Kind_Item& k : items)
      if (k.command == command) return &k;
  return nullptr;
}

// Dialog ids.
enum : int { kDimensions = 101, kAbout = 102, kScript = 103, kPreferences = 108 };

}  // namespace

void Register_Toolbar_Resources() {
  std::vector<Menu_Row> rows;
  auto popup = [&](int level, const char* caption, int id = 0, const char* status = "") {
    rows.push_back({.level = level, .kind = Item_Popup, .id = id, .caption = caption, .status_text = status});
  };
  auto item = [&](int level, int id, const std::string& caption, const char* status = "") {
    rows.push_back({.level = level, .kind = Item_Command, .id = id, .caption = caption, .status_text = status});
  };
  auto separator = [&](int level) { rows.push_back({.level = level, .kind = Item_Separator}); };
  popup(0, "&File", 40001, "File");
  item(1, 40043, "Select Working Directory...", "Select Working Directory");
  item(1, 40055, "Remove current selected file from TB");
  separator(1);
  static const int popup_ids[5] = {40128, 40134, 40127, 40129, 40130};
  int pi = 0;
  for (const auto& [name, items] : Kind_Popups()) {
    popup(1, name, popup_ids[pi++]);
    for (const Kind_Item& k : items) item(2, k.command, k.text);
  }
  separator(1);
  item(1, 40009, "&Exit", "Quit from Rivano Program");
  popup(0, "Programs", 40002);
  item(1, 40003, "Editor", "Run Editor Program");
  item(1, 40011, "Open a terminal");
  item(1, 40122, "Explorer/File Manager");
  separator(1);
  item(1, 40006, "Sifter", "Run Sifter");
  item(1, 40007, "Selvane", "Run Selvane");
  item(1, 40102, "Dicvol");
  item(1, 40109, "Treor-90", "Run TREOR-90");
  item(1, 40118, "Kovane");
  item(1, 40067, "Quilfor");
  item(1, 40069, "Quilforcon");
  item(1, 40120, "Trevol");
  item(1, 40132, "Peltra");
  item(1, 40123, "Magpeltra");
  item(1, 40124, "Corvex");
  item(1, 40125, "Magdot");
  item(1, 40115, "Open Voxim");
  separator(1);
  item(1, 40103, "Cardel", "Run Cardel");
  item(1, 40104, "Rivano", "Run Rivano");
  item(1, 40053, "Faults");
  item(1, 40133, "Pairan");
  item(1, 40108, "Grafel", "Run Grafel-2006, the plotting program");
  item(1, 40107, "Lumeno", "Run Lumeno Program");
  separator(1);
  item(1, 40105, "Ondara", "Run Ondara");
  item(1, 40101, "Valora", "Run Valora");
  item(1, 40110, "Modana", "Run Modana");
  item(1, 40113, "Kalkor", "Run Kalkor");
  separator(1);
  popup(1, "External Programs", 40044);
  for (int id : {40117, 40112, 40114}) item(2, id, kNotDefined);
  item(0, 40010, "Settings", "Settings of Toolbar Program");
  item(0, 40071, "RV Dimensions");
  item(0, 40070, "Run a Script");
  item(0, 40136, "Edit Results");
  popup(0, "&Help", 40004, "Help");
  popup(1, "Manuals", 40012, "User's Guides");
  popup(2, "Help Files", 40045);
  for (const Doc_Item& d : Help_Items()) item(3, d.command, d.text);
  popup(2, "PDF Files", 40076);
  for (const Doc_Item& d : Pdf_Items()) item(3, d.command, d.text);
  popup(2, "Text Files", 40078);
  for (const Doc_Item& d : Text_Items()) item(3, d.command, d.text);
  separator(2);
  popup(2, "News...", 40063);
  for (const Doc_Item& d : News_Items()) item(3, d.command, d.text);
  item(3, 40100, "Quilfor");
  separator(2);
  item(2, 40050, "Cardel Manual (HTML)");
  item(2, 40072, "Quilfor (HTML)");
  item(2, 40106, "Quilfor (HTML, Web)");
  item(2, 40060, "Local Rivano News (HTML)");
  item(2, 40068, "Local Grafel News (HTML)");
  separator(1);
  item(1, 40016, "Rivano News (Web)", "Last news from Rivano Suite");
  item(1, 40013, "Check for Updates", "Connect to the Web Page of Rivano Suite");
  separator(1);
  item(1, 40014, "About", "About");
  const Menu_Resource menus[] = {{.id = 30001, .rows = rows}};
  Register_Menus(menus);
  const std::vector<Toolbar_Button> buttons = {
      {40005, "Search Input Files", "search"}, {40003, "Run Editor", "editor"}, {0, "", ""},
      {40006, "Run Sifter", "sifterc"}, {40007, "Run Selvane", "selvane"}, {40102, "Run DICVOL", "dicvol"},
      {40109, "Run TREOR-90", "treor"}, {40118, "Run  kovane", "kovane"}, {0, "", ""},
      {40103, "Run Cardel", "cardel"}, {40119, "Cardel 2.0", "ncardel"}, {40104, "Run Rivano", "rivano"},
      {40053, "Run FAULTS", "faults"}, {40120, "Run Trevol", "trevol"},
      {40111, "Run Grafel-2006", "grafel2006"}, {40107, "Run Lumeno", "lumeno"}, {0, "", ""},
      {40105, "Run Ondara", "ondara"}, {40101, "Run Valora", "valora"}, {40110, "Run Modana", "modana"},
      {40113, "Run Crystallographic Calculator", "kalkor"}, {40133, "Run the program Pairan", "pairan"}, {0, "", ""},
      {40116, "Run VESTA", "vesta"}, {40139, "Run Dysnomia", "dysnomia"}, {40117, "", "tool1"}, {40112, "", "tool2"},
      {40114, "", "tool3"}, {0, "", ""}, {40013, "Connect to the Rivano Web", "web"}};
  const Toolbar_Resource bars[] = {{.id = 30101, .buttons = buttons}};
  Register_Toolbars(bars);

  auto label = [](int id, const char* text) { return Control_Row{.id = id, .kind = Ctl_Label, .caption = text}; };
  auto edit = [](int id, const char* text = "") { return Control_Row{.id = id, .kind = Ctl_Edit, .caption = text}; };
  auto button = [](int id, const char* text, int flags = 0) {
    return Control_Row{.id = id, .kind = Ctl_Push_Button, .caption = text, .flags = flags};
  };
  auto check = [](int id, const char* text) { return Control_Row{.id = id, .kind = Ctl_Check_Box, .caption = text}; };
  const Dialog_Resource dialogs[] = {
      {.id = kDimensions,
       .caption = "Setting the dimensions of Rivano Arrays",
       .rows = {label(1007, "Maximum number of data points per pattern"),
                {.id = 1048, .kind = Ctl_Integer_Spinner, .caption = "50000"},
                label(1008, "Maximum number of reflections"), {.id = 1049, .kind = Ctl_Integer_Spinner, .caption = "20000"},
                label(1009, "Maximum number of free parameters"), {.id = 1050, .kind = Ctl_Integer_Spinner, .caption = "300"},
                label(1010, "Maximum number of reflections contributing to a point"),
                {.id = 1051, .kind = Ctl_Integer_Spinner, .caption = "2000"},
                label(1013, "Fractional size of the windows reserved for rivanow"),
                {.id = 1052, .kind = Ctl_Real_Edit, .caption = "0.70000", .format = "(F8.5)"},
                button(1, "OK", Ctl_Default), button(2, "Cancel")},
       .width = 311,
       .height = 147},
      {.id = kAbout,
       .caption = "About...",
       .rows = {label(1020, "Version:"), {.id = 1021, .kind = Ctl_Edit, .flags = Ctl_Read_Only},
                label(1024, "Date:"), {.id = 1023, .kind = Ctl_Edit, .flags = Ctl_Read_Only},
                label(1025, "Program:"), {.id = 1022, .kind = Ctl_Edit, .flags = Ctl_Read_Only},
                button(1, "OK", Ctl_Default)}},
      {.id = kScript,
       .caption = "Running a Script File or a Program",
       .rows = {label(1007, "Name of the Program/Script:"), edit(1046), button(1047, "Browse"), button(1, "OK", Ctl_Default),
                button(2, "Cancel")}},
      {.id = kPreferences,
       .caption = "Settings for Rivano Suite Toolbar",
       .rows = {{.id = 1006, .kind = Ctl_Group_Box,
                 .caption = "Rivano Suite Programs: control the automatic run of a program after running Rivano"},
                check(1011, "Run automatically Fourier"), check(1012, "Run automatically Grafel-2006"),
                check(1028, "Run automatically Grafel"), check(1029, "Run automatically Lumeno"),
                check(1031, "Run automatically VESTA"), check(1030, "Run Rivano Console (rivanoc) instead of rivanow"),
                {.id = 1002, .kind = Ctl_Group_Box, .caption = "General Programs"},
                label(1007, "Editor:"), edit(1014), button(1040, "Browse"),
                label(1008, "Browser:"), edit(1015), button(1041, "Browse"),
                label(1013, "PDF Viewer:"), edit(1001), button(1042, "Browse"),
                label(1016, "PS Viewer:"), edit(1003), button(1043, "Browse"),
                {.id = 1004, .kind = Ctl_Group_Box, .caption = "External Programs"},
                label(1047, "VESTA"), edit(1053), button(1054, "Browse"),
                label(1048, "Dysnomia"), edit(1037), button(1038, "Browse"),
                label(1018, "Program 1:"), edit(1005), label(1017, "Label Program:"), edit(1019, kNotDefined), button(1034, "Browse"),
                label(1021, "Program 2:"), edit(1020), label(1022, "Label Program:"), edit(1023, kNotDefined), button(1035, "Browse"),
                label(1025, "Program 3:"), edit(1024), label(1026, "Label Program:"), edit(1027, kNotDefined), button(1036, "Browse"),
                check(1032, "Toolbar always on TOP"), label(1044, "Prefix for console programs"), edit(1045),
                button(1, "OK", Ctl_Default), button(2, "Cancel"), button(1033, "Save settings")},
       .width = 440,
       .height = 295},
  };
  Register_Dialogs(dialogs);
}

void Update_External_Menu() {
  const Toolbar_State& s = State();
  const int items[3] = {40117, 40112, 40114};
  for (int i = 0; i < 3; ++i) {
    const bool defined = i < s.Tool_Count;
    WMenuSetState(items[i], Menu_Enabled, defined ? 1 : 0);
    WMenuSetString(items[i], defined ? ftext::Trimmed_Both(s.Tools[static_cast<std::size_t>(i)].Label) : kNotDefined);
  }
  WMenuSetState(40044, Menu_Enabled, s.Tool_Count > 0 ? 1 : 0);
}

void Edit_Preferences() {
  Toolbar_State& s = State();
  const bool win = s.OS_Tag == "WIND";
  WDialogLoad(kPreferences);
  WDialogPutString(1014, ftext::Trimmed_Both(s.Editor_Program));
  WDialogPutString(1015, ftext::Trimmed_Both(s.Browser_Program));
  WDialogPutString(1053, ftext::Trimmed_Both(s.Vesta_Program));
  WDialogPutString(1037, ftext::Trimmed_Both(s.Dysnomia_Program));
  if (win) WDialogFieldState(1001, Field_Disabled);
  else WDialogPutString(1001, ftext::Trimmed_Both(s.PDF_Viewer_Program));
  WDialogPutString(1003, ftext::Trimmed_Both(s.PS_Viewer_Program));
  const int program_fields[3] = {1005, 1020, 1024}, label_fields[3] = {1019, 1023, 1027};
  for (int i = 0; i < 3; ++i) {
    WDialogPutString(program_fields[i], ftext::Trimmed_Both(s.Tools[static_cast<std::size_t>(i)].Program));
    WDialogPutString(label_fields[i], ftext::Trimmed_Both(s.Tools[static_cast<std::size_t>(i)].Label));
  }
  WDialogPutCheckBox(1032, ftext::Trimmed_Both(s.Window_Behaviour) == "onTop" ? 1 : 0);
  WDialogPutCheckBox(1011, s.r_fourier);
  WDialogPutCheckBox(1029, s.r_lmv);
  WDialogPutCheckBox(1031, s.r_vesta);
  WDialogPutCheckBox(1028, s.r_win);
  WDialogPutCheckBox(1012, s.r_w2006);
  WDialogPutCheckBox(1030, s.r_rivanoc);
  WDialogPutString(1045, ftext::Trimmed_Both(s.Console_Prefix));
  WDialogShow(-1, -1, 0, Dlg_Semi_Modeless);
  struct Browse {
    int button, field;
    const char* title;
    std::string* setting;
    int tool;
  };
  const Browse browse[] = {
      {1040, 1014, "Select editor program", &s.Editor_Program, -1},
      {1041, 1015, "Select browser program", &s.Browser_Program, -1},
      {1042, 1001, "Select PDF viewer program", &s.PDF_Viewer_Program, -1},
      {1043, 1003, "Select PostScript viewer program", &s.PS_Viewer_Program, -1},
      {1054, 1053, "Select VESTA program", &s.Vesta_Program, -1},
      {1038, 1037, "Select Dysnomia program", &s.Dysnomia_Program, -1},
      {1034, 1005, "Select external program #1", nullptr, 0},
      {1035, 1020, "Select external program #2", nullptr, 1},
      {1036, 1024, "Select external program #3", nullptr, 2},
  };
  auto apply = [&]() {
    WDialogSelect(kPreferences);
    auto get = [](int id) {
      std::string t;
      WDialogGetString(id, t);
      return ftext::Trimmed_Both(t);
    };
    s.Editor_Program = get(1014);
    s.Browser_Program = get(1015);
    s.Vesta_Program = get(1053);
    s.Dysnomia_Program = get(1037);
    s.PDF_Viewer_Program = win ? std::string() : get(1001);
    s.PS_Viewer_Program = get(1003);
    s.Tool_Count = 0;
    std::array<External_Tool, 3> tools{};
    for (int i = 0; i < 3; ++i) {
      const std::string p = get(program_fields[i]);
      if (p.empty()) continue;
      tools[static_cast<std::size_t>(s.Tool_Count++)] = {get(label_fields[i]).substr(0, 20), p.substr(0, 80)};
    }
    s.Tools = tools;
    Update_External_Menu();
    s.Console_Prefix = get(1045);
    int v = 0;
    WDialogSelect(kPreferences);
    WDialogGetCheckBox(1032, v);
    s.Window_Behaviour = v ? "onTop" : "Expose";
    auto flag = [](int id) {
      int c = 0;
      WDialogGetCheckBox(id, c);
      return c != 0;
    };
    s.r_fourier = flag(1011);
    s.r_w2006 = flag(1012);
    s.r_win = flag(1028);
    s.r_lmv = flag(1029);
    s.r_vesta = flag(1031);
    s.r_rivanoc = flag(1030);
    s.Refinement_Program = s.r_rivanoc ? "rivanoc" : "rivanow";
    Update_Program_Entries();
  };
  for (;;) {
    int kind = 0;
    Win_Message m;
    WMessage(kind, m);
    if (kind == Msg_Close_Request && m.win == kPreferences) break;
    if (kind != Msg_Push_Button || m.win != kPreferences) continue;
    if (m.value1 == 2) break;
    if (m.value1 == 1) {
      apply();
      break;
    }
    if (m.value1 == 1033) {
      apply();
      Write_Settings("dialog_box");
      WDialogSelect(kPreferences);
      continue;
    }
    for (const Browse& b : browse) {
      if (b.button != m.value1) continue;
      if (b.button == 1042 && win) break;
      std::string name = b.setting ? ftext::Trimmed_Both(*b.setting)
                                   : ftext::Trimmed_Both(s.Tools[static_cast<std::size_t>(b.tool)].Program);
      WSelectFile("Programs files|*.exe;*|", Sel_Must_Exist, name, b.title);
      if (Exit_Button() == 1) {
        if (b.setting) *b.setting = ftext::Trimmed_Both(name);
        else s.Tools[static_cast<std::size_t>(b.tool)].Program = ftext::Trimmed_Both(name).substr(0, 80);
        WDialogSelect(kPreferences);
        WDialogPutString(b.field, ftext::Trimmed_Both(name).substr(0, b.setting ? std::string::npos : 80));
      }
      WDialogSelect(kPreferences);
      break;
    }
  }
  WDialogUnload(kPreferences);
}

void Run_Script() {
  const Toolbar_State& s = State();
  WDialogLoad(kScript);
  WDialogShow(-1, -1, 0, Dlg_Semi_Modeless);
  for (;;) {
    int kind = 0;
    Win_Message m;
    WMessage(kind, m);
    if (kind == Msg_Close_Request && m.win == kScript) break;
    if (kind != Msg_Push_Button || m.win != kScript) continue;
    if (m.value1 == 2) break;
    if (m.value1 == 1047) {
      std::string name;
      WSelectFile("Programs/Scripts files|*.exe;*;*.bat|", Sel_Must_Exist | Sel_Change_Dir, name, "Select Script/Program");
      WDialogSelect(kScript);
      if (Exit_Button() == 1) WDialogPutString(1046, name);
      continue;
    }
    if (m.value1 == 1) {
      std::string name;
      WDialogGetString(1046, name);
      std::vector<std::string> argv = Command_Words(s.Console_Prefix);
      if (!ftext::Trimmed_Both(name).empty()) argv.push_back(ftext::Trimmed_Both(name));
      if (IOsCommand(argv) < 0 && !Tell_Console_Prefix_Missing(s.Console_Prefix))
        gemlat::Error_Message("The script " + ftext::Trimmed_Both(name) + " could not be started");
      break;
    }
  }
  WDialogUnload(kScript);
}

void Show_Toolbar_About() {
  // The About box of the suite's programs, on the toolbar's own dialog and texts.
  WDialogLoad(kAbout);
  WDialogPutString(1021, "Toolbar Rivano Suite Program (3.00)");
  WDialogPutString(1023, "July-2017");
  WDialogPutString(1022, "The Rivano Suite toolbar");
  WDialogShow(-1, -1, 0, Dlg_Modal);
  WDialogUnload(kAbout);
}

void Toolbar_Message_Loop() {
  Toolbar_State& s = State();
  s.Exit_Requested = 0;
  Refresh_File_Menus();
  Update_External_Menu();
  Update_Program_Entries();
  for (;;) {
    int kind = 0;
    Win_Message m;
    WMessage(kind, m);
    if (kind == Msg_Menu_Select) {
      Dispatch_Menu_Command(m.value1);
      if (s.Exit_Requested == 1) return;
    } else if (kind == Msg_Close_Request) {
      if (s.Editor_Window >= 1 && m.win == s.Editor_Window) {
        WindowCloseChild(s.Editor_Window);
        s.Editor_Window = -1;
        WindowSelect(0);
        continue;
      }
      WMessageBox(Box_Yes_No, Icon_Question, 1, "Do you really want to quit the Rivano Suite toolbar ?", "Exit");
      if (Exit_Button() == 1) return;
    }
  }
}

bool Toolbar_Needs_No_Data_File(const std::string& pcr, std::string& note) {
  note.clear();
  // A look at the file: the run that reads it tells a block of NULs that ends it.
  std::string whole;
  units::Peek_Whole_Text(pcr, whole);
  std::istringstream in(std::move(whole));
  std::string line;
  int at = 0;   // the lines read
  for (int n = 0; n < 5 && ftext::Get_Line(in, line); ++n) {
    ++at;
    const std::string head = line.substr(0, std::min<std::size_t>(line.size(), 20));
    if (head.find("NPATT") != std::string::npos) return true;
    if (head.find("!Job") == std::string::npos) continue;
    std::string next;
    if (!ftext::Get_Line(in, next)) return false;
    ++at;
    int job = 0;
    fortio::Targets t(job);
    fortio::String_Source src(next);
    fortio::List_Rest rest;
    fortio::List_Given given;
    const fortio::Status st = fortio::Read_List_Records(src, t.view(), rest, given);
    if (st.ok() && given.given[0]) return job >= 2 || job <= -2;   // no abs: -2147483648 has none
    const std::size_t sep = pcr.find_last_of("/\\");
    note = "line " + std::to_string(at) + " of " + (sep == std::string::npos ? pcr : pcr.substr(sep + 1)) +
           ", the job code after !Job: " + (st.ok() ? fortio::No_Value_Why(given, 0) : fortio::List_Failure_Why(st)) +
           ": the run is taken as needing a data file";
    return false;
  }
  return false;
}

int Launch_Refinement() {
  Toolbar_State& s = State();
  const std::string p = ftext::Trimmed_Both(s.Refinement_Program);
  const bool console = p == "rivanoc";
  const std::string c = Code();
  if (c.empty()) {
    Launch_Program(p, Mode_Go_On, {}, console);
    Run_After_Refinement();
    return -1;
  }
  if (!Exists(c + ".pcr")) {
    gemlat::Info_Message("The control file " + c + ".pcr is not there in the folder " + ftext::Trimmed_Both(s.Working_Directory) +
                         ": " + p + " starts without a file");
    s.Current_Code.clear();
    Launch_Program(p, Mode_Go_On);
    Run_After_Refinement();
    return -1;
  }
  bool need_data = true;
  for (const char* e : {".dat", ".xys", ".uxd", ".udf", ".csv", ".xrdml", ".int"})
    if (Exists(c + e)) need_data = false;
  if (need_data) {
    std::string note;
    need_data = !Toolbar_Needs_No_Data_File(c + ".pcr", note);
    if (!note.empty()) gemlat::Info_Message(note);
  }
  std::vector<std::string> args;
  if (need_data) {
    std::string data;
    WSelectFile("Data files|*.dat; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|", Sel_Must_Exist | Sel_Change_Dir, data,
                "Select data file");
    if (Exit_Button() != 1) return -1;
    s.Data_File_Name = data;
    const std::size_t sep = data.rfind(s.Path_Separator);
    const std::string name = sep == std::string::npos ? data : data.substr(sep + 1);
    args = console ? std::vector<std::string>{c, name, "lprompt"} : std::vector<std::string>{c, name};
  } else {
    args = console ? std::vector<std::string>{c, c, "lprompt"} : std::vector<std::string>{c};
  }
  const int status = Launch_Program(p, Mode_Wait, args, console);
  if (status != 0) {
    // A failed run is told, and nothing is started on files it did not write.
    gemlat::Error_Message(status < 0 ? "The refinement program " + p + " could not be started"
                                     : "The refinement program " + p + " ended with the status " + std::to_string(status));
    Refresh_File_Menus();
    return status;
  }
  Run_After_Refinement();
  return status;
}

void Run_After_Refinement() {
  const Toolbar_State& s = State();
  const std::string c = Code();
  if (!c.empty()) {
    if (s.r_fourier) {
      // Each map is waited for; one that fails is told in a box with fourier's reason.
      auto fourier = [](const std::string& f) {
        std::string errors;
        const int status = Launch_Program("fourier", Mode_Wait_Hidden, {f}, false, &errors);
        // (a program that is not installed has been said already)
        if (status != 0 && Program_Installed("fourier")) Tell_Failed_Job("fourier", f, status, errors);
      };
      if (Exists(c + ".inp")) {
        fourier(c + ".inp");
      } else {
        for (int k = 1; k <= 9; ++k) {
          const std::string f = c + "_" + std::to_string(k) + ".inp";
          if (!Exists(f)) break;
          fourier(f);
        }
      }
    }
    // Both plotting choices are grafel-2006 here: it starts once.
    if (s.r_w2006 || s.r_win) Run_Plotter_2006(false);
    if (s.r_lmv) Run_3D_Viewer(false);
    if (s.r_vesta) Run_Vesta(false);
  }
  Refresh_File_Menus();
}

void Dispatch_Menu_Command(int command) {
  Toolbar_State& s = State();
  const std::string c = Code();
  if (const Kind_Item* k = Find_Kind(command)) {
    Select_File_Of_Kind(std::string(k->kind) + "|" + k->pattern + "|");
    return;
  }
  if (const Doc_Item* d = Find_Doc(command)) {
    Open_Doc(*d);
    return;
  }
  const bool win = s.OS_Tag == "WIND";
  switch (command) {
    case 40043: {
      std::string dir = s.Working_Directory;
      WSelectDir(Sel_Change_Dir, dir, "Select Working Directory");
      if (Exit_Button() != 1) return;
      if (dir.empty() || dir.back() != s.Path_Separator) dir += s.Path_Separator;
      s.Working_Directory = dir;
      osys::Change_Directory(dir);
      Refresh_File_Menus();
      Show_Current_File();
      Write_Settings(" ");
      return;
    }
    case 40055:
      Clear_Current_File();
      Refresh_File_Menus();
      return;
    case 40009: s.Exit_Requested = 1; return;
    case 40003: Edit_File(ftext::Trimmed_Both(s.Current_File_Name)); return;
    case 40011: {
      // The terminal starts in the toolbar's current directory, the working directory.
      std::vector<std::string> argv = Command_Words(s.Terminal_Program);
      if (!argv.empty()) IOsCommand(argv);
      return;
    }
    case 40122: {
      std::vector<std::string> argv = Command_Words(s.File_Manager_Program);
      if (argv.empty()) return;
      argv.push_back(ftext::Trimmed_Both(s.Working_Directory));
      IOsCommand(argv);
      return;
    }
    case 40006: Rule_A("sifter", ".red", nullptr, false, true); return;
    case 40007: Launch_Program("selvane", Mode_Go_On); return;
    case 40102: Rule_A(win ? "wdicvol06" : "dicvol06", ".dic", nullptr, !win, true); return;
    case 40109: Rule_A(win ? "wtreor90" : "treor90", ".inp", nullptr, !win, true); return;
    case 40118: Rule_A("kovane", ".sat", nullptr, true, true); return;
    case 40067: Rule_A("quilfor", ".gmx", nullptr, true, true); return;
    case 40069: Rule_A("quilforcon", ".gmx", nullptr, true, true); return;
    case 40120: Rule_A("Trevol", ".gmx", nullptr, true, true); return;
    case 40132: Rule_A("Peltra", ".buf", ".cif", true, true); return;
    case 40123: Rule_A("Magpeltra", ".mcif", nullptr, true, true); return;
    case 40124: Rule_A("corvex", ".gmx", nullptr, true, true); return;
    case 40125:
      Launch_Program("Magdot", Mode_Go_On, {}, true);
      Refresh_File_Menus();
      return;
    case 40115: Launch_Program("Voxim", Mode_Go_On); return;
    case 40103: Rule_A("cardel", ".pcr", nullptr, false, false); return;
    case 40104: Launch_Refinement(); return;
    case 40053: Rule_A("Faults", ".flts", nullptr, true, true); return;
    case 40133: Rule_A("Pairan", ".gmx", nullptr, true, true); return;
    case 40108:
    case 40111:
      if (c.empty()) Launch_Program("grafel-2006", Mode_Go_On);
      else Run_Plotter_2006(true);
      return;
    case 40107:
      if (c.empty()) Launch_Program("lumeno", Mode_Go_On);
      else Run_3D_Viewer(true);
      return;
    case 40105: Rule_A("ondara", ".inp", ".bin", false, false); return;
    case 40101: Rule_A("valora", ".gmx", nullptr, false, true); return;
    case 40110: Rule_A("modanaw", ".smb", nullptr, false, true); return;
    case 40113: Launch_Program("kalkor", Mode_Go_On); return;
    case 40117:
    case 40112:
    case 40114: {
      const int i = command == 40117 ? 0 : command == 40112 ? 1 : 2;
      if (i < s.Tool_Count) Launch_Program(s.Tools[static_cast<std::size_t>(i)].Program.substr(0, 80), Mode_Go_On);
      return;
    }
    case 40010: Edit_Preferences(); return;
    case 40071: Edit_Dimensions(); return;
    case 40070: Run_Script(); return;
    case 40136: {
      if (c.empty()) return;
      std::string name;
      WSelectFile(("Results Files|" + c + "*.*|").substr(0, 256), Sel_Change_Dir, name, "Select Results Files");
      if (Exit_Button() == 1) Edit_File(name);
      return;
    }
    case 40100:
      Edit_File(s.Rivano_Directory + "Html" + s.Path_Separator + "Quilfor" + s.Path_Separator + "QUILFOR_news.txt");
      return;
    case 40050: {
      const std::string h = ftext::Trimmed_Both(s.Help_Directory);
      std::string above;
      const std::size_t last = h.rfind(s.Path_Separator);
      if (last != std::string::npos && last > 0) {
        const std::size_t prev = h.rfind(s.Path_Separator, last - 1);
        if (prev != std::string::npos) above = h.substr(0, prev + 1);
      }
      const std::string page = above + "cardel_htman" + s.Path_Separator + "index.htm";
      if (s.OS_Tag == "MACO") Open_Document(page);
      else WHelpFile(page);
      return;
    }
    case 40072: {
      const std::string page = s.Rivano_Directory + "Html" + s.Path_Separator + "Quilfor" + s.Path_Separator + "quilfor.html";
      if (s.OS_Tag == "MACO") Open_Document(page);
      else WHelpFile(page);
      return;
    }
    case 40106: Open_Web_Page(kCalculatorPage); return;
    case 40060: Open_Doc({40060, "", D1, "Rivano_News.htm"}); return;
    case 40068: Open_Doc({40068, "", D1, "grafel_news.htm"}); return;
    case 40016: Open_Web_Page(kNewsPage); return;
    case 40013: Open_Web_Page(kDownloadPage); return;
    case 40014: Show_Toolbar_About(); return;
    case 40005:
      Select_Input_File();
      Write_Settings(" ");
      return;
    case 40116:
      if (c.empty()) Launch_Program(s.Vesta_Program, Mode_Go_On);
      else Run_Vesta(true);
      return;
    case 40119: {
      const std::string ncardel = s.Rivano_Directory + (win ? "ncardel.exe" : "ncardel");
      if (Exists(ncardel)) Rule_A("ncardel", ".pcr", nullptr, false, false);
      else gemlat::Info_Message("Sorry, this version of Cardel is not implemented yet!");
      return;
    }
    case 40139:
      if (c.empty()) {
        Launch_Program(s.Dysnomia_Program, Mode_Go_On);
      } else if (Exists(c + "_dys.mem")) {
        WMessageBox(Box_Yes_No, Icon_Question, 1, "Do you want to use parameters in *_dys.prf file?", "Run Dysnomia");
        Run_Dysnomia(Exit_Button() == 1);
      } else {
        Run_Dysnomia(false);
      }
      return;
    default: return;   // popups and numbers without an action
  }
}

// A file of the command line that is not there is said, and no file is current.
void Check_Command_Line_File() {
  Toolbar_State& s = State();
  const std::string name = ftext::Trimmed_Both(s.Current_File_Name);
  if (name.empty() || Exists(name)) return;
  gemlat::Error_Message("The file " + name + " is not there in the folder " + ftext::Trimmed_Both(s.Working_Directory) +
                        ": the tool bar starts without a current file");
  s.Current_File_Name.clear();
  s.Current_Code.clear();
  s.Current_Kind.clear();
  Show_Current_File();
}

int Toolbar_Main(const std::vector<std::string>& args) {
  Register_Toolbar_Resources();
  Init_Toolbar_Settings();
  Read_Command_Line(args);
  Open_Toolbar_Window();
  Check_Command_Line_File();
  Toolbar_Message_Loop();
  Write_Settings(" ");
  WindowClose();
  return 0;
}

}  // namespace rivbar
