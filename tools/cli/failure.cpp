#include "failure.h"

#include <cerrno>
#include <cstring>

namespace vantrel::cli {

std::string ReasonText(int error, int timeoutMs) {
  switch (error) {
    case 0:
      return "the transfer did not complete (the scale answered something unexpected or "
             "closed the connection)";
    case ETIMEDOUT:
    case EAGAIN:
      return "no answer within " + std::to_string(timeoutMs) + " ms; is the scale on?";
    case ECONNREFUSED:
      return "connection refused; is the address and port right, and is the scale's network "
             "service on?";
    case EHOSTUNREACH:
    case ENETUNREACH:
      return SystemText(error) + "; check the network cable and the address";
    case EMSGSIZE:
      return "the scale sent more than 1 MiB without a line end; restart the scale";
    default:
      return SystemText(error);
  }
}

}  // namespace vantrel::cli
