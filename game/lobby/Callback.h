#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A multicast callback: subscribers are called in the order they subscribed. A raise works on a
// snapshot of the subscribers, so a subscriber may subscribe or unsubscribe others while it runs.
template <class... Args>
class Callback {
 public:
  using Handler = std::function<void(Args...)>;
  using Token = std::size_t;

  Token Subscribe(Handler handler) {
    Token token = ++lastToken_;
    entries_.push_back({token, std::make_shared<Handler>(std::move(handler))});
    return token;
  }

  void Unsubscribe(Token token) {
    std::erase_if(entries_, [token](const Entry& entry) { return entry.token == token; });
  }

  void Clear() { entries_.clear(); }

  std::size_t SubscriberCount() const { return entries_.size(); }

  void Invoke(Args... args) const {
    std::vector<std::shared_ptr<Handler>> snapshot;
    snapshot.reserve(entries_.size());
    for (const Entry& entry : entries_) snapshot.push_back(entry.handler);
    for (const auto& handler : snapshot) (*handler)(args...);
  }

 private:
  struct Entry {
    Token token;
    std::shared_ptr<Handler> handler;
  };
  std::vector<Entry> entries_;
  Token lastToken_ = 0;
};
