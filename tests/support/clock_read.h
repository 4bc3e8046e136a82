// The confirming exchange that ends every download on a link with a scale
// at the other end, as a test's stand-in scale plays it: the clock read
// the library also makes when it closes a link.
#pragma once

#include <string>

namespace vantrel::test {

// What the library sends: the request, then, after the answer, its
// acknowledgement.
inline const std::string kClockRequest = "UPL\tTIM\t\r\n";
inline const std::string kClockAcknowledgement = "UPL\tEND\t\r\n";
inline const std::string kClockRead = kClockRequest + kClockAcknowledgement;
// What a scale answers.
inline const std::string kClockAnswer = "TIM\t26\t1\t2\t3\t4\t5\t\r\nEND\tTIM\t\r\n";

}  // namespace vantrel::test
