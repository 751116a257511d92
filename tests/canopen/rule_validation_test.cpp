// Validation of the SDO server, SDO client and PDO rules: each check's message for some row, the
// number forms that are accepted, the checks that depend on the byte count or dimension, and the
// order of the two tables.
#include "canopen/rule_sets.h"
#include "texts/text_table.h"

#include <gtest/gtest.h>


using namespace swx;

namespace {

// One table row that is changed from valid data, and the single message that
// Controllo_Dati_Message must then return for it.
struct Case {
    const char* Name;
    int Table;          // 0 first tab, 1 second tab
    int Row;            // the row that gets the fault; the rows above it are valid
    // Pairs of a 1-based column and its new text, applied in order after the valid rows are
    // filled; a column numbered col takes valid[Table][col - 1] before its change.
    std::vector<std::pair<int, const char*>> Cells; // changes to a valid row
    const char* Message; // empty: valid
};

// Fills `rows` valid rows of both tables, then applies the case's changes to its row.
QString Run(const Rule_Set_Def& def, const QStringList valid[2], const Case& c, int rows = 3)
{
    // Each run builds its own default texts, so the expected messages are the default wording with
    // the row number and the table label put in.
    Text_Table texts;
    texts.Load_Default_Texts();
    Rule_Tables tables(def);
    // Every table gets the same valid row in rows 1 to `rows`, so a fault in row 2 also shows that
    // the valid row 1 above it does not stop the check; columns past valid[t].size() keep the
    // value they had when the tables were built.
    for (int t = 0; t < 2; ++t)
        for (int r = 1; r <= rows; ++r)
            for (int col = 1; col <= valid[t].size(); ++col)
                tables.Table(t).Set_Cell(r, col, valid[t][col - 1]);
    // Runs after the fill, so these texts replace the valid ones only in the case's row and table.
    for (const auto& [col, text] : c.Cells)
        tables.Table(c.Table).Set_Cell(c.Row, col, QString::fromUtf8(text));
    // An empty result means the check found nothing, which the cases mark with "".
    return Controllo_Dati_Message(tables, texts);
}

void Check_All(const Rule_Set_Def& def, const QStringList valid[2], const std::vector<Case>& cases)
{
    // The names are not unique (every generated PDO case is "rx byte" or "tx byte"), so a failure
    // is best traced by the message that was expected.
    for (const Case& c : cases)
        EXPECT_EQ(Run(def, valid, c).toStdString(), std::string(c.Message)) << c.Name;
}

} // namespace

