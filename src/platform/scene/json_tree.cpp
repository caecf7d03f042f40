#include "platform/scene/json_tree.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>
#include <nlohmann/json.hpp>

#include "platform/core/compat.h"

#if defined(__has_feature)
#define QM_CLANG_ASAN __has_feature(address_sanitizer)
#else
#define QM_CLANG_ASAN 0
#endif

namespace qm::jt {

// Bump allocation in blocks that are freed together. Everything stored is trivially
// destructible (values, string views, bytes).
//
// Freed blocks wait in a small pool for the next document: a scene load parses several files,
// and fresh memory costs a page fault per page on first touch (more than the parse of what is
// written to it). The pool holds at most kPoolBlocks blocks; sanitizer builds keep none, so a
// use of a freed document is still caught.
struct Tree::Arena {
  static constexpr std::size_t kBlock = 256 * 1024;
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size;
  };
  std::vector<Block> blocks;
  char* cur = nullptr;
  std::size_t left = 0;

  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() {
    if (kPoolBlocks == 0) return;
    BlockPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    for (Block& b : blocks)
      if (b.size == kBlock && pool.free.size() < kPoolBlocks) pool.free.push_back(std::move(b.bytes));
  }

  void* Alloc(std::size_t bytes, std::size_t align) {
    std::size_t pad = (align - reinterpret_cast<std::uintptr_t>(cur) % align) % align;
    if (!cur || pad + bytes > left) {
      std::size_t size = std::max(kBlock, bytes + align);
      blocks.push_back({size == kBlock ? Acquire() : MakeUniqueForOverwrite<char[]>(size), size});
      cur = blocks.back().bytes.get();
      left = size;
      pad = (align - reinterpret_cast<std::uintptr_t>(cur) % align) % align;
    }
    char* p = cur + pad;
    cur = p + bytes;
    left -= pad + bytes;
    return p;
  }

 private:
#if defined(__SANITIZE_ADDRESS__) || QM_CLANG_ASAN
  static constexpr std::size_t kPoolBlocks = 0;
#else
  static constexpr std::size_t kPoolBlocks = 128;  // 32 MB
#endif
  struct BlockPool {
    std::mutex mutex;
    std::vector<std::unique_ptr<char[]>> free;
  };
  // Never destroyed: a document may be freed after the statics (one held by a static at exit).
  static BlockPool& Pool() {
    static BlockPool* pool = new BlockPool;
    return *pool;
  }
  static std::unique_ptr<char[]> Acquire() {
    if (kPoolBlocks > 0) {
      BlockPool& pool = Pool();
      std::lock_guard<std::mutex> lock(pool.mutex);
      if (!pool.free.empty()) {
        std::unique_ptr<char[]> b = std::move(pool.free.back());
        pool.free.pop_back();
        return b;
      }
    }
    return MakeUniqueForOverwrite<char[]>(kBlock);
  }
};

Tree::Tree() = default;
Tree::~Tree() = default;
Tree::Tree(Tree&&) noexcept = default;
Tree& Tree::operator=(Tree&&) noexcept = default;

const Value& Value::Null() {
  static const Value null{};
  return null;
}

Iter Value::find(std::string_view key) const {
  if (!is_object()) return end();
  const std::string_view* k = keys();
  for (std::uint32_t i = n_; i-- > 0;)
    if (k[i] == key) return {this, i};
  return end();
}

const Value& Value::operator[](std::string_view key) const {
  Iter it = find(key);
  return it == end() ? Null() : *it;
}

// Builds values bottom-up: finished values wait on a stack until their container closes and
// moves them into the arena in one piece.
class Builder {
 public:
  explicit Builder(Tree::Arena& a) : a_(a) {
    values_.reserve(256);
    keys_.reserve(256);
  }

  struct Mark {
    std::size_t values, keys;
  };
  Mark Open() const { return {values_.size(), keys_.size()}; }

