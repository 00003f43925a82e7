#include "refine/drive/finish_run.h"

#include "platform/text/fixed_text.h"
#include "refine/output/end_of_run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "lib/math/random_deviates.h"
#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/thread_pool.h"
#include "refine/dims/dimension_report.h"
#include "refine/dims/dims_state.h"
#include "refine/export/bond_valence_run.h"
#include "refine/export/cif_names.h"
#include "refine/export/charge_flipping_inputs.h"
#include "refine/export/drawing_input.h"
#include "refine/export/fourier_template.h"
#include "refine/export/magnetic_cif.h"
#include "refine/export/magnetic_domain_viewer_files.h"
#include "refine/export/mode_structures.h"
#include "refine/export/p1_magnetic_cif.h"
#include "refine/export/phase_atom_file.h"
#include "refine/export/point_contributions.h"
#include "refine/export/powder_cif.h"
#include "refine/export/shelx_ins.h"
#include "refine/export/structure_cif.h"
#include "refine/export/structure_viewer_file.h"
#include "refine/export/vesta_file.h"
#include "refine/output/anomalous_difference_plot.h"
#include "refine/output/calc_pattern_file.h"
#include "refine/output/control_file_save.h"
#include "refine/output/correlation_report.h"
#include "refine/output/end_of_run_analysis.h"
#include "refine/output/grace_file.h"
#include "refine/output/igor_file.h"
#include "refine/output/magnetic_strf_file.h"
#include "refine/output/pattern_listing.h"
#include "refine/output/plot_pair_files.h"
#include "refine/output/point_background.h"
#include "refine/output/profile_file.h"
#include "refine/output/reflection_files.h"
#include "refine/output/reflection_lists.h"
#include "refine/output/simulated_anomalous_difference.h"
#include "refine/output/spin_density_map.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/resolution_file.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/rigid/rigid_ort_file.h"
#include "refine/lsq/refined_cell.h"
#include "refine/model/atomic_masses.h"
#include "refine/pcr/run_files.h"
#include "refine/pcr/pcr_io.h"
#include "refine/reflections/mem_exports.h"
#include "refine/run/cell_metric_codes.h"

