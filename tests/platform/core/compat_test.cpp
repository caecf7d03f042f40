// The standard-library fill-ins. On the desktop the fallbacks are held to the real library
// over fixed texts and many random values; on the browser build (where the qm:: names are the
// fallbacks) the fixed expectations run as they stand.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "platform/core/compat.h"

namespace qm {
namespace {

struct Parsed {
  std::errc ec;
  std::ptrdiff_t used;
  double value;
};

template <class T>
Parsed Parse(std::string_view text, bool fallback) {
  T v = T(-7);  // stays when the parse fails
  const auto r = fallback ? compat_detail::FromCharsFallback(text.data(), text.data() + text.size(), v)
                          : FromChars(text.data(), text.data() + text.size(), v);
  return {r.ec, r.ptr - text.data(), static_cast<double>(v)};
}

template <class T>
std::string Text(T v, bool fallback) {
  char buf[64];
  const auto r = fallback ? compat_detail::ToCharsFallback(buf, buf + sizeof buf, v) : ToChars(buf, buf + sizeof buf, v);
  EXPECT_EQ(r.ec, std::errc());
  return std::string(buf, r.ptr);
}

TEST(Compat, ParsesAsFromCharsDoes) {
  struct Case {
    std::string_view text;
    std::errc ec;
    std::ptrdiff_t used;
    double value;  // as a float
  } cases[] = {
      {"2.5", std::errc(), 3, 2.5},
      {"-0.125x", std::errc(), 6, -0.125},
      {"1e3", std::errc(), 3, 1000},
      {"1e", std::errc(), 1, 1},             // the exponent needs digits
      {".5", std::errc(), 2, 0.5},
      {"0x1p3", std::errc(), 1, 0},          // no hex in the general format
      {" 1", std::errc::invalid_argument, 0, -7},
      {"+1", std::errc::invalid_argument, 0, -7},
      {"-", std::errc::invalid_argument, 0, -7},
      {"", std::errc::invalid_argument, 0, -7},
      {"abc", std::errc::invalid_argument, 0, -7},
      {"1e99", std::errc::result_out_of_range, 4, -7},  // the value is left alone
      {"inf", std::errc(), 3, std::numeric_limits<double>::infinity()},
  };
  for (const Case& c : cases) {
    for (bool fallback : {false, true}) {
      SCOPED_TRACE(std::string(c.text) + (fallback ? " (fallback)" : ""));
      const Parsed p = Parse<float>(c.text, fallback);
      EXPECT_EQ(p.ec, c.ec);
      EXPECT_EQ(p.used, c.used);
      EXPECT_EQ(p.value, c.value);
    }
  }
  EXPECT_TRUE(std::isnan(Parse<double>("nan", true).value));
  EXPECT_EQ(Parse<double>("0.1", true).value, 0.1);
  EXPECT_EQ(Parse<double>("1e-400", true).ec, std::errc::result_out_of_range);
}

TEST(Compat, WritesTheShortestText) {
  struct Case {
    float value;
    std::string_view text;
  } cases[] = {
      {0.0f, "0"},     {-0.0f, "-0"},       {1.0f, "1"},          {0.1f, "0.1"},         {-3.25f, "-3.25"},
      {100.0f, "100"}, {100000.0f, "1e+05"}, {123456792.0f, "123456792"}, {1e-5f, "1e-05"}, {0.001f, "0.001"},
      {3.4028235e38f, "3.4028235e+38"}, {1.4e-45f, "1e-45"},
      {std::numeric_limits<float>::infinity(), "inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(c.value, false), c.text);
    EXPECT_EQ(Text(c.value, true), c.text);
  }
  EXPECT_EQ(Text(0.1, true), "0.1");
  EXPECT_EQ(Text(1.0 / 3.0, true), "0.3333333333333333");

  char small[3];
  const auto r = compat_detail::ToCharsFallback(small, small + sizeof small, 1234.0f);
  EXPECT_EQ(r.ec, std::errc::value_too_large);
}

#if QM_FLOAT_CHARCONV
// Where the real library is there, the fallback must agree with it exactly, value for value.
TEST(Compat, FallbackMatchesTheLibraryOnRandomValues) {
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const float f = BitCast<float>(static_cast<std::uint32_t>(rng()));
    if (!std::isfinite(f)) continue;
    const std::string lib = Text(f, false);
    ASSERT_EQ(Text(f, true), lib);
    const Parsed a = Parse<float>(lib, false), b = Parse<float>(lib, true);
    ASSERT_EQ(a.value, b.value) << lib;
    ASSERT_EQ(a.used, b.used) << lib;
  }
  for (int i = 0; i < 5000; ++i) {
    const double d = BitCast<double>((static_cast<std::uint64_t>(rng()) << 32) | rng());
    if (!std::isfinite(d)) continue;
    ASSERT_EQ(Text(d, true), Text(d, false));
  }
}
#endif

TEST(Compat, BitCastAndBuffers) {
  EXPECT_EQ(BitCast<std::uint32_t>(1.0f), 0x3f800000u);
  auto buf = MakeUniqueForOverwrite<char[]>(16);
  buf[15] = 'x';
  EXPECT_EQ(buf[15], 'x');
}

}  // namespace
}  // namespace qm
