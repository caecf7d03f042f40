#pragma once
// What the game asks of the operating system beyond the window: opening a link (a store page,
// a web page) in the platform's own opener, and the application's store identifier.
//
// The link is handed to the opener as one argument, never through a shell, so no character
// in it can run a command. Every request is logged. The desktop opener starts `xdg-open`
// (fork/exec through posix_spawn, searched on PATH); the headless one only logs, so tests and
// headless runs open nothing. Tests may install an opener of their own.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Hands `url` (already checked by System::OpenURL) to the platform; false when it could not.
  virtual bool Open(const std::string& url) = 0;
};

// Logs and opens nothing.
class HeadlessUrlOpener final : public UrlOpener {
 public:
  bool Open(const std::string& url) override;
};

// Starts `xdg-open URL` without a shell; the finished openers are reaped on the next request
// and when the opener goes.
class DesktopUrlOpener final : public UrlOpener {
 public:
  ~DesktopUrlOpener() override;
  bool Open(const std::string& url) override;

 private:
  void Reap(bool wait);
  std::vector<int> children_;
};

// The opener of the platform the game runs on: the desktop's (above), or a browser's new tab.
std::unique_ptr<UrlOpener> CreatePlatformUrlOpener();

class System {
 public:
  // nullptr: back to the headless opener.
  static void InstallUrlOpener(std::unique_ptr<UrlOpener> opener);
  static UrlOpener& urlOpener();

  // Logs the request and hands the link to the installed opener. Refused (false, with a
  // warning) when it is not a link: empty, longer than 2048 characters, without a scheme
  // ("https:", "market:"), starting with '-' (an opener would read it as an option), or
  // holding control characters or spaces.
  static bool OpenURL(std::string_view url);
  static bool IsOpenableUrl(std::string_view url);

  // The store identifier of the game ("com.example.game"), from content/config/app.json
  // ({"application_identifier": "..."}), read once; empty with an error logged when the file
  // is missing or broken. SetApplicationIdentifier overrides it (tests).
  static const std::string& applicationIdentifier();
  static void SetApplicationIdentifier(std::string id);
  static void ResetApplicationIdentifier();

  // The running program's own file, symbolic links resolved (empty when the system cannot
  // say). An installed or unpacked game finds its content beside it, wherever it was put.
  static std::string executablePath();
  // The content folder of a game laid out as installed: `relative` (for example
  // "../share/quillmoor-parking/content") taken from the folder of `executable`, when that
  // folder exists; empty otherwise (a game run from its build tree).
  static std::string InstalledContentDir(const std::string& executable, const std::string& relative);
};

}  // namespace qm
