// user_keys.h: 32-bit keys that carry a host's own context through the filter's user values.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace drawview {

// The filter hands every routine the 32-bit user values the host set, on every target, so a
// pointer does not fit: the host registers its context under a key and looks it up again.
// Contexts of different threads meet only here, under the lock. A key is never 0 and never
// one still in use, even after the counter has gone round.
template <typename Context> class UserKeys {
  public:
    uint32_t Add(Context *context) {
        std::lock_guard<std::mutex> guard(lock_);
        uint32_t key;
        do {
            key = next_++;
            if (next_ == 0) {
                next_ = 1;
            }
        } while (contexts_.count(key) != 0);
        contexts_[key] = context;
        return key;
    }
    void Remove(uint32_t key) {
        std::lock_guard<std::mutex> guard(lock_);
        contexts_.erase(key);
    }
    Context *Find(uint32_t key) const {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = contexts_.find(key);
        return it == contexts_.end() ? nullptr : it->second;
    }

  private:
    mutable std::mutex lock_;
    std::unordered_map<uint32_t, Context *> contexts_;
    uint32_t next_ = 1;
};

} // namespace drawview
