// Sifter: the window program of the single-crystal data reduction. It edits one .red
// control file in a dialog that fills its main window, saves it, runs sifterc on it and
// shows the files the run writes.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace sifter {

constexpr int Max_Domains = 24;

struct Red_Document {
  std::string code;             // 40
  std::string title;            // 80
  std::string reflection_file;  // 256
  std::string output_code;      // 256, as read from OUTFIL
  std::string space_group;      // 60
  std::array<float, 6> cell{};
  bool has_cell = false;
  float wave = 0;
  bool has_wave = false;
  int kind = 0;
  std::array<float, 9> trans{};
  bool has_trans = false;
  bool friedel = true;
  float scale = 0;
  bool has_scale = false;
  bool powder = false;
  float epsil = 0;
  bool has_epsil = false;
  std::array<float, 3> kvec{};
  bool has_kvec = false;
  bool domain = false;
  bool twin = false;
  std::string twin_name;        // 80
  int twin_kind = 0;
  int n_domains = 0;
  std::array<std::array<float, 9>, Max_Domains> domain_matrix{};
  std::array<float, 9> ub{};
  bool has_ub = false;
  std::array<float, 9> twin_trf{};
  bool has_twin_trf = false;
  std::string diffractometer;   // 20
  std::string twin_spg;         // 40
  bool has_twin_spg = false;
};

struct Program_State {
  std::string system_tag = "UNIX";
  char separator = '/';
  std::string code;             // the .red file's name up to its first "."
  std::string file_name;        // the .red file without its folder
  std::string working_directory;
  std::string suite_folder;     // RIVANO
  int end_request = 0;          // -1 ends the program, 1 a check of the dialog failed
  std::string file_text;        // the writer's text of the document as read or last saved
  std::string file_source;      // the file's own text then, every line the form does not hold
};

Red_Document& Document();
Program_State& State();

// The document and the dialog (resource 102).
void Clear_Red_Document();
void Show_Red_Document();
void Take_Red_Document();
void Handle_Field_Change(int first, int second);
void Load_Red_Document();
void Save_Red_Document();
// The writer's text of a document: its records in their order.
std::string Red_Document_Text(const Red_Document& doc);
// The text Save_Red_Document writes: the file as read (`file`) with the records the form
// changed, from `read` (the writer's text of the document read) to `now` (of the form); the
// lines of every key it left, comments and keys it does not hold are the file's.
std::string Merged_Red_Text(const std::string& file, const std::string& read, const std::string& now);

void Register_Sifter_Resources();
int Run_Sifter(const std::vector<std::string>& args);

}  // namespace sifter
