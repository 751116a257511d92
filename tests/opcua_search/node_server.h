// Starts the node-opcua test server (server/server.js) on a free port of
// 127.0.0.1 and stops it again by its process id.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace test_support {

class Node_Server {
public:
    // extra: further arguments for server.js (limits, --bench N).
    explicit Node_Server(std::vector<std::string> extra = {});
    ~Node_Server();
    Node_Server(const Node_Server&) = delete;
    Node_Server& operator=(const Node_Server&) = delete;

    // Empty when the server runs; otherwise why it does not.
    const std::string& Failure() const { return Why; }
    int Port() const { return Listening_Port; }
    std::string Url() const { return "opc.tcp://127.0.0.1:" + std::to_string(Listening_Port); }
    void Stop();

private:
    pid_t Pid = -1;
    int Stdin_Fd = -1;
    int Listening_Port = 0;
    std::string Why;
    std::string Pki_Dir;
};

// A free TCP port on 127.0.0.1 (nothing listens on it when this returns).
int Free_Port();

// A fresh empty folder under the system's temporary folder.
std::string Make_Temp_Dir(const std::string& tag);

} // namespace test_support
