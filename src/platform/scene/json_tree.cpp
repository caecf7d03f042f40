#include "platform/scene/json_tree.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <clocale>
#include <cstdlib>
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

// A reader for what scene files hold: strict JSON with strings of printable ASCII and the
// short escapes. It feeds the builder exactly the calls the parser below would, with the same
// values (numbers are converted by the same C library calls), at several times its speed, and
// gives up on anything else: a syntax error, a \u escape, a byte outside printable ASCII in a
// string, a number no type holds, a byte order mark. The caller then reads the text again
// with that parser, whose answer (and error message) is the one of record.
class QuickReader {
 public:
  QuickReader(std::string_view text, Builder& b) : p_(text.data()), end_(text.data() + text.size()), b_(b) {
    const char* point = std::localeconv()->decimal_point;
    decimalPoint_ = point && *point ? *point : '.';
  }

  bool Run() {
    struct Open {
      Builder::Mark mark;
      bool object;
    };
    std::vector<Open> open;
    open.reserve(64);
    for (;;) {
      // A value.
      SkipSpace();
      if (p_ == end_) return false;
      const char c = *p_;
      if (c == '{' || c == '[') {
        ++p_;
        const bool object = c == '{';
        open.push_back({b_.Open(), object});
        SkipSpace();
        if (p_ != end_ && *p_ == (object ? '}' : ']')) {
          ++p_;
          b_.Close(open.back().mark, object);
          open.pop_back();
        } else {
          if (object && !Key()) return false;
          continue;
        }
      } else if (!Scalar()) {
        return false;
      }
      // What follows a value: more of its container, the container's end, or the text's.
      for (;;) {
        SkipSpace();
        if (open.empty()) return p_ == end_;
        if (p_ == end_) return false;
        const Open& o = open.back();
        if (*p_ == ',') {
          ++p_;
          if (o.object && !Key()) return false;
          break;
        }
        if (*p_ != (o.object ? '}' : ']')) return false;
        ++p_;
        b_.Close(o.mark, o.object);
        open.pop_back();
      }
    }
  }

 private:
  void SkipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  // A member's key and its colon.
  bool Key() {
    SkipSpace();
    std::string_view k;
    if (p_ == end_ || *p_ != '"' || !String(k)) return false;
    SkipSpace();
    if (p_ == end_ || *p_ != ':') return false;
    ++p_;
    b_.Key(k);
    return true;
  }

  // At the opening quote. The view points into the text, or into scratch_ when the string
  // had escapes (valid until the next string).
  bool String(std::string_view& out) {
    const char* start = ++p_;
    while (p_ != end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out = {start, static_cast<std::size_t>(p_ - start)};
        ++p_;
        return true;
      }
      if (c == '\\' || c < 0x20 || c >= 0x7f) break;
      ++p_;
    }
    scratch_.assign(start, p_);
    while (p_ != end_) {
      const auto c = static_cast<unsigned char>(*p_++);
      if (c == '"') {
        out = scratch_;
        return true;
      }
      if (c < 0x20 || c >= 0x7f) return false;
      if (c != '\\') {
        scratch_.push_back(static_cast<char>(c));
        continue;
      }
      if (p_ == end_) return false;
      switch (*p_++) {
        case '"': scratch_.push_back('"'); break;
        case '\\': scratch_.push_back('\\'); break;
        case '/': scratch_.push_back('/'); break;
        case 'b': scratch_.push_back('\b'); break;
        case 'f': scratch_.push_back('\f'); break;
        case 'n': scratch_.push_back('\n'); break;
        case 'r': scratch_.push_back('\r'); break;
        case 't': scratch_.push_back('\t'); break;
        default: return false;  // \u (left to the full parser) or not an escape
      }
    }
    return false;
  }

  bool Literal(const char* word, std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
    p_ += n;
    return true;
  }

  bool Scalar() {
    switch (*p_) {
      case '"': {
        std::string_view v;
        if (!String(v)) return false;
        b_.String(v);
        return true;
      }
      case 't':
        if (!Literal("true", 4)) return false;
        b_.Scalar(Type::Bool, true, 0, 0, 0);
        return true;
      case 'f':
        if (!Literal("false", 5)) return false;
        b_.Scalar(Type::Bool, false, 0, 0, 0);
        return true;
      case 'n':
        if (!Literal("null", 4)) return false;
        b_.Push(Value());
        return true;
      default: return Number();
    }
  }

  static bool Digit(char c) { return c >= '0' && c <= '9'; }

  // The JSON number grammar; then, as the full parser converts: without fraction or exponent
  // a signed (with '-') or unsigned 64-bit integer, otherwise (or when the integer does not
  // fit) a double from strtod.
  bool Number() {
    const char* start = p_;
    if (*p_ == '-') ++p_;
    if (p_ == end_ || !Digit(*p_)) return false;
    if (*p_ == '0') ++p_;
    else
      while (p_ != end_ && Digit(*p_)) ++p_;
    bool integer = true;
    if (p_ != end_ && *p_ == '.') {
      integer = false;
      ++p_;
      if (p_ == end_ || !Digit(*p_)) return false;
      while (p_ != end_ && Digit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      integer = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !Digit(*p_)) return false;
      while (p_ != end_ && Digit(*p_)) ++p_;
    }
    // The C conversions want a terminated string; tokens are short.
    const std::size_t n = static_cast<std::size_t>(p_ - start);
    if (n >= sizeof(token_)) return false;
    std::memcpy(token_, start, n);
    token_[n] = '\0';
    // strtod reads the locale's decimal point (the full parser substitutes it too).
    if (decimalPoint_ != '.')
      if (char* dot = std::strchr(token_, '.')) *dot = decimalPoint_;
    char* stop = nullptr;
    errno = 0;
    if (integer && token_[0] == '-') {
      const long long v = std::strtoll(token_, &stop, 10);
      if (errno == 0 && stop == token_ + n) {
        b_.Scalar(Type::Int, false, static_cast<std::int64_t>(v), 0, 0);
        return true;
      }
    } else if (integer) {
      const unsigned long long v = std::strtoull(token_, &stop, 10);
      if (errno == 0 && stop == token_ + n) {
        b_.Scalar(Type::UInt, false, 0, static_cast<std::uint64_t>(v), 0);
        return true;
      }
    }
    errno = 0;
    const double d = std::strtod(token_, &stop);
    if (stop != token_ + n || !std::isfinite(d)) return false;
    b_.Scalar(Type::Float, false, 0, 0, d);
    return true;
  }

  const char* p_;
  const char* end_;
  Builder& b_;
  std::string scratch_;
  char token_[64];
  char decimalPoint_ = '.';
};

}  // namespace

bool Tree::Parse(std::string_view text, std::string& error, bool quick) {
  arena_ = std::make_unique<Arena>();
  root_ = Value();
  if (quick) {
    Builder b(*arena_);
    if (QuickReader(text, b).Run()) {
      root_ = b.Result();
      return true;
    }
  }
  arena_ = std::make_unique<Arena>();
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
