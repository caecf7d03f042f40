// The behaviour every store shares, run against the in-memory and the SQLite store. The SQLite
// variant reopens the file before checking, so each case also proves what reaches the disk.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/store.h"
#include "store_test_util.h"

namespace qm {
namespace {

// A memory store has no file to read back, so Reopen leaves it alone and the checks go on against
// the same object.
struct MemoryKind {
  std::unique_ptr<Store> Make() { return std::make_unique<MemoryStore>(); }
  void Reopen(std::unique_ptr<Store>&) {}
};

// Owns the folder for as long as the test runs, so Make can be called again and finds the same
// file.
struct SqliteKind {
  test::TempDir dir;
  std::unique_ptr<Store> Make() { return OpenStore(dir.path()); }
  void Reopen(std::unique_ptr<Store>& store) {
    ASSERT_TRUE(store->Flush());
    // The old store is closed before the new one opens, so later reads are answered from the file
    // and not from values still held in memory.
    store.reset();
    store = Make();
    ASSERT_TRUE(store->IsPersistent());
  }
};

// The kind supplies both steps that differ, making and reopening, so the test bodies stay the same
// for both stores. Tests reach members through this-> because the base class depends on the
// template parameter.
template <class Kind>
class StoreBehaviour : public ::testing::Test {
 protected:
  void SetUp() override { store = kind.Make(); }
  void Reopen() { kind.Reopen(store); }

