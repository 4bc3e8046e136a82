#include <string>

#include "exports/guard.h"
#include "exports/text_out.h"
#include "links/flow_trace.h"
#include "tables/link_lifecycle.h"
#include "platform/socket.h"
#include "protocol/transfer.h"

using namespace vantrel;

namespace {

KQ_Link *Open(const char *address, int connectTimeoutMs, int ioTimeoutMs, int bufferSize,
              ConnectCheck check) {
  return Guarded<KQ_Link *>(nullptr, [&] {
    TcpSettings settings{connectTimeoutMs, ioTimeoutMs, bufferSize};
    // release() gives up ownership, so the link outlives this call and lasts until the host closes
    // it.
    return ToHandle(OpenTcpLink(address, settings, check).release());
  });
}

// Null both for a null link and for one that is not TCP, so callers need a single test.
CTcpClient *TcpLink(KQ_Link *link) { return dynamic_cast<CTcpClient *>(FromHandle(link)); }

// An empty name fails the call: the link has no such address to give.
int CopyName(const std::string &text, char *buffer, unsigned int maxChars) {
  if (text.empty() || !buffer) return 0;
  CopyTextOut(text, buffer, maxChars);
  return 1;
}

}  // namespace

extern "C" {

VANTREL_API KQ_Link *VANTREL_CALL KQ_Connect(const char *address, int connectTimeoutMs,
                                             int ioTimeoutMs, int /*reserved1*/, int bufferSize,
                                             int /*reserved2*/) {
  return Open(address, connectTimeoutMs, ioTimeoutMs, bufferSize, ConnectCheck::Required);
}

VANTREL_API KQ_Link *VANTREL_CALL KQ_Connect_NoCheck(const char *address, int connectTimeoutMs,
                                                     int ioTimeoutMs, int /*reserved1*/,
                                                     int bufferSize, int /*reserved2*/) {
  return Open(address, connectTimeoutMs, ioTimeoutMs, bufferSize, ConnectCheck::NoCheck);
}

// The closing exchange and the connection's orderly end are the library's
// own business: only a clock read that was made and failed may change the
// thread's error.
VANTREL_API void VANTREL_CALL KQ_Close(KQ_Link *link) {
  GuardedVoid([&] {
    const int before = platform::LastSocketError();
    if (CloseLink(FromHandle(link))) platform::SetLastSocketError(before);
  });
}

VANTREL_API int VANTREL_CALL KQ_IsConnected(KQ_Link *link) {
  return Guarded(0, [&] { return UsableLink(link) ? 1 : 0; });
}

VANTREL_API int VANTREL_CALL KQ_GetPeerName(KQ_Link *link, char *buffer, unsigned int maxChars) {
  return Guarded(0, [&] {
    CTcpClient *tcp = TcpLink(link);
    return tcp ? CopyName(tcp->PeerName(), buffer, maxChars) : 0;
  });
}

VANTREL_API int VANTREL_CALL KQ_GetSockName(KQ_Link *link, char *buffer, unsigned int maxChars) {
  return Guarded(0, [&] {
    CTcpClient *tcp = TcpLink(link);
    return tcp ? CopyName(tcp->SockName(), buffer, maxChars) : 0;
  });
}

VANTREL_API int VANTREL_CALL KQ_GetTargetName(KQ_Link *link, char *buffer, unsigned int maxChars) {
  return Guarded(0, [&] {
    CTcpClient *tcp = TcpLink(link);
    return tcp ? CopyName(tcp->TargetName(), buffer, maxChars) : 0;
  });
}

VANTREL_API int VANTREL_CALL KQ_SetConnectType(KQ_Link *link, int type) {
  return Guarded(0, [&] {
    CClient *client = FromHandle(link);
    if (!client) return 0;
    if (CTcpClient *tcp = dynamic_cast<CTcpClient *>(client)) tcp->ConnectType = SendModeOf(type);
    return 1;
  });
}

VANTREL_API int VANTREL_CALL KQ_SetDownloadConfirm(KQ_Link *link, int on) {
  return Guarded(-1, [&] {
    CClient *client = UsableLink(link);
    if (!client) return -1;
    const int before = ConfirmsDownloads(*client) ? 1 : 0;
    client->exchange.confirmDownloads = on != 0;
    return before;
  });
}

VANTREL_API int VANTREL_CALL KQ_SetTransferDeadline(KQ_Link *link, int ms) {
  return Guarded(0, [&] {
    CClient *client = FromHandle(link);
    if (!client || ms < 0) return 0;
    client->exchange.transferDeadlineMs = ms;
    return 1;
  });
}

VANTREL_API int VANTREL_CALL KQ_SetUploadLimits(long long records, long long bytesPerLink,
                                                long long bytesTotal) {
  return Guarded(0, [&] { return SetUploadLimits(records, bytesPerLink, bytesTotal) ? 1 : 0; });
}

VANTREL_API int VANTREL_CALL KQ_GetLastError(void) {
  return Guarded(0, [] { return platform::LastSocketError(); });
}

VANTREL_API int VANTREL_CALL KQ_SetTraceHandler(KQ_TraceHandler handler, void *user) {
  return Guarded(0, [&] {
    if (!handler) {
      SetFlowTraceSink(nullptr);
      return 1;
    }
    // Handler and user are captured by value because the sink outlives this call. What user points
    // to must stay valid until the handler is replaced or removed with null.
    SetFlowTraceSink([handler, user](const std::string &line) {
      std::string_view text = line;
      if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
      // The copy supplies the terminating zero that a shortened view lacks. It is gone once the
      // handler returns, so a handler that keeps the text must copy it.
      handler(user, std::string(text).c_str());
    });
    return 1;
  });
}

}  // extern "C"
