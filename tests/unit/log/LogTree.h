// A private program tree for the log writer: <dir>/bin/log_writer, so the writer's base
// folder is <dir>/ with <dir>/log and <dir>/config, and a private emulated machine in
// <dir>/root. Runs writers as real processes with the clock and zone the test chooses.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Support.h"

extern char** environ;

class LogTree {
public:
    LogTree() {
        mkdir((dir + "/bin").c_str(), 0755);
        mkdir((dir + "/root").c_str(), 0755);
        std::string cp = "cp '" LOG_WRITER "' '" + dir + "/bin/log_writer'";
        EXPECT_EQ(std::system(cp.c_str()), 0);
    }
    ~LogTree() {
        for (pid_t pid : running_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    void WriteFile(const std::string& relative, const std::string& content) {
        support::WriteFile(dir + "/" + relative, content);
    }
    std::string ReadFile(const std::string& relative) const {
        return support::ReadFile(dir + "/" + relative);
    }
    bool Exists(const std::string& relative) const { return support::Exists(dir + "/" + relative); }

    // Starts a writer whose standard output and error go to out<N>.txt and err<N>.txt.
    // env adds or replaces variables (FAKETIME=... puts the writer on that clock).
    pid_t Start(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) {
        int n = static_cast<int>(started_++);
        std::map<std::string, std::string> vars;
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            size_t eq = kv.find('=');
            if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        vars["PLATFORM_ROOT"] = dir + "/root";
        vars["TZ"] = "UTC";
        if (env.count("FAKETIME")) {
            vars["LD_PRELOAD"] = FAKETIME_LIB;
            // A sanitizer build must accept the clock library loaded ahead of its runtime.
            std::string& asan = vars["ASAN_OPTIONS"];
            asan += std::string(asan.empty() ? "" : ":") + "verify_asan_link_order=0";
        }
        for (auto& kv : env) vars[kv.first] = kv.second;
        std::vector<std::string> envStrings;
        for (auto& kv : vars) envStrings.push_back(kv.first + "=" + kv.second);

        std::string program = dir + "/bin/log_writer";
        std::string out = dir + "/out" + std::to_string(n) + ".txt";
        std::string err = dir + "/err" + std::to_string(n) + ".txt";
        pid_t pid = fork();
        if (pid == 0) {
            freopen(out.c_str(), "w", stdout);
            freopen(err.c_str(), "w", stderr);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            std::vector<char*> envp;
            for (auto& s : envStrings) envp.push_back(const_cast<char*>(s.c_str()));
            envp.push_back(nullptr);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        running_.push_back(pid);
        return pid;
    }

    int Wait(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        for (auto it = running_.begin(); it != running_.end(); ++it)
            if (*it == pid) {
                running_.erase(it);
                break;
            }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Runs one writer to its end; the exit code must be 0.
    void Run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) {
        ASSERT_EQ(Wait(Start(args, std::move(env))), 0)
            << ReadFile("err" + std::to_string(started_ - 1) + ".txt");
    }

    std::string Out(int n) const { return ReadFile("out" + std::to_string(n) + ".txt"); }
    std::string Err(int n) const { return ReadFile("err" + std::to_string(n) + ".txt"); }

    // The value after "key " on the writer's output line that starts with it.
    static std::string Field(const std::string& out, const std::string& key) {
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.compare(0, key.size() + 1, key + " ") == 0) return line.substr(key.size() + 1);
        return "<missing " + key + ">";
    }

    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        if (start != text.size()) lines.push_back(text.substr(start) + "<unterminated>");
        return lines;
    }

    support::TempDir temp{"log_tree"};
    std::string dir = temp.path();

private:
    size_t started_ = 0;
    std::vector<pid_t> running_;
};
