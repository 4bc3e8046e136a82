// Load-time start-up of the library.
#pragma once

namespace vantrel {

// Starts the platform (sockets, window classes), reads the interface strings
// beside the library and notes where its batch settings file is. Runs by
// itself when the library is loaded; a program linked with the library's
// objects statically, where no load happens, calls it once before anything
// else. False when the platform could not be started. Later calls only
// report the first one's result.
bool StartLibrary();

}  // namespace vantrel