TEST(Rule_Validation, SdoServer)
{
    // The second row shows two accepted hex forms, "$5FFF" and "0xFF". It also shows that N Byte 2
    // checks only Address Byte1 and Byte2, so the empty Byte3 and Byte4 pass.
    const QStringList valid[2] = {{"0x2000", "1", "4", "0", "1", "2", "3", "read"},
                                  {"$5FFF", "0xFF", "2", "10", "11", "", "", ""}};
    // The index accepts decimal ("8192" is 0x2000) and a leading blank, but rejects a trailing
    // blank and the suffix "h". "2000" is read as decimal 2000, which is 0x7D0 and below the
    // range.
    Check_All(Sdo_Server_Rules(), valid,
              {
                  {"valid", 0, 1, {}, ""},
                  {"decimal index", 0, 1, {{1, "8192"}}, ""},
                  {"leading blank", 0, 1, {{1, " 0x2000"}}, ""},
                  {"trailing blank", 0, 2, {{1, "0x2000 "}}, "Error row 2!! [SDO in Read] Index must be between 0x2000 and 0x5FFF"},
                  {"index below", 0, 2, {{1, "0x1FFF"}}, "Error row 2!! [SDO in Read] Index must be between 0x2000 and 0x5FFF"},
                  {"index above", 0, 2, {{1, "0x6000"}}, "Error row 2!! [SDO in Read] Index must be between 0x2000 and 0x5FFF"},
                  {"2000 decimal", 0, 2, {{1, "2000"}}, "Error row 2!! [SDO in Read] Index must be between 0x2000 and 0x5FFF"},
                  {"2000h", 0, 2, {{1, "2000h"}}, "Error row 2!! [SDO in Read] Index must be between 0x2000 and 0x5FFF"},
                  {"subindex", 0, 3, {{2, "256"}}, "Error row 3!! [SDO in Read] SubIndex must be between 0x00 and 0xFF"},
                  {"nbyte 3", 0, 2, {{3, "3"}}, "Error row 2!! [SDO in Read] N Byte must be 1 or 2 or 4"},
                  {"address 1499", 0, 1, {{4, "1499"}}, ""},
                  {"address 1500", 0, 1, {{4, "1500"}}, "Error row 1!! [SDO in Read] Address Byte1 must be between 0 and 1499"},
                  {"address -1", 0, 2, {{4, "-1"}}, "Error row 2!! [SDO in Read] Address Byte1 must be between 0 and 1499"},
                  {"address 2", 0, 2, {{5, "x"}}, "Error row 2!! [SDO in Read] Address Byte2 must be between 0 and 1499"},
                  {"address 3", 0, 2, {{6, ""}}, "Error row 2!! [SDO in Read] Address Byte3 must be between 0 and 1499"},
                  {"address 4", 0, 2, {{7, "1500"}}, "Error row 2!! [SDO in Read] Address Byte4 must be between 0 and 1499"},
                  {"1 byte skips bytes 2 to 4", 0, 2, {{3, "1"}, {5, "abc"}, {6, "abc"}, {7, ""}}, ""},
                  {"2 bytes check byte 2", 0, 2, {{3, "2"}, {5, "1500"}}, "Error row 2!! [SDO in Read] Address Byte2 must be between 0 and 1499"},
                  {"2 bytes skip bytes 3 and 4", 0, 2, {{3, "2"}, {6, "abc"}, {7, "abc"}}, ""},
                  {"write index", 1, 3, {{1, "0x6000"}}, "Error row 3!! [SDO in Write] Index must be between 0x2000 and 0x5FFF"},
                  {"write subindex", 1, 1, {{2, "-1"}}, "Error row 1!! [SDO in Write] SubIndex must be between 0x00 and 0xFF"},
                  {"write nbyte", 1, 1, {{3, "0"}}, "Error row 1!! [SDO in Write] N Byte must be 1 or 2 or 4"},
                  {"write address 1", 1, 1, {{4, "1500"}}, "Error row 1!! [SDO in Write] Address Byte1 must be between 0 and 1499"},
                  {"write address 2", 1, 2, {{5, "1500"}}, "Error row 2!! [SDO in Write] Address Byte2 must be between 0 and 1499"},
                  {"write address 3", 1, 1, {{3, "4"}, {6, "1500"}}, "Error row 1!! [SDO in Write] Address Byte3 must be between 0 and 1499"},
                  {"write address 4", 1, 1, {{3, "4"}, {6, "0"}, {7, "1500"}}, "Error row 1!! [SDO in Write] Address Byte4 must be between 0 and 1499"},
                  {"rows below an empty index are not checked", 0, 2, {{1, ""}, {2, "999"}}, ""},
                  {"duplicates are accepted", 1, 2, {{1, "$5FFF"}, {2, "0xFF"}}, ""},
              });
}

