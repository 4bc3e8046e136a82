// The planner without sockets or a database: which value wins for a scale,
// and what a scale is sent against what it was confirmed to hold.
#include <gtest/gtest.h>

#include "plan/plan.h"

namespace vantrel::fleet {
namespace {

struct Put {
  int64_t key;
  const char *value;  // nullptr: delete
};

// Collects batches in one DesiredTable, each Add using the next activation number from 1 up. The
// framework builds a new fixture for each test, so numbering and contents start afresh.
class DesiredFixture : public ::testing::Test {
 protected:
  // Adds a batch that took effect as the next activation; returns it.
  int64_t Add(ScopeKind kind, const std::string &name, std::vector<Put> puts,
              bool replaces = false) {
    Batch b;
    // The increment must come before activation_ is read below. The first batch gets id 101 and
    // activation 1, so code that confuses the two numbers does not pass by luck.
    b.id = ++activation_ + 100;
    b.table = "plu";
    b.scope = {kind, name};
    b.replaces = replaces;
    b.activation = activation_;
    std::vector<BatchRecord> records;
    for (const Put &p : puts) {
      records.push_back({p.key, p.value ? std::optional<std::string>(p.value) : std::nullopt});
    }
    desired_.Add(b, records);
    return activation_;
  }
  // Tells apart two kinds of nothing: "unmanaged" when no batch that reaches the member names the
  // key, "absent" when the winning entry is a deletion. The default for at looks at the newest
  // state.
  std::string ValueOf(int64_t key, const Member &m, int64_t at = INT64_MAX) const {
    auto w = desired_.Effective(key, at, m);
    if (!w) return "unmanaged";
    return w->Present() ? *w->record : "absent";
  }
  // Keeps the plan's order, so the tests check the sequence too. Each planned record must carry a
  // value, since it is dereferenced; deletions appear in full and deletes instead.
  std::vector<std::pair<int64_t, std::string>> Sent(const TablePlan &plan) const {
    std::vector<std::pair<int64_t, std::string>> sent;
    for (const PlannedRecord &r : plan.send) sent.emplace_back(r.key, *r.record);
    return sent;
  }
  static bool Equal(const std::string &a, const std::string &b) { return a == b; }