  // Declared before store and so destroyed after it: the SQLite store can still flush into its
  // folder before the folder is removed.
  Kind kind;
  std::unique_ptr<Store> store;
};

struct KindNames {
  template <class T>
  static std::string GetName(int) {
    // Whatever is not MemoryKind is called "Sqlite", so a third kind needs a branch of its own to
    // be told apart in the test names.
    return std::is_same_v<T, MemoryKind> ? "Memory" : "Sqlite";
  }
};
using Kinds = ::testing::Types<MemoryKind, SqliteKind>;
TYPED_TEST_SUITE(StoreBehaviour, Kinds, KindNames);

TYPED_TEST(StoreBehaviour, AbsentKeysReadAsTheReadersDefault) {
  Store& s = *this->store;
  EXPECT_EQ(s.GetInt("LevelID"), 0);
  // Without a second argument the default is zero or empty; with one, that value comes back
  // unchanged.
  EXPECT_EQ(s.GetInt("LastSavedCountdown", 86400), 86400);
  EXPECT_EQ(s.GetFloat("Minutes3"), 0.0f);
  EXPECT_EQ(s.GetFloat("Seconds3", 1.5f), 1.5f);
  EXPECT_EQ(s.GetString("LastSavedTime"), "");
  EXPECT_EQ(s.GetString("CurrentScene", "Levels"), "Levels");
  EXPECT_FALSE(s.HasKey("Completed0"));
  EXPECT_TRUE(s.Keys().empty());
}

TYPED_TEST(StoreBehaviour, SetReplacesValueAndType) {
  // Only the field that matches type is written; the others are fillers.
  struct Step {
    StoreType type;
    int i;
    float f;
    const char* s;
  };
  // The same key rewritten with each type in turn, and back.
  const Step steps[] = {{StoreType::Int, 7, 0, ""},        {StoreType::Int, -3, 0, ""},
                        {StoreType::Float, 0, 2.5f, ""},   {StoreType::String, 0, 0, "City"},
                        {StoreType::Int, 1, 0, ""},        {StoreType::String, 0, 0, "Night"}};
  for (const Step& step : steps) {
    switch (step.type) {
      case StoreType::Int: this->store->SetInt("K", step.i); break;
      case StoreType::Float: this->store->SetFloat("K", step.f); break;
      case StoreType::String: this->store->SetString("K", step.s); break;
    }
    // Reopening after each step checks that the new type reached the file as well as the new
    // value.
    this->Reopen();
    Store& s = *this->store;
    SCOPED_TRACE(std::string(StoreTypeName(step.type)));
    // The defaults -99, -9.5 and "dflt" occur in no step, so a getter of the wrong type cannot
    // pass by returning a stored value.
    EXPECT_EQ(s.GetInt("K", -99), step.type == StoreType::Int ? step.i : -99);
    EXPECT_EQ(s.GetFloat("K", -9.5f), step.type == StoreType::Float ? step.f : -9.5f);
    EXPECT_EQ(s.GetString("K", "dflt"), step.type == StoreType::String ? step.s : "dflt");
    // One entry after each step: a key has one type at a time, and a rewrite leaves no second row
    // behind.
    ASSERT_EQ(s.Keys().size(), 1u);
    EXPECT_EQ(s.Keys()[0].type, step.type);
  }
}

TYPED_TEST(StoreBehaviour, HasAndDelete) {
  this->store->SetInt("Completed2", 1);
  this->store->SetString("Other", "x");
  this->Reopen();
  EXPECT_TRUE(this->store->HasKey("Completed2"));

  this->store->DeleteKey("Completed2");
  this->store->DeleteKey("NeverWritten");  // no effect, no error
  // Checked before the reopen as well, because a delete must be visible at once and not just after
  // a flush.
  EXPECT_FALSE(this->store->HasKey("Completed2"));
  this->Reopen();
  EXPECT_FALSE(this->store->HasKey("Completed2"));
  EXPECT_EQ(this->store->GetInt("Completed2", 5), 5);
  EXPECT_EQ(this->store->GetString("Other"), "x");

  // Deleted and written again within one frame: the last write wins.
  this->store->SetInt("Completed2", 1);
  this->store->DeleteKey("Completed2");
  this->store->SetInt("Completed2", 4);
  this->Reopen();
  EXPECT_EQ(this->store->GetInt("Completed2"), 4);
}

TYPED_TEST(StoreBehaviour, TypeMismatchReturnsDefaultAndWarnsOncePerKey) {
  this->store->SetString("CurrentScene", "City");
  this->store->SetInt("LevelID", 4);
  this->Reopen();
  Store& s = *this->store;
  // Capturing starts after the reopen, so the counts below cover the reads alone.
  LogCapture log;
  EXPECT_EQ(s.GetInt("CurrentScene", 9), 9);
  EXPECT_EQ(s.GetFloat("CurrentScene", 1.0f), 1.0f);
  EXPECT_EQ(s.GetInt("CurrentScene"), 0);
  EXPECT_EQ(s.GetString("LevelID", "none"), "none");
  EXPECT_EQ(s.GetString("LevelID"), "");
  EXPECT_EQ(s.GetInt("LevelID"), 4);
  EXPECT_EQ(s.GetString("CurrentScene"), "City");

  int warnings = 0;
  for (const LogEntry& e : log.entries()) warnings += e.level == LogLevel::Warning;
  // Five reads ask for the wrong type, three on CurrentScene and two on LevelID, yet each key
  // warns once. The limit holds per key, even when the wrong type asked for changes.
  EXPECT_EQ(warnings, 2);
  EXPECT_EQ(log.Count("'CurrentScene'"), 1);
  EXPECT_EQ(log.Count("'LevelID'"), 1);
}

TYPED_TEST(StoreBehaviour, KeysAndStringsAreStoredVerbatim) {
  const std::vector<std::string> keys = {
      "",
      "it's",
      "\"quoted\"",
      "'; DROP TABLE prefs; --",
      "x' OR '1'='1",
      "Robert'); DELETE FROM prefs; --",
      "%_*?[]",
      "Ünïcødé 車 🚗",
      "tab\tnew\nline\r",
      std::string("nul\0inside", 10),
      std::string(2000, 'k'),
  };
  for (std::size_t i = 0; i < keys.size(); ++i) {
    this->store->SetString(keys[i], "value of " + keys[i]);
    // Each key gets a sibling ending in "#", so 11 keys make 22 entries. Keys that were cut short
    // or mixed up would change the count or the values.
    this->store->SetInt(keys[i] + "#", static_cast<int>(i));
  }
  this->Reopen();
  Store& s = *this->store;
  EXPECT_EQ(s.Keys().size(), 2 * keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Shortened because one key is 2000 characters long.
    SCOPED_TRACE(keys[i].substr(0, 40));
    EXPECT_EQ(s.GetString(keys[i]), "value of " + keys[i]);
    EXPECT_EQ(s.GetInt(keys[i] + "#", -1), static_cast<int>(i));
  }
  EXPECT_FALSE(s.HasKey("nul"));  // the key did not stop at its NUL
}

TYPED_TEST(StoreBehaviour, ValueLimitsRoundTripExactly) {
  const int ints[] = {0, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
  // Values that are easily lost on the way: 0.1 has no exact binary form, -0.0 equals 0.0, and the
  // smallest denormal, the infinities and NaN need special care in text or database form.
  const float floats[] = {0.1f,
                          -0.0f,
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::max(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};
  for (int i : ints) this->store->SetInt("I" + std::to_string(i), i);
  for (std::size_t n = 0; n < std::size(floats); ++n) this->store->SetFloat("F" + std::to_string(n), floats[n]);
  this->store->SetString("S", std::string(100000, 'z'));
  this->Reopen();
  for (int i : ints) EXPECT_EQ(this->store->GetInt("I" + std::to_string(i), 42), i);
  for (std::size_t n = 0; n < std::size(floats); ++n) {
    // 42 is not among the values tested, so a missing one shows up as a failure.
    const float got = this->store->GetFloat("F" + std::to_string(n), 42.0f);
    // NaN equals nothing, itself included, and its exact bits are not required, so it is just
    // tested for being NaN. The rest are compared by bits, because == would accept 0.0 for -0.0.
    if (std::isnan(floats[n])) {
      EXPECT_TRUE(std::isnan(got)) << n;
    } else {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(floats[n])) << n;
    }
  }
  EXPECT_EQ(this->store->GetString("S").size(), 100000u);

  // -0 over 0 is a change of bits and must be kept.
  this->store->SetFloat("Z", 0.0f);
  // A store that compared old and new with == would drop this write as unchanged.
  this->store->SetFloat("Z", -0.0f);
  this->Reopen();
  EXPECT_TRUE(std::signbit(this->store->GetFloat("Z", 1.0f)));
}

TYPED_TEST(StoreBehaviour, KeysAreSortedWithTypeAndText) {
  // Written out of order on purpose. The expected order goes by character code, so the capital C
  // comes before a, and a before aa.
  this->store->SetFloat("b", 2.5f);
  this->store->SetInt("a", 3);
  this->store->SetString("C", "x y");
  this->store->SetInt("aa", -1);
  this->store->SetFloat("f", 0.1f);
  this->store->SetFloat("g", 1.0f);
  this->Reopen();
  std::vector<std::string> lines;
  for (const StoreEntry& e : this->store->Keys()) {
    lines.push_back(e.key + "|" + std::string(StoreTypeName(e.type)) + "|" + e.text);
  }
  // Floats appear in short form: 0.1f as "0.1" and 1.0f as "1", without trailing zeros.
  EXPECT_EQ(lines, (std::vector<std::string>{"C|string|x y", "a|int|3", "aa|int|-1",
                                              "b|float|2.5", "f|float|0.1", "g|float|1"}));
}

// ---- the process-wide facade ------------------------------------------------------------

class PrefsTest : public ::testing::Test {
 protected:
  // The installed stores are locals of the test body and are gone by now, so the pointer to them
  // must not stay installed for the next test.
  void TearDown() override { Prefs::Install(nullptr); }
};

TEST_F(PrefsTest, ForwardsToTheInstalledStore) {
  MemoryStore a, b;
  Prefs::Install(&a);
  Prefs::SetInt("LevelID", 3);
  Prefs::SetFloat("Minutes0", 1.5f);
  Prefs::SetString("CurrentScene", "Online");
  // Some values are read from the store itself and others through Prefs, which checks the
  // forwarding in both directions.
  EXPECT_EQ(a.GetInt("LevelID"), 3);
  EXPECT_EQ(Prefs::GetFloat("Minutes0"), 1.5f);
  EXPECT_EQ(Prefs::GetString("CurrentScene", "Levels"), "Online");
  EXPECT_TRUE(Prefs::HasKey("LevelID"));
  Prefs::DeleteKey("LevelID");
  EXPECT_FALSE(a.HasKey("LevelID"));
  EXPECT_TRUE(Prefs::Flush());

  Prefs::Install(&b);
  EXPECT_EQ(&Prefs::Current(), &b);
  // The value written to the first store must not show through the second, so Prefs keeps no
  // values of its own.
  EXPECT_EQ(Prefs::GetString("CurrentScene", "Levels"), "Levels");
}

TEST_F(PrefsTest, WithNothingInstalledUsesAMemoryStore) {
  Prefs::Install(nullptr);
  Prefs::SetInt("CarIndex", 2);
  EXPECT_EQ(Prefs::GetInt("CarIndex"), 2);
  EXPECT_FALSE(Prefs::Current().IsPersistent());
  // The fallback store does not belong to this test, so the test takes its key out again.
  Prefs::DeleteKey("CarIndex");
}

}  // namespace
}  // namespace qm
