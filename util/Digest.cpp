/*
 * Computes MD5, SHA-1 and SHA-2 digests and HMAC-SHA-256 over input that arrives in pieces. Each
 * family supplies a block transform and a byte order, while two shared templates do the buffering
 * and padding. Init loads the starting state, Update transforms full blocks and keeps the
 * remainder in the context, and Final pads, transforms the last one or two blocks and writes out
 * the state, which leaves the context spent until it is initialised again. The HMAC functions are
 * layered on SHA-256, and the digest set passes one stream to several contexts.
 */
#include "Digest.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vosk {

namespace {

// Each byte is widened before its shift, because a uint8_t promotes to int, where 0x80 << 24 would
// not fit. Bytes 01 02 03 04 give 0x01020304 whatever the byte order of the host, and p needs no
// alignment.
std::uint32_t Load32_BE(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
// The reverse order, which MD5 uses: bytes 01 02 03 04 give 0x04030201.
std::uint32_t Load32_LE(const std::uint8_t* p) {
    return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
std::uint64_t Load64_BE(const std::uint8_t* p) {
    return (std::uint64_t{Load32_BE(p)} << 32) | Load32_BE(p + 4);
}
// Fills from the last byte back: the low eight bits go to p[3], then v moves down by one byte per
// step.
void Store32_BE(std::uint8_t* p, std::uint32_t v) {
    for (int i = 3; i >= 0; --i, v >>= 8)
        p[i] = static_cast<std::uint8_t>(v);
}
void Store32_LE(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i, v >>= 8)
        p[i] = static_cast<std::uint8_t>(v);
}
void Store64_BE(std::uint8_t* p, std::uint64_t v) {
    for (int i = 7; i >= 0; --i, v >>= 8)
        p[i] = static_cast<std::uint8_t>(v);
}
void Store64_LE(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i, v >>= 8)
        p[i] = static_cast<std::uint8_t>(v);
}

// Buffers partial blocks and runs the transform on every full one; shared by every family.
template <typename Context, typename Compress>
void Update_Blocks(Context& context, const std::uint8_t* data, std::size_t count, Compress compress) {
    // Taken from the buffer itself: 64 bytes, or 128 for Sha512_Context. The array size must
    // therefore match the block length that the transform reads.
    constexpr std::size_t blockSize = sizeof(Context::Block);
    // Lets data be null when there is nothing to add, as in the call from Hmac_Sha256_Final;
    // memcpy must not be given a null pointer.
    if (count == 0) return;
    // The fill level is not stored but derived from the total, so it has to be read before Bytes
    // grows. With 10 bytes buffered and 100 arriving, 54 complete the first block and 46 are kept;
    // the next call finds 110 % 64 = 46.
    std::size_t used = static_cast<std::size_t>(context.Bytes % blockSize);
    context.Bytes += count;
    if (used != 0) {
        const std::size_t take = std::min(count, blockSize - used);
        std::memcpy(context.Block + used, data, take);
        data += take;
        count -= take;
        used += take;
        // Still a partial block: its bytes wait in Block for the next update or for the padding.
        if (used < blockSize) return;
        compress(context.State, context.Block);
    }
    // The buffer holds nothing pending here, so full blocks are transformed straight from the
    // caller's memory without a copy.
    for (; count >= blockSize; data += blockSize, count -= blockSize)
        compress(context.State, data);
    if (count != 0) std::memcpy(context.Block, data, count);
}

// Appends 0x80, zeros, and the message length in bits (lengthBytes wide) written by storeLength.
template <typename Context, typename Compress, typename StoreLength>
void Pad(Context& context, std::size_t lengthBytes, Compress compress, StoreLength storeLength) {
    constexpr std::size_t blockSize = sizeof(Context::Block);
    // Update_Blocks never leaves a full block waiting, so used is at most blockSize - 1 and the
    // marker byte has room.
    std::size_t used = static_cast<std::size_t>(context.Bytes % blockSize);
    context.Block[used++] = 0x80;
    // The length no longer fits behind the marker, so zeros fill this block and the length goes
    // into a further one. With 64-byte blocks and an 8-byte length, 55 message bytes make used 56
    // and need one block; 56 message bytes make it 57 and need two.
    if (used > blockSize - lengthBytes) {
        std::memset(context.Block + used, 0, blockSize - used);
        compress(context.State, context.Block);
        used = 0;
    }
    std::memset(context.Block + used, 0, blockSize - used);
    // Bytes still counts the message alone, because the padding was written directly into Block
    // and not fed through Update_Blocks.
    storeLength(context.Block + blockSize - lengthBytes, context.Bytes);
    compress(context.State, context.Block);
}

// ---- MD5 (RFC 1321) ----

constexpr std::uint32_t Md5_T[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// One row per round of 16 steps; the four left-rotation amounts of a row repeat every four steps.
constexpr int Md5_Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// ---- SHA-256 family (FIPS 180-4, 4.2.2 and 5.3) ----

constexpr std::uint32_t Sha256_K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};
// The different starting state keeps a SHA-224 digest from being just the front part of the
// SHA-256 digest of the same message.
constexpr std::uint32_t Sha224_Initial[8] = {0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939,
                                             0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4};
constexpr std::uint32_t Sha256_Initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// ---- SHA-512 family (FIPS 180-4, 4.2.3 and 5.3) ----

constexpr std::uint64_t Sha512_K[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc, 0x3956c25bf348b538,
    0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118, 0xd807aa98a3030242, 0x12835b0145706fbe,
    0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2, 0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235,
    0xc19bf174cf692694, 0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5, 0x983e5152ee66dfab,
    0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4, 0xc6e00bf33da88fc2, 0xd5a79147930aa725,
    0x06ca6351e003826f, 0x142929670a0e6e70, 0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed,
    0x53380d139d95b3df, 0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30, 0xd192e819d6ef5218,
    0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8, 0x19a4c116b8d2d0c8, 0x1e376c085141ab53,
    0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8, 0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373,
    0x682e6ff3d6b2b8a3, 0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b, 0xca273eceea26619c,
    0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178, 0x06f067aa72176fba, 0x0a637dc5a2c898a6,
    0x113f9804bef90dae, 0x1b710b35131c471b, 0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc,
    0x431d67c49c100d4c, 0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};
constexpr std::uint64_t Sha384_Initial[8] = {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17,
                                             0x152fecd8f70e5939, 0x67332667ffc00b31, 0x8eb44a8768581511,
                                             0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
constexpr std::uint64_t Sha512_Initial[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                             0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                             0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

} // namespace

// Runs 64 steps on copies of the four state words and then adds the copies back. The sums are
// meant to wrap modulo 2^32, which unsigned arithmetic guarantees.
void Md5_Compress(std::uint32_t state[4], const std::uint8_t block[64]) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = Load32_LE(block + 4 * i);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int k;
        const int round = i / 16;
        switch (round) {
        case 0:
            // A bitwise choice: the bit of c where b has a 1, the bit of d where b has a 0.
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            // Each round reads all 16 words once, in an order of its own. This one starts with
            // words 1, 6, 11, 0, the next with 5, 8, 11, 14 and the last with 0, 7, 14, 5.
            k = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) % 16;
            break;
        }
        // Has to be computed before the words move, since a is overwritten on the next line.
        const std::uint32_t sum = a + f + Md5_T[i] + x[k];
        a = d;
        d = c;
        c = b;
        // b still holds its old value, which c has just received, so the new b is the old b plus
        // the rotated sum.
        b += std::rotl(sum, Md5_Shift[round][i % 4]);
    }
    // Adding to the state from before the block chains the blocks together; without it the steps
    // could be run backwards from the result.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void Md5_Init(Md5_Context& context) {
    context.State[0] = 0x67452301;
    context.State[1] = 0xefcdab89;
    context.State[2] = 0x98badcfe;
    context.State[3] = 0x10325476;
    // Block needs no clearing: with Bytes at 0, none of its content counts as buffered.
    context.Bytes = 0;
}

