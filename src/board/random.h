// The program's only pseudo-random source. Every generator starts from the
// same fixed seed, so magics, Zobrist keys and everything drawn from them are
// identical on every run and every machine.
#pragma once

#include <bit>
#include <cstdint>

class RandomGenerator {
 public:
  RandomGenerator() {
    for (int i = 0; i < 73; ++i) rand();
  }
  // A stream of its own for each seed (the data generator's games); the
  // default stream above is not one of them.
  explicit RandomGenerator(std::uint64_t seed) : b(seed), c(seed), d(seed) {
    for (int i = 0; i < 73; ++i) rand();
  }

  std::uint64_t rand() {
    const std::uint64_t e = a - std::rotl(b, 7);
    a = b ^ std::rotl(c, 13);
    b = c + std::rotl(d, 37);
    c = d + e;
    d = e + a;
    return d;
  }

  // A candidate with few set bits, for the magic search.
  std::uint64_t sparse_rand(int s1, int s2) {
    const std::uint64_t r1 = rand();
    const std::uint64_t r2 = rand();
    const std::uint64_t r3 = rand();
    return r3 & std::rotr(r2 & std::rotr(r1, s1), s2);
  }

 private:
  std::uint64_t a = 0xf1ea5eed;
  std::uint64_t b = 0xd4e12c77;
  std::uint64_t c = 0xd4e12c77;
  std::uint64_t d = 0xd4e12c77;
};
