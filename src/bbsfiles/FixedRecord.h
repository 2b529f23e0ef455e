// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace korvale {

// Field descriptors of a fixed record layout; the accessors of FixedRecord read
// and write the bytes in place. Every record format declares its fields in one
// table, a macro of rows X(kind, name, offset, size), and expands it inside its
// class with KORVALE_DECLARE_FIELDS (see UserRecord.h). The size of a String
// row is its whole room in the record: the length byte and the characters. A
// Block is a stretch the record class reads through accessors of its own (a
// list of names, one value per preset); a Reserved stretch is never touched.
// Every byte of the record belongs to exactly one row, in offset order: the
// build checks it.
struct StringField
{
    std::size_t offset; // offset of the length byte
    std::size_t room; // characters the field can hold (string[room])
};
struct ByteField
{
    std::size_t offset;
};
struct FlagField
{
    std::size_t offset;
};
struct U16Field
{
    std::size_t offset;
};
struct I16Field
{
    std::size_t offset;
};
struct I32Field
{
    std::size_t offset;
};
struct ReservedField
{
    std::size_t offset;
    std::size_t size;
};
struct BlockField
{
    std::size_t offset;
    std::size_t size;
};

// What a row of a layout table holds.
enum class FieldKind { String, Reserved, Block, U16, I16, I32, Byte, Flag };

// One row of a layout table, for code that walks a record field by field.
struct FieldLayoutRow
{
    const char *name;
    std::size_t offset;
    std::size_t size;
    FieldKind kind;
};

// Rows.size() when the rows cover every byte of a record of recordSize bytes
// exactly once, in offset order, each with a size its kind can have; otherwise
// the index of the first row that does not (Rows.size() + 1: the rows end
// before or after the record).
template <std::size_t Rows>
constexpr std::size_t FirstBadLayoutRow(const std::array<FieldLayoutRow, Rows> &rows, std::size_t recordSize)
{
    std::size_t next = 0;
    for (std::size_t i = 0; i < Rows; ++i) {
        const FieldLayoutRow &row = rows[i];
        bool sizeFits = row.size > 0;
        switch (row.kind) {
        case FieldKind::String:
            sizeFits = row.size >= 2 && row.size <= 256;
            break;
        case FieldKind::U16:
        case FieldKind::I16:
            sizeFits = row.size == 2;
            break;
        case FieldKind::I32:
            sizeFits = row.size == 4;
            break;
        case FieldKind::Byte:
        case FieldKind::Flag:
            sizeFits = row.size == 1;
            break;
        case FieldKind::Reserved:
        case FieldKind::Block:
            break;
        }
        if (row.offset != next || !sizeFits) {
            return i;
        }
        next = row.offset + row.size;
    }
    return next == recordSize ? Rows : Rows + 1;
}

namespace detail {
struct String;
struct Reserved;
struct Block;
struct U16;
struct I16;
struct I32;
struct Byte;
struct Flag;
constexpr StringField makeField(String *, std::size_t off, std::size_t size)
{
    return { off, size - 1 };
}
constexpr ReservedField makeField(Reserved *, std::size_t off, std::size_t size)
{
    return { off, size };
}
constexpr BlockField makeField(Block *, std::size_t off, std::size_t size)
{
    return { off, size };
}
constexpr U16Field makeField(U16 *, std::size_t off, std::size_t)
{
    return { off };
}
constexpr I16Field makeField(I16 *, std::size_t off, std::size_t)
{
    return { off };
}
constexpr I32Field makeField(I32 *, std::size_t off, std::size_t)
{
    return { off };
}
constexpr ByteField makeField(Byte *, std::size_t off, std::size_t)
{
    return { off };
}
constexpr FlagField makeField(Flag *, std::size_t off, std::size_t)
{
    return { off };
}
} // namespace detail

#define KORVALE_DECLARE_FIELD(kind, name, off, size)                                                         \
    static constexpr auto name                                                                               \
        = ::korvale::detail::makeField(static_cast<::korvale::detail::kind *>(nullptr), off, size);