namespace rivano {

namespace {

constexpr int Point_File_Unit = 12;
constexpr int Rpa_File_Unit = 2;
constexpr int Mic_Unit = 29;
constexpr int Save_Unit = 11;
constexpr int Simulated_Unit = 14;

bool Active(int n) { return pcr::Files(n).Flag != 0; }

Phase_Record& Phase(int k) { return Pcr_Model_State().Phases[static_cast<std::size_t>(k - 1)]; }

// Opens a run file for writing on a fixed unit; a failure ends the program through the
// stop box.
bool Open_Output(int unit, const std::string& name) {
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  const int rc = units::Open(unit, name, o);
  if (rc == 0) return true;
  const std::string reason = rc > 0 && rc < 5000 ? " (" + std::string(std::strerror(rc)) + ")" : std::string();
  Show_Stop_Warning_Box(" => Error opening file: " + name + " Unit:" + std::to_string(unit) + reason, true);
  return false;
}

std::string Data_Name(int n) { return ftext::Trimmed_Nul(pcr::Files(n).Data_Name); }

// The zero of the point files: the refined zero and the zero of the resolution file.
float Point_File_Zero(int n) {
  const float zr = pcr::Pat(n).Res != 0 ? Resolution_Files()(n).Tof.Zero_i : 0.0f;
  return pcr::PG().V(global_slot::Zero, n) + zr;
}

void Write_Point_File(int n, float z) {
  const int ppl = pcr::Pat(n).Ppl;
  auto& pa = Dims().Arrays.Pattern_Arrays;
  const auto& obs = Pattern_Readers()(n);
  const int npts = End_Of_Run_Points(n);
  if (!Open_End_Of_Run_File(-12, n)) return;
  auto w = [](std::string_view fmt, const fortio::Items& it) { units::Write_Items(Point_File_Unit, fmt, it.view()); };
  const bool equal = obs.Constant_Step_Flag != 0;
  auto nint = [](float v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::lround(std::clamp(v, -2.0e9f, 2.0e9f)));
  };
  const std::vector<float> b = Get_Point_Backgrounds(n, npts);
  auto bi = [&b](int i) { return b[static_cast<std::size_t>(i - 1)]; };
  if (ppl == 4) {
    w("(A)", fortio::Items("XYDATA"));
    w("(A,A)", fortio::Items("Zero-corrected difference pattern + background of:", Data_Name(n)));
    w("(A,F14.6)", fortio::Items("INTER   1.0  1.0  0", obs.STEP));
    w("(A,F12.4)", fortio::Items("TEMP  ", obs.TSAMP));
    w("(A)", fortio::Items("2Theta/TOF/E(KeV)     Intensity         Sigma"));
    w("(A)", fortio::Items(std::string(45, '-')));
    for (int i = 1; i <= npts; ++i)
      w("(F17.4,2F14.2)", fortio::Items(pa.TXV(i, n) - z, pa.Y(i, n) - pa.YC(i, n),
                                        std::sqrt(std::max(pa.VAR(i, n), 0.0f))));
  } else if (equal) {
    w("(3F16.6,A,A)", fortio::Items(obs.THMIN - z, obs.STEP, obs.THMAX - z,
                                    ppl == 2 ? "  Background of: " : "  Difference of: ", Data_Name(n)));
    fortio::Items v;
    for (int i = 1; i <= npts; ++i) v.Add(nint(ppl == 2 ? bi(i) : pa.Y(i, n) - bi(i) - pa.YC(i, n)));
    w("(10I8)", v);
  } else {
    w("(A,A)", fortio::Items(ppl == 2 ? "!  Background of: " : "!  Difference pattern for : ", Data_Name(n)));
    for (int i = 1; i <= npts; ++i)
      w("(2F14.4)", fortio::Items(pa.TXV(i, n) - z, ppl == 2 ? bi(i) : pa.Y(i, n) - bi(i) - pa.YC(i, n)));
  }
  units::Close(Point_File_Unit);
}

int Sum_Nvk(int nph) {
  int nkv = 0;
  for (int k = 1; k <= nph; ++k) nkv += Phase(k).Nvk;
  return nkv;
}

// The largest reflection count of a phase that the compact profile layout holds (I5).
constexpr int kCompactCountLimit = 99999;

// Points on a constant step (the compact profile layout gives the range and the step).
bool Constant_Step(int n) { return Pattern_Readers()(n).Constant_Step_Flag != 0; }

// The compact profile file of a pattern is formed ahead, on a thread of its own, while the
// pattern's structure files and reflection lists are written: what it shows (the points, the
// reflections, the cell and the shifts) stays as it is until the file is written, unless the
// counts are redrawn (a calculated pattern with noise) or read back (raw counts), the
// sequential mode writes its calculated pattern, or a profile-matching phase regroups its
// reflections. The file itself is written where it always was.
class Profile_Text_Ahead {
 public:
  Profile_Text_Ahead() = default;
  Profile_Text_Ahead(const Profile_Text_Ahead&) = delete;
  Profile_Text_Ahead& operator=(const Profile_Text_Ahead&) = delete;
  ~Profile_Text_Ahead() { Wait(); }

  static bool Applies(int n, int nph) {
    const auto& pat = pcr::Pat(n);
    const auto& head = pcr::H();
    const auto& st = End_Of_Run();
    if (pat.Prf != 1 || pat.Int || head.Cry != 0 || pat.Ins == -11) return false;
    if (!Constant_Step(n)) return false;
    if (std::abs(pat.Job) > 1 && head.Dum != 0) return false;
    if (st.Sequential_Calc_Output && st.Sequential_Mode) return false;
    for (int k = 1; k <= nph; ++k)
      if (std::abs(Phase(k).Jbt) == 2) return false;
    return true;
  }

  void Start(int n, int nref, float zero, float ymax, int nkv) {
    Wait();
    pattern_ = n;
    ok_ = false;
    text_.clear();
    auto p = std::make_shared<const Profile_Pattern>(Gather_Profile_Pattern(n, nref, false));
    auto form = [this, p, nkv, zero, ymax] {
      try {
        text_ = Profile_File_Text(*p, nkv, zero, ymax);
        ok_ = true;
      } catch (const std::exception&) {
        ok_ = false;   // formed again where it is written
      }
    };
    try {
      thread_ = std::thread(form);
    } catch (const std::system_error&) {
      form();
    }
  }

