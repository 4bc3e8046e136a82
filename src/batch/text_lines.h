// Text files read the way the batch front-ends read them: line by line,
// each line without its line end.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vantrel {

// Reads the file's lines. CR LF counts as a line end as LF does (the files
// often come from Windows machines); a lone CR stays part of its line. A
// line longer than maxChars is delivered in pieces of maxChars, each piece
// counting as a line (0: no limit); a last line without line end is delivered too. False
// when the file cannot be opened (also for a null path).
bool ReadTextLines(const char *path, std::size_t maxChars, std::vector<std::string> &lines);

// The same on bytes already read.
std::vector<std::string> SplitTextLines(const std::string &bytes, std::size_t maxChars);

// Empty lines and lines beginning with "#" carry nothing: the string mode
// skips them in its item files and its address lists alike.
bool IsSkippedLine(const std::string &line);

}  // namespace vantrel
