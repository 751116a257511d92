#pragma once
// A scan of one OPC UA server through the search library, run on a thread of its own so that the
// window stays responsive: the records it returns, kept with copies of their texts, and the runner
// that starts, cancels and delivers a scan.
#include "common/prompter.h"
#include "opcua/opcua_search_library.h"
#include "opcua/opcua_search_records.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace swx {

// The variables of one scan in the library's order. Each record is kept as the library filled
// it, except that its three texts point into this list's own copies, so they stay valid after
// the library's next scan. Move-only: a copy's records would point into another list's texts.
class Scan_List {
public:
    Scan_List() = default;
    Scan_List(Scan_List&&) noexcept = default;
    Scan_List& operator=(Scan_List&&) noexcept = default;
    Scan_List(const Scan_List&) = delete;
    Scan_List& operator=(const Scan_List&) = delete;

    void Reserve(std::size_t n);
    // Copies the record and its texts (a null text stays null).
    void Append(const opcua_structure& record);

    std::size_t size() const { return Records.size(); }
    bool empty() const { return Records.empty(); }
    const opcua_structure& operator[](std::size_t i) const { return Records[i]; }
    void clear();

private:
    // Points every record at its texts again after the text store grew.
    void Repoint(std::size_t first);
    static constexpr std::size_t No_Text = std::size_t(-1);
    struct Text_Offsets {
        std::size_t String_Id, Byte_String, Display_Name;
    };
    std::vector<opcua_structure> Records;
    std::vector<Text_Offsets> Offsets;
    std::vector<char> Texts;
};

struct Scan_Result {
    // What the library's scan returned: the number of variables, or -1.
    int32_t Count = 0;
    // The scan was stopped by Cancel; List is then empty.
    bool Cancelled = false;
    // The library's reason when Count < 0.
    QString Error;
    Scan_List List;
    // The scan failed on a server certificate not trusted yet: the user is asked about it.
    std::optional<Certificate_Question> Untrusted;
    // The scan failed before sending a password in clear text.
    bool Plain_Password_Refused = false;
};

// What the user allowed for one scan after a question: the certificate with this fingerprint
// (trusted once or always), and a password sent in clear text.
struct Scan_Consent {
    QString Fingerprint;
    int32_t Trust = OPCUA_TRUST_REJECT;
    bool Allow_Plain_Password = false;
};

// Runs one scan at a time on a worker thread: Client_Begin, then Return_Variable for every index,
// all on the worker; the result comes back on the owner's thread through Finished.
class Scan_Runner : public QObject {
    Q_OBJECT
public:
    explicit Scan_Runner(const Search_Library& library, QObject* parent = nullptr);
    // Stops a running scan and waits for its thread.
    ~Scan_Runner() override;

    const Search_Library& Library() const { return Lib; }

    // Starts a scan of `server`, whose texts the runner keeps alive until the scan is over. False
    // while another scan runs.
    bool Start(std::shared_ptr<const Server_To_Discover> server, const Scan_Consent& consent = {});
    bool Running() const { return Busy; }
    // Asks the running scan to stop; it finishes with Cancelled, within about a second.
    void Cancel();
    // Cancel, then wait for the scan to finish; Finished is emitted before this returns.
    void Cancel_And_Wait();
    // The library's figures for the running scan (or the last one).
    void Progress(int32_t& variablesFound, int32_t& nodesBrowsed) const;

    // The result of the scan that has just finished (valid in and after Finished).
    Scan_Result& Result() { return Last; }

signals:
    void Finished();

private:
    struct Shared {
        std::mutex Lock;
        std::condition_variable Done_Signal;
        bool Done = false;
        std::atomic<bool> Stop{false};
        Scan_Result Result;
        Scan_Consent Consent;
    };
    static void Run(const Search_Library& lib, const opcua_server_to_discover& server, Shared& shared);
    static int32_t OPCUA_SEARCH_CALL Trust_Hook(const opcua_certificate_info* info, void* context);
    void Deliver(unsigned generation);
    void Wait_For_Worker();

    const Search_Library& Lib;
    std::shared_ptr<Shared> Current;
    std::thread Worker;
    unsigned Generation = 0;
    bool Busy = false;
    // While a cancel waits for the scan to end, it is repeated: the first one may have come
    // before the library's scan began.
    QTimer Cancel_Repeat;
    Scan_Result Last;
};

} // namespace swx
