// Preloaded into a job run by a test (LD_PRELOAD): counts the job's file calls that rename or
// remove something and kills the process at the n-th, so a test can cut the job between any two
// of its steps exactly as a power cut or a kill would, with no destructor or rollback running.
//
//   BRL_KILL_CALLS  comma list of rename, renameat, renameat2, unlink, unlinkat, remove, rmdir;
//                   all of them when unset
//   BRL_KILL_MATCH  count only calls whose path (either path of a rename) holds this text
//   BRL_KILL_AT     n: SIGKILL before the n-th counted call is made (1-based); 0 or unset: never
//   BRL_KILL_TRACE  a file that gets one line per counted call: "<call> <path> [<path2>]"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <unistd.h>

namespace {

std::atomic<long> counted{0};

bool callChosen(const char* call) {
    const char* chosen = std::getenv("BRL_KILL_CALLS");
    if (chosen == nullptr || *chosen == '\0')
        return true;
    const std::string list = std::string(",") + chosen + ",";
    return list.find(std::string(",") + call + ",") != std::string::npos;
}

bool pathMatches(const char* a, const char* b) {
    const char* match = std::getenv("BRL_KILL_MATCH");
    if (match == nullptr || *match == '\0')
        return true;
    return (a != nullptr && std::strstr(a, match) != nullptr) ||
           (b != nullptr && std::strstr(b, match) != nullptr);
}

void trace(const char* call, const char* a, const char* b) {
    const char* file = std::getenv("BRL_KILL_TRACE");
    if (file == nullptr || *file == '\0')
        return;
    std::string line = std::string(call) + " " + (a ? a : "") + (b ? std::string(" ") + b : "") + "\n";
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

// Called before every intercepted call: counts it when it is one the test asked for and dies
// at the chosen one.
void beforeCall(const char* call, const char* a, const char* b = nullptr) {
    if (!callChosen(call) || !pathMatches(a, b))
        return;
    const long n = ++counted;
    trace(call, a, b);
    const char* at = std::getenv("BRL_KILL_AT");
    if (at != nullptr && std::atol(at) == n)
        ::kill(::getpid(), SIGKILL);
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int rename(const char* from, const char* to) {
    beforeCall("rename", from, to);
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    return next(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    beforeCall("renameat", from, to);
    static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    return next(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    beforeCall("renameat2", from, to);
    static const auto next =
        real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return next(fromDir, from, toDir, to, flags);
}

int unlink(const char* path) {
    beforeCall("unlink", path);
    static const auto next = real<int (*)(const char*)>("unlink");
    return next(path);
}

int unlinkat(int dir, const char* path, int flags) {
    beforeCall("unlinkat", path);
    static const auto next = real<int (*)(int, const char*, int)>("unlinkat");
    return next(dir, path, flags);
}

int remove(const char* path) {
    beforeCall("remove", path);
    static const auto next = real<int (*)(const char*)>("remove");
    return next(path);
}

int rmdir(const char* path) {
    beforeCall("rmdir", path);
    static const auto next = real<int (*)(const char*)>("rmdir");
    return next(path);
}

} // extern "C"
