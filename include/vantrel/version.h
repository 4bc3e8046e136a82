/* The one version number of the library. CMake reads the three numbers for
 * the SONAME, the package files and the programs' --version; the major
 * number is the interface version. */
#ifndef VANTREL_VERSION_H
#define VANTREL_VERSION_H

#define VANTREL_VERSION_MAJOR 1
#define VANTREL_VERSION_MINOR 1
#define VANTREL_VERSION_PATCH 0

/* One number that orders versions: compare it with VANTREL_MAKE_VERSION,
 * e.g. #if VANTREL_VERSION >= VANTREL_MAKE_VERSION(1, 1, 0). */
#define VANTREL_MAKE_VERSION(major, minor, patch) ((major)*10000L + (minor)*100L + (patch))
#define VANTREL_VERSION \
  VANTREL_MAKE_VERSION(VANTREL_VERSION_MAJOR, VANTREL_VERSION_MINOR, VANTREL_VERSION_PATCH)

#define VANTREL_VERSION_STR2(x) #x
#define VANTREL_VERSION_STR(x) VANTREL_VERSION_STR2(x)
/* "major.minor.patch" of the header the program was compiled with; the
 * loaded library tells its own through Vantrel_Version(). */
#define VANTREL_VERSION_STRING               \
  VANTREL_VERSION_STR(VANTREL_VERSION_MAJOR) \
  "." VANTREL_VERSION_STR(VANTREL_VERSION_MINOR) "." VANTREL_VERSION_STR(VANTREL_VERSION_PATCH)

#endif
