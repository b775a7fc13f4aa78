/*
 * Checks the helpers for passwords, random texts, codes and token digests by their properties,
 * since salted and random output can't be compared with fixed values. No state is shared between
 * the tests.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "services/server/Secrets.h"

namespace services::server {
namespace {

TEST(Secrets, PasswordsAreSaltedArgon2idHashesThatOnlyTheirPasswordOpens) {
  std::optional<std::string> first = Secrets::HashPassword("correct horse");
  // Hashing the same password again must give different text, yet both hashes must verify.
  std::optional<std::string> second = Secrets::HashPassword("correct horse");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->rfind("$argon2id$", 0), 0u) << *first;
  EXPECT_NE(*first, *second) << "each hash has its own salt";
  EXPECT_EQ(first->find("correct horse"), std::string::npos);
  EXPECT_TRUE(Secrets::VerifyPassword(*first, "correct horse"));
  EXPECT_TRUE(Secrets::VerifyPassword(*second, "correct horse"));
  for (const char* wrong : {"correct horsE", "correct hors", "", "correct horse "}) {
    EXPECT_FALSE(Secrets::VerifyPassword(*first, wrong)) << wrong;
  }
  // Text that isn't a hash at all counts as a mismatch.
  EXPECT_FALSE(Secrets::VerifyPassword("not a hash", "correct horse"));
}

TEST(Secrets, RandomTextsAndCodesAreFreshAndStayInTheirAlphabet) {
  constexpr std::string_view kAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
  std::set<std::string> codes;
  std::set<std::string> texts;
  for (int i = 0; i < 200; ++i) {
    std::string code = Secrets::RandomCode(6, kAlphabet);
    ASSERT_EQ(code.size(), 6u);
    EXPECT_EQ(code.find_first_not_of(kAlphabet), std::string::npos) << code;
    codes.insert(code);
    std::string text = Secrets::RandomText(32);
    // 32 bytes are 256 bits, and at 6 bits a character that takes 43 characters.
    EXPECT_EQ(text.size(), 43u) << "32 bytes in unpadded base64url";
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
    texts.insert(text);
  }
  // Six characters from an alphabet of 31 give about 887 million codes. A repeat among 200 is
  // unlikely but possible, so up to four are tolerated; the longer texts must all differ.
  EXPECT_GT(codes.size(), 195u);
  EXPECT_EQ(texts.size(), 200u);
}

TEST(Secrets, TokenDigestsAreStableAndKeepNothingOfTheToken) {
  std::string token = Secrets::RandomText(32);
  EXPECT_EQ(Secrets::TokenDigest(token), Secrets::TokenDigest(token));
  EXPECT_NE(Secrets::TokenDigest(token), Secrets::TokenDigest(token + "x"));
  // Looks for the token's first eight characters, which also catches a digest that carries just
  // part of it.
  EXPECT_EQ(Secrets::TokenDigest(token).find(token.substr(0, 8)), std::string::npos);
  EXPECT_TRUE(Secrets::SameText("abc", "abc"));
  EXPECT_FALSE(Secrets::SameText("abc", "abd"));
  // A shared prefix must not pass as equality.
  EXPECT_FALSE(Secrets::SameText("abc", "abcd"));
  EXPECT_TRUE(Secrets::SameText("", ""));
}

}  // namespace
}  // namespace services::server
