// The bank decoder behind `swx9k41-cli dump` on arbitrary banks; it always gives valid JSON.
// Input: one byte of flags, two bytes (little endian) of bank 1's length, bank 1, then bytes laid
// into a bank 2 of zeros: at its start (the rule tables) or, with flag bit 0, at the OPC UA area.
#include "harness.h"
#include "device/layout.h"
#include "image/bank_dump.h"
#include "image/image_builder.h"
#include "image/opcua_area.h"

#include <QJsonDocument>
#include <QJsonParseError>

using namespace swx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::uint8_t flags = data[0];
    const std::size_t len1 = std::min<std::size_t>(data[1] | (data[2] << 8), size - 3);
    const QByteArray bank1(reinterpret_cast<const char*>(data + 3), qsizetype(len1));
    const QByteArray patch(reinterpret_cast<const char*>(data + 3 + len1), qsizetype(size - 3 - len1));
    const qsizetype at = (flags & 1) ? qsizetype(device::opcua_area::Offset) : 0;
    QByteArray bank2(at, '\0');
    bank2 += patch;
    const QByteArray json = image::Dump_Banks_Json(bank1, bank2);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    fuzz::Expect(error.error == QJsonParseError::NoError && doc.isObject(), "the dump is not valid JSON",
                 error.errorString());
    return 0;
}
