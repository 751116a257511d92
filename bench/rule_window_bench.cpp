// Time to show a rule window whose file holds 500 + 500 rules (load, fill the grids, paint), and
// to validate and save them.
#include "bench_support.h"
#include "canopen/rule_sets.h"
#include "canopen/sdo_server_window.h"
#include "common/prompter.h"
#include "texts/text_table.h"
#include "project/workspace.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Builds an empty project and writes a rule file whose two tables each hold rows 1 to 500, eight
// cells per row.
struct Project : swx::bench::Bench_Context {
    Project()
    {
        Open_Empty_Project();
        swx::Rule_Tables tables(swx::Sdo_Server_Rules());
        for (int t = 0; t < 2; ++t)
            for (int r = 1; r <= 500; ++r) {
                // For r = 300 the row starts "0x212c" (0x2000 + 300 in lowercase hex), then "44"
                // (300 % 256), "4", "300" to "303" and "rule number 300".
                const QStringList row = {QStringLiteral("0x%1").arg(0x2000 + r, 0, 16), QString::number(r % 256),
                                         QStringLiteral("4"), QString::number(r), QString::number(r + 1),
                                         QString::number(r + 2), QString::number(r + 3),
                                         QStringLiteral("rule number %1").arg(r)};
                // Cells are numbered from 1, so cell c takes row[c - 1].
                for (int c = 1; c <= 8; ++c)
                    tables.Table(t).Set_Cell(r, c, row[c - 1]);
            }
        swx::Save_Rule_File(Ws.File_SDO_Server_CANopen, tables);
    }
};

void BM_Show_Rule_Window_500_500(benchmark::State& state)
{
    Project project;
    // The window is created once, so only FormShow, show and the layout and paint count; hiding
    // and its events run untimed so each iteration starts from a hidden window.
    swx::TFSet_SDO_Server_Access window(project.Ctx);
    for (auto _ : state) {
        window.FormShow();
        window.show();
        QCoreApplication::processEvents(); // lay out and paint
        state.PauseTiming();
        window.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Show_Rule_Window_500_500)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// The first show of a freshly created window, as after program start.
void BM_Create_And_Show_Rule_Window_500_500(benchmark::State& state)
{
    Project project;
    for (auto _ : state) {
        // Construction is timed, and so is destruction, because the window leaves scope after
        // ResumeTiming.
        swx::TFSet_SDO_Server_Access window(project.Ctx);
        window.FormShow();
        window.show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        window.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Create_And_Show_Rule_Window_500_500)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_Validate_And_Save_500_500(benchmark::State& state)
{
    Project project;
    swx::Rule_Tables tables(swx::Sdo_Server_Rules());
    // The tables are loaded once; each iteration validates and saves the same tables, overwriting
    // the same file.
    swx::Load_Rule_File(project.Ws.File_SDO_Server_CANopen, tables);
    for (auto _ : state) {
        benchmark::DoNotOptimize(swx::Controllo_Dati_Message(tables, project.Texts));
        benchmark::DoNotOptimize(swx::Save_Rule_File(project.Ws.File_SDO_Server_CANopen, tables));
    }
}
BENCHMARK(BM_Validate_And_Save_500_500)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is only a default, and it must be set before QApplication is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every benchmark creates widgets, so QApplication must exist before they run.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
