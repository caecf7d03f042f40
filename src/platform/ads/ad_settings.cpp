/*
 * Fills an AdSettings from two sources: a "key=value,..." text and a JSON file. Two tables pair
 * each float or bool key with the struct member it sets, so both parsers find the target, and for
 * floats the allowed range, through the same lookups; the seed and the file-only keys have
 * branches of their own. Each parser works on a copy of the caller's settings and assigns it back
 * only after the whole input has passed. Loading the file first and parsing the text second on the
 * same object therefore lets the text override the file.
 */
#include "platform/ads/ad_settings.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/core/text.h"

namespace qm {
namespace {

// Quoted in the unknown-key errors of both parsers. It is plain text, not built from the tables
// below, so a key added to a table or a branch must be added here as well.
constexpr std::string_view kKnownSettings =
    "fill, latency, show_fail, rewarded_close_early, length, seed, auto_close, "
    "interstitial_min_gap, interstitial_after_first_win, interstitial_during_play";

enum class Range { Probability, NonNegative, Positive };

// `field` is a pointer to member: it names which float to set, and the parsers apply it to their
// working copy as `s.*f->field`, which reads as `s.*(f->field)`.
struct FloatSetting {
  std::string_view key;
  float AdSettings::*field;
  Range range;
};

constexpr FloatSetting kFloatSettings[] = {
    {"fill", &AdSettings::fill, Range::Probability},
    {"latency", &AdSettings::latency, Range::NonNegative},
    {"show_fail", &AdSettings::show_fail, Range::Probability},
    {"rewarded_close_early", &AdSettings::rewarded_close_early, Range::Probability},
    {"length", &AdSettings::length, Range::Positive},
    {"interstitial_min_gap", &AdSettings::interstitial_min_gap, Range::NonNegative},
};

struct BoolSetting {
  std::string_view key;
  bool AdSettings::*field;
};

constexpr BoolSetting kBoolSettings[] = {
    {"auto_close", &AdSettings::auto_close},
    {"interstitial_after_first_win", &AdSettings::interstitial_after_first_win},
    {"interstitial_during_play", &AdSettings::interstitial_during_play},
};

const BoolSetting* FindBool(std::string_view key) {
  for (const BoolSetting& s : kBoolSettings)
    if (s.key == key) return &s;
  return nullptr;
}

// The result points into a constant table, so it stays valid for the whole run. Null means "not a
// float key" and sends the caller on to its next kind of key.
const FloatSetting* FindFloat(std::string_view key) {
  for (const FloatSetting& s : kFloatSettings)
    if (s.key == key) return &s;
  return nullptr;
}


// Range check shared by both parsers: nullptr when `v` fits, else what was expected.
const char* RangeProblem(Range range, double v) {
  // NaN and both infinities fail every range. Durations are also capped at 1.0e6 inclusive, and
  // only Positive refuses 0 itself.
  bool finite = std::isfinite(v);
  switch (range) {
    case Range::Probability:
      return finite && v >= 0.0 && v <= 1.0 ? nullptr : "a number from 0 to 1";
    case Range::NonNegative:
      return finite && v >= 0.0 && v <= 1.0e6 ? nullptr : "a number of seconds >= 0";
    case Range::Positive:
      return finite && v > 0.0 && v <= 1.0e6 ? nullptr : "a number of seconds > 0";
  }
  return "a number";
}

// The whole text must be consumed: "12x" stops at 'x' and is refused, as are a sign, a leading
// space and a number too large for unsigned. `out` is written only on success.
bool ParseUnsigned(std::string_view t, unsigned& out) {
  unsigned v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  out = v;
  return true;
}

}  // namespace

std::string_view AdUnitName(AdUnit unit) {
  switch (unit) {
    case AdUnit::Interstitial: return "interstitial";
    case AdUnit::Banner: return "banner";
    case AdUnit::RewardedVideo: return "rewarded_video";
  }
  return "unknown";
}

// Compares against AdUnitName, so the spelling lives in one place. A new unit must also join the
// list in this loop, or its name would never parse. The match is exact, including case.
bool ParseAdUnit(std::string_view name, AdUnit& out) {
  for (AdUnit u : {AdUnit::Interstitial, AdUnit::Banner, AdUnit::RewardedVideo}) {
    if (AdUnitName(u) == name) {
      out = u;
      return true;
    }
  }
  return false;
}

bool IsValidAppKey(std::string_view key) {
  if (key.size() != 9) return false;
  // Explicit ranges keep the test to ASCII, whatever the locale.
  for (char c : key)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

bool ParseAdSettings(std::string_view text, AdSettings& inOut, std::string& error) {
  // Edits go to a copy, so an error in a late item cannot leave the earlier items applied.
  AdSettings s = inOut;
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    // Cuts off the first item: "fill=0.5,seed=7" has its comma at 8, giving item "fill=0.5" and
    // leaving "seed=7". Without a comma the item is all that remains, and the emptied text ends
    // the loop.
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    // The second test catches a trailing comma: "fill=1," leaves an empty text after its only
    // item, and the loop would otherwise end as if the input were well formed.
    if (item.empty() || (comma != std::string_view::npos && text.empty())) {
      error = "ads settings contain an empty item (expected key=value,key=value)";
      return false;
    }
    // Splits at the first '=', so any further '=' belongs to the value. Nothing is trimmed: a
    // space before a key makes it an unknown key.
    size_t eq = item.find('=');
    if (eq == std::string_view::npos) {
      error = "ads setting " + Strings::Quoted(item) + " has no value (expected key=value)";
      return false;
    }
    std::string_view key = item.substr(0, eq);
    std::string_view value = item.substr(eq + 1);
    if (const FloatSetting* f = FindFloat(key)) {
      double v = 0;
      if (!Strings::ParseDouble(value, v)) {
        error = "ads setting " + std::string(key) + "=" + Strings::Printable(value) + " is not a number";
        return false;
      }
      // The range is checked on the double, before the value is narrowed to float.
      if (const char* expected = RangeProblem(f->range, v)) {
        error = "ads setting " + std::string(key) + "=" + Strings::Printable(value) +
                " is out of range (expected " + expected + ")";
        return false;
      }
      s.*f->field = static_cast<float>(v);
    } else if (key == "seed") {
      if (!ParseUnsigned(value, s.seed)) {
        error = "ads setting seed=" + Strings::Printable(value) +
                " is not an integer from 0 to " + std::to_string(std::numeric_limits<unsigned>::max());
        return false;
      }
    } else if (const BoolSetting* b = FindBool(key)) {
      // Only these four spellings are accepted, in lower case; an empty value is refused too.
      if (value == "1" || value == "true") s.*b->field = true;
      else if (value == "0" || value == "false") s.*b->field = false;
      else {
        error = "ads setting " + std::string(key) + "=" + Strings::Printable(value) +
                " is not 0, 1, true or false";
        return false;
      }
    } else {
      error = "unknown ads setting " + Strings::Quoted(key) + " (known: " + std::string(kKnownSettings) + ")";
      return false;
    }
  }
  // Reached only when every item has passed, or when the text was empty and the copy is unchanged.
  inOut = s;
  return true;
}

bool LoadAdSettingsFile(const std::string& path, AdSettings& inOut, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the ads config file";
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  nlohmann::json doc;
  // The library reports malformed text by throwing; the catch turns that into the false-and-error
  // result the callers expect.
  try {
    doc = nlohmann::json::parse(buffer.str());
  } catch (const nlohmann::json::exception& e) {
    std::string what = e.what();
    // The exception text may span lines, while `error` is promised to be a single line.
    for (char& c : what)
      if (c == '\n' || c == '\r') c = ' ';
    error = path + ": malformed JSON: " + what;
    return false;
  }
  // Valid JSON may also be an array, a number or a string, none of which has named keys to walk.
  if (!doc.is_object()) {
    error = path + ": the ads config must be a JSON object";
    return false;
  }

  AdSettings s = inOut;
  // Returns false in every case, so a branch can set the error and leave in one `return
  // fail(...)`.
  auto fail = [&](const std::string& key, const std::string& why) {
    error = path + ": \"" + key + "\" " + why;
    return false;
  };
  // Shared by the text keys. `out` is assigned only after both checks, and it refers to a member
  // of the copy `s`, not to the caller's settings.
  auto readText = [&](const std::string& key, const nlohmann::json& v, std::string& out) {
    if (!v.is_string()) return fail(key, "must be a string");
    std::string t = v.get<std::string>();
    if (t.empty()) return fail(key, "must not be empty");
    out = t;
    return true;
  };

  for (const auto& [key, v] : doc.items()) {
    if (const FloatSetting* f = FindFloat(key)) {
      // The type test comes before get<double>(), which would throw on a string, and this loop is
      // outside the try block. Whole numbers pass as well: 1 is as good as 1.0.
      if (!v.is_number()) return fail(key, "must be a number");
      if (const char* expected = RangeProblem(f->range, v.get<double>()))
        return fail(key, "is " + v.dump() + ", out of range (expected " + expected + ")");
      s.*f->field = v.get<float>();
    } else if (key == "seed") {
      // The library stores non-negative literals as unsigned and negative ones as signed, so each
      // form is compared in its own type. For example, -1 takes the second branch and fails its >=
      // 0 test, and 1.0 is a float, so it is refused.
      bool fits = v.is_number_unsigned()
                      ? v.get<unsigned long long>() <= std::numeric_limits<unsigned>::max()
                      : v.is_number_integer() && v.get<long long>() >= 0 &&
                            v.get<long long>() <= std::numeric_limits<unsigned>::max();
      if (!fits)
        return fail(key, "must be an integer from 0 to " +
                             std::to_string(std::numeric_limits<unsigned>::max()));
      s.seed = static_cast<unsigned>(v.get<unsigned long long>());
    } else if (const BoolSetting* b = FindBool(key)) {
      if (!v.is_boolean()) return fail(key, "must be true or false");
      s.*b->field = v.get<bool>();
    } else if (key == "app_key") {
      // The short circuit matters: get<std::string>() runs only once the value is known to be a
      // string.
      if (!v.is_string() || !IsValidAppKey(v.get<std::string>()))
        return fail(key, "must be 9 characters, each a digit or a lowercase letter");
      s.app_key = v.get<std::string>();
    } else if (key == "ad_units") {
      if (!v.is_array() || v.empty()) return fail(key, "must be a non-empty array of unit names");
      // Collected apart from `s.ad_units`, which starts with the units already set: the file's
      // list replaces that one instead of extending it, and keeps the file's order.
      std::vector<AdUnit> units;
      for (const auto& u : v) {
        AdUnit unit{};
        if (!u.is_string() || !ParseAdUnit(u.get<std::string>(), unit))
          return fail(key, "holds " + u.dump() + ", not one of interstitial, banner, rewarded_video");
        // A unit may be listed once only. The plain scan is enough, as repeats are refused and the
        // list cannot outgrow the enum.
        for (AdUnit seen : units)
          if (seen == unit) return fail(key, "names " + u.dump() + " twice");
        units.push_back(unit);
      }
      s.ad_units = std::move(units);
    } else if (key == "interstitial_placement") {
      if (!readText(key, v, s.interstitial_placement)) return false;
    } else if (key == "rewarded_placement") {
      if (!readText(key, v, s.rewarded_placement)) return false;
    } else if (key == "reward_name") {
      if (!readText(key, v, s.reward_name)) return false;
    } else if (key == "house_ad_text") {
      if (!readText(key, v, s.house_ad_text)) return false;
    } else if (key == "reward_amount") {
      // Tested as long long before narrowing to int, so 3000000000 is refused rather than wrapped.
      // An unsigned value beyond long long turns negative and fails the < 1 test.
      if (!v.is_number_integer() || v.get<long long>() < 1 ||
          v.get<long long>() > std::numeric_limits<int>::max())
        return fail(key, "must be a whole number >= 1");
      s.reward_amount = v.get<int>();
    } else {
      return fail(key, "is not a known key (known: " + std::string(kKnownSettings) +
                           ", app_key, ad_units, interstitial_placement, rewarded_placement, "
                           "reward_name, reward_amount, house_ad_text)");
    }
  }
  inOut = std::move(s);
  return true;
}

}  // namespace qm
