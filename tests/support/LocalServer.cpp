/*
 * Runs a small Python web server as a child process and talks to it over two pipes. The
 * constructor writes the script, starts it and waits on its standard output for the port that
 * Host() then reports. The child logs to its standard error, and the log sits in the pipe until
 * Requests ends the child and reads it, so Requests belongs after the traffic a test wants to see.
 */
#include "LocalServer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace zelm::test {

namespace {
// The target is logged before the credentials are checked, so a request answered with the
// challenge is listed too. A wanted value of u:p is compared as dTpw, the same as b64:dTpw.
constexpr char kServer[] = R"(
import http.server, sys, base64, os
folder, challenge, wanted = sys.argv[1], int(sys.argv[2]), sys.argv[3]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        # The request line as received (the handler's own path has leading slashes folded).
        sys.stderr.write("PATH " + self.requestline.split(" ")[1] + "\n"); sys.stderr.flush()
        path = self.path
        if path.startswith("http://"):  # asked as a proxy: the target is a whole address
            path = "/" + path.split("/", 3)[3]
        if challenge:
            header = self.headers.get("Proxy-Authorization", "")
            expected = wanted[4:] if wanted.startswith("b64:") else base64.b64encode(wanted.encode()).decode()
            if header != "Basic " + expected:
                self.send_response(challenge)
                self.send_header("Proxy-Authenticate", 'Basic realm="zelm"')
                self.send_header("Content-Length", "0"); self.end_headers(); return
        name = os.path.join(folder, *[p for p in path.split("/") if p])
        if not os.path.isfile(name):
            self.send_response(404); self.send_header("Content-Length", "9"); self.end_headers()
            self.wfile.write(b"not found"); return
        body = open(name, "rb").read()
        self.send_response(200); self.send_header("Content-Length", str(len(body)))
        self.end_headers(); self.wfile.write(body)
    def log_message(self, *args): pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

}  // namespace

LocalServer::LocalServer(const std::string& folder, int challenge, const std::string& wanted) {
    WriteFile(folder + "/server.py", kServer);
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return;
    m_server = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"python3", folder + "/server.py", folder,
                                 std::to_string(challenge), wanted},
        Environment{}, out[1], err[1]);
    // With the write ends still open here, the child's exit would not bring end of file, and the
    // reads below and in Requests could wait forever.
    close(out[1]);
    close(err[1]);
    m_err = err[0];
    // Its standard output keeps a reader to the end: without one the server failed requests
    // under load.
    m_out = out[0];
    char buf[32] = {};
    // Blocks until the script prints, which it does once bound, so the port takes connections from
    // here on. The byte held back keeps buf zero-terminated: "40123\n" gives 40123. End of file
    // leaves m_port at 0.
    if (read(m_out, buf, sizeof buf - 1) > 0)
        m_port = std::atoi(buf);
}

LocalServer::~LocalServer() {
    if (m_server)
        m_server->Terminate();
    for (int fd : {m_out, m_err}) {
        if (fd >= 0)
            close(fd);
    }
}

std::string LocalServer::Requests() {
    // The child has to end first: the loop below stops only when the pipe has no writer left.
    if (m_server)
        m_server->Terminate();
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(m_err, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    return text;
}

}  // namespace zelm::test