void Md5_Update(Md5_Context& context, const std::uint8_t* data, std::size_t count) {
    Update_Blocks(context, data, count, Md5_Compress);
}

void Md5_Final(Md5_Context& context, std::uint8_t digest[16]) {
    // MD5 stores the bit count low byte first. The shift by 3 turns bytes into bits modulo 2^64: a
    // 3-byte message gives 24, stored as 18 00 00 00 00 00 00 00.
    Pad(context, 8, Md5_Compress, [](std::uint8_t* p, std::uint64_t bytes) { Store64_LE(p, bytes << 3); });
    for (int i = 0; i < 4; ++i)
        Store32_LE(digest + 4 * i, context.State[i]);
}

// Expands the 16 big-endian words of the block to 80 and runs one step for each, with the mixing
// function and constant chosen by the step's group of 20.
void Sha1_Compress(std::uint32_t state[5], const std::uint8_t block[64]) {
    std::uint32_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = Load32_BE(block + 4 * t);
    // Must run in ascending order, because from t = 19 on w[t - 3] is itself an expanded word.
    for (int t = 16; t < 80; ++t)
        w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int t = 0; t < 80; ++t) {
        std::uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5a827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ed9eba1;
        } else if (t < 60) {
            // Bitwise majority: each result bit is the value that at least two of b, c and d
            // share.
            f = (b & c) | (b & d) | (c & d);
            k = 0x8f1bbcdc;
        } else {
            f = b ^ c ^ d;
            k = 0xca62c1d6;
        }
        // Needs the old a and e, so it comes first. The moves below run from e towards a, so that
        // each word is read before it is replaced.
        const std::uint32_t temp = std::rotl(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = temp;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

void Sha1_Init(Sha1_Context& context) {
    context.State[0] = 0x67452301;
    context.State[1] = 0xefcdab89;
    context.State[2] = 0x98badcfe;
    context.State[3] = 0x10325476;
    context.State[4] = 0xc3d2e1f0;
    context.Bytes = 0;
}

void Sha1_Update(Sha1_Context& context, const std::uint8_t* data, std::size_t count) {
    Update_Blocks(context, data, count, Sha1_Compress);
}

void Sha1_Final(Sha1_Context& context, std::uint8_t digest[20]) {
    // Here the bit count is stored high byte first: a 3-byte message ends its block with seven
    // zero bytes and 18.
    Pad(context, 8, Sha1_Compress, [](std::uint8_t* p, std::uint64_t bytes) { Store64_BE(p, bytes << 3); });
    for (int i = 0; i < 5; ++i)
        Store32_BE(digest + 4 * i, context.State[i]);
}

// Expands the block to 64 words, then runs 64 steps on copies of the eight state words and adds
// the copies back. All sums wrap modulo 2^32.
void Sha256_Compress(std::uint32_t state[8], const std::uint8_t block[64]) {
    std::uint32_t w[64];
    for (int t = 0; t < 16; ++t)
        w[t] = Load32_BE(block + 4 * t);
    for (int t = 16; t < 64; ++t) {
        // Each new word looks back as far as 16 places: w[16] is built from words 0, 1, 9 and 14.
        // The last term is a plain shift, not a rotation, so its low bits are dropped.
        const std::uint32_t s0 = std::rotr(w[t - 15], 7) ^ std::rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const std::uint32_t s1 = std::rotr(w[t - 2], 17) ^ std::rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
        const std::uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
        // Takes the bit of f where e has a 1 and that of g where it has a 0. The two halves never
        // share a set bit, so xor gives the same result as or.
        const std::uint32_t ch = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + s1 + ch + Sha256_K[t] + w[t];
        const std::uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
        const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = s0 + maj;
        h = g;
        g = f;
        f = e;
        // Apart from a, e is the only word that gets a new value and not just its neighbour's. It
        // needs the old d, so it must be set before d is overwritten.
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

// Continue with Sha256_Update and finish with Sha224_Final; SHA-224 has no update of its own, as
// it differs only in starting values and output length.
void Sha224_Init(Sha256_Context& context) {
    std::memcpy(context.State, Sha224_Initial, sizeof context.State);
    context.Bytes = 0;
}

void Sha256_Init(Sha256_Context& context) {
    std::memcpy(context.State, Sha256_Initial, sizeof context.State);
    context.Bytes = 0;
}

void Sha256_Update(Sha256_Context& context, const std::uint8_t* data, std::size_t count) {
    Update_Blocks(context, data, count, Sha256_Compress);
}

// Builds the whole 32-byte result locally and copies a prefix, so a count above 32 is cut to 32
// and the rest of digest stays untouched. Padding changes State but not Bytes, so a second call on
// the same context would give a different result.
void Sha256_Finish_Bytes(Sha256_Context& context, std::uint8_t* digest, std::size_t count) {
    Pad(context, 8, Sha256_Compress, [](std::uint8_t* p, std::uint64_t bytes) { Store64_BE(p, bytes << 3); });
    std::uint8_t full[32];
    for (int i = 0; i < 8; ++i)
        Store32_BE(full + 4 * i, context.State[i]);
    std::memcpy(digest, full, std::min<std::size_t>(count, sizeof full));
}

void Sha224_Final(Sha256_Context& context, std::uint8_t digest[28]) {
    Sha256_Finish_Bytes(context, digest, 28);
}

void Sha256_Final(Sha256_Context& context, std::uint8_t digest[32]) {
    Sha256_Finish_Bytes(context, digest, 32);
}

// The same scheme as Sha256_Compress with 64-bit words, 128-byte blocks, 80 steps and other
// rotation amounts; sums wrap modulo 2^64.
void Sha512_Compress(std::uint64_t state[8], const std::uint8_t block[128]) {
    std::uint64_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = Load64_BE(block + 8 * t);
    for (int t = 16; t < 80; ++t) {
        const std::uint64_t s0 = std::rotr(w[t - 15], 1) ^ std::rotr(w[t - 15], 8) ^ (w[t - 15] >> 7);
        const std::uint64_t s1 = std::rotr(w[t - 2], 19) ^ std::rotr(w[t - 2], 61) ^ (w[t - 2] >> 6);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 80; ++t) {
        const std::uint64_t s1 = std::rotr(e, 14) ^ std::rotr(e, 18) ^ std::rotr(e, 41);
        const std::uint64_t ch = (e & f) ^ (~e & g);
        const std::uint64_t t1 = h + s1 + ch + Sha512_K[t] + w[t];
        const std::uint64_t s0 = std::rotr(a, 28) ^ std::rotr(a, 34) ^ std::rotr(a, 39);
        const std::uint64_t maj = (a & b) ^ (a & c) ^ (b & c);
        const std::uint64_t t2 = s0 + maj;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

void Sha384_Init(Sha512_Context& context) {
    std::memcpy(context.State, Sha384_Initial, sizeof context.State);
    context.Bytes = 0;
}

void Sha512_Init(Sha512_Context& context) {
    std::memcpy(context.State, Sha512_Initial, sizeof context.State);
    context.Bytes = 0;
}

void Sha512_Update(Sha512_Context& context, const std::uint8_t* data, std::size_t count) {
    Update_Blocks(context, data, count, Sha512_Compress);
}

void Sha512_Finish_Bytes(Sha512_Context& context, std::uint8_t* digest, std::size_t count) {
    // The length field is 128 bits: the bit count's high part holds the top three bits of the byte count.
    Pad(context, 16, Sha512_Compress, [](std::uint8_t* p, std::uint64_t bytes) {
        // Multiplying by 8 can carry past 64 bits: 2^61 bytes are 2^64 bits, stored as 1 in the
        // high word and 0 in the low one.
        Store64_BE(p, bytes >> 61);
        Store64_BE(p + 8, bytes << 3);
    });
    std::uint8_t full[64];
    for (int i = 0; i < 8; ++i)
        Store64_BE(full + 8 * i, context.State[i]);
    std::memcpy(digest, full, std::min<std::size_t>(count, sizeof full));
}

void Sha384_Final(Sha512_Context& context, std::uint8_t digest[48]) {
    Sha512_Finish_Bytes(context, digest, 48);
}

void Sha512_Final(Sha512_Context& context, std::uint8_t digest[64]) {
    Sha512_Finish_Bytes(context, digest, 64);
}

// ---- HMAC-SHA-256 (RFC 2104) ----

void Hmac_Sha256_Init(Hmac_Sha256_State& state, const std::uint8_t* key, std::size_t keyLength) {
    // Clearing first provides the zero padding behind a short key or behind the 32-byte hash of a
    // long one.
    std::memset(state.Key_Block, 0, sizeof state.Key_Block);
    // A key of exactly 64 bytes is used as it is; one of 65 bytes is replaced by its SHA-256
    // digest.
    if (keyLength > sizeof state.Key_Block) {
        Sha256_Context keyHash;
        Sha256_Init(keyHash);
        Sha256_Update(keyHash, key, keyLength);
        Sha256_Final(keyHash, state.Key_Block);
    } else if (keyLength != 0) {
        // Not reached for an empty key, so key may be null when keyLength is 0.
        std::memcpy(state.Key_Block, key, keyLength);
    }
    Sha256_Init(state.Inner);
    state.Inner_Key_Absorbed = false;
}

// The key block xored with 0x36 must be the first 64 bytes the inner hash sees. The flag makes it
// go in once per Hmac_Sha256_Init, ahead of the message, however the message is split.
void Hmac_Sha256_Update(const std::uint8_t* data, std::size_t count, Hmac_Sha256_State& state) {
    if (!state.Inner_Key_Absorbed) {
        std::uint8_t innerPad[64];
        for (std::size_t i = 0; i < sizeof innerPad; ++i)
            innerPad[i] = state.Key_Block[i] ^ 0x36;
        Sha256_Update(state.Inner, innerPad, sizeof innerPad);
        state.Inner_Key_Absorbed = true;
    }
    Sha256_Update(state.Inner, data, count);
}

// Hashes the message under the inner pad, then hashes the outer pad followed by that 32-byte
// result. The inner context is spent afterwards, so the state needs Hmac_Sha256_Init before
// another message.
void Hmac_Sha256_Final(Hmac_Sha256_State& state, std::uint8_t* output, std::size_t outputLength) {
    Hmac_Sha256_Update(nullptr, 0, state); // an empty message still absorbs the inner key block
    std::uint8_t innerHash[32];
    Sha256_Final(state.Inner, innerHash);
    std::uint8_t outerPad[64];
    for (std::size_t i = 0; i < sizeof outerPad; ++i)
        outerPad[i] = state.Key_Block[i] ^ 0x5C;
    Sha256_Context outer;
    Sha256_Init(outer);
    Sha256_Update(outer, outerPad, sizeof outerPad);
    Sha256_Update(outer, innerHash, sizeof innerHash);
    std::uint8_t code[32];
    Sha256_Final(outer, code);
    // A request for more than 32 bytes gets 32 and leaves the rest of output as it was; with a
    // length of 0, output may be null.
    if (outputLength != 0) std::memcpy(output, code, std::min<std::size_t>(outputLength, sizeof code));
}

void Hmac_Sha256(const std::uint8_t* key, std::size_t keyLength, const std::uint8_t* message, std::size_t messageLength,
                 std::uint8_t* output, std::size_t outputLength) {
    Hmac_Sha256_State state;
    Hmac_Sha256_Init(state, key, keyLength);
    Hmac_Sha256_Update(message, messageLength, state);
    Hmac_Sha256_Final(state, output, outputLength);
}

// ---- Text and the digest set ----

std::string Format_Hex_Lower(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    // Sized in advance so that byte i fills positions 2i and 2i + 1: 0x3F becomes "3f". A count of
    // 0 gives an empty string without reading bytes.
    std::string text(count * 2, '0');
    for (std::size_t i = 0; i < count; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    return text;
}

const char* Get_Digest_Name(unsigned kind) {
    // Indexed by Digest_Kind, so the order here must follow the enum.
    static constexpr const char* names[Digest_Kind_Count] = {"MD5",     "SHA-1",   "SHA-224",
                                                             "SHA-256", "SHA-384", "SHA-512"};
    return kind < Digest_Kind_Count ? names[kind] : "";
}

// Builds and initialises a context for each chosen bit: 0x09 selects MD5 and SHA-256. The other
// pointers stay null, which Update and Finish_Hex take to mean that there is nothing to do for
// that kind.
Digest_Set::Digest_Set(std::uint8_t kinds) {
    if (kinds & (1u << Digest_Md5)) {
        Md5 = std::make_unique<Md5_Context>();
        Md5_Init(*Md5);
    }
    if (kinds & (1u << Digest_Sha1)) {
        Sha1 = std::make_unique<Sha1_Context>();
        Sha1_Init(*Sha1);
    }
    if (kinds & (1u << Digest_Sha224)) {
        Sha224 = std::make_unique<Sha256_Context>();
        Sha224_Init(*Sha224);
    }
    if (kinds & (1u << Digest_Sha256)) {
        Sha256 = std::make_unique<Sha256_Context>();
        Sha256_Init(*Sha256);
    }
    if (kinds & (1u << Digest_Sha384)) {
        Sha384 = std::make_unique<Sha512_Context>();
        Sha384_Init(*Sha384);
    }
    if (kinds & (1u << Digest_Sha512)) {
        Sha512 = std::make_unique<Sha512_Context>();
        Sha512_Init(*Sha512);
    }
}

Digest_Set::~Digest_Set() = default;

// A null pointer means a kind that was not chosen or is already finished, so the stream can go on
// for the remaining kinds after one has been finished.
void Digest_Set::Update(const std::uint8_t* data, std::size_t count) {
    if (Md5) Md5_Update(*Md5, data, count);
    if (Sha1) Sha1_Update(*Sha1, data, count);
    if (Sha224) Sha256_Update(*Sha224, data, count);
    if (Sha256) Sha256_Update(*Sha256, data, count);
    if (Sha384) Sha512_Update(*Sha384, data, count);
    if (Sha512) Sha512_Update(*Sha512, data, count);
}

std::string Digest_Set::Finish_Hex(unsigned kind) {
    if (kind >= Digest_Kind_Count) return std::string();
    std::string& text = Finished[kind];
    // Text that is not empty marks a finished kind, since the shortest digest, MD5, already gives
    // 32 characters.
    if (!text.empty()) return text;
    std::uint8_t digest[64];
    // Stays 0 when the kind has no context. Then nothing is read from digest, the text remains
    // empty, and a repeated call takes the same path.
    std::size_t size = 0;
    // The context is released once finished: a finished context must not be fed or finished again.
    switch (kind) {
    case Digest_Md5:
        if (Md5) {
            Md5_Final(*Md5, digest);
            size = 16;
            Md5.reset();
        }
        break;
    case Digest_Sha1:
        if (Sha1) {
            Sha1_Final(*Sha1, digest);
            size = 20;
            Sha1.reset();
        }
        break;
    case Digest_Sha224:
        if (Sha224) {
            Sha224_Final(*Sha224, digest);
            size = 28;
            Sha224.reset();
        }
        break;
    case Digest_Sha256:
        if (Sha256) {
            Sha256_Final(*Sha256, digest);
            size = 32;
            Sha256.reset();
        }
        break;
    case Digest_Sha384:
        if (Sha384) {
            Sha384_Final(*Sha384, digest);
            size = 48;
            Sha384.reset();
        }
        break;
    // Only Digest_Sha512 arrives here, because values above it were turned away at the top.
    default:
        if (Sha512) {
            Sha512_Final(*Sha512, digest);
            size = 64;
            Sha512.reset();
        }
        break;
    }
    // text is a reference into Finished, so this assignment also stores the answer for later
    // calls, which can no longer use the released context.
    text = Format_Hex_Lower(digest, size);
    return text;
}

} // namespace vosk
