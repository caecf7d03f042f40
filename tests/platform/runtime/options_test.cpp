/*
 * Feeds argument lists to ParseCommandLine and checks the RunOptions and error text that come
 * back. Parse puts a program name in front of the list, so the tests write just what follows it.
 * They cover a full set of options, a store command that ends option reading, and a table of
 * refused input whose errors must stay short and on one line.
 */
#include <gtest/gtest.h>

#include "platform/runtime/options.h"

namespace qm {
namespace {

bool Parse(std::vector<const char*> args, RunOptions& o, std::string& error) {
  // Slot 0 of a C argument vector holds the program name; without this insert the first option
  // would sit there. args is taken by value, so the caller's list stays unchanged.
  args.insert(args.begin(), "quillmoor-parking");
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), o, error);
}

TEST(OptionsTest, ReadsTheRunOptions) {
  RunOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--headless", "--data-dir", "/tmp/x", "--scene", "Sandbox", "--seconds", "2.5",
                     "--log-level", "warning", "--seed", "7", "--autopilot", "--demo", "--max-frame-ms", "50", "--render-scale", "0.75"},
                    o, error))
      << error;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.dataDir, "/tmp/x");
  EXPECT_EQ(o.scene, "Sandbox");
  EXPECT_DOUBLE_EQ(o.seconds, 2.5);
  EXPECT_EQ(o.logLevel, LogLevel::Warning);
  EXPECT_EQ(o.seed, 7u);
  EXPECT_TRUE(o.autopilot);
  EXPECT_TRUE(o.demo);
  EXPECT_DOUBLE_EQ(o.maxFrameMs, 50);
  EXPECT_FLOAT_EQ(o.renderScale, 0.75f);
}

TEST(OptionsTest, StoreCommandTakesTheRestOfTheLine) {
  RunOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--data-dir", "d", "store", "set", "K", "int", "--headless"}, o, error));
  EXPECT_TRUE(o.isStoreCommand);
  // The word store ends option reading, so the --headless after it lands in storeCommand as text
  // and the option stays off.
  EXPECT_FALSE(o.headless);
  EXPECT_EQ(o.storeCommand, (std::vector<std::string>{"set", "K", "int", "--headless"}));
}

TEST(OptionsTest, RefusesUnknownOptionsAndBadValuesWithOneLine) {
  // A value pasted by mistake: a hundred kilobytes over several lines.
  const std::string huge = "12\n" + std::string(100000, 'x') + "\r\nend";
  // The c_str() pointers in this table point into huge, which therefore has to outlive the loop
  // below.
  const std::vector<std::vector<const char*>> bad = {
      {"--content", ""},    {"--script", ""},
      {"--seconds", huge.c_str()}, {"--seed", huge.c_str()}, {"--max-fps", huge.c_str()},
      {"--log-level", huge.c_str()}, {"--at", huge.c_str()}, {"--fixed-dt", huge.c_str()},
      {"--stats-every", huge.c_str()}, {huge.c_str()},
      {"--bogus"},          {"--seconds"},           {"--seconds", "abc"}, {"--seconds", "-1"},
      {"--log-level", "x"}, {"--fixed-dt", "0"},     {"--seed", "1.5"},    {"--scene", ""},
      {"--data-dir", ""},   {"--seconds", "1e999"},  {"--at", "soon"},
      {"--max-frame-ms", "0"}, {"--max-frame-ms", "fast"}, {"--render-scale", "0.4"}, {"--render-scale", "2"},
  };
  for (const auto& args : bad) {
    RunOptions o;
    std::string error;
    EXPECT_FALSE(Parse(args, o, error)) << args[0];
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(error.find('\r'), std::string::npos);
    EXPECT_LT(error.size(), 300u) << "cut, not echoed whole";
  }
}

}  // namespace
}  // namespace qm
