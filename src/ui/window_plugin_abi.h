// The C interface between the core library and a window plugin
// (libvantrel-gtk.so). The plugin exports one function,
// vantrel_window_plugin, that returns a table of function pointers; the core
// hands the plugin a table of its own for the window model. Plain C types
// only, so the two sides share no C++ runtime objects and no exception
// crosses between them. Every call, unless noted, happens on the thread
// that runs the window. Texts are UTF-8.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Raised whenever a table changes incompatibly; the core refuses another
// version. Entries added at the end keep the version: the table's size
// says which of them a plugin has.
#define VANTREL_WINDOW_PLUGIN_ABI 1
#define VANTREL_WINDOW_PLUGIN_SYMBOL "vantrel_window_plugin"

// Which of the library's windows a plugin is asked to build.
#define VANTREL_WINDOW_KIND_PROGRESS 0
#define VANTREL_WINDOW_KIND_DEVICE_LIST 1

// A row's outcome, for setRowState.
#define VANTREL_ROW_RUNNING 0
#define VANTREL_ROW_DONE 1
#define VANTREL_ROW_FAILED 2

extern "C" {

// The window model's side, given to the plugin for one modal run.
typedef struct VtDialogCalls {
  void *dialog;
  void (*open)(void *dialog);
  void (*pump)(void *dialog);
  void (*cancel)(void *dialog);
  // Installs the function the core calls, from any thread, after each
  // message posted to the window; NULL removes it, and once that call
  // has returned no call of the old one is in flight.
  void (*setWake)(void *dialog, void (*wake)(void *arg), void *arg);
} VtDialogCalls;

typedef struct VtWindowPlugin {
  uint32_t abiVersion;
  uint32_t size;
  // 1 when the toolkit could open the display; the thread that calls it
  // is the one windows run on.
  int (*start)(void);
  // parentWindow: X11 window id of the owner, 0 for none.
  void *(*create)(uint64_t parentWindow);
  void (*destroy)(void *window);
  void (*setCaption)(void *window, const char *text);
  void (*addColumn)(void *window, const char *heading, int widthPixels);
  void (*setCell)(void *window, int row, int column, const char *text);
  void (*setCloseEnabled)(void *window, int enabled);
  void (*showWarning)(void *window, const char *text, const char *caption);
  void (*endDialog)(void *window, int result);
  // Shows the window, calls dialog->open, and handles events until
  // endDialog; returns the result given to it.
  int (*runModal)(void *window, const VtDialogCalls *dialog);
  // Test hooks, callable from any thread while a window runs; both do
  // their work on the window's thread and wait at most timeoutMs. 1 on
  // success. testDescribe writes what the widgets show, one
  // "key=value" line each; testSaveImage writes a PNG of the window.
  int (*testDescribe)(char *buffer, size_t size, int timeoutMs);
  int (*testSaveImage)(const char *path, int timeoutMs);

  // Optional, read only when size reaches past it; may be NULL. Builds the
  // window of a VANTREL_WINDOW_KIND_* (a toolkit with one dialog per
  // window picks it here); without it the core calls create for every kind.
  void *(*createKind)(uint64_t parentWindow, int kind);

  // Optional, like createKind. What a window draws beside its cells and
  // never writes into them. setRowState: a VANTREL_ROW_* outcome (its mark
  // and colour), done of total for a bar in the row's progress cell,
  // column 2 (total 0 or less: none), and for a failed row the reason for
  // its tooltip ("" otherwise, never NULL).
  void (*setRowState)(void *window, int row, int outcome, int done, int total, const char *reason);
  // The line below the list once the run has ended.
  void (*setSummary)(void *window, const char *text);
  // Brings a row into view, unless the user has scrolled the list.
  void (*showRow)(void *window, int row);
} VtWindowPlugin;

// The table of the first plugins, before any optional entry: the least
// size the core accepts.
#define VANTREL_WINDOW_PLUGIN_MIN_SIZE offsetof(VtWindowPlugin, createKind)
// Whether a plugin's table is long enough to hold an entry.
#define VANTREL_WINDOW_PLUGIN_HAS(plugin, entry) \
  ((plugin)->size >= offsetof(VtWindowPlugin, entry) + sizeof((plugin)->entry))

typedef const VtWindowPlugin *(*VtWindowPluginEntry)(void);

}  // extern "C"