  // The text formed for pattern n; nothing when none was.
  std::optional<std::string> Take(int n) {
    if (pattern_ != n) return std::nullopt;
    Wait();
    pattern_ = 0;
    if (!ok_) return std::nullopt;
    return std::move(text_);
  }

 private:
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }
  std::thread thread_;
  std::string text_;
  bool ok_ = false;
  int pattern_ = 0;
};

void Write_Pattern_Profile(int n, int nref, float z, int nph, Profile_Text_Ahead& ahead) {
  auto& pat = pcr::Pat(n);
  auto& st = End_Of_Run();
  const int prf = pat.Prf;
  float ymax = st.Ymax[static_cast<std::size_t>(n - 1)];
  float ymin = st.Ymin[static_cast<std::size_t>(n - 1)];
  int nn = n, nr = nref;
  switch (prf) {
    case 4: Write_Plot_Pair_Free(n, nref, ymin, ymax); return;
    case 5: Write_Plot_Pair_Integer(n, nref, ymin, ymax); return;
    case 6: Write_Plot_Pair_Real(n, nref, ymin, ymax); return;
    case 7: Write_Grace_File(n, nref, ymax, End_Of_Run_Points(n)); return;
    default: break;
  }
  if (prf == 1 && Constant_Step(n)) {
    // The compact layout is read back by columns: a reflection count beyond its 5 columns
    // would be written as asterisks, and the file could not be read. It is not written.
    for (int k = 1; k <= nph; ++k) {
      const int count = Reflection_Count()(k, n);
      if (count <= kCompactCountLimit) continue;
      const std::string line = fortio::Format("(A,I0,A,I0,A,I0,A)", " => The profile file of pattern ", n,
                                              " is not written: phase ", k, " has ", count,
                                              " reflections, more than the 5 columns of its count in the compact layout "
                                              "(Prf 1) hold; Prf 3 writes the column layout");
      Write_Screen_Line(line);
      if (units::Inquire_Unit(7).opened) units::Write_Record(7, line);
      return;
    }
  }
  if (!Open_End_Of_Run_File(11, n)) return;
  int nkv = Sum_Nvk(nph);
  float zero = z;
  if (prf == 1 && !Constant_Step(n)) {
    // The compact layout holds the range and the step only: points with an abscissa of
    // their own go into the column layout, and Prf is left as the user set it.
    pat.Prf = 3;
    Write_Profile_File_Columns(nn, nr, nkv, ymin, ymax);
    pat.Prf = prf;
  } else if (prf == 1) {
    if (auto text = ahead.Take(n))
      units::Write_Joined_Records(Profile_Unit, *text);
    else
      Write_Profile_File(nn, nkv, nr, zero, ymax);
  } else if (prf == 2) {
    Write_Igor_File(n, nref, nph, End_Of_Run_Points(n));
  } else if (std::abs(prf) == 3) {
    Write_Profile_File_Columns(nn, nr, nkv, ymin, ymax);
  }
  units::Close(Profile_Unit);
}

// The calculated pattern with counting noise: every point's Y becomes a Poisson count of
// mean Y and goes to the .sim file.
void Write_Simulated_Pattern(int n) {
  auto& pa = Dims().Arrays.Pattern_Arrays;
  const auto& obs = Pattern_Readers()(n);
  const int npts = End_Of_Run_Points(n);
  Seed_Run_Noise(n);
  for (int i = 1; i <= npts; ++i) {
    int k = 0;
    const float mean = pa.Y(i, n);
    if (mean > 0.0f && std::isfinite(mean)) gemlat::Random_Poisson(mean, k);
    pa.Y(i, n) = static_cast<float>(k);
  }
  if (!Open_Output(Simulated_Unit, Run_File_Name(n, ".sim"))) return;
  std::string title = ftext::Trimmed_Nul(pcr::H().Title);
  if (title.rfind("COMM", 0) == 0) title = title.substr(4);
  units::Write(Simulated_Unit, "(3F16.6,2X,A)", obs.THMIN, obs.STEP, obs.THMAX, title);
  fortio::Items counts;
  for (int i = 1; i <= npts; ++i) counts.Add(static_cast<int>(pa.Y(i, n)));
  units::Write_Items(Simulated_Unit, "(8I10)", counts.view());
  units::Close(Simulated_Unit);
}

}  // namespace

