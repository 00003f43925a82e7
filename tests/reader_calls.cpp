/*
 * Calls the readers of the programs and libraries directly and turns what each did into a
 * Run_Outcome: a status, the error text, the notes, and a file read.txt in the given folder that
 * holds the values read. A plain function works on a folder at once; a factory takes the file name
 * and other choices first and returns a closure that does the work when it is given the folder.
 * Many readers answer through global state, so calls clear or replace that state before the read,
 * and several put it back afterwards. Calls of the refinement program also swap the working
 * directory and the message sink around the read, and both must be restored before the call
 * returns.
 */
#include "tests/reader_calls.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/fortio/fortio.h"
#include "refine/pcr/mode_blocks.h"
#include "plot/io/control_files.h"
#include "refine/pcr/symmetry_constraints.h"

#include "editor/shell/shell_dialogs.h"
#include "editor/patterns/resolution_file.h"
#include "lib/patterns/multibank_readers.h"
#include "lib/patterns/pattern_tools.h"
#include "plot/fit/peak_fit_setup.h"
#include "plot/fit/pik_file.h"
#include "plot/io/raw_detector_files.h"
#include "plot/ops/scaling.h"
#include "lib/instrument/calibration_files.h"
#include "lib/instrument/instrument_state.h"
#include "lib/instrument/numor_records.h"
#include "lib/instrument/sxtal_numors.h"
#include "lib/magnetic/magnetic_cif.h"
#include "lib/magnetic/magnetic_groups.h"
#include "plot/io/irf_reader.h"
#include "lib/instrument/sxtal_settings.h"
#include "lib/patterns/diffraction_patterns.h"
#include "platform/kit/headless.h"
#include "plot/io/prf_reader.h"
#include "tools/irreps/pir_tables.h"
#include "tools/kaleo/kaleo_input.h"
#include "tools/kaleo/kaleo_state.h"
#include "tools/ondara/map_model.h"
#include "tools/sifter/sifter.h"
#include "tools/valora/valora_model.h"
#include "lib/sfac/scattering_sets.h"
#include "lib/magnetic/mag_structure_block.h"
#include "lib/magnetic/magnetic_database.h"
#include "lib/symmetry/operator_symbols.h"
#include "lib/symmetry/sym_operators.h"
#include "tools/rivbar/toolbar.h"
#include "tools/sablon/sablon_job.h"
#include "tools/lumeno/lmv_file.h"
#include "tools/selvane/selection_run.h"
#include "lib/text/text_utilities.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/pcr_io.h"
#include "refine/base/run_error.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/profile_points.h"
#include "refine/pcr/resolution_file.h"
#include "refine/run/numerical_profile.h"
#include "refine/run/pattern_temperature.h"

