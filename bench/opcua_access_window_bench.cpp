// The OPC UA client access window on a file of 50 servers with 1024 read and 1024 write variables
// each: showing it once the file is loaded, switching the selected server (with and without an
// edit to store first), and OK (validate and save the whole list).
#include "bench_support.h"
#include "opcua/opcua_access_window.h"
#include "opcua/opcua_client_file.h"
#include "opcua/opcua_scan_window.h"
#include "opcua/opcua_search_library.h"
#include "opcua/opcua_server_dialog.h"
#include "common/prompter.h"
#include "project/workspace.h"
#include "texts/text_table.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Project : swx::bench::Bench_Context {
    swx::TFOPC_UA_Add_Server Add{Ctx};
    swx::TFOPC_UA_Scan_Server Scan{Ctx, swx::Real_Search_Library()};
    swx::TFOPC_UA_Client_Access Window{Ctx, Add, Scan};

    Project()
        : Bench_Context(swx::Prompter::Answer::Yes)
    {
        Open_Empty_Project();
        swx::OPC_UA_Server_List list(50);
        const QStringList types = swx::Var_Type_Texts();
        for (std::size_t s = 0; s < list.size(); ++s) {
            swx::TOPC_UA_Server& server = list[s];
            server.Enable = true;
            server.ServerAddress = QStringLiteral("opc.tcp://server%1:4840").arg(s);
            server.Authorization = QStringLiteral("Anonymous");
            server.SecurityType = server.SecurityPolicy = QStringLiteral("None");
            for (int w = 0; w < 2; ++w)
                for (int i = 0; i < 1024; ++i) {
                    swx::TOPC_UA_Variable v;
                    v.Enable = true;
                    v.DispalyName = QStringLiteral("Plant.Line%1.Value%2").arg(s).arg(i);
                    v.Set_NodeType(QStringLiteral("String"));
                    v.Set_NodeID(v.DispalyName);
                    v.Set_VarType(types[i % 11]);
                    v.nameSpaceIndex = 2;
                    v.VarArray = QStringLiteral("Variable");
                    v.Start = v.Len = QStringLiteral("0");
                    v.OnChange = v.OnCMD = v.OnTimer = QStringLiteral("N");
                    v.Time = QStringLiteral("100");
                    v.Position = QString::number(i % 1400);
                    v.Mnemonic = QStringLiteral("variable %1").arg(i);
                    (w ? server.Var_List_W : server.Var_List_R).push_back(v);
                }
        }
        swx::Save_OPC_UA_Client(Ws.File_OPC_UA_Client, list);
    }
};

// Made in main() after the application object and gone before it.
Project* The = nullptr;
Project& The_Project()
{
    return *The;
}

// Loading the file alone (what "after loading" leaves out).
void BM_Load_50x2048(benchmark::State& state)
{
    Project& p = The_Project();
    swx::OPC_UA_Server_List list;
    for (auto _ : state)
        swx::Load_OPC_UA_Client(p.Ws.File_OPC_UA_Client, list);
}
BENCHMARK(BM_Load_50x2048)->Unit(benchmark::kMillisecond)->Iterations(3);

// The window shown on the loaded list: server table, both variable tables filled, laid out and
// painted.
void BM_Show_After_Load_50x2048(benchmark::State& state)
{
    Project& p = The_Project();
    swx::Load_OPC_UA_Client(p.Ws.File_OPC_UA_Client, p.Window.Server_List);
    for (auto _ : state) {
        p.Window.Show_OPC_UA_Server_List(0);
        p.Window.show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        p.Window.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Show_After_Load_50x2048)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Another server selected: the tables refilled and painted; with `edit`, a typed cell is stored
// into the server it was typed for first (the whole read table rebuilt into variables).
void Switch(benchmark::State& state, bool edit)
{
    Project& p = The_Project();
    p.Window.FormShow();
    p.Window.show();
    QCoreApplication::processEvents();
    int row = 0;
    for (auto _ : state) {
        if (edit) {
            state.PauseTiming();
            p.Window.Var_R.setData(p.Window.Var_R.index(0, swx::Var_Col_Mnemonic), QStringLiteral("edited %1").arg(row), Qt::EditRole);
            state.ResumeTiming();
        }
        row = (row + 1) % 50;
        p.Window.ACG_OPC_UA_Server->selectRow(row);
        QCoreApplication::processEvents();
    }
    p.Window.hide();
}
void BM_Switch_Server(benchmark::State& state)
{
    Switch(state, false);
}
void BM_Switch_Server_After_Edit(benchmark::State& state)
{
    Switch(state, true);
}
BENCHMARK(BM_Switch_Server)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Switch_Server_After_Edit)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// OK: store, validate all 102400 variables, rewrite the file.
void BM_OK_Validate_And_Save_50x2048(benchmark::State& state)
{
    Project& p = The_Project();
    p.Window.FormShow();
    for (auto _ : state) {
        state.PauseTiming();
        p.Window.show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        p.Window.Btn_OKClick();
    }
    p.Window.hide();
}
BENCHMARK(BM_OK_Validate_And_Save_50x2048)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

// The parts of OK on their own: the check of every variable, the document built, the file written.
void BM_Validate_50x2048(benchmark::State& state)
{
    Project& p = The_Project();
    swx::OPC_UA_Server_List list;
    swx::Load_OPC_UA_Client(p.Ws.File_OPC_UA_Client, list);
    for (auto _ : state)
        benchmark::DoNotOptimize(swx::Check_OPC_UA_Server_List(list));
}
BENCHMARK(BM_Validate_50x2048)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Build_Document_50x2048(benchmark::State& state)
{
    Project& p = The_Project();
    swx::OPC_UA_Server_List list;
    swx::Load_OPC_UA_Client(p.Ws.File_OPC_UA_Client, list);
    for (auto _ : state) {
        pugi::xml_document doc;
        swx::Build_OPC_UA_Client_Xml(list, doc);
    }
}
BENCHMARK(BM_Build_Document_50x2048)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_File_Bytes_50x2048(benchmark::State& state)
{
    Project& p = The_Project();
    swx::OPC_UA_Server_List list;
    swx::Load_OPC_UA_Client(p.Ws.File_OPC_UA_Client, list);
    for (auto _ : state)
        benchmark::DoNotOptimize(swx::OPC_UA_Client_Xml_Bytes(list));
}
BENCHMARK(BM_File_Bytes_50x2048)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Save_50x2048(benchmark::State& state)
{
    Project& p = The_Project();
    swx::OPC_UA_Server_List list;
    swx::Load_OPC_UA_Client(p.Ws.File_OPC_UA_Client, list);
    for (auto _ : state)
        swx::Save_OPC_UA_Client(p.Ws.File_OPC_UA_Client, list);
}
BENCHMARK(BM_Save_50x2048)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto project = std::make_unique<Project>();
    The = project.get();
    benchmark::RunSpecifiedBenchmarks();
    project.reset();
    benchmark::Shutdown();
    return 0;
}
