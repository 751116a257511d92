/*
 * Byte-level pieces of the boot protocol: little-endian put and get helpers, building and parsing
 * the 12-byte header, a table-driven CRC-32, and the names used in messages. Encode writes the
 * header with the helpers and then the payload; Decode checks magic and version and then reads it
 * back with them.
 */
#include "boot_protocol.h"

#include <array>

namespace swx::boot {

void Put_U16(QByteArray& out, std::uint16_t v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void Put_U32(QByteArray& out, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out.append(char((v >> (8 * k)) & 0xFF));
}

std::uint16_t Get_U16(const QByteArray& in, qsizetype at)
{
    // There is no bounds check: the caller must make sure at+1 lies inside `in`.
    return std::uint16_t(std::uint8_t(in[at]) | (std::uint8_t(in[at + 1]) << 8));
}

std::uint32_t Get_U32(const QByteArray& in, qsizetype at)
{
    std::uint32_t v = 0;
    // Reads from the highest byte down: the bytes 78 56 34 12 give 0x12345678.
    for (int k = 3; k >= 0; --k)
        v = (v << 8) | std::uint8_t(in[at + k]);
    return v;
}

QByteArray Encode(const Packet& p)
{
    QByteArray out;
    out.reserve(Header_Size + p.Payload.size());
    out.append('X');
    out.append('9');
    out.append(char(Protocol_Version));
    out.append(char(p.Kind));
    Put_U32(out, p.Session);
    Put_U32(out, p.Sequence);
    out.append(p.Payload);
    return out;
}

bool Decode(const QByteArray& bytes, Packet& out)
{
    // Anything shorter than the header, or with the wrong magic or version, is rejected; the
    // payload may be empty.
    if (bytes.size() < Header_Size || bytes[0] != 'X' || bytes[1] != '9' || std::uint8_t(bytes[2]) != Protocol_Version)
        return false;
    out.Kind = std::uint8_t(bytes[3]);
    out.Session = Get_U32(bytes, 4);
    out.Sequence = Get_U32(bytes, 8);
    out.Payload = bytes.mid(Header_Size);
    return true;
}

std::uint32_t Crc32(const QByteArray& bytes)
{
    // The 256 entries are computed once, on the first call; static initialization runs only once
    // even with several threads.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (char b : bytes)
        c = table[(c ^ std::uint8_t(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QString Type_Name(std::uint8_t kind)
{
    // The reply bit is masked off, so 0x84 names END; an unknown kind shows its full value, reply
    // bit included.
    switch (kind & ~Reply_Bit) {
    case Hello: return QStringLiteral("HELLO");
    case Begin: return QStringLiteral("BEGIN");
    case Data: return QStringLiteral("DATA");
    case End: return QStringLiteral("END");
    case Read: return QStringLiteral("READ");
    case Command: return QStringLiteral("COMMAND");
    case Go_App: return QStringLiteral("GO_APP");
    default: return QStringLiteral("type %1").arg(kind);
    }
}

} // namespace swx::boot
