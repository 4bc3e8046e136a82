// The two code-page converters offered to hosts that prepare texts for a
// scale: code page 936 to UTF-8 and back, within the fixed 256 limits.
#pragma once

namespace vantrel {

// Both return the bytes written including the terminator, or 0 (and leave
// dst untouched) for a null source or destination, or a text that does not
// convert or fit.
int Gb2312ToUtf8(const char *src, char *dst);
int Utf8ToGb2312(const char *src, char *dst);

}  // namespace vantrel
