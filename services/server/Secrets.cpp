#include "services/server/Secrets.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace services::server::Secrets {

namespace {

void Ready() {
  // sodium_init is safe to call again and from several threads; below zero it cannot work at all.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("the cryptography library could not start");
}

// Argon2id costs for a password typed once per join: about 64 MiB and a few passes, which a
// server of ours answers in well under a second.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

}  // namespace

std::string RandomText(std::size_t bytes) {
  Ready();
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  std::string text(sodium_base64_ENCODED_LEN(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(text.data(), text.size(), raw.data(), raw.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  text.resize(text.find('\0'));
  sodium_memzero(raw.data(), raw.size());
  return text;
}

std::string RandomCode(std::size_t length, std::string_view alphabet) {
  Ready();
  std::string code;
  code.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    code.push_back(alphabet[randombytes_uniform(static_cast<uint32_t>(alphabet.size()))]);
  }
  return code;
}

std::optional<std::string> HashPassword(std::string_view password) {
  Ready();
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(hash, password.data(), password.size(), kOpsLimit, kMemLimit,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return std::nullopt;
  }
  return std::string(hash);
}

bool VerifyPassword(std::string_view hash, std::string_view password) {
  Ready();
  std::string terminated(hash);  // the hash string is read up to its terminator
  return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

std::string TokenDigest(std::string_view token) {
  Ready();
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                     nullptr, 0);
  char hex[sizeof digest * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return std::string(hex);
}

bool SameText(std::string_view a, std::string_view b) {
  Ready();
  if (a.size() != b.size()) return false;
  return a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace services::server::Secrets
