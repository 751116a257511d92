/*
 * Launches the node-opcua server script as a child process on a loopback port picked by Free_Port,
 * with its certificates and log kept in a fresh temporary folder from Make_Temp_Dir. The
 * constructor either leaves the child running once its log shows "LISTENING <port>", or stores the
 * reason in Why and calls Stop. Stop ends the child (SIGTERM, then SIGKILL after about five
 * seconds), closes the parent's end of the child's stdin pipe and deletes the folder. Stop resets
 * each piece of state, so a second call, such as from the destructor after an explicit Stop, does
 * nothing more.
 */
#include "node_server.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace test_support {

// Binding to port 0 lets the kernel choose an unused port, which getsockname reads back before the
// socket is closed; any failure returns 0, which the constructor treats as having no port.
int Free_Port()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0) ::close(fd);
        return 0;
    }
    ::close(fd);
    return ntohs(a.sin_port);
}

std::string Make_Temp_Dir(const std::string& tag)
{
    // mkdtemp replaces the trailing XXXXXX in place and needs a writable, NUL-terminated buffer,
    // hence the copy into a vector.
    std::string pattern = (fs::temp_directory_path() / ("opcua_search_" + tag + "_XXXXXX")).string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (!::mkdtemp(buf.data())) throw std::runtime_error("cannot create a temporary folder");
    return buf.data();
}

Node_Server::Node_Server(std::vector<std::string> extra)
{
    const std::string dir = OPCUA_TEST_SERVER_DIR;
    if (!fs::exists(fs::path(dir) / "node_modules" / "node-opcua")) {
        Why = "node-opcua is not installed: run `npm ci` in " + dir;
        return;
    }
    Listening_Port = Free_Port();
    if (Listening_Port == 0) {
        Why = "no free port on 127.0.0.1";
        return;
    }
    Pki_Dir = Make_Temp_Dir("server_pki");

    // Caller-supplied arguments are appended after the fixed ones.
    std::vector<std::string> args = {NODE_EXECUTABLE, "--security-revert=CVE-2023-46809", dir + "/server.js",
                                     "--port", std::to_string(Listening_Port), "--pki", Pki_Dir, "--lifetime", "900"};
    args.insert(args.end(), extra.begin(), extra.end());

    // The server's output goes to a file: a pipe that nobody reads any more
    // would stop or kill it later.
    const std::string log_path = Pki_Dir + "/server.log";
    // The child reads stdin from this pipe while the parent keeps the write end in Stdin_Fd until
    // Stop closes it.
    int in_pipe[2];
    if (::pipe(in_pipe) != 0) {
        Why = "pipe failed";
        return;
    }
    // In the child, exit code 127 after a failed execvp is the signal the wait loop below turns
    // into "cannot run".
    Pid = ::fork();
    if (Pid == 0) {
        int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in_pipe[0], 0);
        if (log >= 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
        ::close(in_pipe[0]);
        ::close(in_pipe[1]);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in_pipe[0]);
    Stdin_Fd = in_pipe[1];
    // The write end is already stored, so Stop still closes it when fork failed.
    if (Pid < 0) {
        Why = "fork failed";
        return;
    }

    // Wait for "LISTENING <port>" (certificate creation can take a while).
    std::string text;
    // The whole log is reread every 100 ms. The trailing newline keeps port 4840 from matching a
    // line reading "LISTENING 48401". If the child has already exited, Pid becomes -1 so that Stop
    // never signals a reaped process, and the log text becomes the reason.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    bool ready = false;
    while (!ready && std::chrono::steady_clock::now() < deadline) {
        ::usleep(100 * 1000);
        std::ifstream in(log_path);
        std::ostringstream s;
        s << in.rdbuf();
        text = s.str();
        ready = text.find("LISTENING " + std::to_string(Listening_Port) + "\n") != std::string::npos;
        int status = 0;
        if (!ready && ::waitpid(Pid, &status, WNOHANG) == Pid) {
            Pid = -1;
            if (WIFEXITED(status) && WEXITSTATUS(status) == 127) text = "cannot run " + std::string(NODE_EXECUTABLE);
            break;
        }
    }
    if (!ready) {
        // At most 2000 characters of the log go into the reason.
        Why = "the node-opcua server did not start: " + text.substr(0, 2000);
        Stop();
    }
}

void Node_Server::Stop()
{
    // Pid above 0 means a child that has not yet been reaped. Up to 100 polls 50 ms apart give it
    // about five seconds to exit on SIGTERM before SIGKILL and a blocking wait.
    if (Pid > 0) {
        ::kill(Pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(Pid, &status, WNOHANG) == Pid) {
                Pid = -1;
                break;
            }
            ::usleep(50 * 1000);
        }
        if (Pid > 0) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, &status, 0);
        }
        Pid = -1;
    }
    if (Stdin_Fd >= 0) ::close(Stdin_Fd);
    Stdin_Fd = -1;
    // remove_all takes an error_code so a failed removal never throws, which matters because the
    // destructor calls Stop.
    if (!Pki_Dir.empty()) {
        std::error_code ec;
        fs::remove_all(Pki_Dir, ec);
        Pki_Dir.clear();
    }
}

Node_Server::~Node_Server() { Stop(); }

} // namespace test_support
