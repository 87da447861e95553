// The exception guard: a body's result passes through; what it throws becomes a status.
#include <PlatformBase/Guard.h>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace {

// The values all differ, so a wrong mapping cannot pass for the expected one.
enum Status { kOk = 0, kNoMemory = -108, kFailed = -1, kFromBody = 7 };

// With two fallbacks, the first answers std::bad_alloc and the second whatever else is thrown.
TEST(Guarded, MapsWhatTheBodyThrows) {
  EXPECT_EQ(PlatformBase::Guarded<int>(kNoMemory, kFailed, [] { return int{kFromBody}; }), kFromBody);
  EXPECT_EQ(PlatformBase::Guarded<int>(kNoMemory, kFailed, []() -> int { throw std::bad_alloc(); }), kNoMemory);
  EXPECT_EQ(PlatformBase::Guarded<int>(kNoMemory, kFailed, []() -> int { throw std::runtime_error("x"); }), kFailed);
  // An int is no std::exception, so catching that base class alone would let this one escape.
  EXPECT_EQ(PlatformBase::Guarded<int>(kNoMemory, kFailed, []() -> int { throw 3; }), kFailed);
}

TEST(Guarded, OneFallbackServesEveryException) {
  EXPECT_EQ(PlatformBase::Guarded<int>(kFailed, [] { return int{kOk}; }), kOk);
  EXPECT_EQ(PlatformBase::Guarded<int>(kFailed, []() -> int { throw std::bad_alloc(); }), kFailed);
  EXPECT_EQ(PlatformBase::Guarded<int>(kFailed, []() -> int { throw std::logic_error("x"); }), kFailed);
  // The result type follows the fallback: a pointer result, NULL on failure.
  const char* text = "text";
  EXPECT_EQ(PlatformBase::Guarded<const char*>(nullptr, [&] { return text; }), text);
  EXPECT_EQ(PlatformBase::Guarded<const char*>(nullptr, []() -> const char* { throw std::bad_alloc(); }), nullptr);
}

TEST(GuardedVoid, SwallowsTheExceptionAndKeepsWhatWasDone) {
  std::string steps;
  // The body appends to steps by reference before it throws, so "a" outlives the exception. The
  // second call then adds "b", which shows that the first one returned normally.
  PlatformBase::GuardedVoid([&] {
    steps += "a";
    throw std::bad_alloc();
  });
  PlatformBase::GuardedVoid([&] { steps += "b"; });
  EXPECT_EQ(steps, "ab");
}

}  // namespace
