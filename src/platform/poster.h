#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace orvel::platform {

// A move-only callable: the owned object that crosses to the user-interface
// thread. Whatever it captures is freed with it, whether it ran or not.
class Task {
 public:
  Task() = default;
  template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Task>>>
  Task(F&& f) : impl_(std::make_unique<Impl<std::decay_t<F>>>(std::forward<F>(f))) {}
  Task(Task&&) noexcept = default;
  Task& operator=(Task&&) noexcept = default;

  explicit operator bool() const { return impl_ != nullptr; }
  void operator()() { impl_->run(); }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual void run() = 0;
  };
  template <typename F>
  struct Impl final : Base {
    explicit Impl(F&& f) : fn(std::move(f)) {}
    explicit Impl(const F& f) : fn(f) {}
    void run() override { fn(); }
    F fn;
  };
  std::unique_ptr<Base> impl_;
};

// Carries tasks to the user-interface thread, where they run one by one in
// the order they were posted. post() may be called from any thread.
class UiPoster {
 public:
  virtual ~UiPoster() = default;
  virtual void post(Task task) = 0;
};

}  // namespace orvel::platform