void Finish_Refinement_Run(int& nphase_slots, Deferred_Control_Save* pending) {
  auto& st = End_Of_Run();
  auto& head = pcr::H();
  auto& pa = Dims().Arrays.Pattern_Arrays;
  const int npatt = std::clamp(head.NPATT, 0, NPATT);
  const int nph = std::clamp(head.Nph, 0, NPHT);
  auto atoms_before = [](int k) { return Pcr_Model_State().Atom_Offset(k); };
  auto magnetic_cif = [](int k) {
    const auto& ph = Phase(k);
    return (std::abs(ph.Jbt) == 10 && ph.Isy == 2) || ph.Jbt == -6;
  };
  auto contributes = [&](int k, int n) { return Phase(k).Phase_Contribution[static_cast<std::size_t>(n - 1)] != 0; };
  auto contributes_anywhere = [&](int k) {
    for (int m = 1; m <= npatt; ++m)
      if (Active(m) && contributes(k, m)) return true;
    return false;
  };
  // The weight fractions of the phases, for the slots the caller gives.
  std::vector<float> wfrac(static_cast<std::size_t>(std::max(nphase_slots, 0)), 0.0f);
  std::vector<float> wfrac_sigma(wfrac.size(), 0.0f);

  // 1. Result tables and the refined-pattern flag.
  for (auto* t : {&st.R_Bragg, &st.R_F, &st.Chi2_Int, &st.Sum_Obs})
    for (auto& row : *t) row.fill(0.0f);
  st.All_Refined_Patterns = true;
  st.Anomalous = false;
  st.Tof_Template.fill(false);

  // 2. Point files; the reference of the anomalous differences.
  for (int n = 1; n <= npatt; ++n) {
    if (!Active(n)) continue;
    const auto& pat = pcr::Pat(n);
    if (std::abs(pat.Job) > 1 && pat.Job != 4) st.All_Refined_Patterns = false;
    const float z = Point_File_Zero(n);
    if (pat.Ppl >= 2 && pat.Ppl <= 4) Write_Point_File(n, z);
    if (pat.Anm == -1) {
      st.Anomalous_Reference = n;
      st.Anomalous = true;
    }
  }

  // 3. Anomalous-difference files.
  if (st.Anomalous) {
    const int ref = st.Anomalous_Reference;
    for (int m = 1; m <= npatt; ++m) {
      if (pcr::Pat(m).Anm == 1) {
        Write_Anomalous_Difference_Plot(m, ref, End_Of_Run_Points(m), End_Of_Run_Points(ref));
        Write_Screen_Line(" Calculating Anomalous_Difference_Patterns ");
      } else if (pcr::Pat(m).Anm == 2) {
        Write_Simulated_Anomalous_Difference(m, ref, End_Of_Run_Points(m));
        Write_Screen_Line(" Calculating Anomalous_Simulated_Difference_Patterns ");
      }
    }
  }

  // 4. Atom masses; they give the structure-factor normalisation of the Fourier files and
  // the ATZ of the phase. A phase whose mass cannot be formed keeps its ATZ.
  for (int k = 1; k <= nph; ++k) {
    const int jbt = std::abs(Phase(k).Jbt);
    if (Phase(k).Jbt != 0 && jbt != 4 && jbt != 6 && jbt != 10) continue;
    int p = k;
    float mass = 0.0f, atz = 0.0f;
    Write_Atomic_Masses(p, mass, atz);
    if (!(atz > 0.0f) || !std::isfinite(atz)) continue;
    // The control file is written with the mass its atoms give.
    Note_Written_Value("ATZ", Of_Phase(k), kComputed_Atz_Why);
    Phase(k).ATZ = atz;
  }
  // The cell values coded 0 that the metric moved are written where they ended.
  Note_Moved_Cell_Values();

  // 5. Mode structures and magnetic-domain viewer files. The mode structures leave the
  // displaced positions of a mode phase in the model for the files written after them;
  // the refined control file keeps the undistorted ones, which its amplitudes displace.
  struct Undistorted_Site {
    int atom = 0;
    std::array<float, 3> x{};
  };
  std::vector<Undistorted_Site> undistorted;
  auto& ap = Pcr_Model_State().Atom_Parameters;
  for (int k = 1; k <= nph; ++k) {
    if (std::abs(Phase(k).Jbt) != 6) continue;
    const int first = atoms_before(k) + 1;
    for (int g = first; g < first + Phase(k).Nat && g <= NATS; ++g)
      undistorted.push_back({g, {ap.V(g, atom_slot::X), ap.V(g, atom_slot::Y), ap.V(g, atom_slot::Z)}});
    Write_Mode_Structures(k, Phase(k).Nat);
  }
  // Puts the undistorted positions in the model and returns the displaced ones (and back).
  auto swap_mode_positions = [&]() {
    for (Undistorted_Site& u : undistorted)
      for (int c = 0; c < 3; ++c) std::swap(ap.V(u.atom, atom_slot::X + c), u.x[static_cast<std::size_t>(c)]);
  };
  for (int k = 1; k <= nph; ++k)
    if (Phase(k).Domain_Set_Of_Phase != 0) Write_Magnetic_Domain_Files(k);
  // The rigid-body orientation file holds the final positions and betas.
  for (int k = 1; k <= nph; ++k)
    if (std::abs(Phase(k).Jbt) == 4) Write_Final_Rigid_Body_Ort_File(k, Phase(k).Nat, atoms_before(k));

  // 6. Correlations.
  if (st.Refined_Parameters >= 2 && head.Mat != 0) Write_Correlation_Report();
  if (st.Refined_Parameters >= 2) Write_Strong_Correlation_Warnings();

  // 7. Point contributions and pattern extrema; from here on YC includes the background
  // and a calculated pattern is its own observation. The backgrounds of the points are kept
  // for the lists, the analysis and the final BK: nothing changes BK or the background
  // parameters until then.
  std::vector<std::vector<float>> backgrounds(static_cast<std::size_t>(npatt));
  for (int n = 1; n <= npatt; ++n) {
    if (!Active(n)) continue;
    const auto& pat = pcr::Pat(n);
    if (pat.Ipr == -1 && head.Cry == 0) Write_Point_Contributions(n, End_Of_Run_Points(n));
    const auto u = static_cast<std::size_t>(n - 1);
    st.Ymax[u] = 0.0f;
    st.Ymin[u] = 1.0e20f;
    const bool calculated = std::abs(pat.Job) > 1 && pat.Job != 4;
    const int npts = End_Of_Run_Points(n);
    const std::vector<float>& b = backgrounds[u] = Get_Point_Backgrounds(n, npts);
    for (int i = 1; i <= npts; ++i) {
      const float bi = b[static_cast<std::size_t>(i - 1)];
      const float c = pa.YC(i, n) + bi;
      st.Ymin[u] = std::min(st.Ymin[u], bi);
      st.Ymax[u] = std::max({st.Ymax[u], c, pa.Y(i, n)});
      if (calculated) pa.Y(i, n) = c;
      pa.YC(i, n) = c;
    }
  }

  // 8. The time-of-flight resolution template of the banks without a resolution file.
  bool any_template = false;
  for (int n = 1; n <= npatt; ++n) {
    const auto& pat = pcr::Pat(n);
    st.Tof_Template[static_cast<std::size_t>(n - 1)] = pat.Res == 0 && pat.Uni == 1;
    any_template = any_template || st.Tof_Template[static_cast<std::size_t>(n - 1)];
  }
  if (any_template) Open_Tof_Template();

  // The profile writer may change a pattern's Prf for the rest of the run (-3 to 3); the
  // control file keeps the user's flags.
  std::vector<int> prf_read(static_cast<std::size_t>(npatt));
  for (int n = 1; n <= npatt; ++n) prf_read[static_cast<std::size_t>(n - 1)] = pcr::Pat(n).Prf;

  // 9. The pattern loop.
  Profile_Text_Ahead profile_ahead;
  auto profile_reflections = [&](int n) {
    int nref = 0;
    for (int k = 1; k <= nph; ++k)
      if (contributes_anywhere(k)) nref += std::max(Reflection_Count()(k, n), 0);
    return nref;
  };
  for (int n = 1; n <= npatt; ++n) {
    if (!Active(n)) continue;
    const auto& pat = pcr::Pat(n);
    const auto u = static_cast<std::size_t>(n - 1);
    const float z = pcr::PG().V(global_slot::Zero, n);
    if (Profile_Text_Ahead::Applies(n, nph)) profile_ahead.Start(n, profile_reflections(n), z, st.Ymax[u], Sum_Nvk(nph));
    // 9.1: the bank block of the template.
    if (st.Tof_Template[u]) Write_Tof_Bank_Block(n);
    // 9.2: the per-phase structure files.
    for (int k = 1; k <= nph; ++k) {
      const auto& ph = Phase(k);
      const int jbt = std::abs(ph.Jbt);
      if ((jbt == 1 || jbt == 10) && ph.Nvk <= 2 && !magnetic_cif(k)) Write_P1_Mcif(k, atoms_before(k));
      if (magnetic_cif(k)) {
        Write_Vesta_File("p", k);
        Write_Magnetic_Cif(Magnetic_Cif_Name(k), k, 1);
      }
      if (ph.Jvi == 1 || ph.Jvi == 2) {
        Write_Drawing_Input(k);
      } else if (jbt != 2 && jbt != 3) {
        const Viewer_Dispatch v = Viewer_File_Dispatch(k);
        if (!v.Own_File || Open_Structure_Viewer_File(k, v.Unit))
          Write_Structure_Viewer_File(k, atoms_before(k), v.Unit, v.Mode);
      }
      if (ph.Jdi == 3 || ph.Jdi == 4) Write_Bond_Valence_Gmx(k);
    }
    // 9.3: the viewer units left open.
    for (int k = 1; k <= nph; ++k)
      if (units::Inquire_Unit(130 + k).opened) units::Close(130 + k);
    // 9.4 to 9.6: the Fourier, reflection and save files of the pattern.
    if (pat.Fou != 0) {
      if (std::abs(pat.Fou) == 6)
        Open_End_Of_Run_File(7, n, 0, "msf");
      else
        Open_End_Of_Run_File(7, n);
    }
    if (pat.Hkl != 0 && pat.Hkl != 10) Open_End_Of_Run_File(8, n);
    if (head.Rpa == 2) Open_End_Of_Run_File(9, n);
    // 9.7: structure-solution inputs.
    if (std::abs(pat.Fou) == 2) Write_Shelx_Ins(n);
    if (std::abs(pat.Fou) >= 3 && std::abs(pat.Fou) != 7) Write_Fourier_Template(n);
    if (std::abs(pat.Fou) == 7) {
      Write_Superflip_Input(n);
      Write_Edma_Input(n);
    }
    // 9.8: the head of the save file.
    if (head.Rpa == 2 && units::Inquire_Unit(Save_Unit).opened) {
      std::string title = head.Title;
      if (title.rfind("COMM", 0) == 0) title = title.substr(4, 146);
      units::Write(Save_Unit, "(A)", title);
      units::Write(Save_Unit, "(2I8,F8.2)", nph, Pattern_Readers()(n).Numor, Pattern_Readers()(n).TSAMP);
    }
    // 9.9: the preferences of the maximum-entropy program.
    if (std::abs(pat.Fou) == 6) Write_Mem_Preferences(Mem_Setup_Of(1, n));
    // 9.10: weight fractions, reflection lists and Bragg R-factors.
    std::vector<float> f, s;
    Write_Final_Reflection_Lists(n, f, s, &backgrounds[u]);
    if (head.Rpa == 2 && units::Inquire_Unit(Save_Unit).opened) {
      units::Write(Save_Unit, "(I4)", -100);
      units::Close(Save_Unit);
    }
    for (std::size_t k = 0; k < wfrac.size(); ++k) {
      wfrac[k] = k < f.size() ? f[k] : 0.0f;
      wfrac_sigma[k] = k < s.size() ? s[k] : 0.0f;
    }
    // 9.11: the calculated pattern with counting noise.
    if (std::abs(pat.Job) > 1 && head.Dum != 0) Write_Simulated_Pattern(n);
    // 9.12: spin-density maps and phase atom files.
    for (int k = 1; k <= nph; ++k) {
      if ((std::abs(pcr::Pat(1).Fou) == 4 && n == 1 && Integrated_Data_Kind(k, n) == 2) || std::abs(pcr::Pat(1).Fou) == 6) {
        Write_Screen_Line(" => Generating binary file with calculated spin density ...");
        Write_Spin_Density_Map(n, k, atoms_before(k), Phase(k).Nat);
      }
      if (Phase(k).Jdi != 0 && n == 1) Write_Phase_Atom_File(k, atoms_before(k));
    }
    // 9.13: a single-crystal or search run processes its first pattern only.
    if (head.Cry != 0) break;
    // 9.14: the calculated pattern of the sequential mode.
    if (st.Sequential_Calc_Output && st.Sequential_Mode) Write_Calc_Pattern_File(n, st.Ymax[u]);
    // 9.15: profile and plot files.
    const int nref = profile_reflections(n);
    if (pat.Prf != 0 && !pat.Int) {
      if (pat.Ins == -11) Read_Back_Raw_Counts(n);
      Write_Pattern_Profile(n, nref, z, nph, profile_ahead);
    }
    // 9.16: the pattern listing.
    if (pat.Ipr == 1) Write_Pattern_Listing(n);
    // 9.17: the magnetic structure-factor files.
    for (int k = 1; k <= nph; ++k) {
      const auto& ph = Phase(k);
      if (ph.Isy == 0) continue;
      const int irf = ph.Irf[u];
      if (irf > 0 || irf == -4 || magnetic_cif(k)) continue;
      Write_Magnetic_Strf_File(n, nref, k);
    }
    // 9.18: the bank tail of the template.
    if (st.Tof_Template[u]) Write_Tof_Bank_Tail(n);
  }

  // 10. The refined control file; unit 1 is closed afterwards. It is saved once the pattern
  // loop has set the Bragg R-factors it records ("Current R_Bragg"). The save waits for the
  // disk while the later files are written; at the end it is completed here, or, when the
  // caller holds it, left for the caller to complete once its own outputs are whole. A save
  // that is not completed (this ends on an error) is abandoned and the control file stays.
  Deferred_Control_Save own_save;
  Deferred_Control_Save& save_file = pending ? *pending : own_save;
  Control_Save_Inputs save;
  save.Pcr = head.Pcr;
  save.Cry = head.Cry;
  save.All_Refined_Patterns = st.All_Refined_Patterns;
  save.Chi2_Initial = st.Chi2_Initial;
  save.Chi2_Final = st.Chi2_Final;
  save.Sequential_Mode = st.Sequential_Mode;
  std::vector<int> prf_now(prf_read.size());
  for (int n = 1; n <= npatt; ++n) {
    prf_now[static_cast<std::size_t>(n - 1)] = pcr::Pat(n).Prf;
    pcr::Pat(n).Prf = prf_read[static_cast<std::size_t>(n - 1)];
  }
  swap_mode_positions();
  Save_Refined_Control_File(save, &save_file);
  swap_mode_positions();
  for (int n = 1; n <= npatt; ++n) pcr::Pat(n).Prf = prf_now[static_cast<std::size_t>(n - 1)];
  units::Close(1);

  // 11. Units that stay open across the patterns.
  if (any_template) Close_Tof_Template();
  units::Close(Fourier_Unit);
  units::Close(Reflection_File_Unit);
  // The reflections of a Fourier job at the origin of its group's tabulated setting, from the
  // Fourier file now complete.
  for (int n = 1; n <= npatt; ++n) {
    const int fou = std::abs(pcr::Pat(n).Fou);
    if (Active(n) && fou >= 3 && fou != 7) Write_Fourier_Job_Reflections(n);
    if (head.Cry != 0) break;
  }

  // 12. The analysis of each refined pattern.
  if (head.Cry == 0)
    for (int n = 1; n <= npatt; ++n) {
      const auto& pat = pcr::Pat(n);
      if (pat.Int || std::abs(pat.Job) >= 2 || st.Refined_Parameters < 1 || pat.Ana == 0) continue;
      Write_End_Of_Run_Analysis(n, st.Refined_Parameters, &backgrounds[static_cast<std::size_t>(n - 1)]);
    }

  // 13. The refined parameters in the listing.
  Write_Refined_Parameter_List(st.Refined_Parameters, head.Cry);

  // 14. BK holds the final background for the later writers.
  for (int n = 1; n <= npatt; ++n) {
    const int npts = End_Of_Run_Points(n);
    const auto u = static_cast<std::size_t>(n - 1);
    if (backgrounds[u].size() != static_cast<std::size_t>(npts)) backgrounds[u] = Get_Point_Backgrounds(n, npts);
    const std::vector<float>& b = backgrounds[u];
    for (int i = 1; i <= npts; ++i) pa.BK(i, n) = b[static_cast<std::size_t>(i - 1)];
  }

  // 15. The CIF set.
  if ((head.Rpa == -5 || head.Rpa == -4 || head.Rpa == -1) && nph >= 1 && !Phase(1).Mag_Only) {
    Write_Vesta_File("", 0);
    if (head.Cry != 0) {
      Write_Structure_Cif(Structure_Cif_Name(1), nph, 1);
    } else if (npatt == 1) {
      Write_Structure_Cif(Structure_Cif_Name(1), nph, 1);
      if (!pcr::Pat(1).Int) Write_Powder_Cif_Blocks(Powder_Cif_Name(1), 1);
    } else {
      // The powder blocks of the patterns are formed on the run's threads, one pattern a
      // task; the files are written in the patterns' order as before.
      std::vector<std::vector<std::string>> blocks(static_cast<std::size_t>(npatt));
      Run_Pool().Run(npatt, [&blocks](int t, int) {
        if (!pcr::Pat(t + 1).Int) blocks[static_cast<std::size_t>(t)] = Powder_Cif_Lines(t + 1);
      });
      for (int n = 1; n <= npatt; ++n) {
        std::vector<std::string>& block = blocks[static_cast<std::size_t>(n - 1)];
        if (!pcr::Pat(n).Int) Write_Powder_Cif_Lines(Powder_Cif_Name(n), block);
        block = {};
        Write_Structure_Cif(Structure_Cif_Name(n), nph, n);
      }
    }
  }

  // 16. The sequential summary.
  if (Sequential_Summary_Wanted(head.Rpa)) {
    Sequential_Block_Inputs in;
    in.Data_Name = Data_Name(1);
    in.Npar = st.Refined_Parameters;
    in.Npatt = npatt;
    in.Nph = nph;
    in.Run_Counter = st.Sequential_Run_Counter;
    for (int n = 1; n <= npatt; ++n) {
      in.Tsamp.push_back(Pattern_Readers()(n).TSAMP);
      in.Numor.push_back(Pattern_Readers()(n).Numor);
    }
    in.Chi2 = st.Chi2_Final;
    for (int k = 1; k <= nph; ++k) {
      in.R_Bragg.push_back(st.R_Bragg[0][static_cast<std::size_t>(k - 1)]);
      in.R_F.push_back(st.R_F[0][static_cast<std::size_t>(k - 1)]);
      const Cell_Volume_Value v = Refined_Cell_Volume(k, 1);
      in.Volume.push_back(v.V);
      in.Volume_Sigma.push_back(std::sqrt(std::max(v.Variance, 0.0f)));
      const auto w = static_cast<std::size_t>(k - 1);
      in.Weight_Fraction.push_back(w < wfrac.size() ? wfrac[w] : 0.0f);
      in.Weight_Sigma.push_back(w < wfrac_sigma.size() ? wfrac_sigma[w] : 0.0f);
    }
    in.Pars = Refined_Parameter_Lines(st.Refined_Parameters);
    Write_Sequential_Summary(Pcr_Context().Code, head.Rpa, in);
  }

  // 17, 18. The end of the .rpa file; units 2 and 29 are closed.
  if (head.Rpa > 0 && units::Inquire_Unit(Rpa_File_Unit).opened)
    units::Write_Record(Rpa_File_Unit, std::string(80, '-'));
  units::Close(Rpa_File_Unit);
  units::Close(Mic_Unit);

  // 19. The contributions of the phases to the calculated patterns.
  for (int n = 1; n <= npatt; ++n) {
    if (pcr::Pat(n).Ipr <= 1) continue;
    for (int k = 1; k <= nph; ++k)
      if (contributes(k, n)) Write_End_Of_Run_Phase_Contributions(n, k, std::abs(Phase(k).Jbt) == 10 && Phase(k).Isy == 2 ? -1 : 0);
  }

  // 20. The table of array dimensions closes the listing.
  if (units::Inquire_Unit(7).opened) Write_Dimension_Report(7);
  units::Flush(7);
  units::Flush(8);
  const bool saved = pending ? Flush_Control_Save(save_file) : Complete_Control_Save(save_file);
  if (!saved) Report_Control_Save_Faults();
}

}  // namespace rivano
