// What a transport can tell or do beyond sending and receiving lines. The
// transfer steps ask a link's capabilities where a refinement pays: whole
// runs of lines in one send, a look for a scale that went away, the bound
// of a single wait, giving an exchange up for good, and whether a scale
// answers at the other end (so that a download is confirmed). A link that
// offers none of them gets the defaults, which are right for a transport
// that cannot tell; TCP offers them all, serial and USB links most, a pair
// of script files two.
#pragma once

#include <cstdint>

namespace vantrel {

class LinkCapabilities {
 public:
  virtual ~LinkCapabilities() = default;

  // Whether SendLine may be handed a run of many whole lines, as the table
  // downloads batch their record lines, with the same result on the wire as
  // one line after the other. A link whose sending depends on where a line
  // ends (chunks, pauses or a trace per line) keeps the default and is
  // handed one line at a time.
  virtual bool TakesRunsOfLines() const { return false; }
  // Whether the peer is known, without waiting, to have closed or reset the
  // connection; a download whose bytes all went out is no success then.
  virtual bool PeerGone() { return false; }
  // Whether a scale is at the other end, one that can answer: every link
  // but a pair of script files. A download on such a link is not done
  // until the scale has answered the exchange after it (ConfirmDownload).
  virtual bool HasScale() const { return false; }
  // Whether an answer on this link can be a late one, meant for an earlier
  // command: a live scale's can, so an END line naming another table ends
  // some other answer. An answer file's blocks are read where they stand.
  virtual bool AnswersCanBeStale() const { return true; }
  // The longest single wait of this link in ms; 0 when it has none.
  virtual int32_t WaitBoundMs() const { return 0; }
  // Closes the link for good when an exchange cannot be brought back in
  // step (an upload beyond its limits). The link is not open afterwards.
  virtual void Abandon() {}
};

}  // namespace vantrel
