#include "platform/scene/json_tree.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>

namespace qm::jt {

// Bump allocation in blocks that are freed together. Everything stored is trivially
// destructible (values, string views, bytes).
struct Tree::Arena {
  static constexpr std::size_t kBlock = 256 * 1024;
  std::vector<std::unique_ptr<char[]>> blocks;
  char* cur = nullptr;
  std::size_t left = 0;

  void* Alloc(std::size_t bytes, std::size_t align) {
    std::size_t pad = (align - reinterpret_cast<std::uintptr_t>(cur) % align) % align;
    if (!cur || pad + bytes > left) {
      std::size_t size = std::max(kBlock, bytes + align);
      blocks.push_back(std::make_unique<char[]>(size));
      cur = blocks.back().get();
      left = size;
      pad = (align - reinterpret_cast<std::uintptr_t>(cur) % align) % align;
    }
    char* p = cur + pad;
    cur = p + bytes;
    left -= pad + bytes;
    return p;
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
  for (std::uint32_t i = n_; i-- > 0;)
    if (keys_[i] == key) return {this, i};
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
  explicit Builder(Tree::Arena& a) : a_(a) {}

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
      auto* items = static_cast<Value*>(a_.Alloc(n * sizeof(Value), alignof(Value)));
      std::uninitialized_copy(values_.begin() + static_cast<std::ptrdiff_t>(m.values), values_.end(), items);
      v.items_ = items;
      if (object) {
        auto* keys = static_cast<std::string_view*>(a_.Alloc(n * sizeof(std::string_view), alignof(std::string_view)));
        std::uninitialized_copy(keys_.begin() + static_cast<std::ptrdiff_t>(m.keys), keys_.end(), keys);
        v.keys_ = keys;
      }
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

// Strict reader for the common case: well-formed JSON whose strings are plain ASCII with the
// simple escapes. Anything else (a \u escape, a non-ASCII byte, an integer out of range, a
// syntax error) makes it give up, and the document is parsed again by nlohmann's parser, which
// handles every valid document and words the errors.
class FastReader {
 public:
  FastReader(const char* p, const char* end, Builder& b) : p_(p), end_(end), b_(b) {}
  bool Parse() {
    if (!ParseValue(0)) return false;
    Ws();
    return p_ == end_;
  }

 private:
  static constexpr int kMaxDepth = 256;
  const char* p_;
  const char* end_;
  Builder& b_;
  std::string scratch_;

  void Ws() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool Lit(const char* word, std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
    p_ += n;
    return true;
  }
  static bool Digit(char c) { return c >= '0' && c <= '9'; }
  // The string's text, unescaped; a view of the input when it has no escapes.
  bool String(std::string_view& out) {
    if (p_ == end_ || *p_ != '"') return false;
    ++p_;
    const char* start = p_;
    bool escaped = false;
    scratch_.clear();
    while (p_ < end_) {
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        if (escaped) {
          scratch_.append(start, p_);
          out = scratch_;
        } else {
          out = std::string_view(start, static_cast<std::size_t>(p_ - start));
        }
        ++p_;
        return true;
      }
      if (c < 0x20 || c >= 0x80) return false;
      if (c == '\\') {
        escaped = true;
        scratch_.append(start, p_);
        if (++p_ == end_) return false;
        switch (*p_) {
          case '"': scratch_ += '"'; break;
          case '\\': scratch_ += '\\'; break;
          case '/': scratch_ += '/'; break;
          case 'b': scratch_ += '\b'; break;
          case 'f': scratch_ += '\f'; break;
          case 'n': scratch_ += '\n'; break;
          case 'r': scratch_ += '\r'; break;
          case 't': scratch_ += '\t'; break;
          default: return false;  // \u and anything else: the full parser
        }
        start = ++p_;
        continue;
      }
      ++p_;
    }
    return false;
  }
  bool Number() {
    const char* start = p_;
    bool negative = p_ < end_ && *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_ || !Digit(*p_)) return false;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ < end_ && Digit(*p_)) ++p_;
    }
    bool isFloat = false;
    if (p_ < end_ && *p_ == '.') {
      isFloat = true;
      ++p_;
      if (p_ == end_ || !Digit(*p_)) return false;
      while (p_ < end_ && Digit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      isFloat = true;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !Digit(*p_)) return false;
      while (p_ < end_ && Digit(*p_)) ++p_;
    }
    if (isFloat) {
      double d = 0;
      auto r = std::from_chars(start, p_, d);
      if (r.ec != std::errc() || r.ptr != p_) return false;
      b_.Scalar(Type::Float, false, 0, 0, d);
    } else if (negative) {
      std::int64_t v = 0;
      auto r = std::from_chars(start, p_, v);
      if (r.ec != std::errc() || r.ptr != p_) return false;
      b_.Scalar(Type::Int, false, v, 0, 0);
    } else {
      std::uint64_t v = 0;
      auto r = std::from_chars(start, p_, v);
      if (r.ec != std::errc() || r.ptr != p_) return false;
      b_.Scalar(Type::UInt, false, 0, v, 0);
    }
    return true;
  }
  bool ParseValue(int depth) {
    if (depth > kMaxDepth) return false;
    Ws();
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': {
        ++p_;
        Builder::Mark m = b_.Open();
        Ws();
        if (p_ < end_ && *p_ == '}') {
          ++p_;
          b_.Close(m, true);
          return true;
        }
        for (;;) {
          Ws();
          std::string_view key;
          if (!String(key)) return false;
          b_.Key(key);
          Ws();
          if (p_ == end_ || *p_ != ':') return false;
          ++p_;
          if (!ParseValue(depth + 1)) return false;
          Ws();
          if (p_ == end_) return false;
          if (*p_ == ',') {
            ++p_;
            continue;
          }
          if (*p_ != '}') return false;
          ++p_;
          b_.Close(m, true);
          return true;
        }
      }
      case '[': {
        ++p_;
        Builder::Mark m = b_.Open();
        Ws();
        if (p_ < end_ && *p_ == ']') {
          ++p_;
          b_.Close(m, false);
          return true;
        }
        for (;;) {
          if (!ParseValue(depth + 1)) return false;
          Ws();
          if (p_ == end_) return false;
          if (*p_ == ',') {
            ++p_;
            continue;
          }
          if (*p_ != ']') return false;
          ++p_;
          b_.Close(m, false);
          return true;
        }
      }
      case '"': {
        std::string_view s;
        if (!String(s)) return false;
        b_.String(s);
        return true;
      }
      case 't':
        if (!Lit("true", 4)) return false;
        b_.Scalar(Type::Bool, true, 0, 0, 0);
        return true;
      case 'f':
        if (!Lit("false", 5)) return false;
        b_.Scalar(Type::Bool, false, 0, 0, 0);
        return true;
      case 'n':
        if (!Lit("null", 4)) return false;
        b_.Push(jt::Value());
        return true;
      default:
        return Number();
    }
  }
};