  DesiredTable desired_;
  int64_t activation_ = 0;
  const Member shopScale_{"s1", {"aisle-2", "shop-1"}};
  const Member otherShop_{"s2", {"shop-2"}};
  const Member loneScale_{"s3", {}};
};

TEST_F(DesiredFixture, TheMostSpecificScopeWinsThenTheLaterBatch) {
  Add(ScopeKind::All, "", {{1, "all-1"}, {2, "all-2"}, {3, "all-3"}});
  Add(ScopeKind::Group, "shop-1", {{1, "shop-1"}, {2, "shop-2"}});
  Add(ScopeKind::Scale, "s1", {{1, "s1-1"}});
  // A later all-scale batch does not beat the group or the scale.
  Add(ScopeKind::All, "", {{1, "all-1b"}, {2, "all-2b"}});
  Add(ScopeKind::Group, "aisle-2", {{2, "aisle-2"}});

  // The batches above are activations 1 to 5. For s1, key 1 comes from the scale batch 3 although
  // batch 4 is later; key 2 has two group values, and batch 5 beats batch 2. Scale s2 is in
  // neither group, so it gets the later all-scale values of batch 4.
  struct Case {
    const Member *member;
    int64_t key;
    const char *want;
  } cases[] = {
      {&shopScale_, 1, "s1-1"},      {&shopScale_, 2, "aisle-2"}, {&shopScale_, 3, "all-3"},
      {&otherShop_, 1, "all-1b"},    {&otherShop_, 2, "all-2b"},  {&loneScale_, 3, "all-3"},
      {&loneScale_, 9, "unmanaged"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ValueOf(c.key, *c.member), c.want) << c.member->scale << " key " << c.key;
  // As of the second activation the scale had the group's value.
  EXPECT_EQ(ValueOf(1, shopScale_, 2), "shop-1");
}

TEST_F(DesiredFixture, DeletionsAndWholeTableBatchesMakeKeysAbsentInTheirScopeOnly) {
  Add(ScopeKind::All, "", {{1, "a"}, {2, "b"}, {3, "c"}});
  Add(ScopeKind::Group, "shop-1", {{4, "d"}, {5, "e"}});
  Add(ScopeKind::All, "", {{2, nullptr}});
  Add(ScopeKind::Group, "shop-1", {{5, "e2"}}, /*replaces=*/true);
  EXPECT_EQ(ValueOf(2, loneScale_), "absent");
  EXPECT_EQ(ValueOf(4, shopScale_), "absent");  // the shop's whole table no longer has 4
  EXPECT_EQ(ValueOf(5, shopScale_), "e2");
  EXPECT_EQ(ValueOf(1, shopScale_), "a");  // the whole-table batch leaves other scopes alone
  // Absent would be wrong here: s2 is outside shop-1, and no batch that reaches it ever named key
  // 4.
  EXPECT_EQ(ValueOf(4, otherShop_), "unmanaged");
}

TEST_F(DesiredFixture, AnIncrementalBatchSendsOnlyTheRecordsThatChanged) {
  const int64_t first = Add(ScopeKind::All, "", {{1, "a"}, {2, "b"}, {3, "c"}});
  const int64_t second = Add(ScopeKind::All, "", {{2, "b2"}, {3, "c"}, {4, "d"}});
  // Held is what the scale was confirmed to have: the activation, its groups at that time and the
  // differences a read-back found. The groups must match the member's, or the plan would also have
  // to cover a change of groups.
  Held held{first, GroupsText(shopScale_.groups), {}};
  TablePlan plan = PlanTable("plu", desired_, held, second, shopScale_, Equal);
  EXPECT_FALSE(plan.full);
  // Key 1 is not in the second batch and key 3 is put again with the same "c", so neither is sent;
  // key 2 changed and key 4 is new.
  EXPECT_EQ(Sent(plan), (std::vector<std::pair<int64_t, std::string>>{{2, "b2"}, {4, "d"}}));
  EXPECT_TRUE(
      PlanTable("plu", desired_, Held{second, held.groups, {}}, second, shopScale_, Equal).Empty());
}

TEST_F(DesiredFixture, ADeletionClearsTheTableAndResendsWhatStays) {
  const int64_t first = Add(ScopeKind::All, "", {{1, "a"}, {2, "b"}, {3, "c"}});
  const int64_t second = Add(ScopeKind::All, "", {{2, nullptr}});
  TablePlan plan = PlanTable("plu", desired_, Held{first, "", {}}, second, loneScale_, Equal);
  // One deletion among three keys is enough to make the plan full, so the unchanged keys 1 and 3
  // have to be sent again.
  EXPECT_TRUE(plan.full);
  EXPECT_EQ(plan.deletes, 1);
  EXPECT_EQ(Sent(plan), (std::vector<std::pair<int64_t, std::string>>{{1, "a"}, {3, "c"}}));
}

TEST_F(DesiredFixture, WhatIsNotKnownOrDiffersIsSentAgain) {
  const int64_t first = Add(ScopeKind::All, "", {{1, "a"}, {2, "b"}});
  Add(ScopeKind::Group, "shop-1", {{2, "shop"}});
  const int64_t last = Add(ScopeKind::All, "", {{3, "c"}});
  // Nothing known: everything, after a clear.
  TablePlan fresh = PlanTable("plu", desired_, std::nullopt, last, shopScale_, Equal);
  EXPECT_TRUE(fresh.full);
  EXPECT_EQ(Sent(fresh),
            (std::vector<std::pair<int64_t, std::string>>{{1, "a"}, {2, "shop"}, {3, "c"}}));
  // A difference a read-back found is put right with the new record.
  Held drifted{first, GroupsText(loneScale_.groups), {{1, std::string("edited")}}};
  // Key 1 goes out though its desired value did not change, because the scale holds "edited". Key
  // 3 is new since the first activation. Key 2 stays "b", as this scale is not in shop-1.
  EXPECT_EQ(Sent(PlanTable("plu", desired_, drifted, last, loneScale_, Equal)),
            (std::vector<std::pair<int64_t, std::string>>{{1, "a"}, {3, "c"}}));
  // A scale that joined a group gets the group's records.
  Held beforeJoining{last, "", {}};
  // The held activation is already the last one, so only the groups differ. Key 2 turns from "b"
  // into "shop", while keys 1 and 3 keep their values and are left out.
  EXPECT_EQ(Sent(PlanTable("plu", desired_, beforeJoining, last, shopScale_, Equal)),
            (std::vector<std::pair<int64_t, std::string>>{{2, "shop"}}));
}

TEST_F(DesiredFixture, AReadBackIsJudgedAndRepaired) {
  const int64_t at = Add(ScopeKind::All, "", {{1, "a"}, {2, "b"}, {3, nullptr}});
  // scale is the table as read back. A changed value counts as neither missing nor extra and is
  // resent alone, while a lost or returned record leads to a full plan with keys 1 and 2. Key 9 is
  // in no batch, so it is not extra.
  struct Case {
    const char *what;
    std::map<int64_t, std::string> scale;
    int64_t missing, extra;
    bool full;
    std::vector<int64_t> resent;
  } cases[] = {
      {"clean, with a record the fleet does not keep",
       {{1, "a"}, {2, "b"}, {9, "x"}},
       0,
       0,
       false,
       {}},
      {"one record changed", {{1, "a"}, {2, "B"}}, 0, 0, false, {2}},
      {"a record lost", {{1, "a"}}, 1, 0, true, {1, 2}},
      {"a deleted record back", {{1, "a"}, {2, "b"}, {3, "c"}}, 0, 1, true, {1, 2}},
  };
  for (const Case &c : cases) {
    ReadBackVerdict v = JudgeReadBack(desired_, at, loneScale_, c.scale, Equal);
    EXPECT_EQ(v.missing, c.missing) << c.what;
    EXPECT_EQ(v.extra, c.extra) << c.what;
    // Works from the verdict, not from the scale's contents, so the differing keys must reach it
    // through v.
    TablePlan repair = RepairPlan("plu", desired_, at, loneScale_, v);
    EXPECT_EQ(repair.full, c.full) << c.what;
    std::vector<int64_t> resent;
    for (const PlannedRecord &r : repair.send) resent.push_back(r.key);
    EXPECT_EQ(resent, c.resent) << c.what;
  }
}

}  // namespace
}  // namespace vantrel::fleet
