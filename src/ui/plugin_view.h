// A View drawn by the window plugin: every drawing call goes through the
// plugin's C table, and the plugin runs the modal event loop.
#pragma once

#include <cstdint>

#include "ui/view.h"
#include "ui/window_plugin_abi.h"

namespace vantrel {

class PluginView : public View {
 public:
  // Null window when the plugin could not create one. kind is a
  // VANTREL_WINDOW_KIND_*, for plugins that build each window its own way.
  PluginView(const VtWindowPlugin &plugin, uint64_t parentWindow,
             int kind = VANTREL_WINDOW_KIND_PROGRESS);
  ~PluginView() override;
  PluginView(const PluginView &) = delete;
  PluginView &operator=(const PluginView &) = delete;

  bool Created() const { return window_ != nullptr; }

  void SetCaption(std::string_view text) override;
  void AddColumn(std::string_view heading, int widthPixels) override;
  void SetCell(int row, int column, std::string_view text) override;
  void SetCloseEnabled(bool enabled) override;
  void ShowWarning(std::string_view text, std::string_view caption) override;
  void Finished() override {}
  void EndDialog(int result) override;
  void SetRowState(int row, const RowState &state) override;
  void SetSummary(std::string_view text) override;
  void ShowRow(int row) override;
  int RunModal(ModalDialog &dialog) override;

 private:
  const VtWindowPlugin &plugin_;
  void *window_;
};

}  // namespace vantrel