TEST(Rule_Validation, SdoClient)
{
    // In the read row Poll Time is 1, the lowest value read accepts. In the write row it is 0,
    // which only write accepts. The write row has N Byte 1, so only Address Byte1 ("1499", the top
    // of the range) is checked.
    const QStringList valid[2] = {{"1", "0x1000", "0", "4", "1", "0", "1", "2", "3", "m"},
                                  {"0x7F", "0xFFFF", "255", "1", "0", "", "1499", "", "", "", ""}};
    // "device 0" also sets a bad index, yet only the Device ID message appears, so Device ID is
    // checked before Index in a row.
    Check_All(Sdo_Client_Rules(), valid,
              {
                  {"valid", 0, 1, {}, ""},
                  {"device 0", 0, 2, {{1, "0"}, {2, "junk"}}, "Error row 2!! [SDO Read] Device ID must be between 1 and 127"},
                  {"device 128", 0, 1, {{1, "128"}}, "Error row 1!! [SDO Read] Device ID must be between 1 and 127"},
                  {"index 0x0FFF", 0, 2, {{2, "0x0FFF"}}, "Error row 2!! [SDO Read] Index must be between 0x1000 and 0xFFFF"},
                  {"index 0x10000", 0, 2, {{2, "0x10000"}}, "Error row 2!! [SDO Read] Index must be between 0x1000 and 0xFFFF"},
                  {"subindex", 0, 2, {{3, "0x100"}}, "Error row 2!! [SDO Read] SubIndex must be between 0x00 and 0xFF"},
                  {"nbyte", 0, 2, {{4, "8"}}, "Error row 2!! [SDO Read] N Byte must be 1 or 2 or 4"},
                  {"poll 0 in read", 0, 1, {{5, "0"}}, "Error row 1!! [SDO Read] Poll Time must be between 1 and 100000000"},
                  {"poll max in read", 0, 1, {{5, "100000000"}}, ""},
                  {"poll above in read", 0, 1, {{5, "100000001"}}, "Error row 1!! [SDO Read] Poll Time must be between 1 and 100000000"},
                  {"address 1", 0, 3, {{6, "1500"}}, "Error row 3!! [SDO Read] Address Byte1 must be between 0 and 1499"},
                  {"address 2", 0, 3, {{7, "1500"}}, "Error row 3!! [SDO Read] Address Byte2 must be between 0 and 1499"},
                  {"address 3", 0, 3, {{8, "1500"}}, "Error row 3!! [SDO Read] Address Byte3 must be between 0 and 1499"},
                  {"address 4", 0, 3, {{9, "1500"}}, "Error row 3!! [SDO Read] Address Byte4 must be between 0 and 1499"},
                  {"2 bytes check bytes 1 and 2 only", 0, 3, {{4, "2"}, {8, "x"}, {9, "x"}}, ""},
                  {"write device", 1, 2, {{1, "-5"}}, "Error row 2!! [SDO Write] Device ID must be between 1 and 127"},
                  {"write index", 1, 2, {{2, "4095"}}, "Error row 2!! [SDO Write] Index must be between 0x1000 and 0xFFFF"},
                  {"write subindex", 1, 2, {{3, "256"}}, "Error row 2!! [SDO Write] SubIndex must be between 0x00 and 0xFF"},
                  {"write nbyte", 1, 2, {{4, ""}}, "Error row 2!! [SDO Write] N Byte must be 1 or 2 or 4"},
                  {"write poll 0 passes", 1, 2, {{5, "0"}}, ""},
                  {"write poll above", 1, 2, {{5, "100000001"}}, "Error row 2!! [SDO Write] Poll Time must be between 0 and 100000000"},
                  {"on change is never checked", 1, 2, {{6, "whatever"}}, ""},
                  {"write address 1", 1, 2, {{7, "1500"}}, "Error row 2!! [SDO Write] Address Byte1 must be between 0 and 1499"},
                  {"write address 2", 1, 2, {{4, "2"}, {8, "1500"}}, "Error row 2!! [SDO Write] Address Byte2 must be between 0 and 1499"},
                  {"write address 3", 1, 2, {{4, "4"}, {8, "0"}, {9, "x"}}, "Error row 2!! [SDO Write] Address Byte3 must be between 0 and 1499"},
                  {"write address 4", 1, 2, {{4, "4"}, {8, "0"}, {9, "0"}, {10, "1500"}}, "Error row 2!! [SDO Write] Address Byte4 must be between 0 and 1499"},
              });
}

