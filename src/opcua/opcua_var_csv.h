#pragma once
// A server's read or write variables as a CSV file (RFC 4180, UTF-8): a header row with the
// column names of the variable table, then one line per variable with the cells of its table row.
// Reading appends nothing by itself: it returns the variables of the good lines and the reason of
// every line it rejects.
#include "opcua/opcua_model.h"

#include <QByteArray>
#include <QStringList>
#include <vector>

namespace swx {

// The column names of the header row (16: the data columns of the read or write table).
QStringList Var_Csv_Header(bool write);

// The file: header row, then one row per variable; lines end in CR LF; fields holding a comma, a
// quote, a line break or blanks at either end are quoted, quotes doubled.
QByteArray Variables_To_Csv(const std::vector<TOPC_UA_Variable>& list, bool write);

struct Var_Csv_Result {
    // The variables of the accepted lines, in file order, at most `room` of them.
    std::vector<TOPC_UA_Variable> Variables;
    // One entry per rejected line: its line number in the file (from 1) and the reason.
    struct Rejected_Line {
        int Line = 0;
        QString Reason;
    };
    std::vector<Rejected_Line> Rejected;
    // Good lines beyond `room`.
    int Left_Out = 0;
    // When reading had to stop before the end of the file (a header that does not fit, a quote
    // that is never closed, text that is not UTF-8): why, naming the line. Nothing after that
    // line was read.
    QString Stopped;
    // "line N: reason" for every rejected line, then the stop reason.
    QStringList Report() const;
};

// Reads a CSV file written by Variables_To_Csv (or edited by hand): the header must name the
// columns of the same table (any letter case, in order; a UTF-8 byte-order mark is skipped).
// Each record must have 16 fields, a Display Name, a known node type and variable type, a
// namespace index 0..65535, a Numeric identifier 0..4294967295 or a Guid in its 36-character
// form, "Y" or "N" in the check-box columns, and in the read table "Variable", "Array" or nothing
// in Var/Array. Empty lines are skipped.
Var_Csv_Result Csv_To_Variables(const QByteArray& data, bool write, int room);

} // namespace swx
