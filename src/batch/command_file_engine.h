// The command-file conversion on the step engine, in its command-file
// dialect, and the PLU table.
#pragma once

#include <string>

#include "batch/command_file_convert.h"
#include "batch/settings_file.h"

namespace vantrel {

const CommandFileSteps &CommandFileEngineSteps();

// Empties text and converts the file into it with the format of the
// settings. False when a record the wire cannot carry refused the file:
// text is then left empty, so that nothing of it is sent later either, and
// the thread's error is EINVAL.
bool ConvertCommandFileText(const BatchSettings &settings, const std::string &path,
                            std::string &text);

}  // namespace vantrel
