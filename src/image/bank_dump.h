#pragma once
// Decodes the two banks back into readable JSON, so that an engineer can see exactly what goes
// to the device: every filled field of the parameter block by name, the used records of the six
// rule tables, and the OPC UA client area with its servers, variables and every text resolved
// through its address. Any byte sequence decodes without reading outside the banks: an address
// or count that points outside is shown with an error instead of a value.
#include <QByteArray>

namespace swx::image {

// The JSON text (UTF-8, two-blank indentation, fields in layout order) of bank 1 and bank 2.
// The servers' passwords and private keys read "***" unless `show_secrets`.
QByteArray Dump_Banks_Json(const QByteArray& bank1, const QByteArray& bank2, bool show_secrets = false);

} // namespace swx::image
