#pragma once
// Compiling the three CANopen rule files into the six rule tables of bank 2: 32-byte records,
// the rules in file order, every other record in the fill pattern, and the row count of each table.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace swx {

// Bytes of the six tables together (SDO server read and write, SDO client read and write,
// receive PDO, transmit PDO), and the number of 32-byte records of each.
constexpr int Rule_Tables_Bytes = 57344;
inline constexpr std::array<int, 6> Rule_Table_Records = {512, 512, 256, 256, 128, 128};

// Fills `tables` (resized to Rule_Tables_Bytes) and `counts` from the three rule files. A missing
// file leaves its two tables empty. A file that is not well-formed, lacks a table element, has a
// row without a needed number or more rows than its table holds gives false and a message naming
// the file and the table; `tables` and `counts` are then left in the empty state.
bool Build_Rule_Tables(const QString& sdoServerFile, const QString& sdoClientFile, const QString& pdoFile,
                       QByteArray& tables, std::array<std::uint32_t, 6>& counts, QString* error = nullptr);

} // namespace swx
