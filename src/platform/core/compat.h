#pragma once
// Standard-library pieces the game uses that the browser toolchain's libc++ 13 still lacks:
// floating-point from_chars/to_chars, bit_cast, make_unique_for_overwrite and <coroutine>
// (it only has <experimental/coroutine>). Code calls the qm:: names below; on a library that
// has the real thing they are the real thing, so this header shrinks to aliases (and can go)
// once the toolchain catches up.

#include <charconv>
#include <cstddef>
#include <cstring>
#include <memory>
#include <system_error>
#include <type_traits>

#if __has_include(<coroutine>)
#include <coroutine>
#define QM_STD_COROUTINE 1
#else
#include <experimental/coroutine>
#define QM_STD_COROUTINE 0
#endif

#if __has_include(<bit>)
#include <bit>
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#define QM_FLOAT_CHARCONV 0
#else
#define QM_FLOAT_CHARCONV 1
#endif

// Threads: the browser build runs on the page's one thread (threads there need cross-origin
// isolation headers that a plain web host does not send), so std::thread cannot start.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define QM_THREADS 0
#else
#define QM_THREADS 1
#endif

namespace qm {

#if QM_STD_COROUTINE
namespace coro = std;
#else
namespace coro = std::experimental;
#endif

template <class To, class From>
  requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>)
To BitCast(const From& from) noexcept {
#if defined(__cpp_lib_bit_cast)
  return std::bit_cast<To>(from);
#else
  To to;
  std::memcpy(&to, &from, sizeof(To));
  return to;
#endif
}

// An array whose elements are left uninitialised (a buffer that is written before it is read).
template <class T>
  requires std::is_unbounded_array_v<T>
std::unique_ptr<T> MakeUniqueForOverwrite(std::size_t n) {
#if defined(__cpp_lib_smart_ptr_for_overwrite)
  return std::make_unique_for_overwrite<T>(n);
#else
  return std::unique_ptr<T>(new std::remove_extent_t<T>[n]);
#endif
}

// std::from_chars / std::to_chars for float and double, general format: the same accepted
// text (no leading space or '+', no hex prefix; "inf", "nan"), the same end pointer and error
// codes, and to_chars' shortest text that reads back to the same value.
namespace compat_detail {
std::from_chars_result FromCharsFallback(const char* first, const char* last, float& value);
std::from_chars_result FromCharsFallback(const char* first, const char* last, double& value);
std::to_chars_result ToCharsFallback(char* first, char* last, float value);
std::to_chars_result ToCharsFallback(char* first, char* last, double value);
}  // namespace compat_detail

template <class T>
  requires std::is_floating_point_v<T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
#if QM_FLOAT_CHARCONV
  return std::from_chars(first, last, value);
#else
  return compat_detail::FromCharsFallback(first, last, value);
#endif
}

template <class T>
  requires std::is_floating_point_v<T>
std::to_chars_result ToChars(char* first, char* last, T value) {
#if QM_FLOAT_CHARCONV
  return std::to_chars(first, last, value);
#else
  return compat_detail::ToCharsFallback(first, last, value);
#endif
}

}  // namespace qm
