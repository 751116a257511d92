// Time of the data-array analysis of a full project: every rule table full (500 + 500 SDO server,
// 256 + 256 SDO client, 30 + 30 PDO rules) and 50 servers of 1024 read and 1024 write variables.
// BM_Analyse times the analysis alone on loaded records (target: under 20 ms);
// BM_Load_And_Analyse adds the loading of the five files, as `swx9k41-cli check` does.
// BM_Open_Map_First_Time times the data-array map window's first opening on that project, with the
// OPC UA file read ahead and without; BM_Open_Map its opening again (shown and painted; target:
// well under 100 ms), BM_Open_Map_After_Rule_Edit the same after a rule file changed (that
// file read again, analysis, drawing), BM_Refresh_Map a reading of every file; BM_Rule_Ok_Check
// the check that the OK of a rule window makes before it saves.
#include "analysis/data_array_map_window.h"
#include "analysis/loaded_project.h"
#include "bench_support.h"
#include "canopen/pdo_window.h"
#include "common/prompter.h"
#include "opcua/opcua_client_file.h"
#include "project/workspace.h"
#include "texts/text_table.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <thread>

namespace {

void Fill_Servers(swx::OPC_UA_Server_List& servers)
{
    servers.assign(50, swx::TOPC_UA_Server{});
    int n = 0;
    for (swx::TOPC_UA_Server& s : servers) {
        s.Enable = true;
        s.ServerAddress = QStringLiteral("opc.tcp://10.0.0.%1:4840").arg(n % 250);
        s.Authorization = QStringLiteral("Anonymous");
        s.SecurityType = QStringLiteral("None");
        s.SecurityPolicy = QStringLiteral("None");
        for (int t = 0; t < 2; ++t) {
            std::vector<swx::TOPC_UA_Variable>& list = t == 0 ? s.Var_List_R : s.Var_List_W;
            list.resize(1024);
            for (swx::TOPC_UA_Variable& v : list) {
                ++n;
                v.Enable = n % 10 != 0;
                v.DispalyName = QStringLiteral("Var%1").arg(n);
                v.Mnemonic = QStringLiteral("m%1").arg(n);
                v.dataType = n % 15;
                v.identifierType = n % 3 == 0 ? swx::Node_String : swx::Node_Numeric;
                v.stringname = QStringLiteral("Line.Var%1").arg(n);
                v.numeric = std::uint32_t(n);
                v.nameSpaceIndex = std::uint16_t(n % 7);
                v.VarArray = t == 0 && n % 9 == 0 && v.dataType != 11 && v.dataType != 14 ? QStringLiteral("Array")
                                                                                           : QStringLiteral("Variable");
                v.Start = QStringLiteral("0");
                v.Len = QStringLiteral("%1").arg(n % 4 + 1);
                v.Time = QStringLiteral("100");
                v.Position = QString::number((n * 7) % 1480);
                v.StartBit = QString::number(n % 8);
                v.OnChange = v.OnCMD = v.OnTimer = QStringLiteral("N");
            }
        }
    }
}

void Fill_Rules(swx::Rule_Tables& tables, bool pdo)
{
    for (int t = 0; t < 2; ++t) {
        swx::Rule_Table& table = tables.Table(t);
        for (int r = 1; r <= table.Rows(); ++r) {
            for (int c = 1; c <= table.Data_Columns(); ++c) {
                const QByteArray name = table.Column(c).Attribute;
                QString v;
                if (name == "COB-ID")
                    v = QStringLiteral("0x%1").arg((t == 0 ? 0x200 : 0x180) + r, 0, 16);
                else if (name == "Dimension")
                    v = QString::number(r % 8 + 1);
                else if (name == "NByte")
                    v = QString::number(r % 3 == 0 ? 4 : r % 3);
                else if (name == "Index")
                    v = QStringLiteral("0x%1").arg((pdo ? 0 : 0x2000) + r / 8, 0, 16);
                else if (name == "SubIndex")
                    v = QString::number(r % 8);
                else if (name == "Device_ID")
                    v = QString::number(r % 127 + 1);
                else if (name.startsWith("Address_B"))
                    v = QString::number((r * 11 + name.right(1).toInt()) % 1500);
                else if (name == "Mnemonic")
                    v = QStringLiteral("rule %1").arg(r);
                else
                    v = QStringLiteral("100");
                table.Set_Cell(r, c, v);
            }
        }
    }
}

void Fill(swx::Loaded_Project& p)
{
    p.Params.Eth_Conn_Device_Name = QStringLiteral("converter-01");
    Fill_Servers(p.Servers);
    Fill_Rules(p.Sdo_Server, false);
    Fill_Rules(p.Sdo_Client, false);
    Fill_Rules(p.Pdo, true);
}

void BM_Analyse(benchmark::State& state)
{
    swx::Loaded_Project project;
    Fill(project);
    std::size_t findings = 0;
    for (auto _ : state) {
        const swx::Data_Array_Analysis a = swx::Analyse_Data_Array(project.View());
        findings = a.Findings.size();
        benchmark::DoNotOptimize(a.Findings.data());
    }
    state.counters["findings"] = double(findings);
}
BENCHMARK(BM_Analyse)->Unit(benchmark::kMillisecond);

void BM_Load_And_Analyse(benchmark::State& state)
{
    QTemporaryDir dir;
    {
        swx::Loaded_Project project;
        Fill(project);
        swx::Save_Communication_Parameters(project.Params, dir.filePath("ParGen.xml"));
        swx::Save_OPC_UA_Client(dir.filePath("OPC_UA_Client.xml"), project.Servers);
        swx::Save_Rule_File(dir.filePath("SDO_Server_CANopen.xml"), project.Sdo_Server);
        swx::Save_Rule_File(dir.filePath("SDO_Client_CANopen.xml"), project.Sdo_Client);
        swx::Save_Rule_File(dir.filePath("PDO_CANopen.xml"), project.Pdo);
    }
    for (auto _ : state) {
        swx::Loaded_Project project;
        project.Load(dir.path());
        const swx::Data_Array_Analysis a = swx::Analyse_Data_Array(project.View());
        benchmark::DoNotOptimize(a.Findings.data());
    }
}
BENCHMARK(BM_Load_And_Analyse)->Unit(benchmark::kMillisecond);

// A workspace whose active project holds the full project of Fill, as stored files.
struct Full_Project : swx::bench::Bench_Context {
    Full_Project()
    {
        Open_Empty_Project();
        swx::Loaded_Project project;
        Fill(project);
        swx::Save_Communication_Parameters(project.Params, Ws.File_ParGen);
        swx::Save_OPC_UA_Client(Ws.File_OPC_UA_Client, project.Servers);
        swx::Save_Rule_File(Ws.File_SDO_Server_CANopen, project.Sdo_Server);
        swx::Save_Rule_File(Ws.File_SDO_Client_CANopen, project.Sdo_Client);
        swx::Save_Rule_File(Ws.File_PDO_CANopen, project.Pdo);
    }
};

void BM_Open_Map(benchmark::State& state)
{
    Full_Project project;
    swx::TFData_Array_Map map(project.Ctx);
    std::size_t findings = 0;
    // The first show reads every file (BM_Refresh_Map); timed are the shows after it.
    map.FormShow();
    map.show();
    QCoreApplication::processEvents();
    map.hide();
    for (auto _ : state) {
        map.FormShow();
        map.show();
        QCoreApplication::processEvents(); // lay out and paint
        findings = map.Analysis().Findings.size();
        state.PauseTiming();
        map.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["findings"] = double(findings);
}
BENCHMARK(BM_Open_Map)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The first opening of the map on a project, with the OPC UA file read ahead as the program does
// when the project is opened (the reading's time, about BM_Refresh_Map, is not timed: the user is
// still looking at the main window) and without (the map reads every file itself).
void BM_Open_Map_First_Time(benchmark::State& state)
{
    Full_Project project;
    const bool preloaded = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto map = std::make_unique<swx::TFData_Array_Map>(project.Ctx);
        if (preloaded) {
            map->Preload();
            std::this_thread::sleep_for(std::chrono::seconds(2));
        }
        state.ResumeTiming();
        map->FormShow();
        map->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        map.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel(preloaded ? "read ahead" : "read on opening");
}
BENCHMARK(BM_Open_Map_First_Time)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(0)->Iterations(3);

// Reopening after an editor rewrote one rule file: that file is read again, the analysis made
// again, the map and the findings drawn again.
void BM_Open_Map_After_Rule_Edit(benchmark::State& state)
{
    Full_Project project;
    swx::TFData_Array_Map map(project.Ctx);
    map.FormShow();
    swx::Rule_Tables pdo(swx::Pdo_Rules());
    swx::Load_Rule_File(project.Ws.File_PDO_CANopen, pdo);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pdo.Table(0).Set_Cell(1, 3, QString::number(++n % 1000));
        swx::Save_Rule_File(project.Ws.File_PDO_CANopen, pdo);
        state.ResumeTiming();
        map.FormShow();
        map.show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        map.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Open_Map_After_Rule_Edit)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The Refresh button: every file read again.
void BM_Refresh_Map(benchmark::State& state)
{
    Full_Project project;
    swx::TFData_Array_Map map(project.Ctx);
    map.show();
    for (auto _ : state) {
        map.Refresh();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_Refresh_Map)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Rule_Ok_Check(benchmark::State& state)
{
    Full_Project project;
    swx::TFSet_PDO_Access window(project.Ctx);
    window.FormShow();
    // The first check reads every file (about BM_Load_And_Analyse); timed are the checks after it.
    benchmark::DoNotOptimize(window.Data_Array_Findings());
    for (auto _ : state)
        benchmark::DoNotOptimize(window.Data_Array_Findings());
}
BENCHMARK(BM_Rule_Ok_Check)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
