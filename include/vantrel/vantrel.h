/*
 * Vantrel: communication library for networked label-printing price scales.
 *
 * A host program loads libvantrel.so and calls the plain C functions below to
 * find scales, open links to them and move the scale's tables both ways.
 * Usable from C99 and C++.
 *
 * Thread rule: a link is used by one thread at a time; different links may be
 * used from different threads at once. The process-wide stores (staging lists,
 * font and bitmap stores, custom definition, discovery and device lists,
 * string-mode and command-file texts) are filled from one thread and are not
 * changed while a transfer runs.
 *
 * Results: link and table functions return 1 for success and 0 for failure;
 * functions that create links return a link or NULL; GetFirst functions return
 * a count. No function reports failure any other way, and none throws.
 *
 * Records are plain structures with 4-byte packing; their sizes and offsets
 * are part of the interface and are checked at compile time below. Texts are
 * zero-terminated byte strings in the host's code page; a text field of W
 * bytes holds at most W - 1 bytes of text.
 */
#ifndef VANTREL_VANTREL_H
#define VANTREL_VANTREL_H

#include <stddef.h>
#include <stdint.h>

#include "vantrel/version.h"

#if defined(_WIN32)
#  if defined(VANTREL_BUILDING)
#    define VANTREL_API __declspec(dllexport)
#  else
#    define VANTREL_API __declspec(dllimport)
#  endif
#else
#  define VANTREL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* An open connection to one scale (or to a pair of script files standing in
 * for one). Opaque: created by the connection functions, ended by KQ_Close or
 * KQ_FreeDevice, and not to be used afterwards. */
typedef struct KQ_Link KQ_Link;

/* Compile-time layout checks that also work in C99, which has no
 * _Static_assert: a failed condition declares an array of negative size. */
#if defined(__cplusplus)
#  define VANTREL_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#  define VANTREL_SA_CAT2(a, b) a##b
#  define VANTREL_SA_CAT(a, b) VANTREL_SA_CAT2(a, b)
#  define VANTREL_STATIC_ASSERT(cond, msg) \
     typedef char VANTREL_SA_CAT(vantrel_static_assert_, __LINE__)[(cond) ? 1 : -1]
#endif

#pragma pack(push, 4)

/* ---- records: begin ---------------------------------------------------- */

/* ---- records: end ------------------------------------------------------ */

#pragma pack(pop)

/* ---- code-page converters ----------------------------------------------- */

/* Converts a zero-terminated code page 936 (GBK, which contains GB2312) text
 * into UTF-8. dst must hold 256 bytes. Returns the bytes written including the
 * terminating zero (1 for an empty text), or 0 for a null source, a text that
 * does not convert, or one that needs more than 256 UTF-16 code units or 256
 * output bytes. On 0 the destination is left untouched. */
VANTREL_API int KQ_GB2312toUTF8(const char *src, char *dst);
/* The reverse conversion, with the same limits and results. */
VANTREL_API int KQ_UTF8toGB2312(const char *src, char *dst);

/* ---- barcode table ------------------------------------------------------ */

/* ---- links: TCP --------------------------------------------------------- */

/* ---- links: serial and USB --------------------------------------------- */

/* ---- links: script files ------------------------------------------------ */

/* ---- discovery ---------------------------------------------------------- */

/* ---- device list -------------------------------------------------------- */

/* ---- scale information, clock, RW spec, RW text, password ---------------- */

/* ---- PLU, classes, departments, units, SCP, TR1, TC1, TS1 ---------------- */

/* ---- sales reports, print formats, custom table, fonts and bitmaps ------- */

/* ---- window variants and progress handler -------------------------------- */

/* ---- string mode -------------------------------------------------------- */

/* ---- command-file interface --------------------------------------------- */

#ifdef __cplusplus
}
#endif

#endif /* VANTREL_VANTREL_H */
