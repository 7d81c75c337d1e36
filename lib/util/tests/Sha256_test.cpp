/*
 * Checks the digests of known messages, then that a message fed in two updates gives the same
 * digest as the whole.
 */
#include "Sha256.h"

#include <gtest/gtest.h>

using namespace tarnel;

TEST(Sha256, StandardVectors) {
  const struct {
    std::string message, digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // The label is cut to 20 characters because the last message is a million bytes long.
  for (const auto& c : cases) EXPECT_EQ(sha256Hex(c.message), c.digest) << c.message.substr(0, 20);
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  // Pieces that straddle the 64-byte blocks and the length field.
  const std::string text(200, 'x');
  // A cut at 64 ends the first update exactly on a block; 63 leaves one byte to fill, and 130
  // leaves two bytes after two full blocks.
  for (std::size_t cut : {1u, 55u, 56u, 63u, 64u, 65u, 130u}) {
    Sha256 hash;
    hash.update(text.substr(0, cut));
    hash.update(text.substr(cut));
    EXPECT_EQ(hash.hexDigest(), sha256Hex(text)) << cut;
  }
}