#define KORVALE_LAYOUT_ROW(kind, name, off, size)                                                            \
    ::korvale::FieldLayoutRow { #name, off, size, ::korvale::FieldKind::kind },
// Declares the fields of a table as static members of the record class, and the
// table itself as Layout, checked to cover every byte of the record once.
#define KORVALE_DECLARE_FIELDS(TABLE)                                                                        \
    TABLE(KORVALE_DECLARE_FIELD)                                                                             \
    static constexpr auto Layout = std::to_array<::korvale::FieldLayoutRow>({ TABLE(KORVALE_LAYOUT_ROW) });  \
    static_assert(::korvale::FirstBadLayoutRow(Layout, Size) == Layout.size(),                               \
        "every byte of the record belongs to exactly one row of its table, in offset order");

// A record is its bytes. Integers are little-endian on every host; a counted
// string is one length byte and room characters, and writing it changes only the
// length byte and the characters it covers. Bytes nobody names are never touched.
template <std::size_t N> class FixedRecord
{
public:
    static constexpr std::size_t Size = N;

    std::array<std::uint8_t, N> bytes {};

    std::uint8_t *data() { return bytes.data(); }
    const std::uint8_t *data() const { return bytes.data(); }

    std::uint8_t byteAt(std::size_t off) const { return bytes[off]; }
    void setByteAt(std::size_t off, std::uint8_t v) { bytes[off] = v; }

    std::uint16_t u16At(std::size_t off) const
    {
        return static_cast<std::uint16_t>(bytes[off] | (bytes[off + 1] << 8));
    }
    void setU16At(std::size_t off, std::uint16_t v)
    {
        bytes[off] = static_cast<std::uint8_t>(v & 0xff);
        bytes[off + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    std::int16_t i16At(std::size_t off) const { return static_cast<std::int16_t>(u16At(off)); }
    void setI16At(std::size_t off, std::int16_t v) { setU16At(off, static_cast<std::uint16_t>(v)); }

    std::int32_t i32At(std::size_t off) const
    {
        const std::uint32_t v = std::uint32_t(bytes[off]) | (std::uint32_t(bytes[off + 1]) << 8)
            | (std::uint32_t(bytes[off + 2]) << 16) | (std::uint32_t(bytes[off + 3]) << 24);
        return static_cast<std::int32_t>(v);
    }
    void setI32At(std::size_t off, std::int32_t value)
    {
        const auto v = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i) {
            bytes[off + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xff);
        }
    }

    // The characters the length byte covers; a length byte larger than the room
    // is read as the room (the bytes behind the field belong to other fields).
    std::string stringAt(std::size_t off, std::size_t room) const
    {
        std::size_t len = bytes[off];
        if (len > room) {
            len = room;
        }
        return std::string(reinterpret_cast<const char *>(bytes.data() + off + 1), len);
    }
    // Writes the length byte and the characters; a longer text is cut to the room.
    void setStringAt(std::size_t off, std::size_t room, const std::string &text)
    {
        const std::size_t len = text.size() < room ? text.size() : room;
        bytes[off] = static_cast<std::uint8_t>(len);
        if (len > 0) {
            std::memcpy(bytes.data() + off + 1, text.data(), len);
        }
    }

    std::string get(StringField f) const { return stringAt(f.offset, f.room); }
    void set(StringField f, const std::string &v) { setStringAt(f.offset, f.room, v); }
    std::uint8_t get(ByteField f) const { return bytes[f.offset]; }
    void set(ByteField f, std::uint8_t v) { bytes[f.offset] = v; }
    bool get(FlagField f) const { return bytes[f.offset] != 0; }
    void set(FlagField f, bool on) { bytes[f.offset] = on ? 1 : 0; }
    std::uint16_t get(U16Field f) const { return u16At(f.offset); }
    void set(U16Field f, std::uint16_t v) { setU16At(f.offset, v); }
    std::int16_t get(I16Field f) const { return i16At(f.offset); }
    void set(I16Field f, std::int16_t v) { setI16At(f.offset, v); }
    std::int32_t get(I32Field f) const { return i32At(f.offset); }
    void set(I32Field f, std::int32_t v) { setI32At(f.offset, v); }

    bool operator==(const FixedRecord &other) const { return bytes == other.bytes; }
};

} // namespace korvale