  void Key(std::string_view k) { keys_.push_back(Store(k)); }
  void Push(const Value& v) { values_.push_back(v); }
  void Scalar(Type t, bool b, std::int64_t i, std::uint64_t u, double d) {
    Value v;
    v.type_ = t;
    v.b_ = b;
    if (t == Type::Int) v.i_ = i;
    else if (t == Type::UInt) v.u_ = u;
    else v.d_ = d;
    values_.push_back(v);
  }
  void String(std::string_view s) {
    Value v;
    v.type_ = Type::String;
    std::string_view stored = Store(s);
    v.s_ = stored.data();
    v.n_ = static_cast<std::uint32_t>(stored.size());
    values_.push_back(v);
  }
  void Close(Mark m, bool object) {
    Value v;
    v.type_ = object ? Type::Object : Type::Array;
    std::size_t n = values_.size() - m.values;
    v.n_ = static_cast<std::uint32_t>(n);
    if (n) {
      // The members' keys right after their values, in the same allocation (see Value::keys).
      std::size_t bytes = n * sizeof(Value) + (object ? n * sizeof(std::string_view) : 0);
      auto* items = static_cast<Value*>(a_.Alloc(bytes, alignof(Value)));
      std::uninitialized_copy(values_.begin() + static_cast<std::ptrdiff_t>(m.values), values_.end(), items);
      v.items_ = items;
      if (object)
        std::uninitialized_copy(keys_.begin() + static_cast<std::ptrdiff_t>(m.keys), keys_.end(),
                                reinterpret_cast<std::string_view*>(items + n));
    }
    values_.resize(m.values);
    keys_.resize(m.keys);
    values_.push_back(v);
  }
  Value Result() const { return values_.empty() ? Value() : values_.back(); }

 private:
  std::string_view Store(std::string_view s) {
    if (s.empty()) return {};
    auto* p = static_cast<char*>(a_.Alloc(s.size(), 1));
    std::memcpy(p, s.data(), s.size());
    return {p, s.size()};
  }
  Tree::Arena& a_;
  std::vector<Value> values_;
  std::vector<std::string_view> keys_;
};

namespace {

// The lexer's buffer for the text of a string or number being scanned. nlohmann's JSON type
// takes its string type as a parameter; std::string's push_back is an out-of-line call per
// character, which was a fifth of a parse. Only the lexer and the SAX interface use it: no
// JSON value of this type is ever built.
class TokenText {
 public:
  using value_type = char;
  using size_type = std::size_t;
  TokenText() : bytes_(MakeUniqueForOverwrite<char[]>(kStart)), cap_(kStart) {}
  TokenText(const TokenText& o) : TokenText() { Append(o.data(), o.size()); }
  TokenText& operator=(const TokenText& o) {
    if (this != &o) {
      n_ = 0;
      Append(o.data(), o.size());
    }
    return *this;
  }
  void push_back(char c) {
    if (n_ + 1 >= cap_) Grow(n_ + 2);
    bytes_[n_++] = c;
  }
  void clear() { n_ = 0; }
  // Zero-terminated: the lexer hands numbers to strtod and friends.
  const char* data() const {
    bytes_[n_] = '\0';
    return bytes_.get();
  }
  std::size_t size() const { return n_; }
  operator std::string_view() const { return {bytes_.get(), n_}; }

 private:
  static constexpr std::size_t kStart = 256;
  void Append(const char* p, std::size_t n) {
    if (n_ + n + 1 > cap_) Grow(n_ + n + 1);
    std::memcpy(bytes_.get() + n_, p, n);
    n_ += n;
  }
  void Grow(std::size_t need) {
    std::size_t cap = cap_ * 2;
    while (cap < need) cap *= 2;
    auto bytes = MakeUniqueForOverwrite<char[]>(cap);
    std::memcpy(bytes.get(), bytes_.get(), n_);
    bytes_ = std::move(bytes);
    cap_ = cap;
  }
  std::unique_ptr<char[]> bytes_;  // mutable through data(): the terminator
  std::size_t cap_;
  std::size_t n_ = 0;
};

using Json = nlohmann::basic_json<std::map, std::vector, TokenText>;
using JsonInput = nlohmann::detail::iterator_input_adapter<const char*>;

// nlohmann's SAX parser (strict JSON, iterative, so no nesting depth can exhaust the stack)
// feeding the builder directly: one reader for every document, with no DOM in between.
class Sax {
 public:
  using json = Json;
  explicit Sax(Builder& b) : b_(b) { marks_.reserve(64); }

