// The one place the Windows headers come in, with the version the library
// targets (Windows 7: the socket and code-page calls used here exist there).
#pragma once

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <mswsock.h>

#include <string>
#include <string_view>

namespace vantrel::platform::win32 {

// Texts from and to the host's ANSI code page, the one every narrow path
// and name the host passes is written in.
std::wstring FromAnsi(std::string_view text);
// Empty when the text cannot be written in the ANSI code page without loss.
std::string ToAnsiExactly(std::wstring_view text);

}  // namespace vantrel::platform::win32
