/*
 * Checks how ad settings are read from two sources: a comma-separated key=value text through
 * ParseAdSettings and a JSON file through LoadAdSettingsFile. Both fill an AdSettings the caller
 * already holds, so the tests check that keys not given keep their values and that refused input
 * gives a one-line error without changing the fields looked at. Two tests read the real ads.json
 * and level folder under QM_CONTENT_DIR, so a content edit alone can fail them.
 */
#include "platform/ads/ad_settings.h"

#include "test_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace qm {
namespace {

TEST(AdSettings, ParsesEveryKnownSetting) {
  AdSettings s;
  std::string error;
  // The seed here is the largest accepted value; the refusal test holds 4294967296, one more, so
  // the two together fix the upper bound. Switches take words as well as digits: one is given as
  // false, another as 0.
  ASSERT_TRUE(ParseAdSettings(
      "fill=0.25,latency=0,show_fail=1,rewarded_close_early=0.5,length=2.5,seed=4294967295,auto_close=false,"
      "interstitial_min_gap=30,interstitial_after_first_win=0,interstitial_during_play=true",
      s, error))
      << error;
  EXPECT_FLOAT_EQ(s.fill, 0.25f);
  EXPECT_FLOAT_EQ(s.latency, 0.0f);
  EXPECT_FLOAT_EQ(s.show_fail, 1.0f);
  EXPECT_FLOAT_EQ(s.rewarded_close_early, 0.5f);
  EXPECT_FLOAT_EQ(s.length, 2.5f);
  EXPECT_EQ(s.seed, 4294967295u);
  EXPECT_FALSE(s.auto_close);
  EXPECT_FLOAT_EQ(s.interstitial_min_gap, 30.0f);
  EXPECT_FALSE(s.interstitial_after_first_win);
  EXPECT_TRUE(s.interstitial_during_play);

  // Empty text changes nothing; a repeated key takes its last value; other fields stay.
  s.app_key = "q7m2k9p4a";
  ASSERT_TRUE(ParseAdSettings("", s, error));
  ASSERT_TRUE(ParseAdSettings("fill=1,fill=0", s, error));
  EXPECT_FLOAT_EQ(s.fill, 0.0f);
  // The text form has no app_key setting, so the key is assigned directly above and must survive
  // later parses.
  EXPECT_EQ(s.app_key, "q7m2k9p4a");
}

TEST(AdSettings, RefusesBadTextWithOneLineAndNoChange) {
  struct Case {
    const char* text;
    const char* fragment;
  };
  // Empty items are refused at the start, middle and end, although a wholly empty text is
  // accepted. "nan" does parse as a float, but every ordering comparison with it is false, so a
  // range check written as "below low or above high" would let it through.
  const Case cases[] = {
      {"fil=0.9", "unknown ads setting 'fil'"},
      {"app_key=q7m2k9p4a", "unknown ads setting 'app_key'"},
      {"fill", "has no value"},
      {"fill=0.5,,seed=2", "empty item"},
      {"fill=0.5,", "empty item"},
      {",fill=0.5", "empty item"},
      {"fill=", "not a number"},
      {"fill=abc", "not a number"},
      {"fill=0.5x", "not a number"},
      {"fill=1.01", "out of range"},
      {"fill=-0.1", "out of range"},
      {"fill=nan", "out of range"},
      {"show_fail=2", "out of range"},
      {"rewarded_close_early=-1", "out of range"},
      {"latency=-0.5", "out of range"},
      {"latency=inf", "out of range"},
      {"length=0", "out of range"},
      {"length=-5", "out of range"},
      {"seed=1.5", "seed=1.5 is not an integer"},
      {"seed=-1", "not an integer"},
      {"seed=4294967296", "not an integer"},
      {"auto_close=yes", "auto_close=yes"},
      {"interstitial_min_gap=-1", "out of range"},
      {"interstitial_during_play=2", "interstitial_during_play=2 is not 0, 1"},
      {"fill=0.1,latency=-1", "latency=-1"},  // the valid first item is not applied either
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AdSettings s;
    std::string error;
    EXPECT_FALSE(ParseAdSettings(c.text, s, error));
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    // Comparing with a fresh AdSettings{} keeps the test valid when defaults change. If items were
    // applied as they were read, the last case would leave fill at 0.1.
    EXPECT_FLOAT_EQ(s.fill, AdSettings{}.fill);
    EXPECT_EQ(s.seed, AdSettings{}.seed);
  }
}

TEST(AdSettings, AppKeyForm) {
  EXPECT_TRUE(IsValidAppKey("q7m2k9p4a"));
  EXPECT_TRUE(IsValidAppKey("000000000"));
  // One case per rule: too short, too long, upper case, a space, and a non-ASCII byte. The last
  // two are nine bytes long, so length alone does not catch them.
  for (const char* bad : {"", "q7m2k9p4", "q7m2k9p4aa", "Q7m2k9p4a", "q7m2k9 4a", "q7m2k9p4\xc3"})
    EXPECT_FALSE(IsValidAppKey(bad)) << bad;
}

TEST(AdSettings, ShippedConfigHoldsAValidKeyAndAllUnits) {
  AdSettings s;
  std::string error;
  ASSERT_TRUE(LoadAdSettingsFile(std::string(QM_CONTENT_DIR) + "/config/ads.json", s, error)) << error;
  EXPECT_TRUE(IsValidAppKey(s.app_key));
  // Vector equality depends on order, so reordering the units in the shipped file fails here too.
  EXPECT_EQ(s.ad_units, (std::vector<AdUnit>{AdUnit::Interstitial, AdUnit::Banner, AdUnit::RewardedVideo}));
}

TEST(AdSettings, TheHouseAdvertNamesTheRealNumberOfLevels) {
  AdSettings s;
  std::string error;
  ASSERT_TRUE(LoadAdSettingsFile(std::string(QM_CONTENT_DIR) + "/config/ads.json", s, error)) << error;
  int levels = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::string(QM_CONTENT_DIR) + "/Prefabs/Levels"))
    if (e.path().filename().string().rfind("Level", 0) == 0 && e.path().extension() == ".json") ++levels;
  // Without this, an empty level folder would turn the next check into a search for "0 levels".
  ASSERT_GT(levels, 0);
  // rfind with position 0 can match only at the start, which makes this a starts-with test: with
  // 12 level files the text must begin "12 levels", and "112 levels" fails.
  EXPECT_EQ(s.house_ad_text.rfind(std::to_string(levels) + " levels", 0), 0u) << s.house_ad_text;
}

