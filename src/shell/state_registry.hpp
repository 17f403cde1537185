// Application-wide state that command bodies share (the PDF cache, ...), one value per type,
// created on first use and living as long as the application.
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace mervane::shell {

class StateRegistry {
 public:
  // The one value of type T, default-constructed on first use. Thread-safe; the reference
  // stays valid for the registry's life.
  template <class T>
  T& get() {
    std::lock_guard lock(mutex_);
    auto& slot = values_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace mervane::shell
