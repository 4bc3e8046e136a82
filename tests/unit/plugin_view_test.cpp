// Which create entry of a window plugin's table builds a window: the one
// that knows the window's kind when the table has it, the old one when the
// table is from before it or leaves it empty.
#include <gtest/gtest.h>

#include <cstddef>

#include <string>
#include <vector>

#include "ui/plugin_view.h"
#include "ui/window_plugin_abi.h"

namespace vantrel {
namespace {

std::vector<std::string> calls;
int window = 0;

void *Create(uint64_t parent) {
  calls.push_back("create " + std::to_string(parent));
  return &window;
}
void *CreateKind(uint64_t parent, int kind) {
  calls.push_back("createKind " + std::to_string(parent) + " " + std::to_string(kind));
  return &window;
}
void Destroy(void *w) { calls.push_back(w == &window ? "destroy" : "destroy other"); }

// A table of this interface number that says it is size bytes long.
VtWindowPlugin TableOf(uint32_t size) {
  VtWindowPlugin plugin{};
  plugin.abiVersion = VANTREL_WINDOW_PLUGIN_ABI;
  plugin.size = size;
  plugin.create = Create;
  plugin.destroy = Destroy;
  return plugin;
}

TEST(PluginView, CreatesThroughTheEntryTheTableHas) {
  struct Case {
    const char *name;
    uint32_t size;
    bool withCreateKind;
    int kind;
    const char *created;
  };
  const uint32_t full = sizeof(VtWindowPlugin);
  const uint32_t before = VANTREL_WINDOW_PLUGIN_MIN_SIZE;
  const Case cases[] = {
      {"device list", full, true, VANTREL_WINDOW_KIND_DEVICE_LIST, "createKind 42 1"},
      {"progress", full, true, VANTREL_WINDOW_KIND_PROGRESS, "createKind 42 0"},
      {"entry left empty", full, false, VANTREL_WINDOW_KIND_DEVICE_LIST, "create 42"},
      // The table ends before the entry: what lies past it is not read.
      {"older table", before, true, VANTREL_WINDOW_KIND_DEVICE_LIST, "create 42"},
  };
  for (const Case &c : cases) {
    VtWindowPlugin plugin = TableOf(c.size);
    plugin.createKind = c.withCreateKind ? CreateKind : nullptr;
    calls.clear();
    {
      PluginView view(plugin, 42, c.kind);
      EXPECT_TRUE(view.Created()) << c.name;
    }
    EXPECT_EQ(calls, (std::vector<std::string>{c.created, "destroy"})) << c.name;
  }
}

TEST(PluginView, TheTableSizeSaysWhichOptionalEntriesItHolds) {
  VtWindowPlugin plugin{};
  plugin.size = VANTREL_WINDOW_PLUGIN_MIN_SIZE;
  EXPECT_TRUE(VANTREL_WINDOW_PLUGIN_HAS(&plugin, testSaveImage));
  EXPECT_FALSE(VANTREL_WINDOW_PLUGIN_HAS(&plugin, createKind));
  plugin.size = sizeof(VtWindowPlugin);
  EXPECT_TRUE(VANTREL_WINDOW_PLUGIN_HAS(&plugin, createKind));
}

void SetRowState(void *, int row, int outcome, int done, int total, const char *reason) {
  calls.push_back("row " + std::to_string(row) + " " + std::to_string(outcome) + " " +
                  std::to_string(done) + "/" + std::to_string(total) + " " + reason);
}
void SetSummary(void *, const char *text) { calls.push_back(std::string("summary ") + text); }
void ShowRow(void *, int row) { calls.push_back("show " + std::to_string(row)); }

// What a window draws beside its cells reaches a plugin whose table holds
// those entries; one made before them is never read past its end and
// simply shows the text.
TEST(PluginView, DrawsBesideTheCellsOnlyThroughEntriesTheTableHas) {
  struct Case {
    const char *name;
    uint32_t size;
    std::vector<std::string> drawn;
  };
  const Case cases[] = {
      {"current",
       sizeof(VtWindowPlugin),
       {"row 3 2 5/8 the scale did not confirm", "summary 7 of 8 scales done, 1 failed", "show 3"}},
      {"before them", static_cast<uint32_t>(offsetof(VtWindowPlugin, setRowState)), {}},
      {"first plugins", VANTREL_WINDOW_PLUGIN_MIN_SIZE, {}},
  };
  for (const Case &c : cases) {
    VtWindowPlugin plugin = TableOf(c.size);
    plugin.setRowState = SetRowState;
    plugin.setSummary = SetSummary;
    plugin.showRow = ShowRow;
    calls.clear();
    {
      PluginView view(plugin, 0);
      calls.clear();
      view.SetRowState(3, {RowStatus::Failed, 5, 8, "the scale did not confirm"});
      view.SetSummary("7 of 8 scales done, 1 failed");
      view.ShowRow(3);
      EXPECT_EQ(calls, c.drawn) << c.name;
    }
  }
}

}  // namespace
}  // namespace vantrel
