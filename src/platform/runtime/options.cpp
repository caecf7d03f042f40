/*
 * Turns argv into a RunOptions in one left-to-right pass and holds the --help text that describes
 * it. Numbers go through a parse, a range check and, where needed, a whole-number check before a
 * cast; the first bad one ends the pass with a single error line. Fields are written as their
 * options are met, so a repeated option overrides its earlier value. Options are not checked
 * against each other here, and nothing is opened or started.
 */
#include "platform/runtime/options.h"

#include <cmath>
#include <string_view>

#include "platform/core/text.h"
#include "platform/runtime/message_text.h"

namespace qm {

// One string literal with static lifetime, so callers never free it. Defaults and limits are typed
// in by hand: a change to RunOptions (0.02, 60) or to a range check below must be repeated here.
const char* UsageText() {
  return "usage: quillmoor-parking [options]\n"
         "       quillmoor-parking [--data-dir DIR] store dump|get KEY|set KEY int|float|string VALUE|delete KEY\n"
         "options:\n"
         "  --headless            no window, no sound device; fixed time step, as fast as possible\n"
         "  --data-dir DIR        where the store file prefs.sqlite3 lives\n"
         "  --content DIR         content folder (scenes, prefabs, materials)\n"
         "  --scene NAME          start in this scene instead of the launch scene\n"
         "  --seconds S           quit after S seconds of the run's clock (it goes on while an\n"
         "                        advert pauses the game); a --script not done by then fails\n"
         "  --fixed-dt S          headless frame length, 0.0001 to 1 seconds (default 0.02)\n"
         "  --seed N              seed of the engine's random generator (default 1)\n"
         "  --max-fps N           windowed frame-rate cap (default 60; 0: no cap)\n"
         "  --render-scale S      3D resolution as a fraction of the window's, 0.5 to 1, or auto\n"
         "                        (default: lowered while frames are slow); the interface stays sharp\n"
         "  --script FILE         scripted input: clicks on named buttons, keys, waits\n"
         "  --autopilot           the built-in driver parks the car in the current level\n"
         "  --demo                the built-in demo: the autopilot plays the career's twelve authored\n"
         "                        levels (exit 0: all won)\n"
         "  --screenshot FILE     write a PNG of the frame at game time --at S\n"
         "  --at S                game time of the screenshot (default 0)\n"
         "  --size WxH            window (or headless frame) size in pixels (default 1280x720)\n"
         "  --ads KEY=VALUE,...   simulated ad network settings\n"
         "  --solve N [--car K]   plan a way into level N's bay (1-based) for car K (0-based,\n"
         "                        default 0) and drive it headless (exit 0: won with 3 stars,\n"
         "                        1: not, 2: no such level or car)\n"
         "  --solve-route         with --solve: end with a \"route:\" line, the driven way as a\n"
         "                        level's AutopilotRoute segments (for the level generator)\n"
         "  --replay FILE         re-run a recorded attempt and check it ends the same (exit 0:\n"
         "                        it does, 1: it diverges, 2: not a replay this build can run)\n"
         "  --record FILE         record this run's driving and walking into FILE, in any play\n"
         "                        mode: a career attempt when it ends, else what was played when\n"
         "                        the run ends (for --replay FILE)\n"
         "  --log-level LEVEL     info, warning, error or off\n"
         "  --stats-every S       an info line every S seconds of the run's clock: frames, wall\n"
         "                        time per frame (mean, max), resident memory (soak tests) and the\n"
         "                        run's worst frame\n"
         "  --max-frame-ms N      fail (exit 1, naming the frame) when a frame takes longer than N ms\n"
         "                        of wall time, except in the run's first second and the frame each\n"
         "                        later scene becomes active in\n"
         "  --load-slice-ms MS    wall time a frame spends waking a new scene behind the loading\n"
         "                        cover (default 12 in a window; headless 0: within one frame)\n"
         "  --frame-log FILE      write every frame's wall time to FILE, one line a frame:\n"
         "                        frame number, run clock (s), wall ms, scene\n"
         "  --help                this text\n";
}

namespace {
// Writes `out` only on success, so a caller may pass a RunOptions field directly and an unreadable
// number leaves its default in place.
bool NonNegative(std::string_view text, double& out) {
  double v = 0;
  // The finite test is needed besides v < 0: a NaN compares false with everything and infinity is
  // above 0, so both would otherwise pass.
  if (!Strings::ParseDouble(text, v) || !std::isfinite(v) || v < 0) return false;
  out = v;
  return true;
}
}  // namespace

// On false, `o` keeps what was parsed before the error, and some fields may already hold the
// refused number, so the caller must not run with it.
bool ParseCommandLine(int argc, const char* const* argv, RunOptions& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // Everything after this word is copied as it stands, even words starting with dashes, so
    // --data-dir has to come before it: "--data-dir d store get K" gives dataDir "d" and
    // storeCommand {get, K}. A bare "store" leaves the list empty, which is why a separate flag
    // marks the command.
    if (a == "store") {
      o.isStoreCommand = true;
      for (int j = i + 1; j < argc; ++j) o.storeCommand.emplace_back(argv[j]);
      return true;
    }
    // Takes the next word and moves the loop's own index past it, so it is not read again as an
    // option. The word is not inspected: "--scene --demo" asks for a scene called "--demo".
    auto value = [&](std::string_view& v) -> bool {
      if (i + 1 >= argc) {
        error = MessageText(a) + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    std::string_view v;
    // --help only sets its flag and the pass goes on, so a bad option after it still returns
    // false.
    if (a == "--headless") o.headless = true;
    else if (a == "--autopilot") o.autopilot = true;
    else if (a == "--demo") o.demo = true;
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--data-dir") {
      if (!value(v)) return false;
      // The comma expression stores the message and then returns false. An empty folder is refused
      // because an empty dataDir means the user's own data folder.
      if (v.empty()) return error = "--data-dir needs a folder", false;
      o.dataDir = v;
    } else if (a == "--content") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--content needs a folder", false;
      o.contentDir = v;
    } else if (a == "--scene") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--scene needs a scene name", false;
      o.scene = v;
    } else if (a == "--seconds") {
      if (!value(v)) return false;
      // Zero is accepted; the negative "until the game quits" default cannot be typed, only left
      // alone.
      if (!NonNegative(v, o.seconds)) return error = "--seconds: " + QuotedText(v) + " is not a number of seconds >= 0", false;
    } else if (a == "--fixed-dt") {
      if (!value(v)) return false;
      // Shorter frames than kMinFixedDt would make a run of any length take millions of frames.
      double dt = 0;
      // NonNegative lets 0 through and the lower bound stops it. The message spells out 0.0001, so
      // it must change together with kMinFixedDt.
      if (!NonNegative(v, dt) || dt < kMinFixedDt || dt > 1)
        return error = "--fixed-dt: " + QuotedText(v) + " is not a frame length from 0.0001 to 1 seconds", false;
      o.fixedDt = dt;
    } else if (a == "--seed") {
      if (!value(v)) return false;
      double d = 0;
      // The upper bound keeps the cast below within 64 bits.
      if (!NonNegative(v, d) || d != std::floor(d) || d > 1e18) return error = "--seed: " + QuotedText(v) + " is not a whole number >= 0", false;
      o.seed = static_cast<std::uint64_t>(d);
    } else if (a == "--max-fps") {
      if (!value(v)) return false;
      double d = 0;
      // 0 passes and means no cap; 59.94 is refused, since its floor is 59.
      if (!NonNegative(v, d) || d != std::floor(d) || d > 1000) return error = "--max-fps: " + QuotedText(v) + " is not a whole number from 0 to 1000", false;
      o.maxFps = static_cast<int>(d);
    } else if (a == "--log-level") {
      if (!value(v)) return false;
      if (!Log::ParseLevel(v, o.logLevel)) return error = "--log-level: " + QuotedText(v) + " is not info, warning, error or off", false;
    } else if (a == "--script") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--script needs a file", false;
      o.script = v;
    } else if (a == "--screenshot") {
      if (!value(v)) return false;
      o.screenshot = v;
    } else if (a == "--at") {
      if (!value(v)) return false;
      if (!NonNegative(v, o.screenshotAt)) return error = "--at: " + QuotedText(v) + " is not a number of seconds >= 0", false;
    } else if (a == "--stats-every") {
      if (!value(v)) return false;
      // The field is read only after NonNegative has filled it. The lower bound also keeps out 0,
      // which stands for no stats line.
      if (!NonNegative(v, o.statsEvery) || o.statsEvery < 0.1)
        return error = "--stats-every: " + QuotedText(v) + " is not a number of seconds >= 0.1", false;
    } else if (a == "--render-scale") {
      if (!value(v)) return false;
      double s = 0;
      // "auto" is stored as 0, which no accepted scale can equal. Plain ParseDouble is enough
      // here, because the range test already fails for NaN, infinity and negatives.
      if (v == "auto") o.renderScale = 0;
      else if (Strings::ParseDouble(v, s) && s >= 0.5 && s <= 1) o.renderScale = static_cast<float>(s);
      else return error = "--render-scale: " + QuotedText(v) + " is not auto or a scale from 0.5 to 1", false;
    } else if (a == "--max-frame-ms") {
      if (!value(v)) return false;
      // 0 is refused because FrameWatch takes it as no limit.
      if (!NonNegative(v, o.maxFrameMs) || o.maxFrameMs <= 0)
        return error = "--max-frame-ms: " + QuotedText(v) + " is not a number of milliseconds > 0", false;
    } else if (a == "--load-slice-ms") {
      if (!value(v)) return false;
      // 0 is a real setting here, waking a scene within one frame; the default is marked by a
      // negative number instead.
      if (!NonNegative(v, o.loadSliceMs) || o.loadSliceMs > 1000)
        return error = "--load-slice-ms: " + QuotedText(v) + " is not a number of milliseconds from 0 to 1000", false;
    } else if (a == "--frame-log") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--frame-log needs a file", false;
      o.frameLog = v;
    } else if (a == "--size") {
      if (!value(v)) return false;
      // For "1280x720" the x is at 4, giving "1280" and "720".
      const size_t x = v.find('x');
      double w = 0, h = 0;
      // A missing x must be tested first: npos + 1 wraps to 0, and the height would be read from
      // the whole text.
      if (x == std::string_view::npos || !NonNegative(v.substr(0, x), w) || !NonNegative(v.substr(x + 1), h) ||
          w != std::floor(w) || h != std::floor(h) || w < 64 || h < 64 || w > 16384 || h > 16384)
        return error = "--size: " + QuotedText(v) + " is not WIDTHxHEIGHT in whole pixels from 64 to 16384", false;
      // Written only once both numbers have passed, so width and height are set together or not at
      // all.
      o.width = static_cast<int>(w);
      o.height = static_cast<int>(h);
    } else if (a == "--solve-route") {
      o.solveRoute = true;
    } else if (a == "--solve" || a == "--car") {
      if (!value(v)) return false;
      double d = 0;
      const bool level = a == "--solve";
      // Levels count from 1 and cars from 0: "--solve 0" is refused, as 0 in the field means no
      // solve run, while "--car 0" is the first car. Whether that level or car exists is not
      // checked here.
      if (!NonNegative(v, d) || d != std::floor(d) || d > 100000 || (level && d < 1))
        return error = std::string(a) + ": " + QuotedText(v) + (level ? " is not a level number from 1" : " is not a car index from 0"), false;
      (level ? o.solve : o.solveCar) = static_cast<int>(d);
    } else if (a == "--replay" || a == "--record") {
      if (!value(v)) return false;
      if (v.empty()) return error = std::string(a) + " needs a file", false;
      (a == "--replay" ? o.replay : o.record) = v;
    } else if (a == "--ads") {
      if (!value(v)) return false;
      // Kept as raw text; its settings are not checked in this pass.
      o.ads = v;
    } else {
      // Stray words end here too, as does "--seed=5", because names are compared whole and a value
      // must be its own word.
      error = "unknown option " + QuotedText(a) + " (see --help)";
      return false;
    }
  }
  // Also reached with no arguments, leaving every default. "--car 2" without --solve passes as
  // well.
  return true;
}

}  // namespace qm