  bool null() {
    b_.Push(Value());
    return true;
  }
  bool boolean(bool v) {
    b_.Scalar(Type::Bool, v, 0, 0, 0);
    return true;
  }
  bool number_integer(json::number_integer_t v) {
    b_.Scalar(Type::Int, false, v, 0, 0);
    return true;
  }
  bool number_unsigned(json::number_unsigned_t v) {
    b_.Scalar(Type::UInt, false, 0, v, 0);
    return true;
  }
  bool number_float(json::number_float_t v, const json::string_t&) {
    b_.Scalar(Type::Float, false, 0, 0, v);
    return true;
  }
  bool string(json::string_t& v) {
    b_.String(v);
    return true;
  }
  bool binary(json::binary_t&) { return false; }  // never produced for text input
  bool start_object(std::size_t) {
    marks_.push_back(b_.Open());
    return true;
  }
  bool key(json::string_t& k) {
    b_.Key(k);
    return true;
  }
  bool end_object() { return Close(true); }
  bool start_array(std::size_t) {
    marks_.push_back(b_.Open());
    return true;
  }
  bool end_array() { return Close(false); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    failed_ = true;
    position_ = position;
    syntax_ = dynamic_cast<const json::parse_error*>(&e) != nullptr;
    what_ = e.what();
    return false;
  }

  bool failed_ = false;
  bool syntax_ = false;
  std::size_t position_ = 0;
  std::string what_;

 private:
  bool Close(bool object) {
    b_.Close(marks_.back(), object);
    marks_.pop_back();
    return true;
  }
  Builder& b_;
  std::vector<Builder::Mark> marks_;
};

}  // namespace

bool Tree::Parse(std::string_view text, std::string& error) {
  arena_ = std::make_unique<Arena>();
  root_ = Value();
  Builder b(*arena_);
  Sax sax(b);
  // The JSON parser itself rather than sax_parse, which would also build the binary formats'
  // readers (they need more of a string type than the lexer does).
  nlohmann::detail::parser<Json, JsonInput> parser(nlohmann::detail::input_adapter(text.data(), text.data() + text.size()),
                                                   nullptr, /*allow_exceptions=*/true, /*skip_comments=*/false);
  const bool ok = parser.sax_parse(&sax, /*strict=*/true);
  if (ok && !sax.failed_) {
    root_ = b.Result();
    return true;
  }
  arena_ = std::make_unique<Arena>();
  if (sax.syntax_) {
    std::size_t line = 1, col = 1;
    std::size_t end = std::min<std::size_t>(sax.position_ == 0 ? 0 : sax.position_ - 1, text.size());
    for (std::size_t i = 0; i < end; ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    const std::string& what = sax.what_;
    std::size_t p = what.find("parse error");
    p = p == std::string::npos ? std::string::npos : what.find(": ", p);
    std::string detail = p == std::string::npos ? what : what.substr(p + 2);
    error = "line " + std::to_string(line) + ", column " + std::to_string(col) + ": JSON syntax error: " + detail;
  } else {
    // Well-formed but unreadable, such as a number too large for a double ("1e400").
    const std::string& what = sax.what_;
    std::size_t p = what.find("] ");
    error = "JSON error: " + (p == std::string::npos ? what : what.substr(p + 2));
  }
  return false;
}

}  // namespace qm::jt