namespace reader_calls {

using program_test::Slurp;

namespace {

// Takes the fs::path that the calls hold and hands its text to the shared helper. The qualified
// name matters: unqualified, the string would convert back to a path and this function would call
// itself without end.
std::string Without_Folder(const std::string& text, const fs::path& folder) {
  return program_test::Without_Folder(text, folder.string());
}

}  // namespace

// The magnetic CIF reader of the library: its error state, or the cell and atoms read.
Run_Outcome Magnetic_Cif_Reader(const fs::path& folder) {
  gemlat::Cell_Type cell;
  gemlat::Magnetic_Space_Group_Type group;
  gemlat::Magnetic_Atom_List_Type atoms;
  // The error flag is global and is tested after the read, so it is cleared first; an error left
  // by an earlier call must not be taken for one of this file.
  gemlat::Reset_Magnetic_Error();
  gemlat::Read_Magnetic_Cif_File((folder / "anti_c.mcif").string(), cell, group, atoms);
  Run_Outcome o;
  // A failure returns before read.txt is opened, so the values file is written only for a file
  // that was read.
  if (gemlat::Mag_Error) {
    o.status = 1;
    o.err = gemlat::Mag_Error_Message;
    return o;
  }
  o.status = 0;
  std::ofstream out(folder / "read.txt");
  // Length and angle of the same index share a line, so the six cell values take three lines,
  // ahead of one line for each atom.
  for (int k = 0; k < 3; ++k) out << cell.Lengths[k] << " " << cell.Angles[k] << "\n";
  for (int i = 0; i < atoms.N_Atoms; ++i) {
    const auto& a = atoms.Atoms[i];
    out << a.Label << " " << a.X[0] << " " << a.X[1] << " " << a.X[2] << " " << a.Occ << " " << a.U_Eq << " " << a.Biso << "\n";
  }
  return o;
}

// The library's reader of single-crystal numors: its error, or the header values and counts
// read.
Run_Outcome Sxtal_Numor_Reader(const fs::path& folder) { return Sxtal_Numor_File_Reader("r12_001200", "R12")(folder); }

// Reads one numor file with the named instrument's rules. Sxtal_Numor_Reader is this same call
// with fixed names, built and run in one expression.
Call Sxtal_Numor_File_Reader(const std::string& name, const std::string& instrument) {
  // Name and instrument are captured by value because the closure is run after this function has
  // returned, when its reference parameters may no longer exist.
  return [name, instrument](const fs::path& folder) {
  gemlat::Reset_Numor_Error();
  gemlat::SXTAL_Numor_Type numor;
  gemlat::Read_SXTAL_Numor((folder / name).string(), instrument, numor);
  Run_Outcome o;
  o.status = gemlat::Numor_Error ? 1 : 0;
  if (gemlat::Numor_Error) {
    o.err = gemlat::Numor_Error_Message;
    return o;
  }
  std::ofstream out(folder / "read.txt");
  // The values go out one to a line in a fixed order: angles, scan, preset with wavelength,
  // counts, frame values, then the three counters. A change of order changes read.txt for every
  // numor file.
  for (float a : numor.angles) out << a << "\n";
  for (float v : numor.scan) out << v << "\n";
  out << numor.preset << " " << numor.wavelength << "\n";
  for (float c : numor.counts) out << c << "\n";
  for (float f : numor.frame_values) out << f << "\n";
  out << numor.n_frames << " " << numor.n_header_lines << " " << numor.n_frame_lines << "\n";
  return o;
  };
}

// Reads a detector calibration for the named instrument. Failure is told by gemlat::Numor_Error,
// the same global flag that the numor and instrument file calls look at, and the folder is taken
// out of the message.
Call Calibration_Reader(const std::string& name, const std::string& instrument) {
  return [name, instrument](const fs::path& folder) {
    gemlat::Calibration_Type c;
    gemlat::Read_Calibration_File((folder / name).string(), instrument, c);
    Run_Outcome o;
    o.status = gemlat::Numor_Error ? 1 : 0;
    if (gemlat::Numor_Error) {
      o.err = Without_Folder(gemlat::Numor_Error_Message, folder);
      return o;
    }
    std::ofstream out(folder / "read.txt");
    out << c.name << " " << c.num_det << " " << c.num_cells << "\n";
    for (float p : c.positions) out << p << "\n";
    // The loop runs over effic and indexes active with the same number, so active must be at least
    // as long. The int() makes the flag print as a number; a char-sized element would otherwise go
    // out as a character.
    for (std::size_t i = 0; i < c.effic.size(); ++i) out << c.effic[i] << " " << int(c.active[i]) << "\n";
    return o;
  };
}

// Reads an instrument description. The reader returns nothing: the result is the global
// gemlat::Current_Instrument and the outcome is the global Numor_Error, so both are set to a known
// state first.
Call Instrument_File_Reader(const std::string& name) {
  return [name](const fs::path& folder) {
    gemlat::Reset_Numor_Error();
    // A fresh object replaces the current instrument, so a field that the file does not set shows
    // its default in read.txt and not the value of a file read before.
    gemlat::Current_Instrument = gemlat::Diffractometer_Type{};
    gemlat::Read_Current_Instrm((folder / name).string());
    Run_Outcome o;
    o.status = gemlat::Numor_Error ? 1 : 0;
    if (gemlat::Numor_Error) {
      o.err = Without_Folder(gemlat::Numor_Error_Message, folder);
      return o;
    }
    const gemlat::Diffractometer_Type& d = gemlat::Current_Instrument;
    std::ofstream out(folder / "read.txt");
    out << d.info << "|" << d.name << "|" << d.geom << "|" << d.det_type << "|" << d.geom_code << " " << d.ipsd << "\n";
    out << d.dist_sdetr << " " << d.lambda_min << " " << d.lambda_max << " " << d.vert_size << " " << d.horiz_size << " "
        << d.anode_gap << " " << d.cathode_gap << " " << d.vert_pxel << " " << d.horiz_pxel << "\n";
    // The four vectors are of one type, which lets a braced list hold copies of them; each gives a
    // line of three numbers.
    for (const auto& v : {d.e1_compnt, d.e2_compnt, d.e3_compnt, d.det_offset}) out << v[0] << " " << v[1] << " " << v[2] << "\n";
    // number_ang, not the size of the arrays, says how many entries are in use; names, limits and
    // offsets are parallel and share the index. The displacements below follow the same rule with
    // number_disp.
    for (int i = 0; i < d.number_ang; ++i)
      out << d.ang_names[i] << " " << d.ang_limits[i][0] << " " << d.ang_limits[i][1] << " " << d.ang_offsets[i] << "\n";
    for (int i = 0; i < d.number_disp; ++i)
      out << d.disp_names[i] << " " << d.disp_limits[i][0] << " " << d.disp_limits[i][1] << " " << d.disp_offsets[i] << "\n";
    for (float a : d.det_alphas) out << a << "\n";
    return o;
  };
}

// The plotting program's reader of resolution files: its messages, or the values read.
Run_Outcome Grafel_Irf_Reader(const fs::path& folder) {
  std::string said;
  // The reader hands its messages to this hook, which adds them to the local string by reference,
  // one line for each message.
  grafel::Irf_Error_Hook = [&said](const std::string& m) { said += m + "\n"; };
  int status = 0;
  grafel::Read_Irf_File((folder / "rutile.irf").string(), status);
  // The hook must be taken away before the function ends: it refers to a local string, and a later
  // message would be written to an object that no longer exists.
  grafel::Irf_Error_Hook = nullptr;
  Run_Outcome o;
  // The reader's own number is passed on as it is, not reduced to 0 or 1; 0 alone leads to the
  // values being written.
  o.status = status;
  o.err = said;
  if (status == 0) {
    const grafel::Irf_Resolution_Type& irf = grafel::Irf_Resolution;
    std::ofstream out(folder / "read.txt");
    out << irf.job_kind << " " << irf.wave << "\n";
    for (float w : irf.wavelengths) out << w << "\n";
    // six_rows tells how many rows of six_values are in use, and each value of such a row gets a
    // line of its own.
    for (int k = 0; k < irf.six_rows; ++k)
      for (float v : irf.six_values[static_cast<std::size_t>(k)]) out << v << "\n";
  }
  return o;
}

// The plotting program's reader of profile files: its failure text, or the points read.
std::function<Run_Outcome(const fs::path&)> Grafel_Prf_Reader(const std::string& name) {
  return [name](const fs::path& folder) {
  const std::string file = (folder / name).string();
  gemlat::Diffraction_Pattern_Type profile;
  grafel::Prf_Record record;
  int status = 0;
  std::string message;
  grafel::Read_Prf_File(file, profile, record, status, message);
  Run_Outcome o;
  // Any status other than 0 becomes 1, so a reader status of 3 is reported as a plain failure and
  // the reason is left to the text.
  o.status = status == 0 ? 0 : 1;
  if (status != 0) {
    // The text is kept as Prf_Failure_Text composes it from file and message;
    // Grafel_Prf_Record_Reader is the call that takes the folder out.
    o.err = grafel::Prf_Failure_Text(file, message);
    return o;
  }
  std::ofstream out(folder / "read.txt");
  for (std::size_t i = 0; i < profile.x.size(); ++i) out << profile.x[i] << " " << profile.y[i] << "\n";
  return o;
  };
}

// The space-group selection's reader of a reflection list: its error, or the reflections read.
std::function<Run_Outcome(const fs::path&)> Selvane_List_Reader(const std::string& name, int format, bool powder) {
  return [=](const fs::path& folder) {
    // The settings are filled by hand with just what the list reader is to use here; no keyword
    // file is read in this call.
    selvane::Selection_Settings s;
    s.hkl_file = (folder / name).string();
    s.hkl_format = format;
    s.powder = powder;
    s.max_angle = 90;
    selvane::Reflection_Data d;
    std::string error;
    Run_Outcome o;
    o.status = selvane::Read_Reflection_File(s, d, error) ? 0 : 1;
    o.err = error;
    // The notes of lines read otherwise than they stand are what the program shows.
    for (const std::string& n : d.notes) o.out += n + "\n";
    // Written after a failed read too, and then shows whatever reflections the data hold at that
    // point; with none the file is empty.
    std::ofstream out(folder / "read.txt");
    // The length of h governs all seven columns, so the other six arrays must be at least as long
    // as h.
    for (std::size_t i = 0; i < d.h.size(); ++i)
      out << d.h[i] << " " << d.k[i] << " " << d.l[i] << " " << d.intensity[i] << " " << d.sigma[i] << " " << d.two_theta[i]
          << " " << d.fwhm[i] << "\n";
    return o;
  };
}

// The space-group selection's keyword file: its message, or the settings read.
Run_Outcome Selvane_Keyword_Reader(const fs::path& folder) {
  // Only the file name is set here. Every other setting written below is either what the keyword
  // file gave or the default of a new Selection_Settings.
  selvane::Selection_Settings s;
  s.input_file = (folder / "pnma.gmx").string();
  std::string message;
  bool notice = false;
  Run_Outcome o;
  std::vector<std::string> notes;
  o.status = selvane::Read_Selection_Input(s, message, notice, &notes) ? 0 : 1;
  o.err = message;
  for (const std::string& n : notes) o.out += n + "\n";
  // The settings are written whatever the status, so after a failure read.txt shows the state in
  // which the reader left them.
  std::ofstream out(folder / "read.txt");
  out << s.title << "\n" << s.hkl_file << "\n" << s.hkl_format << " " << s.crys_sys << " " << s.cent << "\n"
      << s.threshold << " " << s.nsigma << " " << s.lambda << "\n";
  for (int i = 0; i < 3; ++i) out << s.cell[i] << " " << s.angles[i] << "\n";
  return o;
}

// The viewer's reader of structure files: its message, or the cell and atoms read.
Run_Outcome Lumeno_Reader(const fs::path& folder) {
  lumeno::Lmv_Model m;
  std::string message;
  Run_Outcome o;
  o.status = lumeno::Read_Lmv_File((folder / "rutile.lmv").string(), m, message) ? 0 : 1;
  o.err = message;
  // The model's notes are given the file name in brackets here, so each line of the output says
  // which file it is about.
  for (const std::string& n : m.Notes) o.out += n + " (rutile.lmv)\n";
  std::ofstream out(folder / "read.txt");
  for (float c : m.Cell) out << c << "\n";
  for (const auto& a : m.Atoms) out << a.Label << " " << a.Position[0] << " " << a.Position[1] << " " << a.Position[2] << "\n";
  return o;
}

// Reads one powder pattern in the format named by code. Error and warning texts are globals of the
// library, cleared before the read and copied with the folder taken out.
Call Pattern_Library_Reader(const std::string& name, const std::string& code) {
  return [name, code](const fs::path& folder) {
    gemlat::Diffraction_Pattern_Type p;
    gemlat::Reset_Patterns_Error();
    gemlat::Read_Diffraction_Pattern((folder / name).string(), p, code);
    Run_Outcome o;
    o.status = gemlat::Err_Patterns ? 1 : 0;
    o.err = Without_Folder(gemlat::Err_Patterns_Mess, folder);
    // The warning is copied before the error return, so a read that fails still reports both its
    // reason and its warnings.
    o.out = Without_Folder(gemlat::Patterns_Warning, folder);
    if (gemlat::Err_Patterns) return o;
    std::ofstream out(folder / "read.txt");
    // npts bounds the loop, so x, y and sigma must each hold at least that many values.
    for (int i = 0; i < p.npts; ++i) out << p.x[i] << " " << p.y[i] << " " << p.sigma[i] << "\n";
    return o;
  };
}

// Reads a job file into the program's global job and writes nine of its conditions. Notes and
// message are both reported, whether the read succeeds or not.
Call Sablon_Job_Reader(const std::string& name) {
  return [name](const fs::path& folder) {
    // The order counts: the new job wipes what an earlier call left, the defaults are then put in,
    // and the file name comes last because the first step would erase it.
    sablon::Job() = sablon::Sablon_Job{};
    sablon::Set_Default_Conditions();
    sablon::Job().File_Name = (folder / name).string();
    std::string message;
    std::vector<std::string> notes;
    Run_Outcome o;
    // This reader returns a number with 0 for success, unlike the readers that return true, so the
    // comparison must not be replaced by a plain truth test.
    o.status = sablon::Read_Pattern_Input_File(message, &notes) == 0 ? 0 : 1;
    o.err = Without_Folder(message, folder);
    for (const std::string& n : notes) o.out += Without_Folder(n, folder) + "\n";
    const sablon::Pattern_Conditions_Type& c = sablon::Job().Cond;
    std::ofstream out(folder / "read.txt");
    out << c.Lambda << " " << c.Background << " " << c.Thmin << " " << c.Step << " " << c.Thmax << " " << c.U << " " << c.V
        << " " << c.W << " " << c.X << "\n";
    return o;
  };
}

// Reads an input file into the program's global state. What the reader says goes to the program's
// console, so the console is emptied first and its lines become the output; err stays empty even
// when the status is 1.
Call Kaleo_Input_Reader(const std::string& name) {
  return [name](const fs::path& folder) {
    kit::headless::Use();
    kaleo::Clear_Console();
    kaleo::St.Input_File = (folder / name).string();
    kaleo::Read_Input_File();
    Run_Outcome o;
    o.status = kaleo::St.Read_Error ? 1 : 0;
    for (const std::string& l : kaleo::Console_Lines()) o.out += Without_Folder(l, folder) + "\n";
    std::ofstream out(folder / "read.txt");
    // Each cell takes three lines of a length and its angle, so two cells give six lines before
    // the detector values.
    for (int k = 0; k < kaleo::St.N_Cells; ++k)
      for (int i = 0; i < 3; ++i) out << kaleo::St.Cells[k].Lengths[i] << " " << kaleo::St.Cells[k].Angles[i] << "\n";
    // The detector values are read from a global of the library, while the cells and the
    // wavelength come from the program's own state.
    const auto& d = gemlat::Detector_Geometry;
    out << d.Num_Pixels_X << " " << d.Num_Pixels_Z << " " << d.Pixel_Size_X << " " << d.Pixel_Size_Z << "\n"
        << kaleo::St.Wavelength << "\n";
    return o;
  };
}

// Reads the dimension limits. The reader returns its values and notes in one object and no sign of
// failure, so the status is 0 for any file and a problem can show only in the notes.
Call Rivbar_Dimension_Reader(const std::string& name) {
  return [name](const fs::path& folder) {
    const rivbar::Dimension_Values v = rivbar::Read_Dimension_File((folder / name).string());
    Run_Outcome o;
    o.status = 0;
    for (const std::string& n : v.Notes) o.out += Without_Folder(n, folder) + "\n";
    std::ofstream out(folder / "read.txt");
    for (long long m : v.Max) out << m << "\n";
    out << v.Shorten << "\n";
    return o;
  };
}

// Asks for the kind of a resolution file. A negative kind counts as failure: -1 gives status 1,
// while 0 gives status 0. The number goes to read.txt in both cases.
Call Cardel_Irf_Title_Reader(const std::string& name) {
  return [name](const fs::path& folder) {
    const int kind = cardel::Get_Irf_Resolution_Type((folder / name).string());
    Run_Outcome o;
    o.status = kind < 0 ? 1 : 0;
    std::ofstream(folder / "read.txt") << kind << "\n";
    return o;
  };
}

// Reads the irreps tables from the folder itself, since the reader takes a directory and not a
// file. The path is handed over with a closing slash, and the tables are then looked up through
// the global Pir().
Run_Outcome Irreps_Table_Reader(const fs::path& folder) {
  const std::string directory = folder.string() + "/";
  std::string message;
  Run_Outcome o;
  o.status = modanaw::pir_data_read(&directory, message) ? 0 : 1;
  o.err = Without_Folder(message, folder);
  const modanaw::Pir_Tables& t = modanaw::Pir();
  std::ofstream out(folder / "read.txt");
  out << t.k_used << " " << t.op_used << " " << t.mat_used << "\n";
  // Entries with dimension 0 or less are skipped, but the index is written, so gaps stay visible:
  // dimensions 1, 0 and 2 give lines that begin with 0 and 2.
  for (std::size_t n = 0; n < t.irrep_label.size(); ++n)
    if (t.irrep_dim[n] > 0) out << n << " " << t.irrep_group_symbol[n] << " " << t.irrep_label[n] << " " << t.irrep_dim[n] << "\n";
  return o;
}

}  // namespace reader_calls

