// The operating system's socket calls as the code every system shares sees
// them: the system's own declarations (the BSD names sockaddr_in, setsockopt,
// bind, connect, getsockopt and the byte-order conversions mean the same
// under POSIX and Winsock), the two types whose names differ, and the few
// calls each system's folder gives in its own way. Only the socket files of
// this layer include it.
#pragma once

#ifdef _WIN32
#include "platform/win32/win32.h"
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/socket.h"
#include "platform/udp_socket.h"

namespace vantrel::platform {

#ifdef _WIN32
using NativeSocket = SOCKET;
using AddressLength = int;
#else
using NativeSocket = int;
using AddressLength = socklen_t;
#endif

inline NativeSocket Native(SocketHandle handle) { return static_cast<NativeSocket>(handle); }

// Stores the code of the system call that just failed as this thread's
// last socket error, or the given code; both report failure.
bool Fail();
bool Fail(int code);

sockaddr_in ToSockaddr(Endpoint e);
Endpoint FromSockaddr(const sockaddr_in &sa);

// What each system's folder gives. None of them stores an error: the
// shared code does, with Fail().
namespace os {

// The code of the system call that just failed (errno, WSAGetLastError).
int CallError();
// The code for an address that is not IPv4.
int NotIpv4Error();
// Whether a non-blocking connect that failed with code is still going on.
bool ConnectPending(int code);
// A send or receive time-out at socket level; milliseconds is not negative,
// and 0 means none.
bool SetTimeoutOption(SocketHandle handle, int option, int32_t milliseconds);
// The option a socket takes before it binds to listen: on POSIX the reuse
// of a port whose old connections still linger, on Windows the port for
// this socket alone (there the reuse option would let another program
// take the port over).
void SetListeningPortOption(SocketHandle handle);
// Accepts a connection that is already waiting; kNoSocket on failure.
SocketHandle AcceptNow(SocketHandle listening);
// One datagram; the bytes the system took, or -1.
long long SendDatagram(SocketHandle handle, std::string_view bytes, const sockaddr_in &to);
// One datagram of at most capacity bytes into buffer, its sender in from
// and its length in length: Ok, TimedOut, Truncated (longer than capacity;
// consumed) or Failed.
ReceiveStatus ReceiveDatagram(SocketHandle handle, char *buffer, std::size_t capacity,
                              sockaddr_in &from, std::size_t &length);

}  // namespace os

}  // namespace vantrel::platform
