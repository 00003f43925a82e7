/*
 * Builds the root window's menu and its four tool bars as plain tables and hands them to the kit.
 * Small makers fill in one row or button each, and two lists put these in display order: the whole
 * menu, and the run of buttons that ends two of the bars. Register_Resources joins that run to the
 * heads of those bars, writes out the other two bars and registers the lot. Menu and bars are tied
 * together only by command ids: 40095, for example, is both a row under "Profile fitting" and a
 * button of the single bar. Nothing reaches the kit until Register_Resources runs, and its one
 * static flag is the only state kept here.
 */
#include "plot/state/resources.h"

#include <vector>

#include "platform/kit/kit.h"

namespace grafel {

namespace {

// The rows of the submenu must follow directly at level + 1; the next row at this level or a lower
// one ends it. The id may be 0, as for "User's guides", but such a popup cannot be told from the
// others by its id.
kit::Menu_Row Pop(int level, int id, const char* caption) {
  kit::Menu_Row r;
  r.level = level;
  r.kind = kit::Item_Popup;
  r.id = id;
  r.caption = caption;
  return r;
}
// The id is what identifies the row: captions such as "Enable" and "Clear all" occur under several
// popups, each time with another id.
kit::Menu_Row Cmd(int level, int id, const char* caption) {
  kit::Menu_Row r;
  r.level = level;
  r.kind = kit::Item_Command;
  r.id = id;
  r.caption = caption;
  return r;
}
// Takes the row by value, so it can wrap a maker's result in place within the table. Level, id and
// caption stay as they were, so the row can still be found by its id and enabled later.
kit::Menu_Row Grayed(kit::Menu_Row r) {
  r.enabled = false;
  return r;
}
// Id and caption keep the defaults of Menu_Row. The level has to be that of the rows it divides,
// or the line would fall into another menu.
kit::Menu_Row Sep(int level) {
  kit::Menu_Row r;
  r.level = level;
  r.kind = kit::Item_Separator;
  return r;
}

// The tree is written flat, parent before children, so moving a row can change its parent. "Treor
// Format" at level 3 belongs to "Save peaks" at level 2, which belongs to "Peak detection" at
// level 1; the "Background" popup at level 1 then closes both. The ids of the five "<Empty>" rows
// do not run on: the first is 40038, the others 40067 to 40070, so they cannot be counted up from
// the first. Grayed gives only the starting state: command 40220 enables the spectral line rows
// and disables its own.
std::vector<kit::Menu_Row> Root_Menu() {
  return {
      Pop(0, 40001, "&File"),
      Cmd(1, 40014, "Open Pattern file (*.dat)"),
      Cmd(1, 40016, "Open Rietveld/Profile file (*.prf)"),
      Cmd(1, 40015, "Open Buffer file (*.buf)"),
      Cmd(1, 40157, "Open Raw Data file (MRQ: 5k7, h66)"),
      Cmd(1, 40212, "Open Numor File (KES)"),
      Cmd(1, 40211, "Open KES Instrument + Numors"),
      Cmd(1, 40210, "View Header Numor..."),
      Sep(1),
      Pop(1, 40214, "Save Data as..."),
      Cmd(2, 40208, "Free Format File (.dat)"),
      Cmd(2, 40209, "XY / XYS Data File (.xys)"),
      Cmd(1, 40009, "Save Buffer file..."),
      Cmd(1, 40044, "Save Graphic into file..."),
      Sep(1),
      Cmd(1, 40030, "Quick View PRF"),
      Cmd(1, 40169, "Grafel 2D"),
      Cmd(1, 40179, "Grafel Generic Graphs"),
      Sep(1),
      Cmd(1, 40122, "Print..."),
      Cmd(1, 40019, "Reset"),
      Sep(1),
      Cmd(1, 40038, "1. <Empty>"),
      Cmd(1, 40067, "2. <Empty>"),
      Cmd(1, 40068, "3. <Empty>"),
      Cmd(1, 40069, "4. <Empty>"),
      Cmd(1, 40070, "5. <Empty>"),
      Sep(1),
      Cmd(1, 40005, "E&xit"),
      Pop(0, 40004, "&Plot"),
      Cmd(1, 40021, "Focus"),
      Cmd(1, 40111, "View target at centre"),
      Sep(1),
      Cmd(1, 40027, "Graph 2D"),
      Cmd(1, 40226, "Graph 2D (Log-Scale)"),
      Cmd(1, 40028, "Graph 3D"),
      Cmd(1, 40031, "Graph 2D Contour"),
      Cmd(1, 40227, "Graph 2D Contour (Log-Scale)"),
      Cmd(1, 40125, "Graph 3D Surface"),
      Cmd(1, 40022, "OpenGL 3D model"),
      Pop(0, 40152, "Profiles"),
      Cmd(1, 40141, "Shift"),
      Cmd(1, 40149, "Offset/Align"),
      Cmd(1, 40124, "Scaling X"),
      Cmd(1, 40115, "Scaling Y"),
      Cmd(1, 40036, "Focus Profile"),
      Cmd(1, 40026, "Normalize(Monitor)"),
      Cmd(1, 40102, "Copy profile"),
      Cmd(1, 40023, "Show"),
      Cmd(1, 40025, "Sorting"),
      Cmd(1, 40037, "Delete"),
      Pop(0, 40003, "&Options"),
      Cmd(1, 40110, "Select excluded regions"),
      Cmd(1, 40151, "Insert excluded regions"),
      Cmd(1, 40034, "Admin excluded regions"),
      Cmd(1, 40158, "Playing"),
      Cmd(1, 40033, "Preferences..."),
      Pop(0, 40006, "&X space"),
      Cmd(1, 40042, "2theta"),
      Cmd(1, 40043, "Time (TOF)"),
      Cmd(1, 40017, "d-space"),
      Cmd(1, 40089, "Q-space"),
      Cmd(1, 40081, "s-space"),
      Cmd(1, 40087, "Change wavelength"),
      Cmd(1, 40088, "Change ddt1/dtt2"),
      Pop(0, 40007, "&Calculations"),
      Cmd(1, 40100, "Summation"),
      Cmd(1, 40101, "Difference"),
      Cmd(1, 40123, "Average"),
      Cmd(1, 40162, "Multiply Y / Shift X / Normalize"),
      Cmd(1, 40163, "Apply Eff. Corr."),
      Pop(1, 40035, "Smoothing"),
      Cmd(2, 40090, "Polynomial filtering"),
      Cmd(2, 40020, "Fourier filtering"),
      Pop(1, 40024, "Profile fitting"),
      Cmd(2, 40095, "Enable"),
      Cmd(2, 40099, "Disabled"),
      Cmd(2, 40194, "Auto detection"),
      Cmd(2, 40146, "Clear all"),
      Cmd(2, 40150, "Start/Repeat Refinement"),
      Cmd(2, 40225, "Edit PIK-file"),
      Cmd(2, 40224, "Load PIK/NEW file"),
      Pop(1, 40091, "Peak detection"),
      Cmd(2, 40096, "Enable"),
      Cmd(2, 40097, "Disabled"),
      Cmd(2, 40092, "Auto detection"),
      Cmd(2, 40180, "Satellites detection"),
      Cmd(2, 40147, "Clear all"),
      Cmd(2, 40093, "Insert peak"),
      Cmd(2, 40094, "Delete peak"),
      Pop(2, 40008, "Save peaks"),
      Cmd(3, 40010, "Free Format"),
      Cmd(3, 40098, "Dicvol Format"),
      Cmd(3, 40160, "Ito Format"),
      Cmd(3, 40177, "Kovane Format"),
      Cmd(3, 40191, "Treor Format"),
      Pop(1, 40120, "Background"),
      Cmd(2, 40138, "Enable"),
      Cmd(2, 40139, "Disabled"),
      Cmd(2, 40159, "Auto detection"),
      Cmd(2, 40148, "Clear all"),
      Cmd(2, 40144, "Insert point"),
      Cmd(2, 40145, "Delete point"),
      Cmd(2, 40002, "Save background"),
      Pop(0, 40011, "&Ext. Applications"),
      Cmd(1, 40128, "Open Cmd window"),
      Cmd(1, 40132, "Explorer"),
      Cmd(1, 40107, "Text editor"),
      Cmd(1, 40213, "Prepare a GMX file for Vintor"),
      Cmd(1, 40135, "Run Rivano"),
      Cmd(1, 40117, "Run Cardel"),
      Cmd(1, 40129, "Run Valora"),
      Cmd(1, 40142, "Run Modana"),
      Cmd(1, 40134, "Run Ondara"),
      Cmd(1, 40108, "Run Lumeno"),
      Cmd(1, 40188, "Run Dicvol"),
      Cmd(1, 40192, "Run Ito"),
      Cmd(1, 40178, "Run Kovane"),
      Cmd(1, 40193, "Run Treor"),
      Cmd(1, 40197, "Run Fetchor"),
      Cmd(1, 40207, "Run Vintor"),
      Pop(0, 40012, "&Tools"),
      Grayed(Cmd(1, 40140, "Crystallographic Calc")),
      Cmd(1, 40154, "HKL Gen"),
      Pop(1, 40215, "Spectral Lines"),
      Cmd(2, 40220, "Enable"),
      Grayed(Cmd(2, 40221, "Disabled")),
      Grayed(Cmd(2, 40216, "K-alpha1")),
      Grayed(Cmd(2, 40217, "K-alpha2")),
      Grayed(Cmd(2, 40218, "K-beta")),
      Grayed(Cmd(2, 40219, "L-alpha1 (W)")),
      Cmd(2, 40222, "Settings"),
      Pop(0, 40013, "&Help"),
      Pop(1, 0, "User's guides"),
      Cmd(2, 40082, "Rivano user's guide (ASCII)"),
      Pop(2, 0, "Rivano Manual"),
      Cmd(3, 40085, "PDF file"),
      Cmd(3, 40084, "HTML format"),
      Cmd(2, 40086, "Lumeno user's guide"),
      Cmd(1, 40076, "Grafel-2006 news?"),
      Pop(1, 0, "Rivano news?"),
      Cmd(2, 40121, "RVnews Text Editor"),
      Cmd(2, 40156, "RVnews HTML"),
      Sep(1),
      Cmd(1, 40130, "Grafel-2006/Rivano Web Site"),
      Cmd(1, 40080, "Download Grafel-2006"),
      Cmd(1, 40079, "Download Rivano Suite"),
      Sep(1),
      Cmd(1, 40018, "About"),
  };
}

kit::Toolbar_Button B(int id, const char* tip = "") { return {id, tip, ""}; }
// Id 0 marks an entry without a command, so no real button may use it.
kit::Toolbar_Button Gap() { return {0, "", ""}; }

// Order matters, as the buttons are appended as they stand. The multi bar does not use this list,
// because it has 40153 after 40108 and 40143 in place of 40140; a button added here must be added
// there by hand.
std::vector<kit::Toolbar_Button> Tail_None() {
  return {B(40104, "Edit a PCR file"), B(40117, "Launch PCR editor"), B(40129, "Run valorac"), B(40134, "Run Ondara"),
          B(40142, "Run  Modana"), B(40135, "Run Rivano"), B(40016, "Select a PRF file"), B(40108, "Run Lumeno"),
          B(40161, "Run Rivano sequential refinement"), B(40155, "View result of sequential refinements"),
          Gap(), B(40188, "Run DicVol"), Gap(), B(40140), B(40128, "Open a console window"),
          B(40132, "File manager"), B(40107, "Text editor"), Gap(), B(40130, "Go Grafel-2006 home page"), Gap(),
          B(40019, "Reset program"), Gap(), B(40005, "Exit Program")};
}

// A button of the bar of mode "none" as that bar has it: the same command tells the same in
// every bar.
kit::Toolbar_Button As_In_None(int id) {
  // The temporary list lives until the loop ends, and the button is returned as a copy, so nothing
  // refers to the list afterwards. For 40161 this yields the tip "Run Rivano sequential
  // refinement".
  for (const kit::Toolbar_Button& b : Tail_None())
    if (b.id == id) return b;
  // An id that the list lacks still gives a working entry, with an empty tip.
  return B(id);
}

}  // namespace

void Register_Resources() {
  static bool done = false;
  // The flag alone is not enough: if the kit no longer has the menu, everything is registered
  // again. Only the menu is asked for, and the bars go with it. On the first call the flag is
  // false, so registration goes ahead whatever the kit holds.
  if (done && kit::Menu_Resource_Exists(Menu_Root)) return;
  done = true;
  const std::vector<kit::Menu_Resource> menus = {{Menu_Root, Root_Menu()}};
  kit::Register_Menus(menus);
  std::vector<kit::Toolbar_Button> none = {B(40014, "Open Data File"), B(40044, "Save Plot to File"), Gap(),
                                           B(40122, "Print Plot"), Gap()};
  // The head ends in a gap, which sets the shared buttons apart from "Print Plot".
  for (auto& b : Tail_None()) none.push_back(b);
  // The three enabled/disabled pairs carry the ids of the matching Enable and Disabled rows under
  // "&Calculations", so an id changed in one place must be changed in the other.
  std::vector<kit::Toolbar_Button> single = {B(40014), B(40044), Gap(), B(40122), Gap(),
                                             B(40095, "Profile fitting enabled"), B(40099, "Profile fitting disabled"), Gap(),
                                             B(40096, "Peak detection enabled"), B(40097, "Peak detection disabled"), Gap(),
                                             B(40138, "Background detection enabled"),
                                             B(40139, "Background detection disabled"), Gap(),
                                             B(40110, "Set an excluded region"), Gap()};
  for (auto& b : Tail_None()) single.push_back(b);
  // Written out in full up to the exit button. As_In_None fetches the tips of three buttons from
  // the shared list, so their wording is kept in one place; a bare B leaves the tip empty.
  std::vector<kit::Toolbar_Button> multi = {
      B(40014), B(40044), Gap(), B(40122), Gap(), B(40027, "Graphic 2D"), B(40227, "Graphic 2D contour (Log-Scale)"),
      B(40031, "Graphic 2D contour"), B(40028, "Graphic 3D"), B(40125, "Graphic 3D Surface"), B(40022, "OpenGL 3D model"),
      Gap(), B(40110), Gap(), As_In_None(40104), B(40117), B(40129), B(40134), B(40142), B(40135), B(40016), B(40108),
      B(40153, "View CIF file"), As_In_None(40161), As_In_None(40155), Gap(), B(40188), Gap(),
      B(40143, "Run Crystallographic Calculator"), B(40128), B(40132), B(40107), Gap(), B(40130), Gap(), B(40019),
      Gap(), B(40005)};
  // Stands alone, without the shared buttons: it only moves, scales and shifts what is plotted,
  // apart from the focus option, which is also in the "&Plot" menu.
  std::vector<kit::Toolbar_Button> nav = {B(40133, "All left"), B(40106, "Left"), B(40109, "Right"), B(40116, "All right"),
                                          Gap(), B(40118, "Go Up"), B(40119, "Go Down"), Gap(),
                                          B(40136, "Contract graph"), B(40137, "Expand graph"), Gap(), B(40113, "End the shift of profiles"),
                                          B(40105, "Shift all profiles graphically"), Gap(), B(40021, "Focus option")};
  // Pairs each list with the id from the header by which the bar is known to the kit.
  const std::vector<kit::Toolbar_Resource> bars = {
      {Bar_None, none}, {Bar_Single, single}, {Bar_Multi, multi}, {Bar_Navigation, nav}};
  kit::Register_Toolbars(bars);
}

}  // namespace grafel
