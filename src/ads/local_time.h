#pragma once
// The device's local wall-clock time for the daily reward, with a seam for tests.
//
// A local time is a count of whole seconds since 1970-01-01 00:00:00 *local* time, counted on
// the civil calendar (every day 86400 s, no zone): the difference of two local times is the
// wall-clock time between them, so moving the device clock moves it too.
//
// Text form, written and read: "YYYY-MM-DD HH:MM:SS" (ISO 8601 date, 24-hour time, a space
// between, always 19 characters), e.g. "2026-12-29 23:35:40". It reads the same in every
// language and region, so a saved time survives a change of the device's language.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Quillmoor::Menu::DailyReward {

namespace LocalTime {
std::int64_t Now();
// Replaces the system clock (tests); an empty function restores it.
void SetSource(std::function<std::int64_t()> source);
// Years 0 to 9999.
std::string Format(std::int64_t localSeconds);
// Strict: exactly the text form with a real date and time; false (out untouched) otherwise.
bool Parse(std::string_view text, std::int64_t& out);
// Whole seconds for a civil date and time (no range checks).
std::int64_t FromCivil(int year, int month, int day, int hour, int minute, int second);
}  // namespace LocalTime

}  // namespace Quillmoor::Menu::DailyReward
