#include "opcua/opcua_scan.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

namespace swx {

// ---- Scan_List --------------------------------------------------------------------------------

void Scan_List::Reserve(std::size_t n)
{
    Records.reserve(n);
    Offsets.reserve(n);
}

void Scan_List::Append(const opcua_structure& record)
{
    const char* before = Texts.data();
    const auto put = [this](const char* text) {
        if (!text)
            return No_Text;
        const std::size_t at = Texts.size();
        Texts.insert(Texts.end(), text, text + std::strlen(text) + 1);
        return at;
    };
    Text_Offsets o{};
    o.String_Id = put(record.stringname);
    o.Byte_String = put(record.byteString);
    o.Display_Name = put(record.displayName);
    Records.push_back(record);
    Offsets.push_back(o);
    // When the text store moved, every record is pointed at its texts again (the store grows
    // geometrically, so this costs a constant per record on average).
    Repoint(Texts.data() != before ? 0 : Records.size() - 1);
}

void Scan_List::Repoint(std::size_t first)
{
    const auto at = [this](std::size_t offset) -> const char* {
        return offset == No_Text ? nullptr : Texts.data() + offset;
    };
    for (std::size_t i = first; i < Records.size(); ++i) {
        Records[i].stringname = at(Offsets[i].String_Id);
        Records[i].byteString = at(Offsets[i].Byte_String);
        Records[i].displayName = at(Offsets[i].Display_Name);
    }
}

void Scan_List::clear()
{
    Records.clear();
    Offsets.clear();
    Texts.clear();
}

// ---- Scan_Runner ------------------------------------------------------------------------------

Scan_Runner::Scan_Runner(const Search_Library& library, QObject* parent)
    : QObject(parent)
    , Lib(library)
{
    Cancel_Repeat.setInterval(100);
    connect(&Cancel_Repeat, &QTimer::timeout, this, [this] {
        if (Busy)
            Lib.Cancel();
        else
            Cancel_Repeat.stop();
    });
}

Scan_Runner::~Scan_Runner()
{
    if (Busy) {
        Current->Stop = true;
        Wait_For_Worker();
    }
    if (Worker.joinable())
        Worker.join();
}

bool Scan_Runner::Start(std::shared_ptr<const Server_To_Discover> server)
{
    if (Busy || !server)
        return false;
    if (Worker.joinable())
        Worker.join();
    Last = Scan_Result();
    Current = std::make_shared<Shared>();
    Busy = true;
    const unsigned generation = ++Generation;
    Worker = std::thread([this, shared = Current, server = std::move(server), generation] {
        Run(Lib, server->Record(), *shared);
        {
            std::lock_guard<std::mutex> guard(shared->Lock);
            shared->Done = true;
        }
        shared->Done_Signal.notify_all();
        // Queued to the runner's thread; dropped by Qt if the runner is gone by then (its
        // destructor waits for this thread first).
        QMetaObject::invokeMethod(this, [this, generation] { Deliver(generation); }, Qt::QueuedConnection);
    });
    return true;
}

void Scan_Runner::Run(const Search_Library& lib, const opcua_server_to_discover& server, Shared& shared)
{
    Scan_Result& r = shared.Result;
    try {
        if (!shared.Stop) {
            r.Count = lib.Client_Begin(server);
            if (r.Count < 0) {
                const char* why = lib.Last_Error();
                r.Error = why ? QString::fromUtf8(why) : QString();
            }
            // The records are fetched here too, so the window's thread never waits for the
            // library. A count beyond what memory holds ends in the catch below.
            if (r.Count > 0)
                r.List.Reserve(std::min<std::size_t>(std::size_t(r.Count), std::size_t(1) << 20));
            opcua_structure buffer{};
            for (int32_t i = 0; i < r.Count && !shared.Stop; ++i) {
                lib.Return_Variable(&buffer, i);
                r.List.Append(buffer);
            }
        }
    } catch (const std::bad_alloc&) {
        r.Count = -1;
        r.Error = QStringLiteral("not enough memory for the variables found");
        r.List.clear();
    }
    if (shared.Stop) {
        r.Cancelled = true;
        r.List.clear();
    }
}

void Scan_Runner::Deliver(unsigned generation)
{
    if (generation != Generation || !Busy)
        return; // already delivered by Cancel_And_Wait
    if (Worker.joinable())
        Worker.join();
    Busy = false;
    Cancel_Repeat.stop();
    Last = std::move(Current->Result);
    Current.reset();
    emit Finished();
}

void Scan_Runner::Cancel()
{
    if (!Busy)
        return;
    Current->Stop = true;
    Lib.Cancel();
    Cancel_Repeat.start();
}

void Scan_Runner::Wait_For_Worker()
{
    std::unique_lock<std::mutex> guard(Current->Lock);
    while (!Current->Done) {
        Lib.Cancel();
        Current->Done_Signal.wait_for(guard, std::chrono::milliseconds(50));
    }
}

void Scan_Runner::Cancel_And_Wait()
{
    if (!Busy)
        return;
    Current->Stop = true;
    Wait_For_Worker();
    Deliver(Generation);
}

void Scan_Runner::Progress(int32_t& variablesFound, int32_t& nodesBrowsed) const
{
    variablesFound = 0;
    nodesBrowsed = 0;
    Lib.Scan_Progress(&variablesFound, &nodesBrowsed);
}

} // namespace swx
