// The host's opaque handle is the link object's address. Only the exports
// turn one into the other: everything below them works on CClient.
#pragma once

#include "protocol/client.h"
#include "vantrel/vantrel.h"

namespace vantrel {

inline CClient *FromHandle(KQ_Link *link) { return reinterpret_cast<CClient *>(link); }
inline KQ_Link *ToHandle(CClient *link) { return reinterpret_cast<KQ_Link *>(link); }

inline CClient *UsableLink(KQ_Link *handle) {
  CClient *link = FromHandle(handle);
  return Usable(link) ? link : nullptr;
}

}  // namespace vantrel
