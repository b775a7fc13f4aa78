#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace nettest {

// The two ways through a link. The client is whoever sends to the link first; the target is the
// real peer the link stands in for.
enum class Direction { ToTarget, ToClient };

// What a link does to the datagrams of one direction. Probabilities are in [0, 1]; times in
// milliseconds. A change applies to the datagrams that arrive after it.
struct Impairment {
  double loss = 0.0;       // chance a datagram is dropped
  int delayMs = 0;         // every datagram is held at least this long
  int jitterMs = 0;        // plus a uniform extra in [0, jitterMs]; datagrams may then swap places
  double reorder = 0.0;    // chance a datagram, once due, waits until later ones have gone past
  int reorderDepth = 1;    // how many later datagrams go past a held one
  int reorderHoldMs = 100; // a held datagram leaves after this long even when nothing follows it
  double duplicate = 0.0;  // chance a datagram is sent twice
};

// What a link has done in one direction since it was started, read as one snapshot. Every
// datagram that arrived is dropped, in flight or forwarded, with its copy when duplicated:
// received - dropped + duplicated == forwarded + inFlight.
struct LinkCounters {
  uint64_t received = 0;
  uint64_t forwarded = 0;   // copies sent on, duplicates included
  uint64_t dropped = 0;
  uint64_t delayed = 0;     // datagrams given a delay above zero
  uint64_t reordered = 0;   // datagrams that left after a later one of theirs
  uint64_t duplicated = 0;  // extra copies made
  uint64_t inFlight = 0;    // copies taken in and not sent yet
};

// A lossy, delaying UDP forwarder on loopback for network tests. It listens on a port of its own
// in place of the target: peer A sends to Port() believing it talks to peer B, the link sends on
// to B from a second socket of its own, and B's answers to that socket go back to A, like a NAT
// with one client. Datagrams from any other sender are ignored.
//
// Forwarding runs on a thread of its own over real sockets, so delays are real time; the random
// draws are seeded, one generator per direction, and every datagram takes the same number of
// draws whatever the settings. The n-th datagram of a direction so meets the same fate in every
// run with the same seed.
//
// A mirror link stands in for a range of ports at once, as a relay needs, whose allocations each
// take a port of their own: a datagram to the mirror's address at port p goes on to loopback port
// p, and what the relay sends back from any port q of the range reaches the sender from the
// mirror's port q. Every sender is a client with an upstream socket of its own, so the relay sees
// each as a peer of its own. All clients share the two directions' settings and counters.
class LossyLink {
 public:
  struct Mirror {
    std::string address = "127.0.0.2";  // a loopback address other than the target's
    uint16_t firstPort = 0;
    uint16_t count = 0;
  };

  // listenPort 0 takes any free port; Port() tells which once started.
  explicit LossyLink(uint16_t targetPort, uint64_t seed = 1, uint16_t listenPort = 0);
  explicit LossyLink(const Mirror& mirror, uint64_t seed = 1);
  ~LossyLink();
  LossyLink(const LossyLink&) = delete;
  LossyLink& operator=(const LossyLink&) = delete;

  // Opens the sockets and starts forwarding; throws std::system_error when a socket cannot be
  // had. A start begins a fresh run: counters at zero, generators reseeded, no client yet, and
  // the same listening port as the run before.
  void Start();
  // Stops forwarding and closes the sockets; datagrams still in flight are discarded.
  void Stop();
  bool Running() const;

  // The listening port; a mirror's first.
  uint16_t Port() const;

  void Set(Direction direction, const Impairment& impairment);
  void SetBoth(const Impairment& impairment);
  Impairment Get(Direction direction) const;

  LinkCounters Counters(Direction direction) const;

  // The first of `count` consecutive UDP ports free on 127.0.0.1 and on `address` both, for a
  // mirror and the server behind it; 0 when none was found. Free when asked, not held.
  static uint16_t FreeMirrorRange(const std::string& address, uint16_t count, uint64_t seed = 1);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace nettest
