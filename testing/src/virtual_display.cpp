/*
 * Runs an Xvfb server as a child process for as long as the object lives. Start forks, lets the
 * server choose a free display and reads its number through a pipe to form a name such as ":5".
 * The destructor terminates the child and waits for it, so no zombie remains.
 */
#include "testing/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

CVirtualDisplay::~CVirtualDisplay() {
    if (m_Pid > 0) {
        ::kill(m_Pid, SIGTERM);
        ::waitpid(m_Pid, nullptr, 0);
    }
}

bool CVirtualDisplay::Start(std::string& reason) {
    int fds[2];
    if (::pipe(fds) != 0) {
        reason = "no pipe";
        return false;
    }
    m_Pid = ::fork();
    if (m_Pid < 0) {
        reason = "no fork";
        return false;
    }
    if (m_Pid == 0) {
        ::close(fds[0]);
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                 "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd wait = {fds[0], POLLIN, 0};
    // At most 200 rounds of up to 50 ms, about ten seconds of silence in total.
    for (int waited = 0; waited < 200; ++waited) {
        if (::poll(&wait, 1, 50) > 0) {
            char c;
            const ssize_t got = ::read(fds[0], &c, 1);
            if (got <= 0) break;
            if (c == '\n') break;
            number += c;
        }
        int status;
        if (::waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
            // The child is already reaped here, so the pid is forgotten; otherwise the destructor
            // could signal an unrelated process that reused it.
            m_Pid = -1;
            reason = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "Xvfb is not installed"
                                                                     : "Xvfb stopped at start";
            ::close(fds[0]);
            return false;
        }
    }
    ::close(fds[0]);
    if (number.empty()) {
        reason = "Xvfb did not tell its display";
        // A child still running at this point stays in m_Pid for the destructor to stop.
        return false;
    }
    m_Name = ":" + number;
    return true;
}
