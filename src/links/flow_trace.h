// The diagnostic lines the flow-controlled mode prints to standard output.
// Their formats are fixed; hosts' support staff read them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vantrel {

// Where trace lines go, each with its line end: standard output unless the
// host or a test redirects them. The sink is called one line at a time,
// from whichever thread traced, and must not set a sink itself.
using TraceSink = std::function<void(const std::string &line)>;
void SetFlowTraceSink(TraceSink sink);

// The first characters of a line as the trace shows them. A password line
// shows only its code and stars: the trace would otherwise print the
// password.
std::string TraceText(std::string_view line, bool secret);
bool IsSecretLine(std::string_view line);

void TraceRequest(int attempt, int sendResult);
void TraceReplyByte(int receiveResult, std::size_t position, unsigned byte);
void TraceAllowance(int32_t digitCount, int32_t allowance);
void TraceLine(std::size_t length, std::string_view shownLine, std::size_t escapedLength,
               std::string_view shownEscaped);
void TraceChunk(int sendResult, std::size_t chunk, std::string_view shownChunk);
void TraceCount(std::size_t remaining, std::size_t chunk, int32_t txAllowed, int32_t sendCount);

}  // namespace vantrel
