/*
 * Checks the digest of empty and three-letter input against known SHA-256 values, that 100 tokens
 * of 16 bytes are distinct and 32 digits long, and that comparison rejects a differing last letter
 * or length.
 */
#include "platform/core/secret.h"

#include <set>

#include <gtest/gtest.h>

namespace cv {
namespace {

TEST(SecretTest, DigestsMatchTheStandardVectorsAndTokensDoNotRepeat) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  std::set<std::string> tokens;
  for (int i = 0; i < 100; ++i) tokens.insert(RandomHexToken(16));
  EXPECT_EQ(tokens.size(), 100u);
  EXPECT_EQ(tokens.begin()->size(), 32u);
  EXPECT_TRUE(ConstantTimeEquals("abc", "abc"));
  EXPECT_FALSE(ConstantTimeEquals("abc", "abd"));
  EXPECT_FALSE(ConstantTimeEquals("abc", "abcd"));
}

}  // namespace
}  // namespace cv
