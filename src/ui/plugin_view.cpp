#include "ui/plugin_view.h"

#include <stdexcept>
#include <string>

namespace vantrel {

static_assert(static_cast<int>(RowStatus::Running) == VANTREL_ROW_RUNNING);
static_assert(static_cast<int>(RowStatus::Done) == VANTREL_ROW_DONE);
static_assert(static_cast<int>(RowStatus::Failed) == VANTREL_ROW_FAILED);

namespace {

struct RunContext {
  ModalDialog *dialog;
  View *view;
  bool failed = false;
};

// No C++ exception may unwind through the toolkit's C frames: one that
// comes up from the model ends the window, and RunModal reports it after.
template <typename F>
void Contained(void *context, F &&step) {
  auto *c = static_cast<RunContext *>(context);
  try {
    step(*c);
  } catch (...) {
    c->failed = true;
    // Asks the plugin to end the window; RunModal drops the result 0 because failed is set, and
    // throws instead.
    c->view->EndDialog(0);
  }
}

void OpenThunk(void *context) {
  Contained(context, [](RunContext &c) { c.dialog->Open(*c.view); });
}
void PumpThunk(void *context) {
  Contained(context, [](RunContext &c) { c.dialog->Pump(*c.view); });
}
void CancelThunk(void *context) {
  Contained(context, [](RunContext &c) { c.dialog->Cancel(*c.view); });
}
void SetWakeThunk(void *context, void (*wake)(void *), void *arg) {
  auto *c = static_cast<RunContext *>(context);
  // A null wake has to clear the handler: wrapped in the lambda below, it would become a non-empty
  // function that calls through null.
  if (!wake) {
    c->dialog->SetWakeHandler(nullptr);
    return;
  }
  c->dialog->SetWakeHandler([wake, arg] { wake(arg); });
}

// A table too short to hold createKind, or one that leaves it empty, is
// a plugin that builds every window alike.
void *CreateWindowOf(const VtWindowPlugin &plugin, uint64_t parentWindow, int kind) {
  // The size test comes first, as reading createKind from a shorter table would run past its end.
  if (VANTREL_WINDOW_PLUGIN_HAS(&plugin, createKind) && plugin.createKind) {
    return plugin.createKind(parentWindow, kind);
  }
  return plugin.create(parentWindow);
}

}  // namespace

PluginView::PluginView(const VtWindowPlugin &plugin, uint64_t parentWindow, int kind)
    : plugin_(plugin), window_(CreateWindowOf(plugin, parentWindow, kind)) {}

PluginView::~PluginView() {
  if (window_) plugin_.destroy(window_);
}

void PluginView::SetCaption(std::string_view text) {
  plugin_.setCaption(window_, std::string(text).c_str());
}
void PluginView::AddColumn(std::string_view heading, int widthPixels) {
  plugin_.addColumn(window_, std::string(heading).c_str(), widthPixels);
}
void PluginView::SetCell(int row, int column, std::string_view text) {
  plugin_.setCell(window_, row, column, std::string(text).c_str());
}
void PluginView::SetCloseEnabled(bool enabled) {
  plugin_.setCloseEnabled(window_, enabled ? 1 : 0);
}
void PluginView::ShowWarning(std::string_view text, std::string_view caption) {
  plugin_.showWarning(window_, std::string(text).c_str(), std::string(caption).c_str());
}
void PluginView::EndDialog(int result) { plugin_.endDialog(window_, result); }

// A plugin made before these entries draws text alone.
void PluginView::SetRowState(int row, const RowState &state) {
  if (!VANTREL_WINDOW_PLUGIN_HAS(&plugin_, setRowState) || !plugin_.setRowState) return;
  plugin_.setRowState(window_, row, static_cast<int>(state.status), state.done, state.total,
                      state.reason.c_str());
}
void PluginView::SetSummary(std::string_view text) {
  if (!VANTREL_WINDOW_PLUGIN_HAS(&plugin_, setSummary) || !plugin_.setSummary) return;
  plugin_.setSummary(window_, std::string(text).c_str());
}
void PluginView::ShowRow(int row) {
  if (!VANTREL_WINDOW_PLUGIN_HAS(&plugin_, showRow) || !plugin_.showRow) return;
  plugin_.showRow(window_, row);
}

int PluginView::RunModal(ModalDialog &dialog) {
  // Lives in this stack frame, so the thunks may use it only until runModal returns.
  RunContext context{&dialog, this};
  const VtDialogCalls calls{&context, OpenThunk, PumpThunk, CancelThunk, SetWakeThunk};
  const int result = plugin_.runModal(window_, &calls);
  if (context.failed) throw std::runtime_error("window model failed");
  return result;
}

}  // namespace vantrel
