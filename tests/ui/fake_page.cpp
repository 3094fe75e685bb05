// A stand-in page process: `<program> ui|status PORT` answers GET /api/state (a page that cannot restart
// itself) on 127.0.0.1:PORT until it is killed; port 0 serves nothing and only waits.
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include <httplib.h>

#include "common/proc.h"

int main(int argc, char** argv) {
    // A test that started this server, and ended without stopping it, takes it along.
    kv::proc::exit_with_owner("KV_STANDIN_OWNER");
    const int port = argc > 2 ? std::stoi(argv[2]) : 0;
    if (port == 0) {
        for (;;) ::pause();
    }
    httplib::Server server;
    // As the interface's server binds (the library's default would share the port).
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.Get("/api/state", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"version\": \"0.9.0\", \"can_restart\": false, \"active_job\": null}",
                        "application/json");
    });
    server.listen("127.0.0.1", port);
    return 1;
}
