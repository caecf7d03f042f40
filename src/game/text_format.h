#pragma once
// Text formats the daily-reward screen and the ad break show (invariant culture).

#include <cstdint>
#include <string>
#include <string_view>

namespace Quillmoor {

// A duration of whole seconds in a custom duration format:
//   d...   days, at least as many digits as letters     h, hh  hours of the day (0-23)
//   m, mm  minutes of the hour                          s, ss  seconds of the minute
//   f...   fractions of a second (always zeros here)    F...   fractions, zeros dropped
//   \c     the character c                              'text' or "text"  text as it stands
//   %c     the single specifier c
// Any other character is copied as it stands. An empty format gives "[d.]hh:mm:ss".
// A negative duration is shown by its size (the format has no sign).
// Example: FormatDuration(3725, R"(hh\:mm\:ss)") == "01:02:05".
std::string FormatDuration(std::int64_t seconds, std::string_view format);
// FormatDuration for a time left on screen: when the format shows no days, the hours count
// the whole hours left ("24:53:17" for a day, 53 minutes and 17 seconds), so a countdown longer
// than a day never reads as one of less than an hour.
std::string FormatCountdown(std::int64_t seconds, std::string_view format);

// A composite format with one integer argument: "{0}" its decimal text, "{0:00}" or "{0:D2}"
// at least two digits, "{0,4}" right-aligned in four characters (negative: left-aligned);
// "{{" and "}}" stand for braces. Any other item is copied as it stands.
// Example: FormatComposite("Ad in {0} s", 3) == "Ad in 3 s".
std::string FormatComposite(std::string_view format, int arg);

}  // namespace Quillmoor
