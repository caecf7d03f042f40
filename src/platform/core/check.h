#pragma once
// Checks for programmer errors (a call the engine's contract forbids), at the engine's entry
// points. Each failure names the file and line of the check and the condition that failed.
//
//   QM_ASSERT(cond)               debug builds only: logs and aborts. Release builds do not
//                                 evaluate cond (keep it free of side effects).
//   QM_CHECK(cond)                every build: an expression, false (with an error line) when
//                                 cond fails:  if (!QM_CHECK(world)) return;
//   QM_CHECK_OR_RETURN(cond, ...) every build: logs and returns (the value given, if any) when
//                                 cond fails:  QM_CHECK_OR_RETURN(go, nullptr);
//   QM_CHECK_FATAL(cond)          every build: logs and aborts, for entry points that have no
//                                 way on (a reference to hand out).
//
// Errors of data (a broken scene file, a bad store value) are not programmer errors: they are
// reported with their own messages and never abort.

namespace qm::detail {
// Logs "<file>:<line>: check failed: <cond>"; returns false.
bool CheckFailed(const char* cond, const char* file, int line);
[[noreturn]] void FatalCheckFailed(const char* cond, const char* file, int line);
}  // namespace qm::detail

#define QM_CHECK(cond) (static_cast<bool>(cond) || ::qm::detail::CheckFailed(#cond, __FILE__, __LINE__))
#define QM_CHECK_OR_RETURN(cond, ...) \
  do {                                \
    if (!QM_CHECK(cond)) return __VA_ARGS__; \
  } while (0)
#define QM_CHECK_FATAL(cond) \
  (static_cast<bool>(cond) ? static_cast<void>(0) : ::qm::detail::FatalCheckFailed(#cond, __FILE__, __LINE__))
#ifdef NDEBUG
#define QM_ASSERT(cond) static_cast<void>(sizeof(static_cast<bool>(cond)))
#else
#define QM_ASSERT(cond) QM_CHECK_FATAL(cond)
#endif
