// The JSON tree's two readers: the quick one for plain documents must build exactly the tree
// the full parser builds, and leave everything else (and every error) to it.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/scene/json_tree.h"

namespace qm::jt {
namespace {

// Same shape, kinds, keys, strings and number bits.
::testing::AssertionResult Same(const Value& a, const Value& b, const std::string& at) {
  if (a.type() != b.type()) return ::testing::AssertionFailure() << at << ": kinds differ";
  switch (a.type()) {
    case Type::Null: return ::testing::AssertionSuccess();
    case Type::Bool:
      if (a.get<bool>() != b.get<bool>()) return ::testing::AssertionFailure() << at << ": booleans differ";
      return ::testing::AssertionSuccess();
    case Type::Int:
      if (a.get<std::int64_t>() != b.get<std::int64_t>()) return ::testing::AssertionFailure() << at << ": integers differ";
      return ::testing::AssertionSuccess();
    case Type::UInt:
      if (a.get<std::uint64_t>() != b.get<std::uint64_t>()) return ::testing::AssertionFailure() << at << ": integers differ";
      return ::testing::AssertionSuccess();
    case Type::Float: {
      const double x = a.get<double>(), y = b.get<double>();
      if (std::memcmp(&x, &y, sizeof x) != 0) return ::testing::AssertionFailure() << at << ": numbers differ";
      return ::testing::AssertionSuccess();
    }
    case Type::String:
      if (a.str() != b.str()) return ::testing::AssertionFailure() << at << ": '" << a.str() << "' / '" << b.str() << "'";
      return ::testing::AssertionSuccess();
    case Type::Array:
    case Type::Object: break;
  }
  if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": sizes differ";
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i.key() != j.key()) return ::testing::AssertionFailure() << at << ": keys differ";
    auto r = Same(*i, *j, at);
    if (!r) return r << " (in " << (a.is_object() ? std::string(i.key()) : "[]") << ")";
  }
  return ::testing::AssertionSuccess();
}

// Both readers on one text: the same answer, the same tree or the same error.
void ExpectBothAgree(const std::string& text, const std::string& label) {
  Tree quick, full;
  std::string quickError, fullError;
  const bool quickOk = quick.Parse(text, quickError);
  const bool fullOk = full.Parse(text, fullError, /*quick=*/false);
  ASSERT_EQ(quickOk, fullOk) << label << ": " << quickError << " / " << fullError;
  EXPECT_EQ(quickError, fullError) << label;
  if (quickOk) {
    EXPECT_TRUE(Same(quick.root(), full.root(), label));
  }
}

TEST(JsonTree, QuickAndFullReadersAgreeOnEdgeCases) {
  const char* cases[] = {
      // Plain documents the quick reader takes.
      R"({"a": [1, -2, 0, -0, 3.25, -1.5e-3, 2E+2, 1e2, 18446744073709551615, -9223372036854775808], "b": {}, "c": []})",
      R"( [ true , false , null , "x" , [ [ ] ] , { "k" : { } } ] )",
      R"({"k": 1, "k": 2, "": "", "esc": "q\"b\\s\/n\nt\tr\rb\bf\f"})",
      "5", "\"top\"", "  -0.0  ",
      // Numbers past a 64-bit integer become doubles.
      R"([18446744073709551616, -9223372036854775809, 123456789012345678901234567890])",
      // Documents left to the full parser: \u escapes, non-ASCII, a byte order mark.
      R"({"u": "caf\u00e9 \ud83d\ude00"})", "{\"u\": \"caf\xc3\xa9\"}", "\xef\xbb\xbf{\"a\": 1}",
      // Errors, given with the full parser's message.
      "", "   ", "{", "[1,]", "{\"a\" 1}", "{\"a\": 1,}", "[01]", "[1.]", "[.5]", "[1e]", "[-]", "[+1]",
      "tru", "nul", "[true false]", "{} {}", "{\"a\": \"\x01\"}", "\"\\x\"", "\"open", "[1e400]", "[-1e400]",
      "{\"a\": 1}x", "[\"\\u12\"]", "{\"bad\": \"\xc3\"}", "[1] ]", "NaN", "[Infinity]", "{1: 2}"};
  for (const char* c : cases) ExpectBothAgree(c, std::string("case ") + c);
  // Deep nesting is read without recursion (compared 300 deep: the comparison recurses, with
  // the sanitizers' large frames).
  ExpectBothAgree(std::string(300, '[') + std::string(300, ']'), "deep");
  Tree deep;
  std::string error;
  EXPECT_TRUE(deep.Parse(std::string(200000, '[') + std::string(200000, ']'), error)) << error;
}

TEST(JsonTree, QuickAndFullReadersAgreeOnEveryContentFile) {
  int files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(QM_CONTENT_DIR)) {
    if (!e.is_regular_file() || e.path().extension() != ".json") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ExpectBothAgree(text.str(), e.path().string());
    ++files;
  }
  EXPECT_GT(files, 100);
}

}  // namespace
}  // namespace qm::jt
