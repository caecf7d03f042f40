/*
 * Drives the event list with small listeners that record what they receive, so each test reads
 * call order and removal straight from the recorded values. OnOther stores the negated value,
 * which tells the two callbacks of one listener apart.
 */
#include <gtest/gtest.h>

#include "platform/core/event.h"

namespace qm {
namespace {

struct Listener {
  std::vector<int> got;
  void OnValue(int v) { got.push_back(v); }
  void OnOther(int v) { got.push_back(-v); }
};

int g_free = 0;
void FreeHandler(int v) { g_free += v; }

TEST(EventTest, MemberCallbacksCompareByTargetAndOperation) {
  Event<int> e;
  Listener a, b;
  e.Add(&a, &Listener::OnValue);
  e.Add(&b, &Listener::OnValue);
  e.Add(&a, &Listener::OnOther);
  e.Remove(&a, &Listener::OnValue);  // removes only a.OnValue
  e.Invoke(3);
  EXPECT_EQ(a.got, (std::vector<int>{-3}));
  EXPECT_EQ(b.got, (std::vector<int>{3}));
  e.Remove(&b, &Listener::OnOther);  // never added: nothing changes
  EXPECT_EQ(e.SubscriberCount(), 2u);
}

TEST(EventTest, AddTwiceCallsTwiceAndRemoveTakesTheLastAdded) {
  Event<int> e;
  Listener a;
  e.Add(&a, &Listener::OnValue);
  e.Add(&a, &Listener::OnOther);
  e.Add(&a, &Listener::OnValue);
  e.Invoke(1);
  EXPECT_EQ(a.got, (std::vector<int>{1, -1, 1}));
  // The list is OnValue, OnOther, OnValue here. Taking the last match leaves OnValue, OnOther, so
  // raising 2 gives 2, -2; taking the first match would give -2, 2.
  e.Remove(&a, &Listener::OnValue);
  a.got.clear();
  e.Invoke(2);
  EXPECT_EQ(a.got, (std::vector<int>{2, -2}));  // the first one stays in front
  e.Add(&FreeHandler);
  e.Remove(&FreeHandler);
  e.Invoke(5);
  EXPECT_EQ(g_free, 0);
}

TEST(EventTest, InvokeWithoutSubscribersDoesNothingAndRaiseUsesTheListAsItWas) {
  Event<> empty;
  empty.Invoke();
  EXPECT_FALSE(empty.HasSubscribers());

  Event<int> e;
  Listener late;
  struct SelfRemover {
    Event<int>* e;
    Listener* late;
    int calls = 0;
    void On(int) {
      ++calls;
      e->Remove(this, &SelfRemover::On);
      e->Add(late, &Listener::OnValue);  // added during a raise: not called by it
    }
  } r{&e, &late};
  e.Add(&r, &SelfRemover::On);
  // The first raise calls only r, which swaps itself for late. The second finds late alone, so
  // r.calls stays 1 and late receives just 2.
  e.Invoke(1);
  e.Invoke(2);
  EXPECT_EQ(r.calls, 1);
  EXPECT_EQ(late.got, (std::vector<int>{2}));
  EventLists::ReclaimRetired();
}

}  // namespace
}  // namespace qm