// Copies a document parsed by nlohmann (the fallback) into the tree. Iterative, so a deeply
// nested document cannot exhaust the stack.
void Convert(const nlohmann::json& root, Builder& b) {
  struct Frame {
    const nlohmann::json* node;
    nlohmann::json::const_iterator it;
    Builder::Mark mark;
  };
  auto scalar = [&b](const nlohmann::json& j) {
    switch (j.type()) {
      case nlohmann::json::value_t::boolean: b.Scalar(Type::Bool, j.get<bool>(), 0, 0, 0); break;
      case nlohmann::json::value_t::number_integer: b.Scalar(Type::Int, false, j.get<std::int64_t>(), 0, 0); break;
      case nlohmann::json::value_t::number_unsigned: b.Scalar(Type::UInt, false, 0, j.get<std::uint64_t>(), 0); break;
      case nlohmann::json::value_t::number_float: b.Scalar(Type::Float, false, 0, 0, j.get<double>()); break;
      case nlohmann::json::value_t::string: b.String(j.get_ref<const std::string&>()); break;
      default: b.Push(Value()); break;
    }
  };
  if (!root.is_structured()) {
    scalar(root);
    return;
  }
  std::vector<Frame> stack;
  stack.push_back({&root, root.cbegin(), b.Open()});
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.it == f.node->cend()) {
      b.Close(f.mark, f.node->is_object());
      stack.pop_back();
      continue;
    }
    const nlohmann::json& child = *f.it;
    if (f.node->is_object()) b.Key(f.it.key());
    ++f.it;
    if (child.is_structured()) stack.push_back({&child, child.cbegin(), b.Open()});
    else scalar(child);
  }
}

}  // namespace

bool Tree::Parse(std::string_view text, std::string& error) {
  arena_ = std::make_unique<Arena>();
  root_ = Value();
  {
    Builder b(*arena_);
    FastReader fast(text.data(), text.data() + text.size(), b);
    if (fast.Parse()) {
      root_ = b.Result();
      return true;
    }
  }
  arena_ = std::make_unique<Arena>();
  try {
    nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end());
    Builder b(*arena_);
    Convert(doc, b);
    root_ = b.Result();
    return true;
  } catch (const nlohmann::json::parse_error& e) {
    std::size_t line = 1, col = 1;
    std::size_t end = std::min<std::size_t>(e.byte == 0 ? 0 : e.byte - 1, text.size());
    for (std::size_t i = 0; i < end; ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    std::string what = e.what();
    std::size_t p = what.find("parse error");
    p = p == std::string::npos ? std::string::npos : what.find(": ", p);
    std::string detail = p == std::string::npos ? what : what.substr(p + 2);
    error = "line " + std::to_string(line) + ", column " + std::to_string(col) + ": JSON syntax error: " + detail;
    return false;
  } catch (const nlohmann::json::exception& e) {
    // Well-formed but unreadable, such as a number too large for a double ("1e400").
    std::string what = e.what();
    std::size_t p = what.find("] ");
    error = "JSON error: " + (p == std::string::npos ? what : what.substr(p + 2));
    return false;
  }
}

}  // namespace qm::jt
