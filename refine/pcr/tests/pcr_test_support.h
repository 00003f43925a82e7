// Shared helpers of the control-file tests: a scratch directory, files, reading.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/text/text_utilities.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/written_fields.h"
#include "refine/pcr/pcr_model.h"

namespace rivano::testing {

inline void Put_File(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}
inline std::string Get_File(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
inline std::string Msg(int n) { return std::string(ftext::Trim(gemlat::FindFMT_Messages.Lines[static_cast<std::size_t>(n - 1)])); }
inline std::string Last_Msg() { return Msg(gemlat::FindFMT_Messages.Count); }

// Each test runs in its own empty directory with a captured message sink.
class Pcr_Dir_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = osys::Current_Directory();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("rivano_pcr_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    osys::Change_Directory(dir_.string());
    old_sink_ = Set_Message_Sink(&sink_);
    Pcr_Context() = Pcr_Run_Context{};
    Pcr_Context().Code = "run";
  }
  void TearDown() override {
    units::Close(kPcrUnit);
    Set_Message_Sink(old_sink_);
    osys::Change_Directory(old_);
    std::filesystem::remove_all(dir_);
  }
  // Reads text as run.pcr through the driver; returns the error code.
  int Read_Text(const std::string& text, std::optional<int> option = std::nullopt) {
    Put_File("run.pcr", text);
    units::Open_Options o;
    o.status = "old";
    EXPECT_EQ(units::Open(kPcrUnit, "run.pcr", o), 0);
    Read_Control_File(option);
    units::Close(kPcrUnit);
    return gemlat::FindFMT_Error_Code;
  }
  // The closing lines a run of the text gives of the fields its written form holds otherwise
  // than the text: the text kept in the writer's layout as the editor reads it, read as a
  // run reads it, and written.
  std::vector<std::string> Written_Notes(const std::string& text) {
    Put_File("run.pcr", text);
    units::Open_Options o;
    o.status = "old";
    EXPECT_EQ(units::Open(kPcrUnit, "run.pcr", o), 0);
    Keep_Given_Layout();
    Read_Control_File();
    units::Close(kPcrUnit);
    Pcr_Text out;
    EXPECT_TRUE(Compose_Control_File(out));
    std::vector<std::string> notes = Written_Value_Notes(out);
    Forget_Given_Layout();
    return notes;
  }
  // Makes the data and instrument files the fixtures name, with pattern 1's data file
  // known to the run.
  void Data_Files(std::initializer_list<const char*> names) {
    for (const char* f : names) Put_File(f, "");
    Pcr_Context().Data_Name = "a";
    Pcr_Context().Data_Ext = ".dat";
  }
  // The model written as a control file.
  static std::string Text() {
    Pcr_Text out;
    Compose_Control_File(out);
    return out.Joined();
  }
  Capture_Sink sink_;
  Message_Sink* old_sink_ = nullptr;
  std::string old_;
  std::filesystem::path dir_;
};

}  // namespace rivano::testing
