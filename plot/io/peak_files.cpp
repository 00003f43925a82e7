/*
 * Writes the peak list in one of five text layouts, and the background points in one.
 * Write_Peaks_File checks that there is something to write, picks a writer by format name and
 * turns its result into an error flag and a message. Four of the writers first load a dialog with
 * defaults taken from the first profile, read it back after OK and unload it. All of them, and the
 * background command, then pass a text-building function to Save_File, which calls it only once
 * the name is settled. The peaks come from the shared calculation lists, whose entries count from
 * 1.
 */
#include "plot/io/peak_files.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "plot/ops/detection.h"
#include "plot/ops/peak_search.h"
#include "plot/ops/profile_list.h"
#include "plot/ops/xspace.h"

namespace grafel {

namespace {

constexpr char Path_Separator = '/';

// The result has exactly n characters, cut or filled with blanks: "ab" with n = 4 gives "ab" and
// two blanks.
std::string Fixed(std::string_view s, std::size_t n) {
  std::string t(s.substr(0, std::min(s.size(), n)));
  t.resize(n, ' ');
  return t;
}
std::string Scat_Var(const Diffraction_Pattern_Type& p) { return ftext::Trimmed(p.scattering_variable); }

void Ensure_Dialogs() {
  // One missing dialog is enough to register all four, since they are kept in a single table.
  if (!kit::Find_Dialog_Resource(150) || !kit::Find_Dialog_Resource(164) || !kit::Find_Dialog_Resource(167) ||
      !kit::Find_Dialog_Resource(168))
    Register_Peak_File_Dialogs();
}

// Modal show; false (and the dialog unloaded) when it was left other than by "OK".
bool Show_Modal(int id) {
  // On true the dialog is still loaded: the caller reads its fields and must then unload it.
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
  if (kit::Exit_Button() != kit::Exit_Ok) {
    kit::WDialogUnload(id);
    return false;
  }
  return true;
}
// The text comes back padded to n characters, so callers trim it before writing or testing it for
// blank.
std::string Get_Text(int field, std::size_t n) {
  std::string s;
  kit::WDialogGetString(field, s);
  return Fixed(s, n);
}
float Get_Real(int field) {
  float v = 0.0f;
  kit::WDialogGetReal(field, v);
  return v;
}
int Get_Check(int field) {
  int v = 0;
  kit::WDialogGetCheckBox(field, v);
  // The value goes into the files as a digit, so anything other than 1 becomes 0.
  return v == 1 ? 1 : 0;
}

// Cancelled covers the selector and a refused overwrite; Failed covers a blank name and a write
// error. The writers turn the two into different messages.
enum class Save_Result { Written, Cancelled, Failed };

// The save step every peak and background file shares: the file selector with a default
// name, the overwrite question for an existing file, then the whole text written beside
// the file and renamed over it.
Save_Result Save_File(const std::string& default_name, const std::string& filter, const std::string& title,
                      int flags, int icon, std::string& name, const std::function<std::string()>& text) {
  // The parameter name carries the default into the selector and the final path out of it, so the
  // text function, which may capture it, already sees the chosen name.
  name = default_name;
  kit::WSelectFile(filter, flags, name, title);
  if (kit::Exit_Button() != kit::Exit_Ok) return Save_Result::Cancelled;
  name = ftext::Trimmed(name.substr(0, std::min<std::size_t>(name.size(), 200)));
  if (name.empty()) return Save_Result::Failed;
  // The question is asked only for an existing file. Its icon is left to the caller, because the
  // background command shows a different one.
  if (kit::IOsFileExists(name) && !Overwrite_Query(icon)) return Save_Result::Cancelled;
  // The text is built here and not earlier, so a cancelled save costs no formatting.
  if (!osys::Write_File_Atomically(name, text())) return Save_Result::Failed;
  return Save_Result::Written;
}

// The line names the file of the first profile, even when several are loaded.
std::string Data_File_Line() {
  return "! Data file : " + ftext::Trimmed(Record(1).prf_dir) + Path_Separator + ftext::Trimmed(Record(1).prf_file);
}

// The format has to take three reals, in the order position, intensity, background, and is applied
// once for each peak. An empty list gives an empty text.
std::string Peak_Lines(const char* format) {
  const Calculation_Lists& l = Calc_Lists();
  std::string s;
  for (int i = 1; i <= l.npeaks; ++i) {
    const auto& p = l.peak_list[static_cast<std::size_t>(i)];
    s += fortio::Format(format, p[0], p[1], p[2]) + "\n";
  }
  return s;
}

// The proposed name is that of the first profile's file with its extension replaced.
std::string Default_Name(const std::string& ext) { return Indexing_File_Name(Record(1).prf_file, ext); }

// The wavelength defaults of the peak type: the dialog value of DICVOL06 and TREOR90, the one
// of ITO15, and the lambda1, lambda2 and ratio of the "! WAVE: " comment.
struct Wave_Defaults {
  float dicvol, ito, l1, l2, ratio;
};
Wave_Defaults Waves() {
  const float l = Lambda1(Profile(1));
  // Types 2 to 4 use fixed wavelengths and ignore the one in the profile. For any other type the
  // profile's first wavelength fills all four places and the ratio is 1. In types 3 and 4 the two
  // dialog defaults differ from each other, so they cannot be merged into one field.
  switch (Search_Params().peak_type) {
    case 2: return {1.540599f, 1.540599f, 1.540599f, 1.54439f, 0.5f};
    case 3: return {0.70926f, 0.71354f, 0.70926f, 0.71354f, 0.5f};
    case 4: return {1.78892f, 1.79278f, 1.78892f, 1.79285f, 0.5f};
    default: return {l, l, l, l, 1.0f};
  }
}
std::string Wave_Comment() {
  // For type 2 the numbers come out as 1.54060, 1.54439 and 0.50000.
  const Wave_Defaults w = Waves();
  return fortio::Format("(a,3(1x,f8.5))", "! WAVE: ", w.l1, w.l2, w.ratio) + "\n";
}

const char* const kCancelled = "Cancelled";
const char* const kNoPeaksFile = "Unable to write peaks data file!";

// ---- free format
bool Free_Format(std::string& name, std::string& message) {
  // This is the one writer without a parameter dialog: it goes straight to the file selector.
  const Save_Result r =
      Save_File("peak.aps", "Peaks data file (*.*)|*.*|", "Save Peaks Data File", kit::Sel_Save | kit::Sel_Change_Dir,
                kit::Icon_Question, name, [] {
                  return Data_File_Line() + "\n! Format    : " + ftext::Trimmed(Profile(1).format_label) +
                         "\n! peak_position   peak_intensity    peak_background\n" + Peak_Lines("(3f15.5)");
                });
  if (r == Save_Result::Cancelled) message = kCancelled;
  else if (r == Save_Result::Failed) message = kNoPeaksFile;
  return r == Save_Result::Written;
}

// ---- input of the propagation-vector search
bool Kovane_Format(std::string& name, std::string& message) {
  // The profile title may carry the cell and the space group as "CELL:" and "SPGR:", and these
  // become the defaults of the dialog. The user can still edit them, and only what the dialog
  // returns reaches the file.
  const Diffraction_Pattern_Type& p1 = Profile(1);
  kit::WDialogLoad(164);
  // Padding to 200 characters means that a marker near the end of a short title is still followed
  // by blanks to cut from.
  const std::string t200 = Fixed(ftext::Trimmed(p1.title), 200);
  const std::size_t ps = t200.find("SPGR:"), qs = t200.find("CELL:");
  std::string lattice = " P", cell = "   5.5000  5.5000  6.0000   90.0   90.0   90.0", title;
  if (ps != std::string::npos) lattice = t200.substr(ps + 5);
  if (qs != std::string::npos) {
    // With "NiO CELL: 4 4 4 90 90 90 SPGR: P" the title becomes "NiO", the cell is the text
    // between the two markers and the lattice is "P". Without "SPGR:" the cell is the 60
    // characters after its marker. When "SPGR:" comes first, the cell field starts blank.
    if (ps != std::string::npos) cell = ps > qs + 5 ? t200.substr(qs + 5, ps - qs - 5) : std::string();
    else cell = t200.substr(qs + 5, 60);
    title = t200.substr(0, qs);
  } else {
    title = ftext::Trimmed(t200);
  }
  kit::WDialogPutString(1565, ftext::Trimmed(title));
  kit::WDialogPutString(1566, ftext::Trimmed(lattice));
  kit::WDialogPutString(1567, Fixed(cell, 80));
  const std::string var = Scat_Var(p1);
  // For other scattering variables the field keeps the "0.000" given in the dialog's resource.
  if (var == "2theta") kit::WDialogPutString(1568, "  0.300 ");
  else if (var == "TOF") kit::WDialogPutString(1568, " 2000.00 ");
  kit::WDialogPutString(1569, "   0.0  0.5    0.0  0.5    0.0  0.5 ");
  kit::WDialogPutString(1570, "      100         100         100 ");
  kit::WDialogPutString(1575, ftext::Trimmed(fortio::Format("(f14.5)", Lambda1(p1))));
  if (!Show_Modal(164)) {
    message = kCancelled;
    return false;
  }
  // The dialog is unloaded before the file selector opens, so its fields are copied now, 80
  // characters each.
  const std::string d_title = Get_Text(1565, 80), d_lattice = Get_Text(1566, 80), d_cell = Get_Text(1567, 80),
                    d_tol = Get_Text(1568, 80), d_range = Get_Text(1569, 80), d_div = Get_Text(1570, 80),
                    d_wave = Get_Text(1575, 80);
  int output = 0;
  kit::WDialogGetRadioButton(1571, output);
  const int special = Get_Check(1574);
  kit::WDialogUnload(164);
  // The stamp is taken before the selector opens: it gives the moment the parameters were
  // accepted, not the moment of saving.
  const std::string stamp = Run_Stamp();
  const std::string xs = Xspace_Now().Xspace;
  const Save_Result r = Save_File(
      "kovane.sat", "kovane data file (*.sat)|*.sat|", "Save Satellites Data File", kit::Sel_Save | kit::Sel_Change_Dir,
      kit::Icon_Question, name, [&] {
        std::string s = "! Input file for KOVANE\n! created by Grafel-2006:" + ftext::Trimmed(stamp) + "\n" +
                        Data_File_Line() + "\nTITLE " + ftext::Trimmed(d_title) + "\nSPGR    " +
                        ftext::Trimmed(d_lattice) + "\nCELL    " + ftext::Trimmed(d_cell) + "\n";
        if (output == 1)
          s += "SHORT-OUTPUT\n";
        else if (output == 2)
          s += "LONG-OUTPUT\n";
        else if (output == 3)
          s += "NO-OUTPUT\n";
        if (special == 1) s += "K_COMMENSURATE\n";
        // The tolerance line depends on the scattering variable of the profile, while the list
        // keyword further down depends on the x space currently in use. For a variable other than
        // these two there is no tolerance line.
        if (var == "2theta")
          s += "CWTOL " + ftext::Trimmed(d_wave) + "  " + ftext::Trimmed(d_tol) + "\n";
        else if (var == "TOF")
          s += "TOFTOL " + ftext::Trimmed(d_wave) + "  " + ftext::Trimmed(d_tol) + "\n";
        s += "K_RANGE " + ftext::Trimmed(d_range) + "\nK_DIV   " + ftext::Trimmed(d_div) +
             "\n! peak_position  peak_intensity  peak_background\n";
        // The value "----" is treated as 2theta. An x space not listed here gives no keyword line,
        // and the peaks then follow the column comment directly.
        const char* key = xs == "2theta" || xs == "----" ? "2THETA_LIST  "
                          : xs == "TOF"                  ? "TOF_LIST  "
                          : xs == "d-space"              ? "D_LIST  "
                          : xs == "q-space"              ? "Q_LIST  "
                          : xs == "s-space"              ? "D*_LIST  "
                                                         : nullptr;
        // The keyword is followed by the number of peaks, which must match the lines that
        // Peak_Lines writes from the same list.
        if (key) s += fortio::Format("(a,i5)", key, Calc_Lists().npeaks) + "\n";
        return s + Peak_Lines("(3f15.5)");
      });
  if (r == Save_Result::Cancelled) message = kCancelled;
  else if (r == Save_Result::Failed) message = "Unable to write Satellites data file!";
  return r == Save_Result::Written;
}

// ---- DICVOL06
bool Dicvol_Format(std::string& name, std::string& message) {
  // The dialog is filled from scratch at each call, so choices made in an earlier run do not come
  // back.
  const Diffraction_Pattern_Type& p1 = Profile(1);
  const Calculation_Lists& l = Calc_Lists();
  kit::WDialogLoad(150);
  kit::WDialogPutString(1386, ftext::Trimmed(p1.title));
  kit::WDialogPutInteger(1384, l.npeaks);
  // Two of the four spacing choices are greyed out, which leaves the 2-theta angle and the
  // d-spacing.
  kit::WDialogFieldState(1020, kit::Field_Disabled);
  kit::WDialogFieldState(1022, kit::Field_Disabled);
  // The four crystal systems of higher symmetry start ticked; monoclinic and triclinic are left
  // for the user to ask for.
  for (int f : {1360, 1361, 1362, 1363}) kit::WDialogPutCheckBox(f, 1);
  for (int f : {1364, 1365}) kit::WDialogPutCheckBox(f, 0);
  for (int f : {1366, 1367, 1368}) kit::WDialogPutReal(f, 25.0);
  kit::WDialogPutReal(1369, 90.0);
  kit::WDialogPutReal(1370, 125.0);
  kit::WDialogPutReal(1371, 0.0);
  kit::WDialogPutReal(1372, 2500.0);
  kit::WDialogPutReal(1373, Waves().dicvol);
  for (int f : {1374, 1375, 1376}) kit::WDialogPutReal(f, 0.0);
  kit::WDialogPutReal(1377, 0.03, "(F10.4)");
  kit::WDialogPutReal(1378, 10.0);
  kit::WDialogPutInteger(1379, 0);
  kit::WDialogPutCheckBox(1380, 0);
  kit::WDialogPutCheckBox(1381, 1);
  kit::WDialogPutCheckBox(1593, 0);
  if (!Show_Modal(150)) {
    message = kCancelled;
    return false;
  }
  const std::string title = Get_Text(1386, 30);
  int lines = 0, itype = 2, impurities = 0;
  kit::WDialogGetInteger(1384, lines);
  kit::WDialogGetRadioButton(1020, itype);
  int js[6];
  // Fields 1360 to 1365 are read by counting, so their ids must stay consecutive and in the order
  // cubic, tetragonal, hexagonal, orthorhombic, monoclinic, triclinic, which is the order in the
  // file.
  for (int i = 0; i < 6; ++i) js[i] = Get_Check(1360 + i);
  float r[13];
  // The same holds for the thirteen real fields 1366 to 1378; moving an id would shift every later
  // value into the wrong place of the file.
  for (int i = 0; i < 13; ++i) r[i] = Get_Real(1366 + i);
  kit::WDialogGetInteger(1379, impurities);
  const int zero_s = Get_Check(1380), zero_ref = Get_Check(1381), option = Get_Check(1593);
  kit::WDialogUnload(150);
  // r: AMAX BMAX CMAX BEMIN BEMAX VOLMIN VOLMAX WAVE POIMOL DENS DELDEN EPS FOM
  const int n = std::min(l.npeaks, lines);
  const std::string stamp = Run_Stamp();
  const Save_Result res = Save_File(
      Default_Name(".dic"), "DicVol06 data file (*.dic)|*.dic;*.dic04;*.dic06|", "DicVol06 Data File",
      kit::Sel_Save | kit::Sel_Change_Dir, kit::Icon_Question, name, [&] {
        std::string s = "# Input file for WDICVOL06\n# created by Grafel-2006:" + ftext::Trimmed(stamp) +
                        "\n! DATA FILE: " + ftext::Trimmed(Record(1).prf_file) +
                        "\n! INSTRM: " + ftext::Trimmed(p1.format_label) + "\n" + Wave_Comment() + " " +
                        ftext::Trimmed(title) + "\n";
        s += fortio::Format("(8(1x,i3),22x,a)", n, itype, js[0], js[1], js[2], js[3], js[4], js[5],
                            "! N,ITYPE,JC,JT,JH,JO,JM,JTR") + "\n";
        // The file wants the volume limits before the angle limits, the reverse of the dialog,
        // hence r[5] and r[6] ahead of r[3] and r[4].
        s += fortio::Format("(3f6.1,2f9.1,2f6.1,6x,a)", r[0], r[1], r[2], r[5], r[6], r[3], r[4],
                            "! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX") + "\n";
        s += fortio::Format("(1x,f8.5,3(1x,f8.3),18x,a)", r[7], r[8], r[9], r[10], "! WAVE,POIMOL,DENS,DELDEN") + "\n";
        // The trailing 2 is a constant, the one number on this line that the dialog does not
        // supply.
        s += fortio::Format("(2(1x,f8.3),5i4,16x,a)", r[11], r[12], impurities, zero_s, zero_ref, option, 2,
                            "! EPS,FOM, N_IMP, ZERO_search, ZERO_refinement, DICVOL06_OPTION, ISUP") + "\n";
        return s + Peak_Lines("(f14.5,2f16.3)");
      });
  if (res == Save_Result::Cancelled) message = kCancelled;
  else if (res == Save_Result::Failed) message = kNoPeaksFile;
  return res == Save_Result::Written;
}

// ---- ITO15
bool Ito_Format(std::string& name, std::string& message) {
  // The dialog offers only the title, the wavelength and the zero shift; the other numbers in the
  // file are constants written below.
  const Diffraction_Pattern_Type& p1 = Profile(1);
  kit::WDialogLoad(167);
  kit::WDialogPutString(1594, ftext::Trimmed(p1.title));
  kit::WDialogPutReal(1598, Waves().ito);
  kit::WDialogPutReal(1602, 0.0);
  if (!Show_Modal(167)) {
    message = kCancelled;
    return false;
  }
  std::string title = ftext::Trimmed(Get_Text(1594, 30));
  // The title line is the first of the file and is not left blank.
  if (title.empty()) title = "ITO input parameters";
  const float wave = Get_Real(1598), zero = Get_Real(1602);
  kit::WDialogUnload(167);
  const Save_Result res = Save_File(Default_Name(".ito"), "Ito 15 data file (*.ito)|*.ito|", "Ito15 Data File",
                                    kit::Sel_Save, kit::Icon_Question, name, [&] {
                                      std::string s = title + "\n";
                                      // Without a usable wavelength the whole parameter line is
                                      // replaced by one that holds just 9. Otherwise the
                                      // wavelength is the single value on that line that comes
                                      // from the dialog.
                                      if (wave < 0.001f) s += "9\n";
                                      else
                                        s += fortio::Format("(i1,2a1,i1,3i2,2f5.2,f10.5,i2,2i1,8i2,2f10.5,f8.4,i2)", 0,
                                                            "0", " ", 4, 0, 0, 0, 3.0f, 4.5f, wave, 0, 0, 0, 3, 6, 6,
                                                            6, 0) +
                                             "\n";
                                      s += fortio::Format("(4f10.5)", zero, 4.0f, 14.0f, 0.0f) + "\n";
                                      const Calculation_Lists& l = Calc_Lists();
                                      // This layout takes positions only, one a line, so
                                      // Peak_Lines with its three columns does not fit.
                                      for (int i = 1; i <= l.npeaks; ++i)
                                        s += fortio::Format("(f10.5)", l.peak_list[static_cast<std::size_t>(i)][0]) +
                                             "\n";
                                      // A line with 0.0 follows the last position, and END closes
                                      // the file.
                                      return s + "0.0 \nEND\n";
                                    });
  if (res == Save_Result::Cancelled) message = kCancelled;
  else if (res == Save_Result::Failed) message = kNoPeaksFile;
  return res == Save_Result::Written;
}

// ---- TREOR90
bool Treor_Format(std::string& name, std::string& message) {
  const Diffraction_Pattern_Type& p1 = Profile(1);
  kit::WDialogLoad(168);
  kit::WDialogPutString(1603, ftext::Trimmed(p1.title));
  // The 2-theta button is second in its group, in line with the starting value 2 of spacing below.
  kit::WDialogPutRadioButton(1605);
  kit::WDialogPutReal(1607, 20.0, "(f8.4)");
  kit::WDialogPutReal(1608, 1500.0, "(f10.2)");
  kit::WDialogPutReal(1609, 125.0, "(f6.2)");
  kit::WDialogPutReal(1611, Waves().dicvol, "(f12.5)");
  kit::WDialogPutReal(1610, 0.0, "(f8.3)");
  kit::WDialogPutReal(1613, 10.0, "(f6.1)");
  if (!Show_Modal(168)) {
    message = kCancelled;
    return false;
  }
  std::string title = ftext::Trimmed(Get_Text(1603, 30));
  if (title.empty()) title = "Treor input parameters";
  int spacing = 2;
  kit::WDialogGetRadioButton(1604, spacing);
  // The file counts the spacing choices from 2: the second button, 2-theta, is written as
  // CHOICE=3.
  const int choice = spacing + 1;
  float cem = Get_Real(1607);
  const float vol = Get_Real(1608), mono = Get_Real(1609), wave = Get_Real(1611), merit = Get_Real(1613);
  kit::WDialogUnload(168);
  // A zero, negative or missing cell edge goes back to the dialog's default of 20, so the CEM line
  // always has a positive value.
  if (cem <= 0.001f) cem = 20.0f;
  const Save_Result res = Save_File(Default_Name(".inp"), "Treor90 data file (*.inp)|*.inp|", "Treor90 Data File",
                                    kit::Sel_Save, kit::Icon_Question, name, [&] {
                                      // Comments, title and peaks come first, and a blank line
                                      // separates the peaks from the keywords.
                                      std::string s = "! DATA FILE: " + ftext::Trimmed(Record(1).prf_file) +
                                                      "\n! INSTRM: " + ftext::Trimmed(p1.format_label) + "\n" +
                                                      Wave_Comment() + title + "\n" + Peak_Lines("(3(2x,f12.5))") +
                                                      " \n";
                                      // Each keyword has a line of its own ending in a comma, and
                                      // the block is closed by END*.
                                      s += fortio::Format("(2x,a,i1,a)", "CHOICE=", choice, ",") + "\n";
                                      s += fortio::Format("(2x,a,f8.5,a)", "WAVE=", wave, ",") + "\n";
                                      // A zero angle leaves the keyword out altogether, as a
                                      // figure of merit of 0.001 or less does below.
                                      if (mono > 0.0f) s += fortio::Format("(2x,a,f6.2,a)", "MONO=", mono, ",") + "\n";
                                      // F7.0 prints no decimals but keeps the point, so 1500 is
                                      // written as "1500.".
                                      s += fortio::Format("(2x,a,f7.0,a)", "VOL=", vol, ",") + "\n";
                                      s += fortio::Format("(2x,a,f5.0,a)", "CEM=", cem, ",") + "\n";
                                      if (merit > 0.001f)
                                        s += fortio::Format("(2x,a,f5.0,a)", "MERIT=", merit, ",") + "\n";
                                      return s + "  END*\n";
                                    });
  if (res == Save_Result::Cancelled) message = kCancelled;
  else if (res == Save_Result::Failed) message = kNoPeaksFile;
  return res == Save_Result::Written;
}

}  // namespace

// Only the last extension is replaced: "run.12.dat" with ".dic" gives "run.12.dic", and a name
// without a dot just gets the extension. The limit of 200 characters applies to the result, so a
// very long name can lose its extension; it is the same limit that Save_File sets.
std::string Indexing_File_Name(std::string_view prf_file, std::string_view ext) {
  std::string n = ftext::Trimmed(prf_file);
  const std::size_t dot = n.find_last_of('.');
  if (dot != std::string::npos) n.erase(dot);
  return (n + std::string(ext)).substr(0, 200);
}

// True only when the box was left with its confirming button; any other way of closing it counts
// as a refusal.
bool Overwrite_Query(int icon) {
  kit::WMessageBox(kit::Box_Yes_No, icon, 2, "The file exist,\rDo you want overwrite it?", "Over Write this file?");
  return kit::Exit_Button() == kit::Exit_Ok;
}

std::string Run_Stamp() {
  // The clock is read once, so the date and the time belong to the same instant. The parts are
  // padded with blanks, not zeros, which gives 23 characters before the fill to 30.
  const osys::Date_Time t = osys::Now();
  return Fixed(fortio::Format("(i2,a,i2,a,i4,a,3(i2,a))", t.day, "/", t.month, "/", t.year, " at ", t.hour, ":",
                              t.minute, ":", t.second, " "),
               30);
}

// The flag error starts as true and is cleared only after a successful write, so each early return
// reports a failure. The text in message is then the reason, and on success the name of the saved
// file.
void Write_Peaks_File(std::string_view format, bool& error, std::string& message, std::string* file_name) {
  error = true;
  message.clear();
  if (file_name) *file_name = " ";
  if (Calc_Lists().npeaks == 0) {
    message = "No peaks has been selected";
    return;
  }
  using Writer = bool (*)(std::string&, std::string&);
  // The writers share one signature: true means written, with the path in name; false means that
  // message has been set.
  Writer w = format == "FreeFormat"     ? Free_Format
             : format == "kovaneFormat" ? Kovane_Format
             : format == "DicvolFormat" ? Dicvol_Format
             : format == "ItoFormat"    ? Ito_Format
             : format == "TreorFormat"  ? Treor_Format
                                        : nullptr;
  if (!w) {
    message = "File format unknown!";
    return;
  }
  // The writers read Profile(1) and Record(1) without a test of their own, so at least one profile
  // must be loaded before they are called.
  if (Profiles().nperfiles < 1) {
    message = "No profile loaded";
    return;
  }
  Ensure_Dialogs();
  std::string name;
  if (!w(name, message)) return;
  error = false;
  message = ftext::Trimmed(name);
  // For the free format, and after any failure, the caller's file_name stays a single blank. That
  // tells it whether a file for one of the four programs was made.
  if (file_name && format != "FreeFormat") *file_name = message;
}

// The same contract for error and message as in Write_Peaks_File, but without a format choice or a
// parameter dialog.
void Write_Background_File(bool& error, std::string& message) {
  error = true;
  message.clear();
  const Calculation_Lists& l = Calc_Lists();
  if (l.nbkg_points == 0) {
    message = "No background points has been selected";
    return;
  }
  std::string name;
  const Save_Result r =
      Save_File("background.bgr", "Background points data file (*.bgr)|*.bgr|", "Save Background Points Data File",
                kit::Sel_Save, kit::Icon_Stop, name, [&] {
                  std::string s = Data_File_Line() + "\n! Format    : " + ftext::Trimmed(Profile(1).format_label) +
                                  "\n! Position      Background_value\n";
                  // The list counts from 1 like that of the peaks, with position and background
                  // value in each entry.
                  for (int i = 1; i <= l.nbkg_points; ++i) {
                    const auto& b = l.bkg_points[static_cast<std::size_t>(i)];
                    s += fortio::Format("(2f15.5)", b[0], b[1]) + "\n";
                  }
                  return s;
                });
  if (r == Save_Result::Cancelled) {
    message = kCancelled;
    return;
  }
  if (r == Save_Result::Failed) {
    message = "Unable to write background points data file!";
    return;
  }
  error = false;
  // Save_File has already trimmed the name.
  message = name;
}

// The small functions below only shorten the rows of the table. The field ids must agree with
// those in the four writers. Label ids such as 1003 occur in several dialogs, which does no harm
// because fields are addressed within the selected dialog.
void Register_Peak_File_Dialogs() {
  using kit::Control_Row;
  auto edit = [](int id, std::string text = {}) { return Control_Row{.id = id, .kind = kit::Ctl_Edit, .caption = std::move(text)}; };
  auto label = [](int id, const char* caption) { return Control_Row{.id = id, .kind = kit::Ctl_Label, .caption = caption}; };
  auto real = [](int id, const char* format = "") {
    return Control_Row{.id = id, .kind = kit::Ctl_Real_Edit, .format = format};
  };
  auto check = [](int id, const char* caption, int v = 0) {
    return Control_Row{.id = id, .kind = kit::Ctl_Check_Box, .caption = caption, .value = v};
  };
  auto radio = [](int id, const char* caption, int group, int v = 0) {
    return Control_Row{.id = id, .kind = kit::Ctl_Radio, .caption = caption, .group = group, .value = v};
  };
  const Control_Row ok{.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default};
  const Control_Row cancel{.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"};
  // Starting values given here matter only for fields that the writers do not fill after loading,
  // such as the output choice 1571 and the check box 1574 of dialog 164.
  const std::vector<kit::Dialog_Resource> d = {
      {150, "Input parameters for DICVOL",
       {label(1003, "Title"), edit(1386), label(1004, "# of lines used"),
        Control_Row{.id = 1384, .kind = kit::Ctl_Integer_Edit}, Control_Row{.id = 1001, .kind = kit::Ctl_Group_Box,
                                                                             .caption = "Spacing data"},
        radio(1020, "Theta Bragg", 1), radio(1021, "2-theta angle", 1, 1), radio(1023, "d-spacing", 1),
        radio(1022, "Q specified", 1), check(1360, "Cubic", 1), check(1361, "Tetragonal", 1),
        check(1362, "Hexagonal", 1), check(1363, "Orthorhombic", 1), check(1364, "Monoclinic"),
        check(1365, "Triclinic"), label(1005, "Amax, Bmax, Cmax (A)"), real(1366), real(1367), real(1368),
        label(1006, "BEmin, BEmax (degrees)"), real(1369), real(1370), label(1007, "VOLmin, VOLmax (A3)"), real(1371),
        real(1372), label(1008, "Wavelength (A)"), real(1373), label(1009, "Mol. weight"), real(1374),
        label(1010, "Density"), real(1375), label(1011, "Density error"), real(1376),
        label(1012, "Data absolute error (EPS)"), real(1377, "(F10.4)"), label(1013, "Lower figure of merit (FOM)"),
        real(1378), label(1014, "# Max. impurity lines"), Control_Row{.id = 1379, .kind = kit::Ctl_Integer_Edit},
        check(1380, "A priori search of zero shift"), check(1381, "Zero shift refinement", 1),
        check(1593, "DicVOL06 option"), ok, cancel}},
      {164, "Input parameters for KOVANE",
       {label(1003, "Title"), edit(1565), label(1004, "Lattice Type"), edit(1566), label(1005, "Cell Parameters"),
        edit(1567), label(1006, "Tolerance (TOF/2theta)"), edit(1568, "  0.000 "),
        label(1007, "K range (kxmin,kxmax, ...)"), edit(1569), label(1008, "Number of Points (Na* Nb* Nc*)"),
        edit(1570), label(1009, "Wavelength (CW) / Dtt1(TOF)"), edit(1575),
        Control_Row{.id = 1001, .kind = kit::Ctl_Group_Box, .caption = "Output"}, radio(1571, "Short Output", 1, 1),
        radio(1572, "Long Output", 1), radio(1573, "No output of intermediate calculations", 1),
        check(1574, "Search only special k-vectors", 1), ok, cancel}},
      {167, "Input parameters for ITO",
       {label(1003, "Title"), edit(1594), label(1004, "Wavelength (A):"), real(1598), label(1005, "zero shift:"),
        real(1602), ok, cancel}},
      {168, "Input parameters for TREOR",
       {label(1003, "Title"), edit(1603), Control_Row{.id = 1001, .kind = kit::Ctl_Group_Box, .caption = "Spacing"},
        radio(1604, "Theta Bragg (\xc2\xba)", 1), radio(1605, "2Theta angle (\xc2\xba)", 1, 1),
        radio(1606, "d- spacing (A)", 1), label(1004, "Cell edge max (A):"),
        Control_Row{.id = 1607, .kind = kit::Ctl_Real_Edit, .lo = 0, .hi = 1.0e9, .format = "(f8.4)"},
        label(1005, "Vol_max (A**3):"), real(1608, "(f10.2)"), label(1006, "Beta_max (\xc2\xba):"),
        real(1609, "(f6.2)"), label(1007, "Wavelength (A):"), real(1611, "(f12.5)"), label(1008, "Zero shift:"),
        real(1610, "(f8.3)"), label(1009, "F.O.M.:"), real(1613, "(f6.1)"), ok, cancel}}};
  kit::Register_Dialogs(d);
}

}  // namespace grafel
