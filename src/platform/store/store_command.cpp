/*
 * Runs one save editor command against the store in a data folder and turns the outcome into an
 * exit code. The words are checked first, then the store is opened, then the command is carried
 * out. Commands that write take the folder's lock before opening and must flush before they report
 * success. Reads take no lock, may fall back to read-only access, and see an empty in-memory store
 * when there is no file.
 */
#include "platform/store/store_command.h"

#include <filesystem>
#include <memory>
#include <ostream>

#include "platform/core/text.h"
#include "platform/store/data_lock.h"
#include "platform/store/sqlite_store.h"
#include "platform/store/store.h"

namespace qm {

namespace {

constexpr const char* kHelp =
    "usage: store COMMAND [ARGS]   (on the store in the data folder)\n"
    "  dump                          every key as KEY<TAB>TYPE<TAB>VALUE, sorted by key;\n"
    "                                TYPE is int, float or string; a backslash, tab, newline\n"
    "                                or carriage return inside KEY or VALUE is written as\n"
    "                                \\\\, \\t, \\n or \\r\n"
    "  get KEY                       the value as stored; exit 1 and no output when absent\n"
    "  set KEY int|float|string VALUE  store VALUE, replacing the key's old value and type;\n"
    "                                an int or float VALUE must be one plain number that fits\n"
    "                                32 bits (1e3, 0.5, nan and inf are floats)\n"
    "  delete KEY                    remove the key; exit 0 also when it was absent\n"
    "  help                          this text\n"
    "dump and get read the store also while a game runs or when it is read-only; set and\n"
    "delete refuse while a game runs on the data folder\n"
    "exit codes: 0 done, 1 key absent (get), 2 bad command or value,\n"
    "            3 the store cannot be opened or saved, 4 the store file is corrupt,\n"
    "            5 a game is running on the data folder (set, delete)\n";

// Keeps each dumped entry on one line with exactly two real tabs. The backslash has to be escaped
// as well: a real tab comes out as \t, while a backslash followed by the letter t comes out as
// \\t, so the two can be told apart.
std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

int Usage(std::ostream& err, const std::string& message) {
  err << "store: " << message << " (see 'store help')\n";
  return kStoreCmdUsage;
}

}  // namespace

int RunStoreCommand(const std::vector<std::string>& args, const std::string& dataDir,
                    std::ostream& out, std::ostream& err) {
  if (args.empty()) return Usage(err, "missing command");
  const std::string& command = args[0];
  const std::size_t n = args.size();

  // Arguments are checked before the store is opened, so a mistyped command changes nothing.
  StoreValue value;
  // Answered before anything about the data folder is looked at, so help works without a store.
  if (command == "help" || command == "--help" || command == "-h") {
    out << kHelp;
    return kStoreCmdOk;
  } else if (command == "dump") {
    if (n != 1) return Usage(err, "'dump' takes no arguments");
  } else if (command == "get" || command == "delete") {
    if (n != 2) return Usage(err, Strings::Quoted(command) + " takes one KEY");
  } else if (command == "set") {
    if (n != 4) return Usage(err, "'set' takes KEY int|float|string VALUE");
    StoreType type;
    if (!ParseStoreType(args[2], type)) {
      return Usage(err, "unknown type " + Strings::Quoted(args[2]) + " (int, float or string)");
    }
    // The parsed value is kept for the write further down, so the text is read only once and a bad
    // number is refused before the store is touched.
    if (!ParseStoreValue(type, args[3], value)) {
      return Usage(err, Strings::Quoted(args[3]) + " is not a valid " + std::string(StoreTypeName(type)));
    }
  } else {
    return Usage(err, "unknown command " + Strings::Quoted(command));
  }
  // No game key is empty: an empty one is a quoting slip in the shell.
  if (command != "dump" && args[1].empty()) return Usage(err, "KEY must not be empty");

  namespace fs = std::filesystem;
  const bool writes = command == "set" || command == "delete";
  const std::string file = (fs::path(dataDir) / kStoreFileName).string();
  std::error_code ec;
  // Declared before the store so that it is destroyed after it: on every return the store object
  // goes first, while the lock object still exists.
  DataFolderLock lock;
  std::unique_ptr<SqliteStore> store;
  if (writes) {
    // Held until the write is saved, so that a game cannot start in the middle of it.
    if (lock.Take(dataDir) == DataFolderLock::State::Busy) {
      err << "store: " << lock.message() << "; close the game before changing its store\n";
      return kStoreCmdInUse;
    }
  }
  // A read of a folder with nothing saved yet sees an empty store, and creates nothing; a path
  // that cannot be a folder (a file on the way) is an error.
  if (!writes && !fs::is_directory(dataDir, ec)) {
    // Climbs to the nearest path that exists. If /a/f is a plain file and dataDir is /a/f/x, the
    // walk stops at /a/f, which is not a folder, so the command fails; if /a is a folder and only
    // x is missing below it, the read goes on with an empty store. symlink_status does not follow
    // links, so a dangling link stops the walk and is reported too. The root is its own parent,
    // which ends the loop.
    fs::path p = fs::absolute(dataDir, ec);
    while (!p.empty() && !fs::exists(fs::symlink_status(p, ec)) && p != p.parent_path()) p = p.parent_path();
    if (!fs::is_directory(p, ec)) {
      err << "store: cannot use the store in '" << dataDir << "': '" << p.string() << "' is not a folder\n";
      return kStoreCmdStoreError;
    }
  }
  SqliteStore::OpenResult r;
  // A read with no file leaves the store pointer null. A dangling link counts as a file here, so
  // it goes to Open instead of passing for an empty store.
  if (writes || fs::exists(fs::symlink_status(file, ec))) {
    if (writes) fs::create_directories(dataDir, ec);
    r = SqliteStore::Open(file);
    // Only a read may try again with read-only access; for set and delete the first failure
    // stands, since they have to save.
    if (r.error == SqliteStore::OpenError::Unavailable && !writes) {
      r = SqliteStore::Open(file, SqliteStore::kDefaultBusyTimeoutMs, SqliteStore::Access::ReadOnly);
    }
    if (r.error == SqliteStore::OpenError::Corrupt) {
      err << "store: the store '" << file << "' is corrupt (" << r.message
          << "); the game moves it aside and starts from its last good copy\n";
      return kStoreCmdCorrupt;
    }
    if (r.error != SqliteStore::OpenError::None) {
      err << "store: cannot use the store '" << file << "': " << r.message << "\n";
      return kStoreCmdStoreError;
    }
    store = std::move(r.store);
  }
  MemoryStore empty;
  // This reference serves dump and get. The writing commands use the store pointer itself, which
  // is set by then because a write always goes through Open and returns on any error.
  Store& s = store ? static_cast<Store&>(*store) : empty;

  if (command == "dump") {
    for (const StoreEntry& e : s.Keys()) {
      out << Escaped(e.key) << '\t' << StoreTypeName(e.type) << '\t' << Escaped(e.text) << '\n';
    }
    return kStoreCmdOk;
  }
  if (command == "get") {
    const StoreValue* v = s.Find(args[1]);
    if (!v) return kStoreCmdAbsent;
    out << StoreValueText(*v) << '\n';
    return kStoreCmdOk;
  }

  if (command == "set") {
    // Dispatches on the type parsed from the command line, not on what the key held before, so set
    // can change a key's type.
    switch (static_cast<StoreType>(value.index())) {
      case StoreType::Int: store->SetInt(args[1], std::get<int>(value)); break;
      case StoreType::Float: store->SetFloat(args[1], std::get<float>(value)); break;
      case StoreType::String: store->SetString(args[1], std::get<std::string>(value)); break;
    }
  } else {
    store->DeleteKey(args[1]);
  }
  // The set or delete above reaches the file only with this flush, so success must not be reported
  // before it returns true. Deleting an absent key comes through here too and ends with exit code
  // 0.
  if (!store->Flush()) {
    err << "store: could not save to the store '" << file << "'\n";
    return kStoreCmdStoreError;
  }
  return kStoreCmdOk;
}

}  // namespace qm
