// A local HTTPS update server for one test: a certificate for localhost made at test time (its file is
// the CA the program is told to trust), python's http.server serving a scratch folder, and update lists
// signed by minisign with a key made for the test. Nothing reaches the internet.
#pragma once

#include "support/Python3.h"
#include "support/RunTool.h"
#include "support/TempDir.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sodium.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velquin::test
{

class LocalHttpsServer
{
public:
    LocalHttpsServer()
    {
        const std::string dir = ShellQuote(m_dir.Path());
        if (RunTool("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost "
                    "-addext subjectAltName=DNS:localhost -keyout " +
                    dir + "/key.pem -out " + dir + "/cert.pem 2>/dev/null")
                .m_nExit != 0)
            return;
        std::filesystem::create_directories(Root());
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string script = std::string(VELQUIN_SOURCE_DIR) + "/tests/support/https_server.py";
        const std::string root = Root().string(), cert = CaFile().string(),
                          key = (m_dir.Path() / "key.pem").string();
        const std::string& python = Python3();
        const char* argv[] = {python.c_str(), script.c_str(), root.c_str(),
                              cert.c_str(),   key.c_str(),    nullptr};
        const int spawned =
            posix_spawnp(&m_pid, python.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0)
        {
            m_pid = -1;
            ::close(out[0]);
            return;
        }
        FILE* in = ::fdopen(out[0], "r");
        int port = 0;
        if (in && std::fscanf(in, "%d", &port) == 1)
            m_nPort = port;
        if (in)
            std::fclose(in);
    }
    ~LocalHttpsServer()
    {
        if (m_pid > 0)
        {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    LocalHttpsServer(const LocalHttpsServer&) = delete;
    LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;

    bool Running() const { return m_nPort > 0; }
    std::string Url() const { return "https://localhost:" + std::to_string(m_nPort); }
    std::filesystem::path Root() const { return m_dir.Path() / "www"; }
    std::filesystem::path CaFile() const { return m_dir.Path() / "cert.pem"; }
    // The product's folder on the server.
    std::filesystem::path Product(const std::string& exeName = "Velquin") const
    {
        return Root() / "upgrade" / exeName;
    }

    void Put(const std::filesystem::path& path, const std::string& bytes) const
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // A minisign key of the test's (no password); its public key line.
    std::string MakeKey()
    {
        const std::string dir = ShellQuote(m_dir.Path());
        if (RunTool("minisign -G -W -f -p " + dir + "/test.pub -s " + dir + "/test.key >/dev/null").m_nExit !=
            0)
            return {};
        std::ifstream in(m_dir.Path() / "test.pub");
        std::string comment, line;
        std::getline(in, comment);
        std::getline(in, line);
        return line;
    }

    // The list's line for a file of these bytes: "<sha256 hex> <size> <name>".
    static std::string ListLine(const std::string& bytes, const std::string& name)
    {
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        char hex[2 * sizeof digest + 1];
        sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
        return std::string(hex) + " " + std::to_string(bytes.size()) + " " + name + "\n";
    }

    // Signs the file with the key of MakeKey into file + ".minisig" (legacy: the data itself is signed
    // rather than its hash).
    bool Sign(const std::filesystem::path& file, bool legacy = false) const
    {
        const std::string dir = ShellQuote(m_dir.Path());
        return RunTool("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + dir + "/test.key -m " +
                       ShellQuote(file) + " -t 'velquin test list' >/dev/null")
                   .m_nExit == 0;
    }

private:
    TempDir m_dir;
    pid_t m_pid = -1;
    int m_nPort = 0;
};

} // namespace velquin::test
