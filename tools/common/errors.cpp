/*
 * Prepares text for messages: Shown shortens and escapes a value that came from outside, and
 * SystemText puts a system error code into plain words. Neither keeps any state, and the place and
 * reason are added by the caller.
 */
#include "errors.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "terminal_text.h"

namespace vantrel::common {

std::string Shown(std::string_view value) {
  constexpr std::size_t kMost = 60;
  if (value.size() <= kMost) return EscapedForTerminal(value);
  // Cut before escaping, so the limit counts the value's own bytes and no escape is split. With a
  // two-byte character at bytes 59 and 60, byte 60 is a continuation byte, so the cut moves back
  // to 59 and the character is left out whole.
  std::size_t cut = kMost;
  // Never inside a character.
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  return EscapedForTerminal(value.substr(0, cut)) + "... (" + std::to_string(value.size()) +
         " bytes)";
}

std::string SystemText(int error) {
  switch (error) {
    // A call can fail without setting errno, and strerror would then describe a success.
    case 0:
      return "an unknown error";
    case ENOSPC:
      return "the disk is full";
    case EDQUOT:
      return "the disk quota is used up";
    case EROFS:
      return "the disk is read-only";
    case EPIPE:
      return "the program reading the output has stopped";
    case EACCES:
    case EPERM:
      return "permission denied";
    case ENOENT:
      return "no such file or folder";
    case EISDIR:
      return "it is a folder";
    case ENOTDIR:
      return "a part of the path is not a folder";
    case EIO:
      return "an input/output error on the disk or device";
    case EMFILE:
    case ENFILE:
      return "too many open files";
    case ENOMEM:
      return "out of memory";
    case ECONNRESET:
      return "the scale closed the connection";
    case ECONNABORTED:
      return "the connection was broken off";
    case EHOSTUNREACH:
      return "no route to the scale's address";
    case ENETUNREACH:
      return "the network cannot be reached";
    case ENETDOWN:
      return "the network is down";
    case EADDRINUSE:
      return "the port is in use by another program";
    case EINVAL:
      return "a value the scale's line cannot carry";
    default: {
      std::string text = std::strerror(error);
      if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
      return text;
    }
  }
}

}  // namespace vantrel::common
