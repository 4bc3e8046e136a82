// Looking at the library's Win32 windows from the outside, as a user or an
// accessibility tool would: texts and cells through window messages sent
// from another thread, pictures from the screen.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace vantrel::test {

std::string Utf8(const std::wstring &text);
// Polls condition every 20 ms for at most ms.
bool WaitFor(const std::function<bool()> &condition, int ms = 10000);
// What the dialog's list view (control 1001) shows, one "a|b|c" line per
// row, the header first.
std::string Shown(HWND dialog);
// Each column of the list view as "heading/width/alignment", "|" between.
std::string ColumnLayout(HWND dialog);
std::string Caption(HWND window);
// Whether Close in the window's system menu is greyed.
bool CloseGreyed(HWND window);
// A picture of the window as the screen shows it, as a 24-bit BMP; false
// when it could not be taken or shows nothing but a background.
bool SavePicture(HWND window, const std::string &path);
// VANTREL_ARTIFACTS (the logs folder of the run) or ".", with name added.
std::string ArtifactPath(const std::string &name);
// A visible top-level window of the calling thread, "HostWindow".
HWND MakeHost();

}  // namespace vantrel::test
