/* The one version number of the library. CMake reads it for the SONAME and
 * the package files; the major number is the interface version. */
#ifndef VANTREL_VERSION_H
#define VANTREL_VERSION_H

#define VANTREL_VERSION_MAJOR 1
#define VANTREL_VERSION_MINOR 0
#define VANTREL_VERSION_PATCH 0

#endif
