// The duration and composite formats the daily-reward screen and the ad break show.

#include <gtest/gtest.h>

#include "game/text_format.h"

namespace Quillmoor {
namespace {

// The raw strings pass each backslash on to the formatter, where it makes the next character
// literal; quotes do the same for a run of text. Durations are whole seconds, so "ff" prints zeros
// and "FF" prints nothing. A negative duration loses its sign: -65 gives 01:05.
TEST(DurationFormat, CustomSpecifiersLiteralsAndTheDefault) {
  struct Case {
    long long seconds;
    const char* format;
    const char* text;
  };
  // 90061 is 86400 + 3600 + 60 + 1, one of each unit, so a dropped or folded field is visible. The
  // empty format adds the day part just when there is a whole day.
  const Case cases[] = {
      {3725, R"(hh\:mm\:ss)", "01:02:05"},
      {86399, R"(hh\:mm\:ss)", "23:59:59"},
      {90061, R"(d\.hh\:mm\:ss)", "1.01:01:01"},
      {90061, R"(hh\:mm\:ss)", "01:01:01"},  // days are not folded into the hours
      {59, R"(%s)", "59"},
      {59, "s", "59"},
      {5, R"(m\:ss)", "0:05"},
      {3725, R"(h'h 'mm'm')", "1h 02m"},
      {3725, R"(hh"-"mm)", "01-02"},
      {7, R"(ss\.ff)", "07.00"},
      {7, R"(ssFF)", "07"},
      {0, R"(dd\ hh\:mm\:ss)", "00 00:00:00"},
      {-65, R"(mm\:ss)", "01:05"},
      {3725, "", "01:02:05"},
      {90061, "", "1.01:01:01"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.seconds, c.format), c.text) << c.format;
}

// Without a day field, FormatCountdown puts whole days into the hours, where FormatDuration would
// drop them: 89597 s is 24 h 53 min 17 s and shows 24, not 00.
TEST(DurationFormat, ACountdownWithoutADayFieldCountsTheWholeHours) {
  struct Case {
    long long seconds;
    const char* format;
    const char* text;
  };
  const Case cases[] = {
      {89597, R"('Next reward in 'hh\:mm\:ss)", "Next reward in 24:53:17"},
      {3725, R"(hh\:mm\:ss)", "01:02:05"},
      {360000, R"(h\:mm)", "100:00"},
      {90061, R"(d\.hh\:mm\:ss)", "1.01:01:01"},  // a format with days keeps hours of the day
      {90061, R"('days 'hh\:mm)", "days 25:01"},  // a "d" in quoted text is no day field
      {90061, "", "1.01:01:01"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatCountdown(c.seconds, c.format), c.text) << c.format;
}

// A malformed or unknown placeholder, such as "{0" or "{1}", comes back as written instead of
// failing. Doubled braces give one literal brace, a positive width pads on the left and a negative
// one on the right, and the minus sign is not counted among the padded digits.
TEST(CompositeFormat, OneIntegerArgument) {
  struct Case {
    const char* format;
    int arg;
    const char* text;
  };
  const Case cases[] = {
      {"Ad in {0}", 3, "Ad in 3"},     {"{0:00}", 7, "07"},           {"{0:D3}", 7, "007"},
      {"[{0,3}]", 7, "[  7]"},         {"[{0,-3}]", 7, "[7  ]"},      {"{{{0}}}", 5, "{5}"},
      {"{0} and {0}", 2, "2 and 2"},   {"{1}", 2, "{1}"},             {"{0", 2, "{0"},
      {"no argument", 2, "no argument"}, {"{0:00}", -3, "-03"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatComposite(c.format, c.arg), c.text) << c.format;
}

}  // namespace
}  // namespace Quillmoor
