/*
 * Builds the EDS text of the converter's CANopen node and writes it to disk. Build_EDS_Lines loads
 * the PDO and SDO server rule files, keeps up to 30 receive and 30 transmit PDOs and groups the
 * SDO rows by index. It then appends every section in a fixed order through the Lines collector:
 * file and device info, object lists, fixed communication objects, PDO communication and mapping
 * records, PDO data arrays and manufacturer objects. Write_EDS_File turns those lines into Latin-1
 * bytes with CR LF ends and hands them to the atomic file writer.
 */
#include "canopen/eds_writer.h"

#include "common/atomic_file.h"
#include "common/int_text.h"
#include "common/xml_util.h"

#include <algorithm>
#include <vector>

namespace swx {

const char* const Eds_Vendor_Text = "www.brontel.example";

namespace {

// Caps each PDO list. It equals the length of both prefix tables, so the position used to pick a
// prefix in Add_Pdo_Data stays inside them.
constexpr int Max_Pdo = 30;
// Dimensions beyond this would only come from a hand-made file; they are capped so that such a
// file cannot make the writer produce an endless list of mapping entries.
constexpr int Max_Dimension = 255;

// Name prefixes for the data entries of receive PDOs, one per list position. Entry k of the PDO at
// position i is named prefix plus k, and the transmit table below works the same way.
const char* const Rpdo_Prefix[Max_Pdo] = {"b",  "c",  "d",  "e",  "f",  "g",  "h",  "j",  "k",  "i",
                                          "aa", "ab", "ac", "ad", "ae", "af", "ag", "ah", "ai", "al",
                                          "am", "an", "ao", "ap", "aq", "ar", "as", "at", "au", "av"};
const char* const Tpdo_Prefix[Max_Pdo] = {"l",  "m",  "n",  "o",  "p",  "q",  "r",  "s",  "t",  "u",
                                          "ca", "cb", "cc", "cd", "ce", "cf", "cg", "ch", "ci", "cl",
                                          "cm", "cn", "co", "cp", "cq", "cr", "cs", "ct", "cu", "cv"};

const char* const File_Name_Text = "OPC_UA_Client_CANopen.eds";
const char* const Product_Text = "Converter OPC UA Client / CANopen";

// One PDO rule as the writer keeps it. The dimension is already clamped to 0..255 when it is
// stored.
struct Pdo_Entry {
    std::uint32_t Cob_Id;
    int Dimension;
};

// One SDO server row under its index. Readonly is true for rows from SDO_Read, and the reader
// leaves Mnemonic empty.
struct SDO_Sub_Type {
    std::uint8_t Sub;
    std::uint8_t Quantity;
    bool Readonly;
    QString Mnemonic;
};

// All rows that share one index. Indexes keep the order in which they were first met.
struct SDO_Index {
    std::uint16_t Index;
    std::vector<SDO_Sub_Type> Sub_Indexs;
};

// Upper-case hex, zero-padded on the left to `digits`. H(0x1A0, 4) gives "01A0", and H(10) gives
// "A" with no padding.
QString H(unsigned v, int digits = 0)
{
    return QString::number(v, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}
QString D(long long v) { return QString::number(v); }

// Collects output lines in order. Var and Head each close their section with an empty line unless
// told otherwise.
class Lines {
public:
    QStringList Out;
    Lines& operator<<(const QString& s)
    {
        Out.append(s);
        return *this;
    }
    Lines& operator<<(const char* s)
    {
        Out.append(QString::fromLatin1(s));
        return *this;
    }
    // A simple object: name, "ObjectType=0x07", type, access, optional default, PDOMapping.
    void Var(const QString& section, const char* name, const char* type, const char* access,
             const char* def, bool blank = true)
    {
        *this << section << QStringLiteral("ParameterName=") + QLatin1String(name) << "ObjectType=0x07"
              << QStringLiteral("DataType=") + QLatin1String(type)
              << QStringLiteral("AccessType=") + QLatin1String(access);
        // A null default leaves out the DefaultValue line, as the identity and client SDO entries
        // do.
        if (def)
            *this << QStringLiteral("DefaultValue=") + QLatin1String(def);
        *this << "PDOMapping=0";
        if (blank)
            *this << "";
    }
    // The head of an array or record object with its sub-index count. Its sub-entries follow
    // through Var.
    void Head(const char* section, int subs, const char* name, const char* type)
    {
        *this << section << QStringLiteral("SubNumber=") + D(subs) << QStringLiteral("ParameterName=") + QLatin1String(name)
              << QStringLiteral("ObjectType=") + QLatin1String(type) << "";
    }
};

// Loads a rule file; a missing one gives an empty document and true.
bool Load(const QString& path, pugi::xml_document& doc, bool& present, QString* error)
{
    const Xml_Load_Result r = Load_Xml_File(path, doc);
    present = r.ok();
    // Only a malformed file stops the build. Any other status returns true, and `present` tells
    // the caller whether the file has rows to read.
    if (r.Status == Xml_Load_Status::Malformed) {
        if (error)
            *error = r.Error;
        return false;
    }
    return true;
}

void Add_Pdo_Objects(Lines& l, const std::vector<Pdo_Entry>& list, bool transmit)
{
    // Each kind of object starts at a base index, and each PDO adds its list position to it.
    // Communication records start at 0x1400 or 0x1800, mapping records at 0x1600 or 0x1A00, and
    // data arrays at 0x7000 or 0x7050.
    const unsigned comm = transmit ? 0x1800 : 0x1400;
    const unsigned map = transmit ? 0x1A00 : 0x1600;
    const unsigned data = transmit ? 0x7050 : 0x7000;
    // All communication records come first, then all mapping records. For example, the second
    // transmit PDO gets [1801] and later [1A01].
    for (std::size_t i = 0; i < list.size(); ++i) {
        const QString s = QStringLiteral("[") + H(comm + unsigned(i), 4);
        l << s + QStringLiteral("]") << "SubNumber=4"
          << QStringLiteral("ParameterName=%1 PDO Communication Parameter %2")
                 .arg(transmit ? QStringLiteral("Transmit") : QStringLiteral("Receive"))
                 .arg(i + 1)
          << "ObjectType=0x09" << "";
        l.Var(s + QStringLiteral("sub0]"), "Number of Entries", "0x0005", "ro", "0x03");
        // The COB-ID is written as eight hex digits, so a rule value of 0x181 becomes
        // "0x00000181".
        l.Var(s + QStringLiteral("sub1]"), "COB-ID", "0x0007", "rw",
              ("0x" + H(list[i].Cob_Id, 8)).toLatin1().constData());
        l.Var(s + QStringLiteral("sub2]"), "Transmission Type", "0x0005", "rw", "0xFE");
        l.Var(s + QStringLiteral("sub3]"), "Inhibit Time", "0x0006", "rw", "0x0");
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int d = list[i].Dimension;
        const QString s = QStringLiteral("[") + H(map + unsigned(i), 4);
        l << s + QStringLiteral("]") << QStringLiteral("SubNumber=") + D(d + 1)
          << (transmit ? QStringLiteral("ParameterName=Transmit PDO Mapping Parameter ") + D(long(i) + 1)
                       : QStringLiteral("ParameterName=Receive PDO Mapping Parameter"))
          << "ObjectType=0x09" << "";
        l.Var(s + QStringLiteral("sub0]"), "Number of Entries", "0x0005", "ro", ("0x" + H(unsigned(d), 2)).toLatin1().constData());
        // There is one mapping entry per dimension, pointing at the matching data array. For
        // receive PDO 0 the default of entry 1 is "0x70000108": the data index, then k in two hex
        // digits, then "08". The section's sub-index is unpadded hex, so entry 10 is written "sub"
        // plus "A".
        for (int k = 1; k <= d; ++k)
            l.Var(s + QStringLiteral("sub") + H(unsigned(k)) + QStringLiteral("]"),
                  ("Mapping Entry " + D(k)).toLatin1().constData(), "0x0007", "ro",
                  ("0x" + H(data + unsigned(i), 4) + H(unsigned(k), 2) + "08").toLatin1().constData());
    }
}

// Writes the arrays that the mapping entries point to, one per PDO with one entry per dimension,
// in the same order as the mapping records.
void Add_Pdo_Data(Lines& l, const std::vector<Pdo_Entry>& list, bool transmit)
{
    const unsigned data = transmit ? 0x7050 : 0x7000;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int d = list[i].Dimension;
        const QString s = QStringLiteral("[") + H(data + unsigned(i), 4);
        l << s + QStringLiteral("]") << QStringLiteral("SubNumber=") + D(d + 1)
          << QStringLiteral("ParameterName=") + (transmit ? QStringLiteral("TPDO") : QStringLiteral("RPDO")) + D(long(i) + 1)
          << "ObjectType=0x08" << "";
        l.Var(s + QStringLiteral("sub0]"), "Number of Entries", "0x0005", transmit ? "rw" : "ro",
              ("0x" + H(unsigned(d), 2)).toLatin1().constData());
        // The index i is below 30 because both lists stop growing at Max_Pdo.
        const char* prefix = transmit ? Tpdo_Prefix[i] : Rpdo_Prefix[i];
        for (int k = 1; k <= d; ++k) {
            l << s + QStringLiteral("sub") + H(unsigned(k)) + QStringLiteral("]")
              << QStringLiteral("ParameterName=") + QLatin1String(prefix) + D(k) << "ObjectType=0x07"
              << "DataType=0x0005" << (transmit ? "AccessType=rwr" : "AccessType=rww") << "DefaultValue=0x00"
              << "PDOMapping=1" << "";
        }
    }
}

} // namespace

// Converts to a 12-hour clock as traced here. 13:05 gives "01:05PM" and 12:00 gives "12:00AM".
// 12:30 sets the hour to 0 and gives "00:30PM", while 00:15 and 11:59 keep their hour and get AM.
QString Eds_Time_Text(const QTime& time)
{
    int hour = time.hour();
    const int minute = time.minute();
    bool pm = false;
    if (hour == 12 && minute == 0) {
        pm = false;
    } else if (hour == 12) {
        hour = 0;
        pm = true;
    } else if (hour > 12) {
        hour -= 12;
        pm = true;
    }
    return D(hour).rightJustified(2, QLatin1Char('0')) + QLatin1Char(':') + D(minute).rightJustified(2, QLatin1Char('0'))
           + (pm ? QStringLiteral("PM") : QStringLiteral("AM"));
}

// Month and day are zero-padded and the year is written as is, so month 3, day 5 starts "03-05-".
QString Eds_Date_Text(const QDate& date)
{
    return D(date.month()).rightJustified(2, QLatin1Char('0')) + QLatin1Char('-')
           + D(date.day()).rightJustified(2, QLatin1Char('0')) + QLatin1Char('-') + D(date.year());
}

bool Build_EDS_Lines(const QString& pdoFile, const QString& sdoServerFile, const QDateTime& now, QStringList& lines,
                     QString* error)
{
    // Clearing first means a failed build leaves `lines` empty.
    lines.clear();
    std::vector<Pdo_Entry> receive, transmit;
    std::vector<SDO_Index> indexes;

    pugi::xml_document pdo, sdo;
    bool pdoPresent = false, sdoPresent = false;
    // The || stops early, so a malformed PDO file returns before the SDO server file is read, and
    // the reason describes the PDO file.
    if (!Load(pdoFile, pdo, pdoPresent, error) || !Load(sdoServerFile, sdo, sdoPresent, error))
        return false;
    if (pdoPresent) {
        const pugi::xml_node root = First_Node(pdo);
        for (int t = 0; t < 2; ++t) {
            std::vector<Pdo_Entry>& list = t == 0 ? receive : transmit;
            for (pugi::xml_node row : Children(Child(root, t == 0 ? "Receive_PDO" : "Transmit_PDO"))) {
                // Rows beyond the thirtieth of either list are ignored.
                if (list.size() == Max_Pdo)
                    break;
                const int cob = Str_To_Int_Def(Attribute(row, "COB-ID"), 0);
                // A missing or non-numeric COB-ID becomes 0 and a missing dimension becomes 8. The
                // clamp turns -3 into 0 and 300 into 255.
                const int dim = Str_To_Int_Def(Attribute(row, "Dimension"), 8);
                list.push_back({std::uint32_t(cob), std::clamp(dim, 0, Max_Dimension)});
            }
        }
    }
    if (sdoPresent) {
        const pugi::xml_node root = First_Node(sdo);
        for (int t = 0; t < 2; ++t) {
            for (pugi::xml_node row : Children(Child(root, t == 0 ? "SDO_Read" : "SDO_Write"))) {
                // A text that is no number reads as -1, as the rule windows read their cells.
                const auto index = std::uint16_t(Str_To_Int_Def(Attribute(row, "Index"), -1));
                // The -1 default wraps when narrowed: index 0xFFFF, and sub-index and byte count
                // 0xFF. A byte count of 0xFF, like any value other than 1 or 2, later gets the
                // four-byte data type.
                const auto sub = std::uint8_t(Str_To_Int_Def(Attribute(row, "SubIndex"), -1));
                const auto quantity = std::uint8_t(Str_To_Int_Def(Attribute(row, "NByte"), -1));
                // A linear search groups rows by index. New indexes are appended, so manufacturer
                // objects follow first appearance, with SDO_Read rows seen before SDO_Write rows.
                auto it = std::find_if(indexes.begin(), indexes.end(), [&](const SDO_Index& e) { return e.Index == index; });
                if (it == indexes.end()) {
                    indexes.push_back({index, {}});
                    it = indexes.end() - 1;
                }
                it->Sub_Indexs.push_back({sub, quantity, t == 0, {}});
            }
        }
        // The stable sort orders entries by sub-index and keeps rows with equal sub-indexes in
        // their read-then-write file order. Both such rows are written.
        for (SDO_Index& e : indexes)
            std::stable_sort(e.Sub_Indexs.begin(), e.Sub_Indexs.end(),
                             [](const SDO_Sub_Type& a, const SDO_Sub_Type& b) { return a.Sub < b.Sub; });
    }

    const long long R = long(receive.size());
    const long long T = long(transmit.size());
    const QString time = Eds_Time_Text(now.time());
    const QString date = Eds_Date_Text(now.date());
    const QString vendor = QLatin1String(Eds_Vendor_Text);

    Lines l;
    l << "[FileInfo]" << QStringLiteral("FileName=") + QLatin1String(File_Name_Text) << "FileVersion=1"
      << "FileRevision=0" << "EDSVersion=4.0" << QStringLiteral("Description=") + QLatin1String(Product_Text)
      << QStringLiteral("CreationTime=") + time << QStringLiteral("CreationDate=") + date
      << QStringLiteral("CreatedBy=") + vendor << QStringLiteral("ModificationTime=") + time
      << QStringLiteral("ModificationDate=") + date << QStringLiteral("ModifiedBy=") + vendor << "";
    l << "[DeviceInfo]" << QStringLiteral("VendorName=") + vendor << "VendorNumber=0x00"
      << QStringLiteral("ProductName=") + QLatin1String(Product_Text) << "ProductNumber=K41" << "RevisionNumber=0x0"
      << "OrderCode=HDX9K41" << "BaudRate_10=1" << "BaudRate_20=1" << "BaudRate_50=1" << "BaudRate_125=1"
      << "BaudRate_250=1" << "BaudRate_500=1" << "BaudRate_800=0" << "BaudRate_1000=1"
      << "DynamicChannelsSupported=0" << "GroupMessaging=0" << "LSS_Supported=0" << "Granularity=0"
      << "SimpleBootUpSlave=1" << "SimpleBootUpMaster=0" << QStringLiteral("NrOfRXPDO=") + D(R)
      << QStringLiteral("NrOfTXPDO=") + D(T) << "";
    l << "[Comments]" << "Lines=0" << "";
    l << "[DummyUsage]";
    for (int i = 1; i <= 7; ++i)
        l << QStringLiteral("Dummy000%1=0").arg(i);
    l << "";
    l << "[MandatoryObjects]" << "SupportedObjects=3" << "1=0x1000" << "2=0x1001" << "3=0x1018" << "";
    // The count is eight fixed objects plus three entries per PDO: communication, mapping and
    // data. With R=2 and T=1 it is 17, and the list numbers run 9..17.
    l << "[OptionalObjects]" << QStringLiteral("SupportedObjects=") + D(8 + 3 * R + 3 * T) << "1=0x1005"
      << "2=0x1006" << "3=0x1008" << "4=0x1014" << "5=0x1016" << "6=0x1017" << "7=0x1029" << "8=0x1280";
    // Numbering continues after the eight fixed entries above and runs across all six calls of
    // `list`.
    int number = 9;
    auto list = [&](unsigned base, long long count) {
        for (long long i = 0; i < count; ++i)
            l << D(number++) + QStringLiteral("=0x") + H(base + unsigned(i), 4);
    };
    list(0x1400, R);
    list(0x1600, R);
    list(0x1800, T);
    list(0x1A00, T);
    list(0x7000, R);
    list(0x7050, T);
    l << "";
    // Lists each grouped index, in the order it was first met in the SDO server file.
    l << "[ManufacturerObjects]" << QStringLiteral("SupportedObjects=") + D(long(indexes.size()));
    for (std::size_t k = 0; k < indexes.size(); ++k)
        l << D(long(k) + 1) + QStringLiteral("=0x") + H(indexes[k].Index, 4);
    l << "";

    l.Var(QStringLiteral("[1000]"), "Device Type", "0x0007", "const", "0x000101A4");
    l.Var(QStringLiteral("[1001]"), "Error Register", "0x0005", "ro", "0x00");
    l.Var(QStringLiteral("[1005]"), "COB-ID SYNC", "0x0007", "rw", "0x80000080");
    l.Var(QStringLiteral("[1006]"), "Communication Cycle Period", "0x0007", "rw", "0x00000000");
    l.Var(QStringLiteral("[1008]"), "Manufacturer Device Name", "0x0009", "const", "s1");
    l.Var(QStringLiteral("[1014]"), "COB-ID EMCY", "0x0007", "ro", "$NODEID+0x80");
    l.Head("[1016]", 3, "Heartbeat Consumer Entries", "0x08");
    l.Var(QStringLiteral("[1016sub0]"), "Number of Entries", "0x0005", "ro", "0x02");
    l.Var(QStringLiteral("[1016sub1]"), "Consumer Heartbeat Time 1", "0x0007", "rw", "0x00000000");
    l.Var(QStringLiteral("[1016sub2]"), "Consumer Heartbeat Time 2", "0x0007", "rw", "0x00000000");
    l.Var(QStringLiteral("[1017]"), "Producer Heartbeat Time", "0x0006", "rw", "0x000003E8");
    l.Head("[1018]", 5, "Identity Object", "0x09");
    l.Var(QStringLiteral("[1018sub0]"), "number of entries", "0x0005", "ro", "0x4");
    l.Var(QStringLiteral("[1018sub1]"), "Vendor Id", "0x0007", "ro", nullptr);
    l.Var(QStringLiteral("[1018sub2]"), "Product Code", "0x0007", "ro", nullptr);
    l.Var(QStringLiteral("[1018sub3]"), "Revision number", "0x0007", "ro", nullptr);
    l.Var(QStringLiteral("[1018sub4]"), "Serial number", "0x0007", "ro", nullptr);
    l.Head("[1029]", 2, "Error Behaviour", "0x08");
    l.Var(QStringLiteral("[1029sub0]"), "Number of Entries", "0x0005", "ro", "1");
    l.Var(QStringLiteral("[1029sub1]"), "Communication Error", "0x0005", "rw", "0x0");
    l.Head("[1280]", 4, "Client SDO Parameter 1", "0x09");
    l.Var(QStringLiteral("[1280sub0]"), "Number of Entries", "0x0005", "ro", "0x03");
    l.Var(QStringLiteral("[1280sub1]"), "COB-ID Client -> Server", "0x0007", "rw", nullptr);
    l.Var(QStringLiteral("[1280sub2]"), "COB-ID Server -> Client", "0x0007", "rw", nullptr);
    // The last fixed entry omits its closing empty line.
    l.Var(QStringLiteral("[1280sub3]"), "Node ID of the SDO Server", "0x0005", "rw", nullptr, false);

    // The order of these four calls sets the order of the sections in the file.
    Add_Pdo_Objects(l, receive, false);
    Add_Pdo_Objects(l, transmit, true);
    Add_Pdo_Data(l, receive, false);
    Add_Pdo_Data(l, transmit, true);

    for (const SDO_Index& e : indexes) {
        const QString s = QStringLiteral("[") + H(e.Index, 4);
        const auto& subs = e.Sub_Indexs;
        // Every index has at least one sub-entry, because an index is created only while pushing a
        // row, so front() and back() exist. After the sort, `zero` tells whether sub-index 0 is
        // among them.
        const bool zero = subs.front().Sub == 0;
        // With sub-indexes 1 and 3, SubNumber is 3 and an extra sub0 reports 0x03, the largest
        // sub-index. With sub-indexes 0 and 2, SubNumber is 2 and no extra entry is written.
        l << s + QStringLiteral("]") << QStringLiteral("SubNumber=") + D(long(subs.size()) + (zero ? 0 : 1))
          << "ParameterName=App Vars" << "ObjectType=0x9" << "";
        if (!zero)
            l << s + QStringLiteral("sub0]") << "ParameterName=Largest Sub-Index supported" << "ObjectType=0x7"
              << "DataType=0x0005" << "AccessType=ro" << QStringLiteral("DefaultValue=0x") + H(subs.back().Sub, 2)
              << "PDOMapping=0" << "";
        for (const SDO_Sub_Type& sub : subs) {
            l << s + QStringLiteral("sub") + H(sub.Sub) + QStringLiteral("]") << "ParameterName=Application Variable"
              << "ObjectType=0x7";
            // A byte count of 1 selects 0x0005 with limits 0x00..0xFF, and 2 selects 0x0006. Every
            // other count, including 4 and the wrapped 0xFF, selects 0x0007.
            if (sub.Quantity == 1)
                l << "DataType=0x0005" << "LowLimit=0x00" << "HighLimit=0xFF" << "DefaultValue=0x00";
            else if (sub.Quantity == 2)
                l << "DataType=0x0006" << "LowLimit=0x0000" << "HighLimit=0xFFFF" << "DefaultValue=0x0000";
            else
                l << "DataType=0x0007" << "LowLimit=0x00000000" << "HighLimit=0xFFFFFFFF" << "DefaultValue=0x00000000";
            l << (sub.Readonly ? "AccessType=ro" : "AccessType=rw") << "PDOMapping=0" << "";
        }
    }
    l << "";
    lines = l.Out;
    return true;
}

bool Write_EDS_File(const QString& pdoFile, const QString& sdoServerFile, const QString& outPath, const QDateTime& now,
                    QString* error)
{
    QStringList lines;
    if (!Build_EDS_Lines(pdoFile, sdoServerFile, now, lines, error))
        return false;
    QByteArray bytes;
    // Every line, including the empty ones that separate sections, gets CR LF. Text is converted
    // to Latin-1 line by line.
    for (const QString& line : lines) {
        bytes += line.toLatin1();
        bytes += "\r\n";
    }
    // The file at outPath is written only through the atomic writer, whose result and reason are
    // returned unchanged.
    return Write_File_Atomic(outPath, bytes, error);
}

} // namespace swx
