#pragma once
// The six CANopen rule tables at the start of bank 2, compiled from the three rule files: one
// 32-byte record per rule in file order, every other record in the fill pattern, and the row
// count of each table in the parameter block. Geometry and record fields: device/layout.h.
#include "image/image_files.h"

#include <QByteArray>
#include <QString>

namespace swx {

class Parameter_Block;

// Replaces `bank2` with the six rule tables (device::Rule_Tables_Size bytes) compiled from the
// project's rule files and stores each table's row count in `block`. A missing file leaves its
// two tables empty. A file that is not well-formed, lacks a table element, has a row without a
// needed number or more rows than its table holds gives false and a message naming the file (and
// the table and row); `bank2` then holds the empty tables and every count is 0.
bool Write_Rule_Tables(const Image_Files& files, Parameter_Block& block, QByteArray& bank2, QString* error = nullptr);

} // namespace swx
