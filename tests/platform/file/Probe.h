// Runs the probe program (StandinProbe.cpp) as a real second process with its own
// environment, talking to it over pipes. Ended by its own pid only.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

class Probe {
public:
    // extraEnv entries are "NAME=value" and override the test's own environment.
    // program: another copy of the probe, if not the built one.
    explicit Probe(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
                   const std::string& program = PROBE_PATH) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, in[1]);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        std::vector<std::string> argStore{program};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argStore) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        std::vector<std::string> envStore = extraEnv;
        for (char** e = environ; *e; ++e) {
            std::string entry(*e);
            std::string name = entry.substr(0, entry.find('='));
            bool overridden = false;
            for (const std::string& x : extraEnv)
                overridden |= x.compare(0, name.size() + 1, name + "=") == 0;
            if (!overridden) envStore.push_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& e : envStore) envp.push_back(&e[0]);
        envp.push_back(nullptr);
        if (posix_spawn(&m_pid, program.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = fdopen(out[0], "r");
    }
    ~Probe() {
        Finish();
        if (m_out) std::fclose(m_out);
    }
    bool Started() const { return m_pid > 0; }
    // The next line of the probe's output, without its line break ("" at its end).
    std::string ReadLine() {
        char buf[4096];
        if (!m_out || !std::fgets(buf, sizeof buf, m_out)) return std::string();
        std::string line(buf);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        return line;
    }
    void WriteLine(const std::string& text) {
        std::string t = text + "\n";
        if (m_in >= 0 && write(m_in, t.data(), t.size()) < 0) return;
    }
    // Closes its input so it ends by itself, and reaps it.
    int Finish() {
        if (m_in >= 0) close(m_in);
        m_in = -1;
        return Reap();
    }
    // Ends it abruptly, as a crash would.
    int Kill() {
        if (m_pid > 0) kill(m_pid, SIGKILL);
        return Finish();
    }

private:
    int Reap() {
        int status = -1;
        if (m_pid > 0) waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }
    pid_t m_pid = -1;
    int m_in = -1;
    FILE* m_out = nullptr;
};
