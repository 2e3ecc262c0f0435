// Message digests: MD5 (RFC 1321), SHA-1, SHA-224, SHA-256, SHA-384 and SHA-512 (FIPS 180-4), HMAC-SHA-256
// (RFC 2104), and a set that computes several digests of one byte stream at once.
//
// Contexts are plain records: initialise, update any number of times with any split of the input, finish once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vosk {

// Digest kinds; a kind set has bit n for kind n (0x01 MD5 ... 0x20 SHA-512).
enum Digest_Kind : unsigned {
    Digest_Md5 = 0,
    Digest_Sha1 = 1,
    Digest_Sha224 = 2,
    Digest_Sha256 = 3,
    Digest_Sha384 = 4,
    Digest_Sha512 = 5,
};
inline constexpr unsigned Digest_Kind_Count = 6;

struct Md5_Context {
    std::uint32_t State[4];
    std::uint64_t Bytes; // fed so far
    std::uint8_t Block[64];
};

struct Sha1_Context {
    std::uint32_t State[5];
    std::uint64_t Bytes;
    std::uint8_t Block[64];
};

// SHA-256 and SHA-224.
struct Sha256_Context {
    std::uint32_t State[8];
    std::uint64_t Bytes;
    std::uint8_t Block[64];
};

// SHA-512 and SHA-384.
struct Sha512_Context {
    std::uint64_t State[8];
    std::uint64_t Bytes;
    std::uint8_t Block[128];
};

// One block transform per family.
void Md5_Compress(std::uint32_t state[4], const std::uint8_t block[64]);
void Sha1_Compress(std::uint32_t state[5], const std::uint8_t block[64]);
void Sha256_Compress(std::uint32_t state[8], const std::uint8_t block[64]);
void Sha512_Compress(std::uint64_t state[8], const std::uint8_t block[128]);

void Md5_Init(Md5_Context& context);
void Md5_Update(Md5_Context& context, const std::uint8_t* data, std::size_t count);
void Md5_Final(Md5_Context& context, std::uint8_t digest[16]);

void Sha1_Init(Sha1_Context& context);
void Sha1_Update(Sha1_Context& context, const std::uint8_t* data, std::size_t count);
void Sha1_Final(Sha1_Context& context, std::uint8_t digest[20]);

void Sha224_Init(Sha256_Context& context);
void Sha224_Final(Sha256_Context& context, std::uint8_t digest[28]);
void Sha256_Init(Sha256_Context& context);
void Sha256_Update(Sha256_Context& context, const std::uint8_t* data, std::size_t count);
void Sha256_Final(Sha256_Context& context, std::uint8_t digest[32]);
// Padding and length block, then the first count (28 or 32) bytes of the state, big-endian.
void Sha256_Finish_Bytes(Sha256_Context& context, std::uint8_t* digest, std::size_t count);

void Sha384_Init(Sha512_Context& context);
void Sha384_Final(Sha512_Context& context, std::uint8_t digest[48]);
void Sha512_Init(Sha512_Context& context);
void Sha512_Update(Sha512_Context& context, const std::uint8_t* data, std::size_t count);
void Sha512_Final(Sha512_Context& context, std::uint8_t digest[64]);
// Padding and length block, then the first count (48 or 64) bytes of the state, big-endian.
void Sha512_Finish_Bytes(Sha512_Context& context, std::uint8_t* digest, std::size_t count);

// HMAC-SHA-256 (RFC 2104, block size 64 bytes) fed in pieces.
struct Hmac_Sha256_State {
    Sha256_Context Inner;
    std::uint8_t Key_Block[64]; // the key (hashed when longer than 64 bytes), zero-padded to 64
    bool Inner_Key_Absorbed;
};
void Hmac_Sha256_Init(Hmac_Sha256_State& state, const std::uint8_t* key, std::size_t keyLength);
// Feeds message bytes, first absorbing the inner key block when that has not been done.
void Hmac_Sha256_Update(const std::uint8_t* data, std::size_t count, Hmac_Sha256_State& state);
// Writes the first outputLength bytes (at most 32) of the code.
void Hmac_Sha256_Final(Hmac_Sha256_State& state, std::uint8_t* output, std::size_t outputLength);
// HMAC-SHA-256 of the message under the key; the first outputLength bytes (at most 32) go to the output.
void Hmac_Sha256(const std::uint8_t* key, std::size_t keyLength, const std::uint8_t* message, std::size_t messageLength,
                 std::uint8_t* output, std::size_t outputLength);

// Lower-case hexadecimal text, two characters per byte, high nibble first.
std::string Format_Hex_Lower(const std::uint8_t* bytes, std::size_t count);

// "MD5", "SHA-1", "SHA-224", "SHA-256", "SHA-384", "SHA-512" for kinds 0 to 5, "" otherwise.
const char* Get_Digest_Name(unsigned kind);

// Several digests of one byte stream, one context per kind of the set.
class Digest_Set {
public:
    // Bits above 0x20 are ignored.
    explicit Digest_Set(std::uint8_t kinds);
    ~Digest_Set();
    Digest_Set(const Digest_Set&) = delete;
    Digest_Set& operator=(const Digest_Set&) = delete;

    // Feeds the bytes to every context of the set, in kind order.
    void Update(const std::uint8_t* data, std::size_t count);
    // Finishes that kind and answers its digest in lower-case hexadecimal; "" for a kind above 5 or not in the set.
    // A kind is finished once: later calls answer the same text, and later updates no longer reach it.
    std::string Finish_Hex(unsigned kind);

private:
    std::unique_ptr<Md5_Context> Md5;
    std::unique_ptr<Sha1_Context> Sha1;
    std::unique_ptr<Sha256_Context> Sha224;
    std::unique_ptr<Sha256_Context> Sha256;
    std::unique_ptr<Sha512_Context> Sha384;
    std::unique_ptr<Sha512_Context> Sha512;
    std::string Finished[Digest_Kind_Count];
};

} // namespace vosk
