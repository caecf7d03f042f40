#pragma once
// Internal to the scene module: a parsed JSON document as an immutable tree held in one arena.
//
// Scene files are large and regular; a general JSON DOM (a heap node per value and per member,
// freed one by one) was most of a load's cost. Here every value of a document lives in a few
// big blocks freed together, strings included. Documents are read by nlohmann's strict SAX
// parser feeding the tree directly (no DOM in between, no nesting limit), or, when plain, by a
// quicker reader of our own that builds exactly the same tree (see Tree::Parse). Objects
// keep their members in file order; a key given twice answers with its last value (as JSON
// parsers usually do).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qm::jt {

enum class Type : std::uint8_t { Null, Bool, Int, UInt, Float, String, Array, Object };

class Value;

// Walks the elements of an array or the members of an object.
class Iter {
 public:
  Iter(const Value* v, std::uint32_t i) : v_(v), i_(i) {}
  const Value& value() const;
  const Value& operator*() const { return value(); }
  const Value* operator->() const { return &value(); }
  std::string_view key() const;  // objects only
  Iter& operator++() {
    ++i_;
    return *this;
  }
  bool operator==(const Iter& o) const { return v_ == o.v_ && i_ == o.i_; }
  bool operator!=(const Iter& o) const { return !(*this == o); }

 private:
  const Value* v_;
  std::uint32_t i_;
};

class Value {
 public:
  Type type() const { return type_; }
  bool is_null() const { return type_ == Type::Null; }
  bool is_boolean() const { return type_ == Type::Bool; }
  bool is_number() const { return type_ == Type::Int || type_ == Type::UInt || type_ == Type::Float; }
  bool is_number_integer() const { return type_ == Type::Int || type_ == Type::UInt; }
  bool is_number_unsigned() const { return type_ == Type::UInt; }
  bool is_string() const { return type_ == Type::String; }
  bool is_array() const { return type_ == Type::Array; }
  bool is_object() const { return type_ == Type::Object; }

  // Elements of an array, members of an object; 0 for anything else.
  std::size_t size() const { return (is_array() || is_object()) ? n_ : 0; }
  const Value& at(std::size_t i) const { return items_[i]; }
  Iter begin() const { return {this, 0}; }
  Iter end() const { return {this, static_cast<std::uint32_t>(size())}; }
  // The member with this key (the last one when repeated), or end().
  Iter find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != end(); }
  // The member's value, or a null value when absent.
  const Value& operator[](std::string_view key) const;

  std::string_view str() const { return is_string() ? std::string_view(s_, n_) : std::string_view(); }
  // Numbers convert between their kinds as a C++ cast would; strings copy.
  template <class T>
  T get() const {
    if constexpr (std::is_same_v<T, std::string>) {
      return std::string(str());
    } else if constexpr (std::is_same_v<T, bool>) {
      return type_ == Type::Bool ? b_ : false;
    } else {
      switch (type_) {
        case Type::Int: return static_cast<T>(i_);
        case Type::UInt: return static_cast<T>(u_);
        case Type::Float: return static_cast<T>(d_);
        case Type::Bool: return static_cast<T>(b_);
        default: return T{};
      }
    }
  }

  static const Value& Null();

 private:
  friend class Iter;
  friend class Builder;
  // 16 bytes a value: scene files hold millions of them, and loading is bound by the memory
  // they touch. An object's keys follow its member values in the same arena block.
  Type type_ = Type::Null;
  bool b_ = false;
  std::uint32_t n_ = 0;  // string length, element or member count
  union {
    std::int64_t i_;
    std::uint64_t u_;
    double d_ = 0;
    const char* s_;         // string bytes (in the arena)
    const Value* items_;    // elements or member values (in the arena)
  };
  const std::string_view* keys() const { return reinterpret_cast<const std::string_view*>(items_ + n_); }
};
static_assert(sizeof(Value) == 16 && alignof(std::string_view) <= alignof(Value));

inline const Value& Iter::value() const { return v_->items_[i_]; }
inline std::string_view Iter::key() const { return v_->is_object() ? v_->keys()[i_] : std::string_view(); }

// Owns a parsed document.
class Tree {
 public:
  Tree();
  ~Tree();
  Tree(Tree&&) noexcept;
  Tree& operator=(Tree&&) noexcept;

  const Value& root() const { return root_; }

  // Parses `text`. On a syntax error returns false with `error` set to
  // "line L, column C: JSON syntax error: <what>"; a number no type holds ("1e400") gives
  // "JSON error: <what>". Plain documents are read by a quick reader, anything it does not
  // take by the full parser; `quick` false always uses the full one (tests compare the two).
  bool Parse(std::string_view text, std::string& error, bool quick = true);

 private:
  friend class Builder;
  struct Arena;
  std::unique_ptr<Arena> arena_;
  Value root_;
};

}  // namespace qm::jt
