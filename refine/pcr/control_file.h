// Reading and writing a whole control file.
//
// Read_Control_File reads the file open on unit 1 (the run driver opens <code>.pcr
// there) into the model; the outcome is FindFMT_Error_Code (0 success, -2 unreadable
// first line, 100 a fault found by a section reader, otherwise FindFMT's code) and the
// message lines FindFMT_Messages, whose last line gives the line number.
//
// Write_Control_File writes the model back, over <code>.pcr when Pcr is 1 or as
// <code>.new otherwise, through a temporary file renamed over the target.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/os/os.h"

#include "refine/pcr/pcr_io.h"

namespace rivano {

void Read_Control_File(std::optional<int> option = std::nullopt);

// The lines of the model as a control file (the section writers in file order). False
// while some section of the model has no writer yet: such a text must not be saved.
bool Compose_Control_File(Pcr_Text& out);

// A save whose wait for the disk is left for later (the end of a run goes on writing its
// other files meanwhile): the text is in a temporary file beside its target, and
// Complete_Control_Save finishes the save as Save_Control_Text would have finished it.
struct Deferred_Control_Save {
  std::unique_ptr<osys::File_Replacement> File;
  std::string Body, Path_Pcr, Path_New;
  bool In_Place = false;
};

void Write_Control_File(Deferred_Control_Save* deferred = nullptr);

// Saves composed text: over path_pcr when in_place, else as path_new. A text with a
// number too wide for its field (asterisks) or a failed write never replaces path_pcr:
// the text then goes to path_new and the error code and messages say why. True when the
// chosen target was written. With deferred, a save that could be begun is completed by
// Complete_Control_Save (true here; its outcome there).
bool Save_Control_Text(const Pcr_Text& text, const std::string& path_pcr, const std::string& path_new, bool in_place,
                       Deferred_Control_Save* deferred = nullptr);
// Waits for the disk and renames the file over its target; a failure then takes the way of
// Save_Control_Text's (the text to the .new file, the error lines). True when the target
// was written; true as well when nothing was pending.
bool Complete_Control_Save(Deferred_Control_Save& deferred);
// Waits for the disk only: true when the text is there whole, and the save stays pending for
// Complete_Control_Save; a failure takes the same way as there. True when nothing was pending.
bool Flush_Control_Save(Deferred_Control_Save& deferred);
// Drops a pending save: the target stays as it was and no temporary file is left. True when
// a save was pending.
bool Abandon_Control_Save(Deferred_Control_Save& deferred);

}  // namespace rivano
