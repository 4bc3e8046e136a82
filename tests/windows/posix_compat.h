// Forced into every Windows test source: the handful of POSIX calls the
// shared tests use for scratch folders and the environment, in their
// Windows form. Tests that need what Windows lacks (FIFOs, termios, X11
// displays) are left out of the Windows programs instead.
#pragma once

#ifdef __cplusplus
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <direct.h>
#include <io.h>

// The shared tests compare KQ_GetLastError with the POSIX names; under
// Winsock the library reports the WSA codes, so the names mean those here.
#undef ETIMEDOUT
#define ETIMEDOUT 10060
#undef ECONNREFUSED
#define ECONNREFUSED 10061
#undef EMSGSIZE
#define EMSGSIZE 10040
#undef EADDRINUSE
#define EADDRINUSE 10048
#undef ECONNRESET
#define ECONNRESET 10054
#undef EPIPE
#define EPIPE 10053
#undef EINVAL
#define EINVAL 10022

inline char *mkdtemp(char *pattern) {
  if (_mktemp_s(pattern, std::strlen(pattern) + 1) != 0) return nullptr;
  return _mkdir(pattern) == 0 ? pattern : nullptr;
}
inline int setenv(const char *name, const char *value, int overwrite) {
  if (!overwrite && std::getenv(name)) return 0;
  return _putenv_s(name, value);
}
inline int unsetenv(const char *name) { return _putenv_s(name, ""); }
inline int mkfifo(const char *, int) {
  errno = ENOSYS;
  return -1;
}
#endif
