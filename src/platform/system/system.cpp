/*
 * Opens links through a replaceable opener and answers questions about the application: its
 * identifier, its executable and its installed content folder. OpenURL checks the link and hands
 * it to the installed opener, which is headless until another is installed. The desktop opener
 * starts a child process per link and collects finished ones later. The identifier is read from
 * the content's config on first use and then kept until it is set or reset.
 */
#include "platform/system/system.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/text.h"

extern char** environ;

namespace qm {

namespace {
std::unique_ptr<UrlOpener>& InstalledOpener() {
  // Never null: it starts out headless, and InstallUrlOpener turns a null into a new headless
  // opener, so callers can dereference it unchecked.
  static std::unique_ptr<UrlOpener> opener = std::make_unique<HeadlessUrlOpener>();
  return opener;
}
std::optional<std::string>& AppId() {
  // No value means not looked up yet; an empty string means looked up without success. The
  // difference keeps a bad config from being read again at each call.
  static std::optional<std::string> id;
  return id;
}
}  // namespace

bool HeadlessUrlOpener::Open(const std::string& url) {
  Log::Info("headless run: not opening " + Strings::Quoted(url));
  return true;
}

// Waits for each child still listed, so destroying or replacing the opener can block until those
// processes exit.
DesktopUrlOpener::~DesktopUrlOpener() { Reap(true); }

void DesktopUrlOpener::Reap(bool wait) {
  for (auto it = children_.begin(); it != children_.end();) {
    int status = 0;
    // With WNOHANG a result of 0 means the child is still running, so it stays listed. A process
    // id means it has just been collected, and -1 that there is nothing to wait for; both drop the
    // entry.
    const pid_t r = waitpid(*it, &status, wait ? 0 : WNOHANG);
    if (r == 0) {
      ++it;
    } else {
      it = children_.erase(it);  // finished, or not ours any more
    }
  }
}

bool DesktopUrlOpener::Open(const std::string& url) {
  // Collects children that ended since the last call, without waiting, so that finished ones do
  // not pile up as zombies.
  Reap(false);
  std::string program = "xdg-open";
  std::string argument = url;
  // argv needs writable char pointers, hence the local strings. The link is one argument of its
  // own and passes through no shell command line.
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  // posix_spawnp returns the error number itself, so rc and not errno is reported. Success means
  // only that the process was started, not that a page was shown.
  if (rc != 0) {
    Log::Warning("could not start xdg-open: " + std::string(std::strerror(rc)));
    return false;
  }
  children_.push_back(static_cast<int>(pid));
  return true;
}

void System::InstallUrlOpener(std::unique_ptr<UrlOpener> opener) {
  InstalledOpener() = opener ? std::move(opener) : std::make_unique<HeadlessUrlOpener>();
}

UrlOpener& System::urlOpener() { return *InstalledOpener(); }

bool System::IsOpenableUrl(std::string_view url) {
  // A leading '-' could be taken for an option by the program that gets the link. A length of
  // exactly 2048 still passes.
  if (url.empty() || url.size() > 2048 || url.front() == '-') return false;
  // Unsigned, so that the bytes of non-ASCII UTF-8 text, 0x80 and up, pass; as signed chars they
  // would be negative and fail the test below.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  // A scheme: a letter, then letters, digits, '+', '-' or '.', then ':'.
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!isAlpha(url[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = url[i];
    if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

bool System::OpenURL(std::string_view url) {
  if (!IsOpenableUrl(url)) {
    Log::Warning("not a link, not opened: " + Strings::Quoted(url));
    return false;
  }
  Log::Info("open link " + Strings::Quoted(url));
  return InstalledOpener()->Open(std::string(url));
}

const std::string& System::applicationIdentifier() {
  std::optional<std::string>& id = AppId();
  if (id) return *id;
  // Stored before the file is read, so each failure below leaves an empty identifier behind and is
  // logged once, not at every call.
  id = std::string();
  const std::string file = Assets::ContentRoot() + "/config/app.json";
  std::ifstream in(file);
  if (!in) {
    Log::Error(file + ": cannot be read; the application identifier is empty");
    return *id;
  }
  std::stringstream text;
  text << in.rdbuf();
  try {
    const nlohmann::json doc = nlohmann::json::parse(text.str());
    const auto it = doc.find("application_identifier");
    if (it == doc.end() || !it->is_string() || it->get<std::string>().empty())
      Log::Error(file + ": \"application_identifier\" must be a non-empty string");
    else
      *id = it->get<std::string>();
  } catch (const nlohmann::json::exception& e) {
    Log::Error(file + ": " + e.what());
  }
  return *id;
}

void System::SetApplicationIdentifier(std::string id) { AppId() = std::move(id); }
// The next applicationIdentifier call reads the config again. References it returned earlier point
// into the value cleared here and must not be used afterwards.
void System::ResetApplicationIdentifier() { AppId().reset(); }

std::string System::executablePath() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string System::InstalledContentDir(const std::string& executable, const std::string& relative) {
  if (executable.empty() || relative.empty()) return {};
  std::error_code ec;
  // With /opt/g/bin/game and ../share this gives /opt/g/bin/../share, which is tidied to
  // /opt/g/share below. An absolute second path would replace the executable's folder altogether.
  const std::filesystem::path dir = std::filesystem::path(executable).parent_path() / relative;
  if (!std::filesystem::is_directory(dir, ec)) return {};
  std::filesystem::path clean = std::filesystem::weakly_canonical(dir, ec);
  // If tidying fails, the untidied path is returned, as it was already found to be a folder.
  return (ec ? dir : clean).string();
}

}  // namespace qm
