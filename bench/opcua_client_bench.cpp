// OPC UA client configuration at full size: loading, checking and saving a file of eight servers
// with 1024 read and 1024 write variables each (the capacity of the editor's tables), and
// compiling the largest area that fits bank 2.
#include "common/file_read.h"
#include "common/xml_check.h"
#include "common/xml_util.h"
#include "image/opcua_area.h"
#include "opcua/opcua_client_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace swx;

namespace {

OPC_UA_Server_List Full_List(int servers, int per_list)
{
    // Each variable is pushed into both lists, so every server gets per_list identical read and
    // write variables; odd i use String node IDs "Line.Tag<i>", even i Numeric IDs 1000 + i, and
    // Position wraps at 1500 (i = 1502 gives 2).
    OPC_UA_Server_List list(static_cast<size_t>(servers));
    for (int s = 0; s < servers; ++s) {
        TOPC_UA_Server& server = list[size_t(s)];
        server.Enable = true;
        // Servers differ by port only: server 0 at 4840, server 7 at 4847.
        server.ServerAddress = QStringLiteral("opc.tcp://127.0.0.1:%1").arg(4840 + s);
        server.Authorization = QStringLiteral("Anonymous");
        server.SecurityType = server.SecurityPolicy = QStringLiteral("None");
        for (int i = 0; i < per_list; ++i) {
            TOPC_UA_Variable v;
            v.Enable = true;
            v.DispalyName = QStringLiteral("Variable %1").arg(i);
            v.Set_NodeType(i % 2 ? QStringLiteral("String") : QStringLiteral("Numeric"));
            v.Set_NodeID(i % 2 ? QStringLiteral("Line.Tag%1").arg(i) : QString::number(1000 + i));
            v.Set_VarType(QStringLiteral("UInt16"));
            v.VarArray = QStringLiteral("Variable");
            v.Start = v.Len = QStringLiteral("0");
            v.OnChange = v.OnCMD = v.OnTimer = QStringLiteral("N");
            v.Time = QStringLiteral("100");
            v.Position = QString::number(i % 1500);
            server.Var_List_R.push_back(v);
            server.Var_List_W.push_back(v);
        }
    }
    return list;
}

struct Full_File {
    QTemporaryDir Dir;
    // Members are initialised in declaration order, so Dir must stay before Path, and Path before
    // the constructor body saves List to it.
    QString Path = Dir.filePath(QStringLiteral("OPC_UA_Client.xml"));
    OPC_UA_Server_List List = Full_List(8, 1024);
    Full_File() { Save_OPC_UA_Client(Path, List); }
};

Full_File& File()
{
    // A function-local static: the eight-server list and its file are built on the first call,
    // shared by every benchmark in this file and kept until the program ends.
    static Full_File f;
    return f;
}

void BM_Load_OPC_UA_Client(benchmark::State& state)
{
    for (auto _ : state) {
        OPC_UA_Server_List list;
        benchmark::DoNotOptimize(Load_OPC_UA_Client(File().Path, list));
    }
    state.SetLabel("8 servers x 2048 variables");
}
BENCHMARK(BM_Load_OPC_UA_Client)->Unit(benchmark::kMillisecond);

// The steps of a load one by one: the file's bytes, the well-formedness check, the XML reader.
void BM_Load_Steps(benchmark::State& state)
{
    // The bytes are read once here; cases 1 and 2 work on this copy, so only case 0 includes
    // reading from disk.
    QByteArray bytes;
    Read_File_Whole(File().Path, bytes, nullptr);
    for (auto _ : state) {
        // DenseRange(0, 2) registers one run for each of 0, 1 and 2; the same value picks the
        // label from names below.
        switch (state.range(0)) {
        case 0: {
            QByteArray b;
            benchmark::DoNotOptimize(Read_File_Whole(File().Path, b, nullptr));
            break;
        }
        case 1: {
            QByteArray utf8;
            benchmark::DoNotOptimize(Check_Xml_Document(bytes, &utf8));
            break;
        }
        case 2: {
            pugi::xml_document doc;
            benchmark::DoNotOptimize(Load_Xml_Bytes(bytes, QStringLiteral("OPC_UA_Client.xml"), doc));
            break;
        }
        }
    }
    static const char* const names[] = {"read the file", "check", "check and XML reader"};
    state.SetLabel(names[state.range(0)]);
    // File size in megabytes, bytes divided by 1e6, so the step times can be related to the amount
    // of data.
    state.counters["MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_Load_Steps)->Unit(benchmark::kMillisecond)->DenseRange(0, 2);

void BM_Check_OPC_UA_Server_List(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Check_OPC_UA_Server_List(File().List));
}
BENCHMARK(BM_Check_OPC_UA_Server_List)->Unit(benchmark::kMillisecond);

void BM_Save_OPC_UA_Client(benchmark::State& state)
{
    // A separate saved.xml keeps the file that the load benchmarks read unchanged.
    const QString path = File().Dir.filePath(QStringLiteral("saved.xml"));
    for (auto _ : state)
        benchmark::DoNotOptimize(Save_OPC_UA_Client(path, File().List));
}
BENCHMARK(BM_Save_OPC_UA_Client)->Unit(benchmark::kMillisecond);

// One server with 1024 read and 1024 write variables: about 73.6 KB, close to the 73728 bytes
// bank 2 leaves for the area.
void BM_Build_OPC_UA_Area(benchmark::State& state)
{
    // Static so the folder outlives each run of this function; the file in it is written again
    // each time the function starts.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("OPC_UA_Client.xml"));
    OPC_UA_Server_List list = Full_List(1, 1024);
    // Both lists of the single server are switched to Numeric node types before saving; the node
    // ID strings from Full_List are left as they are.
    for (TOPC_UA_Variable& v : list[0].Var_List_R)
        v.Set_NodeType(QStringLiteral("Numeric"));
    for (TOPC_UA_Variable& v : list[0].Var_List_W)
        v.Set_NodeType(QStringLiteral("Numeric"));
    Save_OPC_UA_Client(path, list);
    for (auto _ : state) {
        // A fresh model and a fresh bank each iteration, so both reading the file and writing the
        // area are timed from empty.
        image::TOPC_UA_Main model;
        image::Read_OPC_UA_Client(path, device::opcua_area::Address, QStringLiteral("pool.ntp.example"), 1000, model);
        QByteArray bank;
        image::Write_OPC_UA_Area(model, device::opcua_area::Room, bank);
        benchmark::DoNotOptimize(bank);
    }
}
BENCHMARK(BM_Build_OPC_UA_Area)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
