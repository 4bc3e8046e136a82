// The plugin's one exported symbol and the C table behind it.
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "ui/gtk/gtk_window.h"

namespace vantrel::gtk {

namespace {

// The window must be a pointer that Create or CreateKind returned; only Destroy may be given their
// null, since deleting null does nothing.
GtkDialogWindow *Of(void *window) { return static_cast<GtkDialogWindow *>(window); }

int Start() {
  // A host that runs GTK itself has it started already.
  if (gdk_display_get_default()) return 1;
  // The host's locale is the host's business; GTK must not change it.
  gtk_disable_setlocale();
  // Unlike gtk_init, this returns false when no display can be opened instead of ending the host's
  // process, and the loader then goes without a window.
  return gtk_init_check(nullptr, nullptr) ? 1 : 0;
}

// Only the progress window sums its run up below the list.
void *CreateKind(uint64_t parentWindow, int kind) {
  // No exception may cross the C table, so a failed construction comes back as null.
  try {
    return new GtkDialogWindow(parentWindow, kind == VANTREL_WINDOW_KIND_PROGRESS);
  } catch (...) {
    return nullptr;
  }
}
void *Create(uint64_t parentWindow) {
  return CreateKind(parentWindow, VANTREL_WINDOW_KIND_PROGRESS);
}

void Destroy(void *window) { delete Of(window); }
void SetCaption(void *window, const char *text) { Of(window)->SetCaption(text); }
void AddColumn(void *window, const char *heading, int width) {
  Of(window)->AddColumn(heading, width);
}
void SetCell(void *window, int row, int column, const char *text) {
  Of(window)->SetCell(row, column, text);
}
void SetCloseEnabled(void *window, int enabled) { Of(window)->SetCloseEnabled(enabled != 0); }
void ShowWarning(void *window, const char *text, const char *caption) {
  Of(window)->ShowWarning(text, caption);
}
void EndDialog(void *window, int result) { Of(window)->EndDialog(result); }
void SetRowState(void *window, int row, int outcome, int done, int total, const char *reason) {
  Of(window)->SetRowState(row, outcome, done, total, reason);
}
void SetSummary(void *window, const char *text) { Of(window)->SetSummary(text); }
void ShowRow(void *window, int row) { Of(window)->ShowRow(row); }
int RunModal(void *window, const VtDialogCalls *dialog) { return Of(window)->RunModal(*dialog); }

// Runs work on the window's thread and waits for it at most timeoutMs.
// The request is shared, so a test that gave up leaves nothing dangling.
struct Request {
  std::mutex mutex;
  std::condition_variable doneCv;
  bool done = false;
  bool ok = false;
  std::function<bool(GtkDialogWindow &)> work;
};

gboolean RunRequest(gpointer data) {
  std::shared_ptr<Request> request = *static_cast<std::shared_ptr<Request> *>(data);
  GtkDialogWindow *window = CurrentWindow();
  // The work runs before the mutex is taken: a waiter needs the mutex back to return from its
  // timeout, so holding it here could keep the waiter past timeoutMs. Between runs there is no
  // window and the request fails.
  const bool ok = window && request->work(*window);
  std::lock_guard<std::mutex> lock(request->mutex);
  request->ok = ok;
  request->done = true;
  request->doneCv.notify_all();
  return G_SOURCE_REMOVE;
}

// Drops only the reference made for GLib; the waiter holds its own.
void FreeRequest(gpointer data) { delete static_cast<std::shared_ptr<Request> *>(data); }

// Posts to the default main context; if the calling thread already owns it, GLib runs the request
// at once and the wait finds it done. A timeout does not withdraw the request: the work may still
// run later, so it must own what it captures.
bool OnWindowThread(std::function<bool(GtkDialogWindow &)> work, int timeoutMs) {
  auto request = std::make_shared<Request>();
  request->work = std::move(work);
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, RunRequest,
                             new std::shared_ptr<Request>(request), FreeRequest);
  std::unique_lock<std::mutex> lock(request->mutex);
  request->doneCv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return request->done; });
  return request->done && request->ok;
}

int TestDescribe(char *buffer, size_t size, int timeoutMs) {
  if (!buffer || size == 0) return 0;
  // Shared with the lambda, which may still write to it after a timeout has ended this call.
  auto text = std::make_shared<std::string>();
  const bool ok = OnWindowThread(
      [text](GtkDialogWindow &w) {
        *text = w.Describe();
        return true;
      },
      timeoutMs);
  if (!ok) return 0;
  // One byte is kept for the terminator: with size 8 and a 20-byte text, n is 7 and buffer[7] ends
  // the string.
  const size_t n = std::min(size - 1, text->size());
  std::memcpy(buffer, text->data(), n);
  buffer[n] = '\0';
  return 1;
}

int TestSaveImage(const char *path, int timeoutMs) {
  if (!path) return 0;
  // Copied because late work may run when the caller's path is gone.
  const std::string file = path;
  return OnWindowThread([file](GtkDialogWindow &w) { return w.SavePng(file.c_str()); }, timeoutMs)
             ? 1
             : 0;
}

// Entries are matched by position, so their order must follow VtWindowPlugin. The loader checks
// the version and size before it calls Start.
const VtWindowPlugin kPlugin = {
    VANTREL_WINDOW_PLUGIN_ABI,
    sizeof(VtWindowPlugin),
    Start,
    Create,
    Destroy,
    SetCaption,
    AddColumn,
    SetCell,
    SetCloseEnabled,
    ShowWarning,
    EndDialog,
    RunModal,
    TestDescribe,
    TestSaveImage,
    CreateKind,
    SetRowState,
    SetSummary,
    ShowRow,
};

}  // namespace

}  // namespace vantrel::gtk

extern "C" __attribute__((visibility("default"))) const VtWindowPlugin *vantrel_window_plugin(
    void) {
  return &vantrel::gtk::kPlugin;
}
