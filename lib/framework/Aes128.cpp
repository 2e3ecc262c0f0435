// AES-128 inverse cipher (FIPS 197, section 5.3) with its key expansion (section 5.2), and CBC decryption
// (NIST SP 800-38A, section 6.2). Byte-oriented; the S-boxes and the multiplication tables of InvMixColumns are
// derived from the field arithmetic at compile time rather than typed in.
#include "framework/Aes128.h"

#include <array>
#include <cstring>

namespace orbicle {

namespace {

constexpr std::uint8_t Xtime(std::uint8_t value) {
    return static_cast<std::uint8_t>((value << 1) ^ ((value & 0x80) ? 0x1B : 0x00));
}

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr std::uint8_t Gf_Multiply(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    while (b != 0) {
        if (b & 1) product ^= a;
        a = Xtime(a);
        b >>= 1;
    }
    return product;
}

constexpr std::uint8_t Rotate_Left(std::uint8_t value, int count) {
    return static_cast<std::uint8_t>((value << count) | (value >> (8 - count)));
}

// SubBytes: the multiplicative inverse (0 maps to 0) followed by the affine transformation. The inverse comes from
// the powers of the generator 3: x = 3^i has the inverse 3^(255-i).
constexpr std::array<std::uint8_t, 256> Make_Sbox() {
    std::array<std::uint8_t, 256> power{}; // 3^i
    std::array<std::uint8_t, 256> log{};   // i of 3^i
    std::uint8_t value = 1;
    for (int i = 0; i < 255; ++i) {
        power[i] = value;
        log[value] = static_cast<std::uint8_t>(i);
        value = static_cast<std::uint8_t>(value ^ Xtime(value)); // times 3
    }
    std::array<std::uint8_t, 256> box{};
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t inverse = x == 0 ? 0 : power[(255 - log[x]) % 255];
        box[x] = static_cast<std::uint8_t>(inverse ^ Rotate_Left(inverse, 1) ^ Rotate_Left(inverse, 2) ^
                                           Rotate_Left(inverse, 3) ^ Rotate_Left(inverse, 4) ^ 0x63);
    }
    return box;
}

constexpr std::array<std::uint8_t, 256> Sbox = Make_Sbox();

constexpr std::array<std::uint8_t, 256> Make_Inverse_Sbox() {
    std::array<std::uint8_t, 256> box{};
    for (int x = 0; x < 256; ++x)
        box[Sbox[x]] = static_cast<std::uint8_t>(x);
    return box;
}

constexpr std::array<std::uint8_t, 256> Inverse_Sbox = Make_Inverse_Sbox();

constexpr std::array<std::uint8_t, 256> Make_Multiples(std::uint8_t factor) {
    std::array<std::uint8_t, 256> table{};
    for (int x = 0; x < 256; ++x)
        table[x] = Gf_Multiply(static_cast<std::uint8_t>(x), factor);
    return table;
}

constexpr std::array<std::uint8_t, 256> Times_9 = Make_Multiples(0x09);
constexpr std::array<std::uint8_t, 256> Times_11 = Make_Multiples(0x0B);
constexpr std::array<std::uint8_t, 256> Times_13 = Make_Multiples(0x0D);
constexpr std::array<std::uint8_t, 256> Times_14 = Make_Multiples(0x0E);

static_assert(Sbox[0x00] == 0x63 && Sbox[0x53] == 0xED && Inverse_Sbox[0x63] == 0x00, "FIPS 197 figure 7");

void Add_Round_Key(std::uint8_t state[16], const std::uint32_t* words) {
    for (int column = 0; column < 4; ++column) {
        const std::uint32_t word = words[column];
        state[4 * column + 0] ^= static_cast<std::uint8_t>(word >> 24);
        state[4 * column + 1] ^= static_cast<std::uint8_t>(word >> 16);
        state[4 * column + 2] ^= static_cast<std::uint8_t>(word >> 8);
        state[4 * column + 3] ^= static_cast<std::uint8_t>(word);
    }
}

// InvShiftRows and InvSubBytes together: row r moves r columns to the right.
void Inverse_Shift_And_Substitute(std::uint8_t state[16]) {
    std::uint8_t shifted[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            shifted[4 * ((column + row) % 4) + row] = state[4 * column + row];
    for (int i = 0; i < 16; ++i)
        state[i] = Inverse_Sbox[shifted[i]];
}

void Inverse_Mix_Columns(std::uint8_t state[16]) {
    for (int column = 0; column < 4; ++column) {
        std::uint8_t* s = state + 4 * column;
        const std::uint8_t a0 = s[0], a1 = s[1], a2 = s[2], a3 = s[3];
        s[0] = Times_14[a0] ^ Times_11[a1] ^ Times_13[a2] ^ Times_9[a3];
        s[1] = Times_9[a0] ^ Times_14[a1] ^ Times_11[a2] ^ Times_13[a3];
        s[2] = Times_13[a0] ^ Times_9[a1] ^ Times_14[a2] ^ Times_11[a3];
        s[3] = Times_11[a0] ^ Times_13[a1] ^ Times_9[a2] ^ Times_14[a3];
    }
}

std::uint32_t Sub_Word(std::uint32_t word) {
    return static_cast<std::uint32_t>(Sbox[word >> 24]) << 24 |
           static_cast<std::uint32_t>(Sbox[(word >> 16) & 0xFF]) << 16 |
           static_cast<std::uint32_t>(Sbox[(word >> 8) & 0xFF]) << 8 | Sbox[word & 0xFF];
}

} // namespace

Aes128_Decryptor::Aes128_Decryptor(const std::uint8_t key[16]) {
    for (int i = 0; i < 4; ++i)
        Round_Keys[i] = static_cast<std::uint32_t>(key[4 * i]) << 24 |
                        static_cast<std::uint32_t>(key[4 * i + 1]) << 16 |
                        static_cast<std::uint32_t>(key[4 * i + 2]) << 8 | key[4 * i + 3];
    std::uint8_t rcon = 0x01;
    for (int i = 4; i < 44; ++i) {
        std::uint32_t temp = Round_Keys[i - 1];
        if (i % 4 == 0) {
            temp = Sub_Word((temp << 8) | (temp >> 24)) ^ (static_cast<std::uint32_t>(rcon) << 24);
            rcon = Xtime(rcon);
        }
        Round_Keys[i] = Round_Keys[i - 4] ^ temp;
    }
}

Aes128_Decryptor::~Aes128_Decryptor() {
    // The schedule is key material: do not leave it in freed memory.
    volatile std::uint32_t* words = Round_Keys;
    for (int i = 0; i < 44; ++i)
        words[i] = 0;
}

void Aes128_Decryptor::Decrypt_Block(const std::uint8_t input[16], std::uint8_t output[16]) const {
    std::uint8_t state[16];
    std::memcpy(state, input, 16);
    Add_Round_Key(state, Round_Keys + 40);
    for (int round = 9; round >= 1; --round) {
        Inverse_Shift_And_Substitute(state);
        Add_Round_Key(state, Round_Keys + 4 * round);
        Inverse_Mix_Columns(state);
    }
    Inverse_Shift_And_Substitute(state);
    Add_Round_Key(state, Round_Keys);
    std::memcpy(output, state, 16);
}

bool Aes128_Decryptor::Decrypt_Cbc(const std::uint8_t* input, std::uint8_t* output, std::size_t size,
                                   std::uint8_t iv[16]) const {
    if (size % Block_Size != 0) return false;
    std::uint8_t cipher[16];
    for (std::size_t offset = 0; offset < size; offset += Block_Size) {
        std::memcpy(cipher, input + offset, 16); // kept: the output may overwrite the input
        Decrypt_Block(cipher, output + offset);
        for (int i = 0; i < 16; ++i)
            output[offset + i] ^= iv[i];
        std::memcpy(iv, cipher, 16);
    }
    return true;
}

} // namespace orbicle