class AdSettingsFile : public ::testing::Test {
 protected:
  // Each call overwrites the same file. The stream is a temporary destroyed at the end of its
  // statement, so the text is flushed and closed before the path is returned.
  std::string Write(const std::string& text) {
    std::string path = (folder.path() / "ads_settings.json").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
  }
  qm::test::OwnFolder folder{"qm-ads-settings"};
};

TEST_F(AdSettingsFile, ReadsEveryKeyAndKeepsAbsentOnes) {
  std::string path = Write(R"({"app_key": "abc123xyz", "ad_units": ["rewarded_video", "banner"],
    "fill": 1, "latency": 0.25, "show_fail": 0.5, "rewarded_close_early": 0, "length": 3,
    "seed": 42, "auto_close": false, "interstitial_placement": "Break",
    "rewarded_placement": "Unlock", "reward_name": "Car", "reward_amount": 2})");
  AdSettings s;
  // Preset to a value other than the file's, so the check for 1 proves the key was applied.
  s.fill = 0.3f;
  std::string error;
  ASSERT_TRUE(LoadAdSettingsFile(path, s, error)) << error;
  EXPECT_EQ(s.app_key, "abc123xyz");
  EXPECT_EQ(s.ad_units, (std::vector<AdUnit>{AdUnit::RewardedVideo, AdUnit::Banner}));
  EXPECT_FLOAT_EQ(s.fill, 1.0f);
  EXPECT_FLOAT_EQ(s.latency, 0.25f);
  EXPECT_FLOAT_EQ(s.show_fail, 0.5f);
  EXPECT_FLOAT_EQ(s.length, 3.0f);
  EXPECT_EQ(s.seed, 42u);
  EXPECT_FALSE(s.auto_close);
  EXPECT_EQ(s.interstitial_placement, "Break");
  EXPECT_EQ(s.rewarded_placement, "Unlock");
  EXPECT_EQ(s.reward_name, "Car");
  EXPECT_EQ(s.reward_amount, 2);

  AdSettings kept;
  kept.latency = 2.0f;
  ASSERT_TRUE(LoadAdSettingsFile(Write(R"({"fill": 0})"), kept, error)) << error;
  EXPECT_FLOAT_EQ(kept.latency, 2.0f);
  EXPECT_FLOAT_EQ(kept.fill, 0.0f);
}

