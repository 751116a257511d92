// Start-up speed of the configurator, offscreen.
//
// Cold start (the figure that matters to the user): a fresh process that runs the main window's
// start-up and shows it, against a fresh process that shows an empty Qt window of the same size;
// both end as soon as the window was shown and painted. A third process creates the whole
// application (every window) and shows the main window. The benchmark runs itself as the
// child process for both and counts the processor time of the child.
//
// Warm creation: inside one process, the main window created and shown again and again, against
// an empty window shown the same way (what remains once Qt itself is loaded and initialised).
#include "app/application.h"
#include "shell/form_widgets.h"
#include "shell/main_window.h"
#include "texts/text_table.h"
#include "project/workspace.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <sys/resource.h>

namespace {

QString Self_Path;

// A program folder as a user has it: the English language file and an open project.
QString Program_Dir()
{
    static QTemporaryDir dir;
    static bool ready = [] {
        swx::Workspace ws(dir.path());
        ws.Start_Up();
        ws.Create_Project(QStringLiteral("P1"));
        ws.Save_Setting();
        // The language file as the build writes it: every English text, one line each.
        swx::Text_Table t;
        t.Load_Default_Texts();
        QByteArray lng("\xEF\xBB\xBF");
        for (int i = 0; i < t.Count(); ++i)
            if (t.Text(i) != QStringLiteral(" "))
                lng += "STR" + QByteArray::number(i) + " = \xC2\xB6" + t.Text(i).toUtf8() + "\xC2\xB6\r\n";
        QFile f(ws.Dir_Language + QStringLiteral("/English.lng"));
        if (f.open(QIODevice::WriteOnly))
            f.write(lng);
        return true;
    }();
    (void)ready;
    return dir.path();
}

void Show(QWidget& w)
{
    w.show();
    QCoreApplication::processEvents();
    w.repaint();
}

// The child process: shows one window and ends.
int Run_Child(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool empty = std::strcmp(argv[2], "empty") == 0;
    if (empty) {
        QWidget w;
        w.resize(694, 572);
        Show(w);
        return 0;
    }
    swx::Message_Box_Prompter ask;
    const QString dir = QString::fromLocal8Bit(argv[3]);
    if (std::strcmp(argv[2], "main") == 0) {
        // The main window's own start-up: folders, settings, language, active project, window.
        swx::Text_Table texts;
        swx::Workspace ws(dir);
        swx::App_Context ctx{ws, texts, ask};
        ws.Start_Up();
        ws.Load_Language(texts);
        swx::TFOrvaloFirmWare w(ctx);
        Show(w);
        return 0;
    }
    // The whole configurator: the main window and every other window.
    swx::Application configurator(dir, ask);
    Show(*configurator.Main);
    return 0;
}

double Children_Cpu_Seconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Each iteration's time is the processor time (user + system) the child process used, which
// other work on a shared machine disturbs far less than the elapsed time.
void Run_Process(benchmark::State& state, const char* mode)
{
    const QString dir = Program_Dir();
    for (auto _ : state) {
        const double before = Children_Cpu_Seconds();
        const int rc = QProcess::execute(Self_Path, {QStringLiteral("--child"), QLatin1String(mode), dir});
        state.SetIterationTime(Children_Cpu_Seconds() - before);
        if (rc != 0)
            state.SkipWithError("child process failed");
    }
}

void BM_Cold_Empty_Window(benchmark::State& state) { Run_Process(state, "empty"); }
void BM_Cold_Main_Window(benchmark::State& state) { Run_Process(state, "main"); }
void BM_Cold_Application(benchmark::State& state) { Run_Process(state, "application"); }

void BM_Warm_Empty_Window(benchmark::State& state)
{
    for (auto _ : state) {
        QWidget w;
        w.resize(694, 572);
        Show(w);
    }
}

// Start-up of the main window alone: folders, settings, language, active project, the window.
void BM_Warm_Main_Window(benchmark::State& state)
{
    const QString dir = Program_Dir();
    swx::Message_Box_Prompter ask;
    for (auto _ : state) {
        swx::Text_Table texts;
        swx::Workspace ws(dir);
        swx::App_Context ctx{ws, texts, ask};
        ws.Start_Up();
        ws.Load_Language(texts);
        swx::TFOrvaloFirmWare w(ctx);
        Show(w);
    }
}

// The whole application: the main window and every other window created once.
void BM_Warm_Application(benchmark::State& state)
{
    const QString dir = Program_Dir();
    swx::Message_Box_Prompter ask;
    for (auto _ : state) {
        swx::Application app(dir, ask);
        Show(*app.Main);
    }
}

BENCHMARK(BM_Cold_Empty_Window)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Cold_Main_Window)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Cold_Application)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Warm_Empty_Window)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Warm_Main_Window)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Warm_Application)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0)
        return Run_Child(argc, argv);
    QApplication app(argc, argv);
    Self_Path = QCoreApplication::applicationFilePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
