/*
 * Runs one search-library scan of a server on a worker thread and hands the result back on the
 * runner's thread. Start creates a Shared block that is owned jointly through shared_ptr by
 * Current and by the worker's lambda. Run fills the block's Scan_Result, copying each record into
 * a Scan_List. When the worker is done it posts Deliver with its generation number. Deliver moves
 * the result into Last and emits Finished, and ignores posts whose scan was already delivered by
 * Cancel_And_Wait.
 */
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
    // Texts is not reserved because the total text length is unknown until the records arrive.
    Records.reserve(n);
    Offsets.reserve(n);
}

void Scan_List::Append(const opcua_structure& record)
{
    // The old buffer address is kept so that Append can tell whether inserting the texts
    // reallocated the store.
    const char* before = Texts.data();
    const auto put = [this](const char* text) {
        if (!text)
            return No_Text;
        const std::size_t at = Texts.size();
        // The terminating NUL is copied too, so each text stays a C string inside Texts.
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
        // Offsets rather than pointers are stored because they stay valid when the store
        // reallocates. No_Text brings back null.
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
    // Offsets and Texts are emptied together with Records, so the next Append starts again at
    // offset 0.
    Texts.clear();
}

// ---- Scan_Runner ------------------------------------------------------------------------------

Scan_Runner::Scan_Runner(const Search_Library& library, QObject* parent)
    : QObject(parent)
    , Lib(library)
{
    Cancel_Repeat.setInterval(100);
    connect(&Cancel_Repeat, &QTimer::timeout, this, [this] {
        // Once Busy is false the timer stops itself, so a leftover repeat does not call Cancel
        // outside a scan.
        if (Busy)
            Lib.Cancel();
        else
            Cancel_Repeat.stop();
    });
}

Scan_Runner::~Scan_Runner()
{
    if (Busy) {
        // Stop makes Run skip or end its record loop. Wait_For_Worker then keeps cancelling the
        // library until Done is set.
        Current->Stop = true;
        Wait_For_Worker();
    }
    if (Worker.joinable())
        Worker.join();
}

bool Scan_Runner::Start(std::shared_ptr<const Server_To_Discover> server, const Scan_Consent& consent)
{
    if (Busy || !server)
        return false;
    // Assigning a new thread to a joinable std::thread calls std::terminate, so any earlier worker
    // is joined first.
    if (Worker.joinable())
        Worker.join();
    // Result() is empty until this scan's Finished.
    Last = Scan_Result();
    Current = std::make_shared<Shared>();
    Current->Consent = consent;
    Busy = true;
    const unsigned generation = ++Generation;
    // The lambda holds its own shared_ptr copies. Shared therefore survives Current.reset() in
    // Deliver, and the server's texts stay alive while Client_Begin uses them.
    Worker = std::thread([this, shared = Current, server = std::move(server), generation] {
        Run(Lib, server->Record(), *shared);
        {
            // Done is set under Lock so that Wait_For_Worker cannot miss it between its check and
            // its wait.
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

// Runs on the worker inside Client_Begin: the window cannot ask there, so a certificate not
// agreed to before is refused and kept for the question after the scan. The one the user
// answered gets that answer.
int32_t OPCUA_SEARCH_CALL Scan_Runner::Trust_Hook(const opcua_certificate_info* info, void* context)
{
    Shared& shared = *static_cast<Shared*>(context);
    const QString fingerprint = QString::fromUtf8(info->sha256_fingerprint);
    // An empty fingerprint never matches, so a consent with no fingerprint approves no
    // certificate.
    if (!fingerprint.isEmpty() && fingerprint == shared.Consent.Fingerprint)
        return shared.Consent.Trust;
    Certificate_Question q;
    q.Server_Address = QString::fromUtf8(info->server_address);
    q.Subject = QString::fromUtf8(info->subject);
    q.Issuer = QString::fromUtf8(info->issuer);
    q.Valid_From = QString::fromUtf8(info->valid_from);
    q.Valid_To = QString::fromUtf8(info->valid_to);
    q.Fingerprint = fingerprint;
    q.Application_Uri = QString::fromUtf8(info->application_uri);
    q.Host_Names = QString::fromUtf8(info->host_names);
    q.Problems = QString::fromUtf8(info->problems).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    q.Replaces_Pinned = info->replaces_pinned != 0;
    q.Pinned_Fingerprint = QString::fromUtf8(info->pinned_sha256_fingerprint);
    // Only one question is kept; a later call of the hook in the same scan overwrites an earlier
    // one.
    shared.Result.Untrusted = std::move(q);
    return OPCUA_TRUST_REJECT;
}

void Scan_Runner::Run(const Search_Library& lib, const opcua_server_to_discover& server, Shared& shared)
{
    Scan_Result& r = shared.Result;
    try {
        if (!shared.Stop) {
            // Both setters may be absent, so each is called only when present. The context is the
            // Shared block, which is how Trust_Hook reaches the consent and the result.
            if (lib.Set_Trust_Hook)
                lib.Set_Trust_Hook(&Scan_Runner::Trust_Hook, &shared);
            if (lib.Set_Allow_Plain_Password)
                lib.Set_Allow_Plain_Password(shared.Consent.Allow_Plain_Password ? 1 : 0);
            r.Count = lib.Client_Begin(server);
            // The hook is removed right after Client_Begin so that the library holds no pointer
            // into a Shared block that may be freed later.
            if (lib.Set_Trust_Hook)
                lib.Set_Trust_Hook(nullptr, nullptr);
            if (r.Count < 0) {
                const char* why = lib.Last_Error();
                r.Error = why ? QString::fromUtf8(why) : QString();
                r.Plain_Password_Refused = r.Error.startsWith(QLatin1String(OPCUA_SEARCH_PLAIN_PASSWORD_REFUSED));
            } else {
                // On success no certificate question is reported, even if the hook recorded one
                // during Client_Begin.
                r.Untrusted.reset();
            }
            // The records are fetched here too, so the window's thread never waits for the
            // library. A count beyond what memory holds ends in the catch below.
            if (r.Count > 0)
                r.List.Reserve(std::min<std::size_t>(std::size_t(r.Count), std::size_t(1) << 20));
            // One buffer is reused for every index; Append copies the texts at once, so the list
            // does not depend on what stays behind those pointers.
            opcua_structure buffer{};
            for (int32_t i = 0; i < r.Count && !shared.Stop; ++i) {
                lib.Return_Variable(&buffer, i);
                r.List.Append(buffer);
            }
        }
    } catch (const std::bad_alloc&) {
        // A memory failure is reported like a failed scan: Count -1, a reason, and no records.
        r.Count = -1;
        r.Error = QStringLiteral("not enough memory for the variables found");
        r.List.clear();
    }
    // A stopped scan is marked Cancelled and its records dropped, so a partial list is never
    // delivered.
    if (shared.Stop) {
        r.Cancelled = true;
        r.List.clear();
    }
}

void Scan_Runner::Deliver(unsigned generation)
{
    // A post from an earlier scan carries a smaller generation and is ignored in the same way.
    if (generation != Generation || !Busy)
        return; // already delivered by Cancel_And_Wait
    if (Worker.joinable())
        Worker.join();
    Busy = false;
    Cancel_Repeat.stop();
    // Safe to move from, because the worker no longer touches Result once it has been joined.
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
    // Lib.Cancel is repeated every 100 ms until the scan ends.
    Cancel_Repeat.start();
}

void Scan_Runner::Wait_For_Worker()
{
    // Runs on the owner's thread. Each 50 ms round cancels again, since a single cancel may have
    // come before the library's scan began.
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
    // Delivering directly makes Finished come before the return; the worker's queued post later
    // finds Busy false and does nothing.
    Deliver(Generation);
}

void Scan_Runner::Progress(int32_t& variablesFound, int32_t& nodesBrowsed) const
{
    // Zeroed first, so the caller reads 0 for any figure the library does not write.
    variablesFound = 0;
    nodesBrowsed = 0;
    Lib.Scan_Progress(&variablesFound, &nodesBrowsed);
}

} // namespace swx