namespace reader_calls {

// Reads a control file through the refinement program's own unit and, if that works, composes it
// again from the state read. read.txt is therefore a control file as the program would write it,
// not a list of values. Messages of the format reader go to err and the lines caught by the sink
// go to out.
Call Control_File_Reader(const std::string& name, const std::string& data_name) {
  return [name, data_name](const fs::path& folder) {
    const std::string old_dir = osys::Current_Directory();
    // The control file is opened by its bare name, so the folder becomes the working directory.
    // The folder must be an absolute path: with a relative one, such as a/b, the later folder /
    // "read.txt" would mean a/b/a/b/read.txt.
    osys::Change_Directory(folder.string());
    rivano::Capture_Sink sink;
    // Setting a sink returns the one in use before, which is kept so that it can be put back at
    // the end.
    rivano::Message_Sink* old_sink = rivano::Set_Message_Sink(&sink);
    // A new context drops the names of an earlier run before this run's are filled in. Code is the
    // name without folder and extension: case.pcr gives case.
    rivano::Pcr_Context() = rivano::Pcr_Run_Context{};
    rivano::Pcr_Context().Code = fs::path(name).stem().string();
    rivano::Pcr_Context().Data_Name = data_name;
    rivano::Pcr_Context().Data_Ext = ".dat";
    units::Open_Options o;
    o.status = "old";
    Run_Outcome out;
    // Open gives 0 on success. Reading and closing are both inside the test, so the unit is
    // touched only when the file was opened.
    if (units::Open(rivano::kPcrUnit, name, o) == 0) {
      rivano::Read_Control_File();
      units::Close(rivano::kPcrUnit);
    }
    out.status = gemlat::FindFMT_Error_Code != 0 ? 1 : 0;
    // Count says how many message lines are in use. The lines are trimmed because trailing blanks
    // would otherwise end up in the error text.
    for (int k = 0; k < gemlat::FindFMT_Messages.Count; ++k)
      out.err += std::string(ftext::Trim(gemlat::FindFMT_Messages.Lines[static_cast<std::size_t>(k)])) + "\n";
    for (const std::string& l : sink.lines) out.out += l + "\n";
    if (out.status == 0) {
      rivano::Pcr_Text text;
      rivano::Compose_Control_File(text);
      std::ofstream(folder / "read.txt") << text.Joined();
    }
    // The sink is a local object, so the old one has to be back in place before the function
    // returns; a later message would otherwise go to a destroyed sink.
    rivano::Set_Message_Sink(old_sink);
    osys::Change_Directory(old_dir);
    return out;
  };
}

// Reads the control file with Control_File_Reader and then writes the numbers held in the model.
// It depends on that call leaving its result in the global model, and it overwrites the composed
// text in read.txt. On failure the first outcome is returned unchanged.
Call Control_File_Values_Reader(const std::string& name, const std::string& data_name) {
  return [name, data_name](const fs::path& folder) {
    Run_Outcome out = Control_File_Reader(name, data_name)(folder);
    if (out.status != 0) return out;
    rivano::Pcr_Model& m = rivano::Pcr_Model_State();
    std::ofstream o(folder / "read.txt");
    // The number of patterns comes from the file, so it is limited to the program's fixed maximum
    // before it is used as an index; the phases below are limited in the same way.
    const int patterns = std::min(m.Head.NPATT, rivano::lim::NPATT);
    const auto put = [&](const std::string& what, float v) {
      // Zeros are left out, so a slot without a line in read.txt holds 0. G15.7 writes seven
      // significant digits in a field of fifteen characters.
      if (v != 0.0f) o << what << " " << fortio::Format("(G15.7)", v) << "\n";
    };
    // Two bounds are needed: the number of patterns read and the number for which the parameter
    // table has room. The smaller one ends the loop.
    for (int q = 1; q <= patterns && q <= m.Pattern_Global_Parameters.patterns; ++q)
      for (int s = 1; s <= rivano::lim::NGL; ++s) {
        const std::string at = "pattern " + std::to_string(q) + " slot " + std::to_string(s);
        put(at + " value", m.Pattern_Global_Parameters.V(s, q));
        put(at + " code", m.Pattern_Global_Parameters.C(s, q));
      }
    for (int p = 1; p <= std::min(m.Head.Nph, rivano::lim::NPHT); ++p) {
      for (int q = 1; q <= patterns && q <= m.Phase_Pattern_Parameters.patterns; ++q) {
        const std::string at = "phase " + std::to_string(p) + " pattern " + std::to_string(q);
        // Slots 6 to 11 are the six cell slots of a phase, and each is written with its value and
        // its code.
        for (int s = 6; s <= 11; ++s) {
          put(at + " cell slot " + std::to_string(s) + " value", m.Phase_Pattern_Parameters.V(p, s, q));
          put(at + " cell slot " + std::to_string(s) + " code", m.Phase_Pattern_Parameters.C(p, s, q));
        }
        // Dlim is indexed from 0 while V and C are called with numbers from 1, so phase 1 of
        // pattern 1 is element [0][0].
        put(at + " dlim", rivano::Dlim()[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(q - 1)]);
      }
      // The amplitudes belong to the phase and not to a pattern, so they are written once after
      // the pattern loop, zeros included.
      const rivano::Phase_Modes& md = rivano::Modes_Of(p);
      o << "phase " << p << " max amplitude " << md.Max_Amplitude << " " << md.Max_Given << " " << md.Max_Magnetic_Amplitude
        << " " << md.Max_Magnetic_Given << "\n";
    }
    return out;
  };
}

namespace {
// Shared body of the two job lookups, which ask whether a control file needs a data file. The
// question is a plain function pointer, so what is passed must be a function or a lambda without
// captures. The answer is a sentence in read.txt, and the status is 0 for either answer.
Call Job_Lookup(const std::string& name, bool (*needs_no_data)(const std::string&, std::string&)) {
  return [name, needs_no_data](const fs::path& folder) {
    Run_Outcome out;
    out.status = 0;
    std::string note;
    const bool no_data = needs_no_data((folder / name).string(), note);
    if (!note.empty()) out.out = note + "\n";
    std::ofstream(folder / "read.txt") << (no_data ? "no data file needed\n" : "a data file needed\n");
    return out;
  };
}
}  // namespace

Call Grafel_Job_Lookup(const std::string& name) {
  // The lambda only turns the reference to the note into the pointer that this program's function
  // takes. It captures nothing, which is what lets it convert to a function pointer.
  return Job_Lookup(name, [](const std::string& pcr, std::string& note) { return grafel::Needs_No_Data_File(pcr, &note); });
}
// The toolbar's function already has the signature Job_Lookup wants, so it is passed without a
// wrapper.
Call Rivbar_Job_Lookup(const std::string& name) { return Job_Lookup(name, rivbar::Toolbar_Needs_No_Data_File); }

namespace {

// The refinement program's messages of a call, with a stop shown and returned from (the
// reader gives up where the program would end).
class Call_Sink : public rivano::Capture_Sink {
 public:
  bool Declines_Stop() const override { return true; }
};

// A call of a refinement reader in the folder: the program's state as a run starts, the
// messages caught, and the folder left afterwards.
Run_Outcome In_Folder(const fs::path& folder, const std::function<void(Run_Outcome&, std::ofstream&)>& read) {
  // The old directory is noted before the change and restored last. The folder must be absolute
  // here too, because read.txt is opened through it after the directory has changed.
  const std::string old_dir = osys::Current_Directory();
  osys::Change_Directory(folder.string());
  Call_Sink sink;
  rivano::Message_Sink* old_sink = rivano::Set_Message_Sink(&sink);
  // Units are process-wide, so they are reset before the read, to start with none left open, and
  // again after it, so that no file in the folder stays open.
  units::Reset_All();
  rivano::Init_Phase_Pattern_Defaults();
  rivano::Clear_Run_Error();
  // The error code and the message count are cleared together; the calls below list messages up to
  // Count and would otherwise repeat those of an earlier file.
  gemlat::FindFMT_Error_Code = 0;
  gemlat::FindFMT_Messages.Count = 0;
  Run_Outcome out;
  out.status = 0;
  {
    // The inner block closes the stream as soon as the read is over, so the values are on disk,
    // and the file is no longer open, when it may be removed below.
    std::ofstream values(folder / "read.txt");
    read(out, values);
  }
  for (const std::string& l : sink.lines) out.out += l + "\n";
  // A message box counts as a failure even if the read left the status at 0: its text goes to err
  // and the status becomes 1.
  for (const std::string& b : sink.boxes) {
    out.err += b + "\n";
    out.status = 1;
  }
  // The stream was opened before the outcome was known, so a failed read has its empty or partial
  // read.txt removed here.
  if (out.status != 0) fs::remove(folder / "read.txt");
  units::Reset_All();
  rivano::Set_Message_Sink(old_sink);
  osys::Change_Directory(old_dir);
  return out;
}

// Writes a blank before each value and then ends the line. It can thus finish a line that already
// holds other values, and an empty vector gives a line with nothing more on it.
void Put_Values(std::ofstream& out, const std::vector<float>& v) {
  for (float x : v) out << " " << x;
  out << "\n";
}

}  // namespace

// Reads a profile points file for pattern 1 inside In_Folder. The reader takes only the pattern
// number and finds the file name in that pattern's record, so the name has to be stored before the
// read.
Call Profile_Points_Reader(const std::string& name) {
  return [name](const fs::path& folder) {
    return In_Folder(folder, [&](Run_Outcome& o, std::ofstream& out) {
      // The limit is global to the program, so the old value is kept and put back after the read.
      // 100 is set before the reset and the read, so that both work with it.
      const int kept = rivano::Dims().Dimension_Limits.MaxPOINT;
      rivano::Dims().Dimension_Limits.MaxPOINT = 100;
      rivano::Reset_Profile_Points();
      rivano::pcr::Files(1).Profile_Points_Name = name;
      if (!rivano::Read_Profile_Points_File(1)) {
        o.status = 1;
        // A false return has its reason in the format reader's message list. In_Folder emptied
        // that list, so the lines belong to this read.
        for (int k = 0; k < gemlat::FindFMT_Messages.Count; ++k)
          o.err += std::string(ftext::Trim(gemlat::FindFMT_Messages.Lines[static_cast<std::size_t>(k)])) + "\n";
      } else {
        const rivano::Profile_Points_State& st = rivano::Profile_Points();
        // The label stands in quotes so that blanks at its ends, or an empty label, can be seen in
        // read.txt.
        out << st.Highest_Point << " '" << st.Label << "' " << st.Total << " " << st.Mean << "\n";
        for (const rivano::Profile_Point_Record& r : st.Profiles) {
          out << r.First << " " << r.Last << " " << r.Value1 << " " << r.Value2 << " " << r.Value3 << " " << r.Value4 << " "
              << r.Value5;
          // Ends the record's line: the five values above are written without a line break, and
          // the intensities follow them.
          Put_Values(out, r.Intensity);
        }
      }
      rivano::Reset_Profile_Points();
      rivano::Dims().Dimension_Limits.MaxPOINT = kept;
    });
  };
}

// Reads a resolution file for one pattern and one phase. No control file is read here, so the
// pattern settings and the file name that one would supply are put into the model by hand first.
Call Tof_Resolution_Reader(const std::string& name) {
  return [name](const fs::path& folder) {
    return In_Folder(folder, [&](Run_Outcome& o, std::ofstream& out) {
      rivano::Reset_Resolution_Files();
      rivano::pcr::H().NPATT = 1;
      rivano::pcr::H().Nph = 1;
      rivano::pcr::Pat(1).Res = 5;
      rivano::pcr::Pat(1).Uni = 1;
      rivano::pcr::Files(1).Resolution_Name = name;
      rivano::Read_Resolution_File(1);
      // In_Folder cleared the run error before this call, so a flag that is set now comes from
      // this read and its text is the reason.
      if (rivano::Run_Errors().Run_Error_Flag) {
        o.status = 1;
        o.err += rivano::Run_Errors().Run_Error_Text + "\n";
      } else {
        const rivano::Resolution_Data& d = rivano::Resolution_Files()(1);
        const rivano::Tof_Resolution& t = d.Tof;
        // The three Res_List values are written without blanks between them: 1, 0 and 1 give 101.
        out << t.Zero_i << " " << t.Dtt1_i << " " << t.Dtt2_i << " " << t.TwoThetaBank << " " << t.Tof_min << " "
            << t.Tof_max << " " << d.Res_List_SigGam << d.Res_List_AlfBet << d.Res_List_Shift << "\n";
        // The list holds addresses, so the six tables are not copied. Each takes a line, and an
        // empty table leaves an empty line, which keeps the position of the others.
        for (const std::vector<float>* c : {&d.Res_Tab_X, &d.Res_Tab_G, &d.Res_Tab_L, &d.Res_Tab_Alpha, &d.Res_Tab_Beta,
                                            &d.Res_Tab_Shift})
          Put_Values(out, *c);
      }
      rivano::Reset_Resolution_Files();
    });
  };
}

// Reads the sample temperature of pattern 1 from a separate file. The data file is not opened
// here; only its name is put in place, split into the two parts that the program stores.
Call Temperature_File_Reader(const std::string& name, const std::string& data) {
  return [name, data](const fs::path& folder) {
    return In_Folder(folder, [&](Run_Outcome&, std::ofstream& out) {
      units::Open_Options w;
      w.status = "replace";
      w.action = "write";
      // Unit 7 is opened on listing.txt in the folder, so that anything written to that unit
      // during the read has a file to go to. It is closed again once the value is out.
      units::Open(7, "listing.txt", w);
      rivano::Temperature_File_Data() = {true, name};
      // The split is at the first dot and the extension keeps it: run.1.dat gives run and .1.dat.
      // Without a dot, substr up to npos takes the whole name and the extension is empty.
      const std::size_t dot = data.find('.');
      rivano::pcr::H().NPATT = 1;
      rivano::pcr::Files(1).Data_Name = data.substr(0, dot);
      rivano::pcr::Files(1).Data_Ext = dot == std::string::npos ? std::string() : data.substr(dot);
      // A known start value shows whether the read changed anything: if it leaves the temperature
      // alone, read.txt says 4.2.
      rivano::Pattern_Readers()(1).TSAMP = 4.2f;   // what the data file gave
      rivano::Read_Pattern_Temperature(1);
      out << rivano::Pattern_Readers()(1).TSAMP << "\n";
      // The file name is global state, so it is emptied before the next call can meet it.
      rivano::Temperature_File_Data() = {};
      units::Close(7);
    });
  };
}

// Reads the numerical profile of pattern 1. The reader is given only the pattern number; the code
// of the run is placed in a fresh context beforehand, so no name from an earlier run remains
// there.
Call Numerical_Profile_Reader(const std::string& code) {
  return [code](const fs::path& folder) {
    return In_Folder(folder, [&](Run_Outcome&, std::ofstream& out) {
      rivano::Pcr_Context() = rivano::Pcr_Run_Context{};
      rivano::Pcr_Context().Code = code;
      rivano::pcr::H().NPATT = 1;
      rivano::Reset_Numerical_Profile();
      rivano::Read_Numerical_Profile(1);
      const rivano::Numerical_Profile_Table& t = rivano::Numerical_Profile();
      // When no table was read nothing is written, and that alone is no failure: read.txt is then
      // empty and the status stays 0 unless a box was shown.
      if (t.Read) {
        out << t.NP << " " << t.NC;
        for (int c = 0; c < t.NC; ++c) out << " " << t.Column[static_cast<std::size_t>(c)];
        out << "\n";
        // Each of the NP lines starts with its X and goes on with the values of all NC columns in
        // turn, in the order of the column numbers on the first line.
        for (int d = 0; d < t.NP; ++d) {
          out << t.X[static_cast<std::size_t>(d)];
          for (int c = 0; c < t.NC; ++c)
            for (float v : t.Value[static_cast<std::size_t>(d)][static_cast<std::size_t>(c)]) out << " " << v;
          out << "\n";
        }
      }
      rivano::Reset_Numerical_Profile();
    });
  };
}


// Reads a profile file as Grafel_Prf_Reader does, but also reports the reader's notes and writes
// the temperature, the counts and the reflections with their labels.
Call Grafel_Prf_Record_Reader(const std::string& name) {
  return [name](const fs::path& folder) {
    const std::string file = (folder / name).string();
    gemlat::Diffraction_Pattern_Type profile;
    grafel::Prf_Record record;
    int status = 0;
    std::string message;
    grafel::Read_Prf_File(file, profile, record, status, message);
    Run_Outcome o;
    o.status = status == 0 ? 0 : 1;
    // Notes are collected before the status is looked at, so a file that fails still brings them.
    for (const std::string& n : grafel::Prf_Notes()) o.out += Without_Folder(n, folder) + "\n";
    if (status != 0) {
      o.err = Without_Folder(grafel::Prf_Failure_Text(file, message), folder);
      return o;
    }
    std::ofstream out(folder / "read.txt");
    out << "temperature " << profile.tsample << "\nreflections " << record.nrefl << " phases " << record.nphases
        << " excluded " << record.nexcl << "\n";
    for (std::size_t i = 0; i < record.refl_pos.size(); ++i) out << record.refl_pos[i] << " " << record.refl_label[i] << "\n";
    for (std::size_t i = 0; i < profile.x.size(); ++i) {
      out << profile.x[i] << " " << profile.y[i];
      // The calculated and background curves may be shorter than x, so each is tested by itself. A
      // line has two to four numbers, and with an empty ycalc the third number is the background.
      if (i < profile.ycalc.size()) out << " " << profile.ycalc[i];
      if (i < profile.background.size()) out << " " << profile.background[i];
      out << "\n";
    }
    return o;
  };
}

// Reads a raw detector file into the program's global profiles, writes them one after another and
// clears each. The efficiency correction is switched on for the read.
Call Raw_Detector_Reader(const std::string& name) {
  return [name](const fs::path& folder) {
    grafel::Efficiency_Correction = true;
    int n = 0;
    // The flag starts as true, so a reader that returned without setting it would count as failed
    // and not as done.
    bool error = true;
    std::string message;
    const std::string file = (folder / name).string();
    // The number of detectors is asked for with the bare name, while the read itself gets the full
    // path.
    const int detectors = grafel::Raw_Detector_Count(name);
    grafel::Read_Raw_Detector_File(file, detectors, n, error, message);
    Run_Outcome o;
    o.status = error ? 1 : 0;
    o.err = Without_Folder(message, folder);
    for (const std::string& m : grafel::Raw_Data_Notes()) o.out += Without_Folder(m, folder) + "\n";
    if (error) return o;
    std::ofstream out(folder / "read.txt");
    // Detectors are numbered from 1, and n is the number that stands after the read, not the count
    // asked for above.
    for (int d = 1; d <= n; ++d) {
      const gemlat::Diffraction_Pattern_Type& p = grafel::Profile(d);
      out << "detector " << d << " lambda " << p.conversion[0] << "\n";
      for (std::size_t i = 0; i < p.x.size(); ++i) out << p.x[i] << " " << p.y[i] << "\n";
      // The profiles outlive this call, so each is emptied once written and its curve cannot turn
      // up in a later read.
      grafel::Clear_Data_Profile(grafel::Profile(d));
    }
    return o;
  };
}

// Reads an efficiency file for n detectors. Message and notes are reported in both cases; the
// values are written only after a successful read.
Call Efficiency_File_Reader(const std::string& name, int n) {
  return [name, n](const fs::path& folder) {
    const std::string file = (folder / name).string();
    std::vector<float> dx, e;
    std::string message;
    std::vector<std::string> notes;
    Run_Outcome o;
    o.status = grafel::Read_Efficiency_File(file, n, dx, e, message, notes) ? 0 : 1;
    o.err = Without_Folder(message, folder);
    for (const std::string& m : notes) o.out += Without_Folder(m, folder) + "\n";
    if (o.status != 0) return o;
    std::ofstream out(folder / "read.txt");
    for (std::size_t j = 1; j < dx.size(); ++j) out << j << " " << dx[j] << " " << e[j] << "\n";
    return o;
  };
}

// Reads a peak fit file. Its values land in two global objects, the setup and the fit conditions,
// so the setup is reset first and both are read back afterwards.
Call Pik_File_Reader(const std::string& name) {
  return [name](const fs::path& folder) {
    grafel::Reset_Peak_Fit_Setup();
    bool error = false;
    std::string message;
    grafel::Read_Pik_File((folder / name).string(), error, &message);
    Run_Outcome o;
    o.status = error ? 1 : 0;
    o.err = Without_Folder(message, folder);
    if (error) return o;
    const grafel::Peak_Fit_Setup& s = grafel::Fit_Setup();
    const gemlat::LSQ_Conditions_Type& c = grafel::Fit_Conditions();
    std::ofstream out(folder / "read.txt");
    out << s.Ang_init << " " << s.Ang_fin << " " << s.Nbac << " " << s.Npeak << " " << c.ncyc << " " << s.Inte << " "
        << s.Inst << " " << s.Jobt << " " << c.iweight << " " << c.corrmax << " " << c.constr << " " << c.percent << "\n"
        << s.Lambda1 << " " << s.Lambda2 << " " << s.d2tof << "\n"
        << s.ratio << " " << s.ratio_code << " " << s.S_L << " " << s.S_L_code << " " << s.D_L << " " << s.D_L_code << "\n";
    for (std::size_t k = 0; k < 6; ++k) out << s.glb[k] << " " << s.glb_code[k] << "\n";
    // Background points and peaks are stored from index 1, so the loops run to Nbac and Npeak
    // inclusive and the arrays need one element more than those counts.
    for (int i = 1; i <= s.Nbac; ++i) {
      const auto& b = s.bkg[static_cast<std::size_t>(i)];
      out << b.x << " " << b.y << " " << b.code << "\n";
    }
    for (int k = 1; k <= s.Npeak; ++k) {
      const grafel::Fit_Peak_Type& p = s.peaks[static_cast<std::size_t>(k)];
      out << p.position << " " << p.intensity << " " << p.shift_width << " " << p.shift_alpha << " " << p.shift_beta << " "
          << p.shift_eta;
      for (int code : p.codes) out << " " << code;
      out << "\n";
    }
    return o;
  };
}

// Reads a file with several banks in the library's ISIS format and writes each bank under a
// heading with its number and its number of points.
Call Isis_Banks_Reader(const std::string& name) {
  return [name](const fs::path& folder) {
    std::vector<gemlat::Diffraction_Pattern_Type> banks(8);
    // npat goes in as the room available, here 8, and the loop below uses the value it has after
    // the read as the number of banks to write.
    int npat = static_cast<int>(banks.size());
    gemlat::Reset_Patterns_Error();
    gemlat::Read_Diffraction_Patterns((folder / name).string(), banks, npat, "ISIS");
    Run_Outcome o;
    o.status = gemlat::Err_Patterns ? 1 : 0;
    o.err = Without_Folder(gemlat::Err_Patterns_Mess, folder);
    o.out = Without_Folder(gemlat::Patterns_Warning, folder);
    if (gemlat::Err_Patterns) return o;
    std::ofstream out(folder / "read.txt");
    for (int b = 0; b < npat; ++b) {
      const gemlat::Diffraction_Pattern_Type& p = banks[static_cast<std::size_t>(b)];
      out << "bank " << b + 1 << " " << p.npts << "\n";
      for (int i = 0; i < p.npts; ++i) out << p.x[i] << " " << p.y[i] << " " << p.sigma[i] << "\n";
    }
    return o;
  };
}

// Reads a background file in the given mode onto a pattern made up here, so no data file is needed
// to have points at which the background is wanted.
Call Background_File_Reader(const std::string& name, const std::string& mode) {
  return [name, mode](const fs::path& folder) {
    gemlat::Diffraction_Pattern_Type p;
    // The 41 points lie at 0, 1, 2 up to 40. Limits, step and number of points must agree: (40 -
    // 0) / 1 + 1 = 41.
    gemlat::Allocate_Diffraction_Pattern(p, 41);
    for (int i = 0; i < 41; ++i) p.x[i] = static_cast<float>(i);
    p.xmin = 0;
    p.xmax = 40;
    p.step = 1;
    gemlat::Reset_Patterns_Error();
    gemlat::Read_Background_File((folder / name).string(), mode, p);
    Run_Outcome o;
    o.status = gemlat::Err_Patterns ? 1 : 0;
    o.err = Without_Folder(gemlat::Err_Patterns_Mess, folder);
    o.out = Without_Folder(gemlat::Patterns_Warning, folder);
    if (gemlat::Err_Patterns) return o;
    std::ofstream out(folder / "read.txt");
    for (std::size_t i = 0; i < p.background.size(); ++i) out << p.x[i] << " " << p.background[i] << "\n";
    return o;
  };
}

// Reads a resolution file from its text and not from its path. The reader gets only the bare name,
// so the notes need no folder taken out.
Call Cardel_Irf_Reader(const std::string& name) {
  return [name](const fs::path& folder) {
    const std::string file = (folder / name).string();
    cardel::Irf_Data d;
    std::vector<std::string> notes;
    Run_Outcome o;
    o.status = cardel::Irf_From_Text(Slurp(file), d, name, &notes) ? 0 : 1;
    for (const std::string& m : notes) o.out += m + "\n";
    if (o.status != 0) return o;
    std::ofstream out(folder / "read.txt");
    out << d.ireso << " " << d.jobt << " " << d.job << "\n"
        << "PROF " << d.prof << " " << d.nprof << " " << d.shape[0] << " " << d.shape[1] << " " << d.shape[2] << "\n"
        << "WAVE " << d.wave << " " << d.lambda[0] << " " << d.lambda[1] << " " << d.lambda[2] << "\n"
        << "GEOM " << d.geom << " " << d.geometry << " " << d.geometry_value << "\n"
        << "RKK " << d.rkk << " " << d.polarisation << "\n";
    // Each row of instrumental values is one line, with a blank after every value, the last
    // included.
    for (const auto& u : d.instrumental) {
      for (float v : u) out << v << " ";
      out << "\n";
    }
    for (const auto& t : d.points) out << t[0] << " " << t[1] << " " << t[2] << "\n";
    return o;
  };
}

// Reads a list of diffraction planes. Console and state are both made new before the read, so what
// is written afterwards was set by this file or is a default.
Call Kaleo_Plane_Reader(const std::string& name) {
  return [name](const fs::path& folder) {
    kaleo::Clear_Console();
    kaleo::St = kaleo::Kaleo_State{};
    std::istringstream in(Slurp((folder / name).string()));
    kaleo::Read_ED_Planes(in, name);
    Run_Outcome o;
    // The status is 0 whatever the file holds; anything the reader objects to appears as a console
    // line in the output.
    o.status = 0;
    for (const std::string& l : kaleo::Console_Lines()) o.out += Without_Folder(l, folder) + "\n";
    std::ofstream out(folder / "read.txt");
    out << kaleo::St.Camera_Constant << " " << kaleo::St.Angular_Tolerance << " " << kaleo::St.Recip_Length_Tolerance << " "
        << kaleo::St.Max_Unindexed << "\n";
    for (int k = 0; k < kaleo::St.N_ED_Planes; ++k) {
      const kaleo::ED_Plane_Type& p = kaleo::St.ED_Planes[static_cast<std::size_t>(k)];
      out << p.U1_Module << " " << p.U2_Module << " " << p.Angle_U1_U2 << " " << p.Ref_Angle << " " << p.Cent_Type << "\n";
    }
    return o;
  };
}

// Reads extra scattering factors. The reader takes a list of lines, so the file is split first,
// and the name is passed along separately. A file that cannot be used gives status 1, with the
// reason in out and not in err.
Call Scattering_Factors_Reader(const std::string& name) {
  return [name](const fs::path& folder) {
    std::vector<std::string> lines;
    std::istringstream in(Slurp((folder / name).string()));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    gemlat::Scattering_Set_Type set;
    bool ok = false;
    std::string message;
    gemlat::Read_Additional_Scattering_Factors(lines, set, ok, message, name);
    Run_Outcome o;
    o.status = ok ? 0 : 1;
    o.out = message + "\n";
    std::ofstream out(folder / "read.txt");
    // Species_Count bounds the loop over the parallel arrays. A line holds the symbol, Br, Bi, Dfp
    // and Dfpp, then all a, all b and c last.
    for (int k = 0; k < set.Species_Count; ++k) {
      const std::size_t m = static_cast<std::size_t>(k);
      out << set.Species_Symbol[m] << " " << set.Br[m] << " " << set.Bi[m] << " " << set.Dfp[m] << " " << set.Dfpp[m];
      for (float a : set.Xray_Coefficients[m].a) out << " " << a;
      for (float b : set.Xray_Coefficients[m].b) out << " " << b;
      out << " " << set.Xray_Coefficients[m].c << "\n";
    }
    return o;
  };
}

// Converts a density map to the program's binary form, map.bin in the same folder, and writes the
// grid and the values found in the global map afterwards.
Call Density_Map_Reader(const std::string& name) {
  return [name](const fs::path& folder) {
    ondara::Map() = ondara::Map_State{};
    std::string message;
    std::vector<std::string> notes;
    const bool ok = ondara::Convert_Gmx_Map((folder / name).string(), (folder / "map.bin").string(), message, &notes);
    Run_Outcome o;
    o.status = ok ? 0 : 1;
    o.out = Without_Folder(message, folder) + "\n";
    for (const std::string& n : notes) o.out += Without_Folder(n, folder) + "\n";
    // read.txt is created in either case but filled only after a successful conversion, so after a
    // failure it is there and empty.
    std::ofstream out(folder / "read.txt");
    if (ok) {
      const ondara::Map_State& m = ondara::Map();
      out << m.Ngrid[0] << " " << m.Ngrid[1] << " " << m.Ngrid[2] << "\n";
      for (float v : m.Rho.values()) out << v << "\n";
    }
    return o;
  };
}

// Reads a magnetic structure block from a list of lines that is prepared here, and writes the
// propagation vectors and atoms that were stored, also when the reader reports an error.
Call Magnetic_Block_Reader(const std::string& name) {
  return [name](const fs::path& folder) {
    gemlat::File_Line_List_Type file;
    gemlat::Read_File_Line_List((folder / name).string(), file);
    // The lines are brought to at least 256 characters; max keeps longer ones whole. A line of 10
    // characters becomes 256 long and one of 300 stays at 300.
    for (std::string& l : file.Line) l = ftext::Fixed(l, std::max<std::size_t>(l.size(), 256));
    int first = 0, last = 0;
    gemlat::Magnetic_Structure_Type s;
    gemlat::Magnetic_Atom_List_Type atoms;
    gemlat::Read_Mag_Structure_Block(file, first, last, s, atoms, nullptr, nullptr, nullptr, name);
    Run_Outcome o;
    o.status = gemlat::Mag_Error ? 1 : 0;
    o.out = std::string(ftext::Trim(gemlat::Mag_Error_Message)) + "\n";
    std::ofstream out(folder / "read.txt");
    for (int k = 0; k < s.Num_Kvec; ++k)
      out << s.Kvec[static_cast<std::size_t>(k)][0] << " " << s.Kvec[static_cast<std::size_t>(k)][1] << " "
          << s.Kvec[static_cast<std::size_t>(k)][2] << "\n";
    for (const gemlat::Magnetic_Atom_Type& a : atoms.Atoms)
      out << a.Label << "|" << a.Sfac_Symbol << " " << a.X[0] << " " << a.X[1] << " " << a.X[2] << " " << a.Biso << " " << a.Occ
          << "\n";
    return o;
  };
}

// Reads a magnetic database file and writes the point operators and the entries of the groups 1 to
// 5. The database is global, so an earlier one is freed before the read.
Call Magnetic_Database_Reader(const std::string& name) {
  return [name](const fs::path& folder) {
    gemlat::Free_Magnetic_Database();
    gemlat::Read_Magnetic_Database_File((folder / name).string());
    Run_Outcome o;
    o.status = gemlat::Mag_Db_Error ? 1 : 0;
    o.out = Without_Folder(std::string(ftext::Trim(gemlat::Mag_Db_Message)), folder) + "\n";
    std::ofstream out(folder / "read.txt");
    // The stream is already open here, so a failed read leaves an empty read.txt along with status
    // 1.
    if (gemlat::Mag_Db_Error) return o;
    for (const gemlat::Mag_Db_Point_Op& p : gemlat::Nonhex_Point_Ops) {
      out << p.Symbol << "|" << p.Xyz;
      for (const auto& row : p.Matrix)
        for (int v : row) out << " " << v;
      out << "\n";
    }
    // Groups are numbered from 1. For each one a heading line comes first, then its operators,
    // then the positions of all its sites, without a mark between one site and the next.
    for (int g = 1; g <= 5; ++g) {
      const gemlat::Mag_Db_Group_Entry& e = gemlat::Mag_Db_Group(g);
      out << e.Bns_Symbol << " " << e.Op_Count << " " << e.Site_Count << "\n";
      for (const gemlat::Mag_Db_Operator& op : e.Bns.Ops)
        out << op.Point << " " << op.Trans_Num[0] << " " << op.Trans_Num[1] << " " << op.Trans_Num[2] << " " << op.Trans_Den
            << " " << op.Time << "\n";
      for (const auto& site : e.Bns.Positions)
        for (const gemlat::Mag_Db_Position& q : site) {
          out << q.Num[0] << " " << q.Num[1] << " " << q.Num[2] << " " << q.Den;
          for (const auto& row : q.Xyz)
            for (int v : row) out << " " << v;
          for (const auto& row : q.Moment)
            for (int v : row) out << " " << v;
          out << "\n";
        }
    }
    return o;
  };
}
// Reads an input file into a model that was reset first. The message goes to out even when it is
// empty, so out then begins with an empty line.
Call Valora_Model_Reader(const std::string& name) {
  return [name](const fs::path& folder) {
    valora::Input_Model m;
    valora::Reset_Model(m);
    std::string message;
    std::vector<std::string> notes;
    const bool ok = valora::Read_Input_File((folder / name).string(), m, message, notes);
    Run_Outcome o;
    o.status = ok ? 0 : 1;
    o.out = Without_Folder(message, folder) + "\n";
    for (const std::string& n : notes) o.out += Without_Folder(n, folder) + "\n";
    // The bars separate the three settings, so an empty one can still be told from its neighbours.
    std::ofstream(folder / "read.txt") << m.dist_limits << "|" << m.tolerance << "|" << m.restr_limits << "\n";
    return o;
  };
}

// Loads a document the way the program does, with the kit in headless mode. The loader returns
// nothing: failure is read from end_request, and the words shown to the user are read from the
// transcript.
Call Sifter_Document_Reader(const std::string& name) {
  return [name](const fs::path& folder) {
    kit::headless::Use();
    // Transcript, document and end_request are all global. They are set back before the load so
    // that the boxes and the status reported below belong to this file.
    kit::headless::Clear_Transcript();
    sifter::Document() = sifter::Red_Document{};
    sifter::State().end_request = 0;
    sifter::State().file_name = (folder / name).string();
    try {
      sifter::Load_Red_Document();
    } catch (const std::exception&) {
      // a box without an answer: its words stand in the transcript
    }
    Run_Outcome o;
    o.status = sifter::State().end_request == -1 ? 1 : 0;
    // rfind with position 0 tests whether a line begins with "box ", so other transcript lines are
    // left out.
    for (const std::string& l : kit::headless::Transcript_Lines())
      if (l.rfind("box ", 0) == 0) o.out += Without_Folder(l, folder) + "\n";
    const sifter::Red_Document& d = sifter::Document();
    std::ofstream out(folder / "read.txt");
    for (float v : d.cell) out << v << " ";
    out << "\n" << d.wave << " " << d.scale << " " << d.epsil << "\n";
    for (float v : d.trans) out << v << " ";
    out << "\n";
    for (float v : d.kvec) out << v << " ";
    out << "\n";
    return o;
  };
}
// Reads moment operators, one to a line, and goes on after a line that fails: the status becomes 1
// for the file as a whole, and each such line is named in the output.
Call Moment_Operator_Reader(const std::string& name) {
  return [name](const fs::path& folder) {
    std::istringstream in(Slurp((folder / name).string()));
    Run_Outcome o;
    o.status = 0;
    std::ofstream out(folder / "read.txt");
    int n = 0;
    for (std::string l; std::getline(in, l);) {
      ++n;
      if (ftext::Trimmed(l).empty()) continue;
      gemlat::Mat3i m{};
      int phase = 0;
      std::string why;
      gemlat::Read_Msym_Text(l, m, phase, false, &why);
      const std::string at = "line " + std::to_string(n) + " of " + name;
      if (gemlat::Symmetry_Error) {
        o.status = 1;
        o.out += at + ": " + std::string(ftext::Trim(gemlat::Symmetry_Error_Message)) + "\n";
      } else if (!why.empty()) {
        o.out += at + ": the time inversion after the last comma does not read (" + why + "): 0 is taken\n";
      }
      // Each line of text gives one line of nine matrix elements and the phase, also when it did
      // not read, so the results keep the order of the input.
      for (const auto& row : m)
        for (int v : row) out << v << " ";
      out << phase << "\n";
    }
    // The symmetry error is global, so it is cleared at the end and a bad line here does not show
    // up as an error in a later call.
    gemlat::Reset_Symmetry_Error();
    return o;
  };
}

}  // namespace reader_calls
