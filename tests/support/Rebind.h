#pragma once
// Makes a step afresh from its bindings, as a preparation does, for tests that keep one step
// object and bind it to several tables in turn.

#include <utility>

namespace marrowby::testing {

// target := Step(args...); true when it bound.
template <class Step, class... Args>
bool rebind(Step& target, Args&&... args) {
  target = Step(std::forward<Args>(args)...);
  return target.bound();
}

}  // namespace marrowby::testing