TEST(Rule_Validation, Pdo)
{
    // The receive row has Dimension 8, so all eight address columns (3 to 10) are checked, and
    // TimeOut sits at its upper bound, 65535. The transmit row has Dimension 1, so only column 3
    // is checked and columns 4 to 10 may stay empty.
    const QStringList valid[2] = {{"0x181", "8", "0", "1", "2", "3", "4", "5", "6", "7", "65535", "rx"},
                                  {"0x7FF", "1", "1499", "", "", "", "", "", "", "", "0", "", "tx"}};
    // "cob 0" passes because the COB-ID range starts at 0x000. "tx dimension" uses the "$" hex
    // form: "$9" is 9, one above the range.
    std::vector<Case> cases = {
        {"valid", 0, 1, {}, ""},
        {"cob 0", 0, 1, {{1, "0"}}, ""},
        {"cob 0x800", 0, 2, {{1, "0x800"}}, "Error row 2!! [Receive PDO] COB-ID must be between 0x000 and 0x7FF"},
        {"dimension 0", 0, 2, {{2, "0"}}, "Error row 2!! [Receive PDO] Dimension must be between 1 and 8"},
        {"dimension 9", 0, 2, {{2, "9"}}, "Error row 2!! [Receive PDO] Dimension must be between 1 and 8"},
        {"dimension 3 checks bytes 1 to 3 only", 0, 2, {{2, "3"}, {6, "x"}, {7, ""}, {10, "9999"}}, ""},
        {"dimension 3 byte 3", 0, 2, {{2, "3"}, {5, "1500"}}, "Error row 2!! [Receive PDO] Address Byte3 must be between 0 and 1499"},
        {"timeout 65536", 0, 3, {{11, "65536"}}, "Error row 3!! [Receive PDO] TimeOut must be between 0 and 65535"},
        {"tx cob", 1, 1, {{1, "2048"}}, "Error row 1!! [Transmit PDO] COB-ID must be between 0x000 and 0x7FF"},
        {"tx dimension", 1, 1, {{2, "$9"}}, "Error row 1!! [Transmit PDO] Dimension must be between 1 and 8"},
        {"tx send 0", 1, 1, {{11, "0"}}, ""},
        {"tx send above", 1, 1, {{11, "100000001"}}, "Error row 1!! [Transmit PDO] Send Time must be between 0 and 100000000"},
        {"tx empty on change", 1, 1, {{12, ""}}, ""},
    };
    // Every address byte k, checked when the dimension is k or more.
    static std::vector<std::string> names;
    // The cases keep pointers from c_str() into this vector. The loop adds 16 strings, within the
    // 32 reserved, so no reallocation moves them before Check_All reads the messages.
    names.reserve(32);
    for (int k = 1; k <= 8; ++k) {
        // Address byte k lies in column 2 + k; for example byte 1 is in column 3 and byte 8 in
        // column 10.
        names.push_back("Error row 2!! [Receive PDO] Address Byte" + std::to_string(k) + " must be between 0 and 1499");
        // The valid receive row already has Dimension 8, so putting 1500 into byte k alone is
        // enough to make that byte fail.
        cases.push_back({"rx byte", 0, 2, {{2 + k, "1500"}}, names.back().c_str()});
        names.push_back("Error row 3!! [Transmit PDO] Address Byte" + std::to_string(k) + " must be between 0 and 1499");
        // The valid transmit row has Dimension 1, so Dimension is raised to 8 here. The loop below
        // then fills every byte, because an empty byte within the dimension would fail before byte
        // k.
        Case tx{"tx byte", 1, 3, {{2, "8"}}, names.back().c_str()};
        // For k = 3, columns 3 to 10 become "0", "0", "1500", "0", "0", "0", "0", "0", so Byte1
        // and Byte2 pass and Byte3 is reported.
        for (int b = 1; b <= 8; ++b)
            tx.Cells.push_back({2 + b, b == k ? "1500" : "0"});
        cases.push_back(tx);
    }
    Check_All(Pdo_Rules(), valid, cases);
}

// Fresh Rule_Tables start with empty rows. An empty first table holds no rule and passes, so the
// second table's fault is reported until the first table's own fault is found.
TEST(Rule_Validation, TheSecondTableIsCheckedOnlyWhenTheFirstIsValid)
{
    Text_Table texts;
    texts.Load_Default_Texts();
    // One entry for each rule set: the set, the message for a bad key cell in row 1 of the first
    // table, and the same message for the second table.
    const struct {
        const Rule_Set_Def& Def;
        const char* First;
        const char* Second;
    } sets[] = {
        {Sdo_Server_Rules(), "Error row 1!! [SDO in Read] Index must be between 0x2000 and 0x5FFF",
         "Error row 1!! [SDO in Write] Index must be between 0x2000 and 0x5FFF"},
        {Sdo_Client_Rules(), "Error row 1!! [SDO Read] Device ID must be between 1 and 127",
         "Error row 1!! [SDO Write] Device ID must be between 1 and 127"},
        {Pdo_Rules(), "Error row 1!! [Receive PDO] COB-ID must be between 0x000 and 0x7FF",
         "Error row 1!! [Transmit PDO] COB-ID must be between 0x000 and 0x7FF"},
    };
    // "99999" is out of range for every set's first column: SDO server index up to 0x5FFF, client
    // Device ID up to 127 and COB-ID up to 0x7FF.
    for (const auto& s : sets) {
        // Built again for each set, so cells set for one set do not carry into the next.
        Rule_Tables tables(s.Def);
        // Key column texts that fail the first check of every table.
        tables.B.Set_Cell(1, 1, QStringLiteral("99999"));
        // Row 1 of B holds only the key cell, yet the message is about the key, so the key is
        // checked before the row's other columns.
        EXPECT_EQ(Controllo_Dati_Message(tables, texts), QString::fromUtf8(s.Second));
        tables.A.Set_Cell(2, 1, QStringLiteral("99999"));
        // Row 1 of the first table is empty, so its row 2 is no rule and is not checked.
        EXPECT_EQ(Controllo_Dati_Message(tables, texts), QString::fromUtf8(s.Second));
        // With A's row 1 filled, A's row 2 is reached as well, but the message names row 1. This
        // shows the first table's faults come before the second's, and a row's fault comes before
        // any row below it.
        tables.A.Set_Cell(1, 1, QStringLiteral("99999"));
        EXPECT_EQ(Controllo_Dati_Message(tables, texts), QString::fromUtf8(s.First));
    }
}
