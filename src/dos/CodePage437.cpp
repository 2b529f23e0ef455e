// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/CodePage437.h"

#include <array>
#include <unordered_map>

namespace korvale {

namespace {

// Bytes 0..31 and 127 show as the glyphs the DOS screen gives them (byte 0 as the
// NUL symbol, so that it stays visible and distinct); 32..126 are ASCII.
constexpr std::array<char16_t, 32> Low = {
    u'\u2400', u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC'};

// Indexed by byte - 128: byte 0xE1 is entry 97, U+00DF. Every value must differ from the others
// here, in Low and in ASCII, or the reverse lookup would lose a byte.
constexpr std::array<char16_t, 128> High = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0'};

// Inverts Cp437ToUnicode by running it over all 256 bytes, so the two directions cannot drift
// apart when a table entry is edited.
const std::unordered_map<char32_t, std::uint8_t> &reverseTable()
{
    // Built once, on the first call; later calls only read it, and the language guards the first
    // initialisation against concurrent threads.
    static const std::unordered_map<char32_t, std::uint8_t> table = [] {
        std::unordered_map<char32_t, std::uint8_t> t;
        for (int b = 0; b < 256; ++b) {
            // emplace keeps the first entry of a repeated key, so if two bytes shared a character,
            // the higher byte would have no way back.
            t.emplace(Cp437ToUnicode(static_cast<std::uint8_t>(b)), static_cast<std::uint8_t>(b));
        }
        return t;
    }();
    return table;
}

} // namespace

char16_t Cp437ToUnicode(std::uint8_t byte)
{
    if (byte < 32) {
        return Low[byte];
    }
    // Must come before the ASCII branch, which would otherwise return the control character U+007F
    // instead of the house glyph.
    if (byte == 127) {
        return u'\u2302';
    }
    if (byte < 128) {
        return static_cast<char16_t>(byte);
    }
    return High[byte - 128];
}

// Control characters give -1, because bytes 0..31 and 127 are entered under their glyphs: U+263A
// gives 1, but U+0001 gives -1.
int UnicodeToCp437(char32_t character)
{
    const auto &table = reverseTable();
    const auto it = table.find(character);
    return it == table.end() ? -1 : it->second;
}

// Decodes one UTF-8 sequence per round and looks its character up. The first bad sequence or
// unmappable character ends the call with false, and cp437 then keeps its old content.
bool Utf8ToCp437(const std::string &utf8, std::string &cp437)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // ASCII skips the table, so control bytes such as 0x0A pass unchanged although
        // UnicodeToCp437 has no byte for them.
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t c = 0;
        // The high bits of the lead byte give the sequence length, the remaining bits the top of
        // the character. A continuation byte in lead position (0x80..0xBF) or a byte from 0xF8 up
        // matches none of the three patterns.
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            c = lead & 0x07;
        } else {
            return false;
        }
        // Checked before the continuation bytes are read, so a sequence cut off at the end of the
        // text is refused without indexing past it.
        if (i + length > utf8.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            // Each continuation byte adds six bits: C3 A9 starts as 3, then 3 * 64 + 0x29 = 0xE9,
            // which the table turns into byte 0x82.
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms and surrogates are no characters.
        static const char32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        // smallest is indexed by sequence length. C0 AF decodes to 0x2F, below the 0x80 a two-byte
        // form must reach, so a slash cannot slip in under a second spelling.
        if (c < smallest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            return false;
        }
        const int byte = UnicodeToCp437(c);
        // Covers -1 as well as the glyphs of bytes 0..31 and 127: U+263A would become byte 1,
        // which Cp437ToUtf8 writes back as a plain control byte and not as the glyph.
        if (byte < 0x80) {
            return false; // none, or an ASCII byte spelt with a character of another meaning
        }
        out += static_cast<char>(byte);
        i += length;
    }
    cp437 = out;
    return true;
}

// Bytes from 0x80 up go through the table and are encoded by hand. Utf8ToCp437 turns the result
// back into the same bytes.
std::string Cp437ToUtf8(const std::string &cp437)
{
    std::string out;
    for (const char c : cp437) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
            continue;
        }
        const char16_t u = Cp437ToUnicode(byte);
        // Below 0x800 two bytes suffice: 0x82 is U+00E9 and becomes C3 A9. The others take three:
        // 0xB0 is U+2591 and becomes E2 96 91. No table value needs a fourth, as char16_t ends at
        // 0xFFFF.
        if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

} // namespace korvale
