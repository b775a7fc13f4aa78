/*
 * Runs each password hash or check while holding one of four turns shared by the whole process, so
 * a fifth caller waits until one of the four is done.
 */
#include "services/server/lobby/Passwords.h"

#include <semaphore>

#include "services/server/Secrets.h"

namespace services::server::lobby::Passwords {

namespace {
constexpr std::ptrdiff_t kAtOnce = 4;

std::counting_semaphore<kAtOnce>& Turns() {
  static std::counting_semaphore<kAtOnce> turns(kAtOnce);
  return turns;
}

// Gives the turn back on every way out of the scope, an exception included; a copy would give it
// back twice.
struct Turn {
  Turn() { Turns().acquire(); }
  ~Turn() { Turns().release(); }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;
};
}  // namespace

std::optional<std::string> Hash(std::string_view password) {
  Turn turn;
  return Secrets::HashPassword(password);
}

bool Matches(std::string_view hash, std::string_view password) {
  Turn turn;
  return Secrets::VerifyPassword(hash, password);
}

}  // namespace services::server::lobby::Passwords
