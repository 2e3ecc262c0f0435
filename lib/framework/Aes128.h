// AES-128 decryption (FIPS 197) and the cipher block chaining mode (NIST SP 800-38A), for input decryption.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orbicle {

class Aes128_Decryptor {
public:
    static constexpr std::size_t Block_Size = 16;

    // Expands the 16-byte key into the decryption key schedule.
    explicit Aes128_Decryptor(const std::uint8_t key[16]);
    ~Aes128_Decryptor();
    Aes128_Decryptor(const Aes128_Decryptor&) = delete;
    Aes128_Decryptor& operator=(const Aes128_Decryptor&) = delete;

    // One block; input and output may be the same bytes.
    void Decrypt_Block(const std::uint8_t input[16], std::uint8_t output[16]) const;

    // CBC over size bytes (false, with nothing written, unless size is a multiple of 16). iv is the chaining
    // value: it holds the last ciphertext block afterwards, so that the next call continues the chain. Input and
    // output may be the same bytes.
    bool Decrypt_Cbc(const std::uint8_t* input, std::uint8_t* output, std::size_t size, std::uint8_t iv[16]) const;

private:
    std::uint32_t Round_Keys[44]; // 11 round keys of four words, in encryption order
};

} // namespace orbicle