TEST_F(AdSettingsFile, RefusesBadFilesWithOneLineNamingTheFile) {
  struct Case {
    const char* text;
    const char* fragment;
  };
  // JSON types are strict: a quoted number is refused for fill, and 1 is refused for auto_close
  // although the text form takes digits for switches. A repeated ad unit is an error, unlike a
  // repeated key in the text form.
  const Case cases[] = {
      {"", "malformed JSON"},
      {R"({"fill": 0.5,})", "malformed JSON"},
      {"[1, 2]", "must be a JSON object"},
      {R"({"fil": 0.5})", "\"fil\" is not a known key"},
      {R"({"fill": "0.5"})", "\"fill\" must be a number"},
      {R"({"fill": 1.5})", "\"fill\" is 1.5, out of range"},
      {R"({"latency": -1})", "\"latency\" is -1, out of range"},
      {R"({"length": 0})", "\"length\" is 0, out of range"},
      {R"({"seed": -3})", "\"seed\" must be an integer"},
      {R"({"seed": 2.5})", "\"seed\" must be an integer"},
      {R"({"seed": 4294967296})", "\"seed\" must be an integer"},
      {R"({"auto_close": 1})", "\"auto_close\" must be true or false"},
      {R"({"app_key": "SHORT"})", "\"app_key\" must be 9 characters"},
      {R"({"app_key": 123456789})", "\"app_key\" must be 9 characters"},
      {R"({"ad_units": []})", "\"ad_units\" must be a non-empty array"},
      {R"({"ad_units": ["interstitial", "video"]})", "holds \"video\""},
      {R"({"ad_units": ["banner", "banner"]})", "names \"banner\" twice"},
      {R"({"reward_name": ""})", "\"reward_name\" must not be empty"},
      {R"({"rewarded_placement": 3})", "\"rewarded_placement\" must be a string"},
      {R"({"reward_amount": 0})", "\"reward_amount\" must be a whole number"},
      {R"({"fill": 1, "latency": -1})", "latency"},  // nothing applied, not even fill
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string path = Write(c.text);
    AdSettings s;
    std::string error;
    EXPECT_FALSE(LoadAdSettingsFile(path, s, error));
    // The message must begin with the path, so a reader of the log knows which file to mend.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_FLOAT_EQ(s.fill, AdSettings{}.fill);
    EXPECT_TRUE(s.app_key.empty());
  }
}

TEST_F(AdSettingsFile, MissingFileIsRefused) {
  AdSettings s;
  std::string error;
  EXPECT_FALSE(LoadAdSettingsFile((folder.path() / "no_such_ads.json").string(), s, error));
  EXPECT_NE(error.find("no_such_ads.json: cannot open"), std::string::npos) << error;
}

}  // namespace
}  // namespace qm
