// The desktop link opener starts `xdg-open` with the link as its one argument, no shell in
// between: a stand-in `xdg-open` on PATH records the arguments it was given.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/system/system.h"

namespace qm {
namespace {

class DesktopOpenerTest : public ::testing::Test {
 protected:
  DesktopOpenerTest() {
    dir_ = std::filesystem::temp_directory_path() /
           ("qm-desktop-opener-" + std::to_string(getpid()) + "-" + std::to_string(std::rand()));
    std::filesystem::create_directories(dir_);
    const std::filesystem::path fake = dir_ / "xdg-open";
    std::ofstream(fake) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << (dir_ / "args").string()
                        << ".tmp\"\nmv \"" << (dir_ / "args").string() << ".tmp\" \"" << (dir_ / "args").string()
                        << "\"\n";
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    setenv("PATH", (dir_.string() + ":" + oldPath_).c_str(), 1);
  }
  ~DesktopOpenerTest() override {
    setenv("PATH", oldPath_.c_str(), 1);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // The recorded arguments, one a line, once the stand-in has finished (up to 5 s).
  std::string Recorded() {
    for (int i = 0; i < 500 && !std::filesystem::exists(dir_ / "args"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(dir_ / "args");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir_;
  std::string oldPath_;
};

TEST_F(DesktopOpenerTest, TheLinkIsOneArgumentAndShellCharactersStayText) {
  {
    DesktopUrlOpener opener;
    const std::string link = "https://example.com/?q=$(touch%20x)&a=1;b`id`|c";
    ASSERT_TRUE(opener.Open(link));
    EXPECT_EQ(Recorded(), link + "\n");
  }  // the opener reaps what it started
  EXPECT_FALSE(std::filesystem::exists(dir_ / "x"));
}

TEST(SystemTest, OpenUrlRefusesWhatIsNotALinkBeforeAnyOpenerSeesIt) {
  struct Counting final : UrlOpener {
    int* n;
    explicit Counting(int* c) : n(c) {}
    bool Open(const std::string&) override { return ++*n, true; }
  };
  int opened = 0;
  System::InstallUrlOpener(std::make_unique<Counting>(&opened));
  EXPECT_FALSE(System::OpenURL("-x"));
  EXPECT_FALSE(System::OpenURL("a b"));
  EXPECT_TRUE(System::OpenURL("https://example.com"));
  System::InstallUrlOpener(nullptr);
  EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace qm
