#pragma once
// The strict check made on every XML file before any value is taken from it: the bytes must be
// a well-formed XML 1.0 document, so that a hand-edited file with a bare "&", an undefined
// entity, a second root, a duplicated attribute, bytes that are not text and the like is refused
// with the place of the first fault instead of being read in some half-guessed way.
//
// What is read: UTF-8 (with or without a byte order mark), UTF-16 with a byte order mark (or
// without one when the XML declaration names UTF-16), and the 8-bit encodings ISO-8859-1,
// US-ASCII and windows-1252 when the declaration names them. Anything else is refused, as is a
// byte order mark that contradicts the declaration. Document type declarations are refused too:
// the program's files never carry one, and the entities and defaults they could declare would
// not be applied by the reader that takes the values.
#include <QByteArray>
#include <QString>
#include <optional>

namespace swx {

struct Xml_Fault {
    qint64 Line = 0;   // from 1
    qint64 Column = 0; // from 1, counted in characters (a byte order mark is not one)
    QString What;      // what is wrong, in English, without a final full stop
};

// Elements nested deeper than this are refused (the program's files nest five deep).
constexpr int Xml_Max_Depth = 10000;

// Checks that `bytes` hold one well-formed XML 1.0 document. No fault gives nullopt and, when
// `utf8` is given, the document converted to UTF-8 without a byte order mark (the same bytes for
// a UTF-8 file), ready for the XML reader with its encoding given as UTF-8.
std::optional<Xml_Fault> Check_Xml_Document(const QByteArray& bytes, QByteArray* utf8 = nullptr);

// "<file name>: line L, column C: <what>."
QString Xml_Fault_Text(const QString& fileName, const Xml_Fault& fault);

} // namespace swx
