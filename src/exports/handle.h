// The host's opaque handle is the link object's address. Only the exports
// turn one into the other: everything below them works on CClient.
#pragma once

#include "protocol/client.h"
#include "vantrel/vantrel.h"

namespace vantrel {

// Every host call on a link comes through here, so the link's transfer
// deadline starts here.
inline CClient *FromHandle(KQ_Link *link) {
  CClient *client = reinterpret_cast<CClient *>(link);
  if (client) client->exchange.BeginCall();
  return client;
}
inline KQ_Link *ToHandle(CClient *link) { return reinterpret_cast<KQ_Link *>(link); }

inline CClient *UsableLink(KQ_Link *handle) {
  CClient *link = FromHandle(handle);
  return Usable(link) ? link : nullptr;
}

}  // namespace vantrel
